// The register map of the XMAC boards (chip 0x0A): descriptor rings, one
// RAM interface to up to 4 MB of buffer RAM (addresses of 19 bits in quad
// words), the configuration mirror at 0x0380.
#pragma once
#include "regmap/blocks.h"
#include "regmap/macs.h"

namespace regmap {

inline constexpr uint32_t kXmacRamAddressBits = 0x0007FFFF;

// The LED blink source counter and the MAC and packet arbiters' time-outs.
inline constexpr Row kXmacRows[] = {
    // The XMACs' interrupt masks and sources and their PHY addresses.
    {0x020, 2, 0, 0xFFFF, Kind::Plain, "XMAC1 IRQ mask"},
    {0x024, 2, 0, 0xFFFF, Kind::Plain, "XMAC2 IRQ mask"},
    {0x028, 2, 0, 0, Kind::ReadOnly, "XMAC1 IRQ source"},
    {0x02C, 2, 0, 0, Kind::ReadOnly, "XMAC2 IRQ source"},
    {0x030, 2, 0, 0x001F, Kind::Plain, "XMAC1 Phy Addr"},
    {0x034, 2, 0, 0x001F, Kind::Plain, "XMAC2 Phy Addr"},
    {0x170, 4, 0, 0xFFFFFFFF, Kind::Plain, "Blink Src Count Init"},
    {0x174, 4, 0, 0xFFFFFFFF, Kind::Plain, "Blink Src Count Value"},
    {0x178, 1, 0, 0xFF, Kind::Plain, "Blink Src Count Control"},
    {0x179, 1, 0, 0, Kind::ReadOnly, "Blink Src Count Status"},
    {0x180, 4, 0, kXmacRamAddressBits, Kind::Plain, "RAM address"},
    {0x1B0, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini r1"},
    {0x1B1, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini r2"},
    {0x1B2, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini t1"},
    {0x1B3, 1, 0, 0xFF, Kind::Plain, "MAC arb TO ini t2"},
    {0x1B8, 2, 0, 0xFFFF, Kind::Plain, "MAC arb TO control"},
    {0x1C0, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini r1"},
    {0x1C1, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini r2"},
    {0x1C2, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini t1"},
    {0x1C3, 1, 0, 0xFF, Kind::Plain, "MAC arb RC ini t2"},
    {0x1D0, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini r1"},
    {0x1D4, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini r2"},
    {0x1D8, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini t1"},
    {0x1DC, 2, 0, 0xFFFF, Kind::Plain, "Pack arb TO ini t2"},
    {0x1F0, 2, 0, 0xFFFF, Kind::Plain, "Pack arb control"},
};

// A port's LEDs in its MAC FIFO block. The link LED register holds three
// set/clear pairs: bits 0/1 LED off/on, 2/3 sync wire input off/on, 4/5
// blinking off/on. Each port has a receive and a transmit LED counter
// (0x0C20 / 0x0D20 + port x 0x80): the LED is lit while its counter is not
// zero; traffic loads the counter from its init value and it then counts
// down, while test mode (test byte bits 1/2 off/on, bit 0 one step) holds
// the value. Control byte: bits 1/2 stop/start; bit 0 shows the LED.
inline constexpr uint16_t kXmacRxLedCounter = 0x0C20;
inline constexpr uint16_t kXmacTxLedCounter = 0x0D20;
inline constexpr uint16_t kXmacLinkLed = 0x0C3C;
inline constexpr uint16_t kXmacLedPortStride = 0x80;
inline constexpr Row kXmacLinkLedRows[] = {
    {0x0, 1, 0x15, 0x3F, Kind::SetClear, "Link LED"},
};
inline constexpr Row kXmacLedCounterRows[] = {
    {0x0, 4, 0, 0xFFFFFFFF, Kind::Plain, "LED Count Init"},
    {0x4, 4, 0, 0xFFFFFFFF, Kind::Counter, "LED Count Value"},
    {0x8, 1, 0x02, 0x06, Kind::Command, "LED Count Control"},
    {0x9, 1, 0x02, 0x07, Kind::Command, "LED Count Test"},
};

inline constexpr Group kXmacOwnGroups[] = {
    {"Receive RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kRxQueues, 2, kQueueStride,
     kXmacRamAddressBits},
    {"Transmit RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kTxQueues, 4, kQueueStride,
     kXmacRamAddressBits},
    {"Link LED", kXmacLinkLedRows, countOf(kXmacLinkLedRows), kXmacLinkLed, 2, kXmacLedPortStride, ~0u},
    {"Receive LED counter", kXmacLedCounterRows, countOf(kXmacLedCounterRows), kXmacRxLedCounter, 2,
     kXmacLedPortStride, ~0u},
    {"XMAC", kXmacPortRows, countOf(kXmacPortRows), kXmacPortBlock, 2, kMacBlockStride, ~0u},
    {"XMAC counters A", kXmacCounterRows, countOf(kXmacCounterRows), kXmacPortBlock + kXmacCounterBase, 64, 8, ~0u},
    {"XMAC counters B", kXmacCounterRows, countOf(kXmacCounterRows), kXmacPortBlock + kMacBlockStride + kXmacCounterBase, 64, 8, ~0u},
    {"XMAC exact match A", kXmacExactMatchRows, countOf(kXmacExactMatchRows), kXmacPortBlock + kXmacExactMatchBase, 16, 16, ~0u},
    {"XMAC exact match B", kXmacExactMatchRows, countOf(kXmacExactMatchRows), kXmacPortBlock + kMacBlockStride + kXmacExactMatchBase, 16, 16, ~0u},
    {"MAC FIFO", kXmacFifoRows, countOf(kXmacFifoRows), kXmacFifoBlock, 2, 0x80, ~0u},
    {"GPIO", kMacChipRows, countOf(kMacChipRows), 0, 1, 0, ~0u},
    {"Transmit LED counter", kXmacLedCounterRows, countOf(kXmacLedCounterRows), kXmacTxLedCounter, 2,
     kXmacLedPortStride, ~0u},
};

inline constexpr auto kXmacGroups = joined(kRingChipGroups, kXmacOwnGroups);

inline constexpr Map kXmacMap = {"xmac", kXmacRows, countOf(kXmacRows), kXmacGroups.data(), kXmacGroups.size(),
                                 0x0380, 0x80};

}  // namespace regmap

// The register map of the GMAC chips 0xB0-0xB2: descriptor rings, one RAM
// interface to up to 128 KB of buffer RAM (addresses of 14 bits in quad
// words), the ports' GMAC link registers, the configuration mirror at 0x0380.
//
// 128 KB is the RAM that "EPROM Byte 0" 0 stands for, and a two-port board
// lays both ports' queues out in it one after the other: port B's queues lie
// above 64 KB, so 13 bits would fold them onto port A's.
#pragma once
#include "regmap/blocks.h"
#include "regmap/macs.h"

namespace regmap {

inline constexpr uint32_t kGmacRamAddressBits = 0x00003FFF;

inline constexpr Row kGmacRows[] = {
    // Chips 0xB1/0xB2: the built-in loader's control (sim/flash.h).
    {0x128, 4, 0, 0x00C88000, Kind::Command, "loader control"},
    {0x180, 4, 0, kGmacRamAddressBits, Kind::Plain, "RAM address"},
    {0xE14, 4, 0, 0x00FFFFFF, Kind::Plain, "Time Stamp Timer Val"},
    {0xE18, 1, 0, 0x07, Kind::Strobe, "Time Stamp Timer Ctrl"},
};

inline constexpr Group kGmacOwnGroups[] = {
    {"Receive RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kRxQueues, 2, kQueueStride,
     kGmacRamAddressBits},
    {"Transmit RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kTxQueues, 4, kQueueStride,
     kGmacRamAddressBits},
    {"Receive GMAC FIFO", kGmacRxFifoRows, countOf(kGmacRxFifoRows), 0x0C40, 2, 0x80, ~0u},
    {"Transmit GMAC FIFO", kGmac2TxFifoRows, countOf(kGmac2TxFifoRows), 0x0D40, 2, 0x80, ~0u},
    {"Link", kGmacPortRows, countOf(kGmacPortRows), 0x0F00, 2, 0x80, ~0u},
    {"GMAC", kGmacMacRows, countOf(kGmacMacRows), kGmacPortBlock, 2, kMacBlockStride, ~0u},
    {"GMAC counters A", kGmacCounterRows, countOf(kGmacCounterRows), kGmacPortBlock + kGmacCounterBase, 44, 8, ~0u},
    {"GMAC counters B", kGmacCounterRows, countOf(kGmacCounterRows), kGmacPortBlock + kMacBlockStride + kGmacCounterBase, 44, 8, ~0u},
};

inline constexpr auto kGmacGroups = joined(kRingChipGroups, kGmacOwnGroups);

inline constexpr Map kGmacMap = {"gmac", kGmacRows, countOf(kGmacRows), kGmacGroups.data(), kGmacGroups.size(),
                                 0x0380, 0x80};

}  // namespace regmap

// The register map of the second-generation chips 0xB3-0xB7: list
// elements, one RAM interface per port (addresses of 14 bits in quad
// words), the ports' GMAC link registers, the ASF firmware words and the
// configuration mirror at 0x1C00 (the first 1 KB of configuration space).
//
// Control Status: bits 0/1 soft reset on/off, 2/3 master reset on/off, bit
// 4 plain, bit 5 read-only, pairs 6/7 (software interrupt off/on), 8/9,
// 10/11 and 12/13; the ASF firmware, while it runs, holds pair 12/13 on
// its odd bit. Byte 0x0006 bit 0 shows auxiliary power. EPROM Byte 1 takes
// writes only while Test Control 1 opens configuration writes. The
// firmware state word shows in bits 2-3 01 while the ASF firmware runs,
// 10 while the host holds it.
#pragma once
#include "regmap/blocks.h"
#include "regmap/macs.h"
#include "regmap/macs.h"

namespace regmap {

inline constexpr uint32_t kGmac2RamAddressBits = 0x00003FFF;

inline constexpr Row kGmac2Rows[] = {
    {0x000, 1, 0x00, 0x7F, Kind::Plain, "RAP"},
    {0x004, 2, 0x1545, 0x3FDF, Kind::Command, "Control Status"},
    {0x006, 1, 0x00, 0x00, Kind::ReadOnly, "Power Status"},
    {0x007, 1, 0x55, 0xFF, Kind::Plain, "Power Control"},
    {0x008, 4, 0, 0, Kind::ReadOnly, "Interrupt Source"},
    {0x00C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Interrupt Mask"},
    {0x010, 4, 0, 0, Kind::ReadOnly, "Interrupt Hardware Error Source"},
    {0x014, 4, 0, 0xFFFFFFFF, Kind::Plain, "Hardware Error Mask"},
    {0x118, 1, 0, 0, Kind::ReadOnly, "Connector type"},
    {0x119, 1, 0, 0, Kind::ReadOnly, "PMD type"},
    {0x11A, 1, 0, 0, Kind::ReadOnly, "MAC config"},
    {0x060, 4, 0, 0x100F0000, Kind::Command, "SPI Control"},
    {0x064, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI Address"},
    {0x068, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI Data"},
    {0x06C, 2, 0xFFFF, 0, Kind::ReadOnly, "SPI Identifier"},
    {0x078, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI Opcodes 1"},
    {0x07C, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI Opcodes 2"},
    {0x11B, 1, 0, 0, Kind::ReadOnly, "Chip Id"},
    // No parallel flash bus: the address register of the earlier chips reads 0.
    {0x120, 4, 0, 0, Kind::ReadOnly, "Flash-Prom Address"},
    {0x11C, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 0"},
    {0x11D, 1, 0, 0xFF, Kind::Command, "EPROM Byte 1"},
    {0x11E, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 2"},
    {0x11F, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 3"},
    {0x158, 1, 0x01, 0x03, Kind::SetClear, "Test Control 1"},
    {0x180, 4, 0, kGmac2RamAddressBits, Kind::Plain, "RAM address"},
    {0x1C0, 4, 0, kGmac2RamAddressBits, Kind::Plain, "RAM address 2"},
    {0xE60, 4, 0, 0xFFFFFFFF, Kind::Plain, "ASF firmware command"},
    {0xE68, 4, 0, 0xFFFFFFFF, Kind::Command, "ASF firmware state"},
    // The list-element engine's special-action unit and status unit (sim/le.h).
    {0xE20, 4, 0, 0x0000000F, Kind::Command, "Special Action Control"},
    {0xE28, 4, 0, 0xFFFFFFFF, Kind::Plain, "Special Action Address Low"},
    {0xE2C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Special Action Address High"},
    {0xE80, 4, 0, 0x0000000F, Kind::Command, "Status Control"},
    {0xE84, 2, 0, 0x0FFF, Kind::Plain, "Status Last Index"},
    {0xE88, 4, 0, 0xFFFFFFFF, Kind::Plain, "Status Address Low"},
    {0xE8C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Status Address High"},
    {0xE9C, 2, 0, 0x0FFF, Kind::Plain, "Status Put Index"},
    {0xE14, 4, 0, 0xFFFFFFFF, Kind::Plain, "Time Stamp Timer Val"},
    {0xE18, 1, 0, 0xFF, Kind::Plain, "Time Stamp Timer Ctrl"},
};

// A port's receive GMAC FIFO control: pairs 6/7 flush off/on, 24/25 and
// 26/27 truncation off/on (sim/rxfeatures.h).
inline constexpr Row kGmac2RxFifoRows[] = {
    {0x0, 4, 0x00000040, 0x0F0000C0, Kind::SetClear, "Rx GMAC FIFO Ctrl/T"},
};

inline constexpr Group kGmac2Groups[] = {
    {"Station address", kStationRows, countOf(kStationRows), kStationAddress, 3, 8, ~0u},
    {"Timer", kTimerRows, countOf(kTimerRows), kTimerInit, 1, 0, ~0u},
    {"TWSI", kTwsiRows, countOf(kTwsiRows), kTwsiControl, 1, 0, ~0u},
    {"RAM interface", kRamInterfaceRows, countOf(kRamInterfaceRows), kRamAddress, 2, kRamInterfaceStride, ~0u},
    {"Receive queue", kQueue2Rows, countOf(kQueue2Rows), kQueueBlock + kRxQueues, 2, kQueueStride, ~0u},
    {"Transmit queue", kQueue2Rows, countOf(kQueue2Rows), kQueueBlock + kTxQueues, 4, kQueueStride, ~0u},
    {"Receive RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kRxQueues, 2, kQueueStride,
     kGmac2RamAddressBits},
    {"Transmit RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kTxQueues, 4, kQueueStride,
     kGmac2RamAddressBits},
    {"Link", kGmacPortRows, countOf(kGmacPortRows), 0x0F00, 2, 0x80, ~0u},
    {"Rx GMAC FIFO", kGmac2RxFifoRows, countOf(kGmac2RxFifoRows), 0x0C48, 2, 0x80, ~0u},
    {"GMAC", kGmacMacRows, countOf(kGmacMacRows), kGmacPortBlock, 2, kMacBlockStride, ~0u},
    {"GMAC counters A", kGmacCounterRows, countOf(kGmacCounterRows), kGmacPortBlock + kGmacCounterBase, 44, 8, ~0u},
    {"GMAC counters B", kGmacCounterRows, countOf(kGmacCounterRows), kGmacPortBlock + kMacBlockStride + kGmacCounterBase, 44, 8, ~0u},
};

inline constexpr Map kGmac2Map = {"gmac2", kGmac2Rows, countOf(kGmac2Rows), kGmac2Groups, countOf(kGmac2Groups),
                                  0x1C00, 0x400};

}  // namespace regmap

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

// The instances of the per-queue and per-link blocks as the register
// checks name them: receive queue i belongs to link i + 1, the transmit
// queues are the synchronous and asynchronous queue of link 1, then of link 2.
inline constexpr Instance kGmac2Links[] = {{"", 0}, {"", 1}};
inline constexpr Instance kGmac2RxQueues[] = {{"", 0}, {"", 1}};
inline constexpr Instance kGmac2TxQueues[] = {{"Sync Tx ", 0}, {"Async Tx ", 0}, {"Sync Tx ", 1}, {"Async Tx ", 1}};
inline constexpr Instance kGmac2RxRamBuffers[] = {{"Rx ", 0}, {"Rx ", 1}};
inline constexpr Instance kGmac2TxRamBuffers[] = {{"Sync Tx ", 0}, {"Async Tx ", 0}, {"Sync Tx ", 1}, {"Async Tx ", 1}};
inline constexpr Instance kGmac2Stations[] = {{"MAC Address 1 ", -1}, {"MAC Address 2 ", -1}, {"MAC Address 3 ", -1}};

// Bits a check leaves alone because writing them does something: the whole
// of the registers that start transfers, resets or fetches.
constexpr uint32_t kAll = 0xFFFFFFFF;

inline constexpr Row kGmac2Rows[] = {
    {0x000, 1, 0x00, 0x7F, Kind::Plain, "RAP"},
    // Bits 14-15 are reserved; between its bit tests the check keeps the
    // chip out of both resets (bits 1 and 3) with pair 12/13 on its even bit.
    {0x004, 2, 0x1545, 0x3FDF, Kind::Command, "Control Status", 0xC000, 0x100A},
    {0x006, 1, 0x00, 0x00, Kind::ReadOnly, "Power Status"},
    {0x007, 1, 0x55, 0xFF, Kind::Plain, "Power Control"},
    {0x008, 4, 0, 0, Kind::ReadOnly, "Interrupt Source"},
    {0x00C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Interrupt Mask"},
    {0x010, 4, 0, 0, Kind::ReadOnly, "Interrupt Hardware Error Source"},
    {0x014, 4, 0, 0xFFFFFFFF, Kind::Plain, "Hardware Error Mask"},
    {0x01C, 4, 0, 0, Kind::ReadOnly, "Interrupt Source Copy"},
    {0x024, 4, 0, 0, Kind::ReadOnly, "Interrupt Hardware Error Source Copy"},
    {0x060, 4, 0, 0x100F0000, Kind::Command, "SPI EPROM Control", kAll},
    {0x064, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI EPROM Address"},
    {0x068, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI EPROM Data"},
    {0x06C, 2, 0xFFFF, 0, Kind::ReadOnly, "SPI EPROM Identifier"},
    {0x078, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI EPROM Opcode 1"},
    {0x07C, 4, 0, 0xFFFFFFFF, Kind::Plain, "SPI EPROM Opcode 2"},
    {0x118, 1, 0, 0, Kind::ReadOnly, "Connector type"},
    {0x119, 1, 0, 0, Kind::ReadOnly, "PMD type"},
    {0x11A, 1, 0, 0, Kind::ReadOnly, "MAC config"},
    {0x11B, 1, 0, 0, Kind::ReadOnly, "Chip Id"},
    {0x11C, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 0"},
    // Takes writes only while Test Control 1 opens configuration writes.
    {0x11D, 1, 0, 0xFF, Kind::Command, "EPROM Byte 1", 0xFF},
    {0x11E, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 2"},
    {0x11F, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 3"},
    // No parallel flash bus: the address register of the earlier chips reads 0.
    {0x120, 4, 0, 0, Kind::ReadOnly, "Flash-Prom Address"},
    {0x148, 1, 0, 0x07, Kind::Plain, "IRQ mod control"},
    {0x14C, 4, 0, 0xFFFFFFFF, Kind::Plain, "IRQ mod mask"},
    {0x150, 4, 0, 0xFFFFFFFF, Kind::Plain, "IRQ mod HW error mask"},
    {0x158, 1, 0x01, 0x03, Kind::SetClear, "Test Control 1"},
    // The PCI Express PHY's registers, one at a time: writing bit 31 with
    // the register in bits 16-29 reads it into bits 0-15 (the parallel-bus
    // chips have no such PHY and read 0 there).
    {0x170, 4, 0, 0xFFFFFFFF, Kind::Command, "PEX PHY Access", kAll},
    {0x180, 4, 0, kGmac2RamAddressBits, Kind::Plain, "RAM address"},
    {0x1C0, 4, 0, kGmac2RamAddressBits, Kind::Plain, "RAM address 2"},
    {0xE60, 4, 0, 0xFFFFFFFF, Kind::Plain, "ASF firmware command"},
    {0xE64, 4, 0, 0xFFFFFFFF, Kind::Plain, "ASF host command"},
    {0xE68, 4, 0, 0xFFFFFFFF, Kind::Command, "ASF firmware state", kAll},
    {0xE6C, 2, 0, 0xFFFF, Kind::Plain, "ASF watchdog"},
    // The list-element engine's special-action unit and status unit (sim/le.h).
    {0xE20, 4, 0, 0x0000000F, Kind::Command, "Special Action Control", kAll},
    {0xE28, 4, 0, 0xFFFFFFFF, Kind::Plain, "Special Action Address Low"},
    {0xE2C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Special Action Address High"},
    {0xE80, 4, 0, 0x0000000F, Kind::Command, "Status Control", kAll},
    {0xE84, 2, 0, 0x0FFF, Kind::Plain, "Status Last Index"},
    {0xE88, 4, 0, 0xFFFFFFFF, Kind::Plain, "Status Address Low"},
    {0xE8C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Status Address High"},
    {0xE9C, 2, 0, 0x0FFF, Kind::Plain, "Status Put Index"},
    {0xEA0, 2, 0, 0x0FFF, Kind::Plain, "Status FIFO Write Pointer"},
    {0xEA4, 2, 0, 0x0FFF, Kind::Plain, "Status FIFO Read Pointer"},
    {0xEA8, 2, 0, 0, Kind::ReadOnly, "Status FIFO Level"},
    {0xEAC, 2, 0, 0x0FFF, Kind::Plain, "Status FIFO Watermark"},
    {0xEB0, 4, 0, 0x00FFFFFF, Kind::Plain, "Status Level Timer Init"},
    {0xEB4, 4, 0, 0x00FFFFFF, Kind::Plain, "Status Level Timer Value"},
    {0xEC0, 4, 0, 0x00FFFFFF, Kind::Plain, "Status TX Timer Init"},
    {0xEC4, 4, 0, 0x00FFFFFF, Kind::Plain, "Status TX Timer Value"},
    {0xED0, 4, 0, 0x00FFFFFF, Kind::Plain, "Status ISR Timer Init"},
    {0xED4, 4, 0, 0x00FFFFFF, Kind::Plain, "Status ISR Timer Value"},
    {0xE14, 4, 0, 0xFFFFFFFF, Kind::Plain, "Time Stamp Timer Val"},
    {0xE18, 1, 0, 0x07, Kind::Strobe, "Time Stamp Timer Ctrl"},
};

// The station addresses as the second generation lays them out: a 32-bit
// word of the first four bytes and a 16-bit word of the last two.
inline constexpr Row kGmac2StationRows[] = {
    {0x0, 4, 0, 0, Kind::ReadOnly, "Low"},
    {0x4, 2, 0, 0, Kind::ReadOnly, "High"},
};

// One RAM interface: no time-out registers on the second generation.
inline constexpr Row kGmac2RamInterfaceRows[] = {
    {0x04, 4, 0, 0xFFFFFFFF, Kind::Command, "RAM data (low)", kAll},
    {0x08, 4, 0, 0xFFFFFFFF, Kind::Command, "RAM data (high)", kAll},
    {0x20, 2, 0x0001, 0x0303, Kind::Command, "RAM iface control", 0xFFFF},
};

// The hash key of receive-side scaling: ten words of the Toeplitz key.
inline constexpr Row kGmac2RssKeyRows[] = {
    {0x00, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 0"}, {0x04, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 1"},
    {0x08, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 2"}, {0x0C, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 3"},
    {0x10, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 4"}, {0x14, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 5"},
    {0x18, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 6"}, {0x1C, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 7"},
    {0x20, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 8"}, {0x24, 4, 0, 0xFFFFFFFF, Kind::Plain, "RSS Key 9"},
};

// A queue's FIFO between its list-element unit and the RAM buffer, in
// quad words.
inline constexpr Row kGmac2QueueFifoRows[] = {
    {0x68, 2, 0, 0x01FF, Kind::Plain, "FIFO Write Pointer"},
    {0x6C, 2, 0, 0x01FF, Kind::Plain, "FIFO Read Pointer"},
    {0x70, 2, 0, 0, Kind::ReadOnly, "FIFO Level"},
    {0x78, 4, 0, 0xFFFFFFFF, Kind::Plain, "FIFO Threshold"},
};

// A link's wake-up unit: control, the magic-packet address, the pattern
// match control and the lengths and counters of its seven patterns.
inline constexpr Row kGmac2WakeRows[] = {
    {0x20, 2, 0, 0x0FFF, Kind::Plain, "WOL Control/Status"},
    {0x22, 1, 0, 0x7F, Kind::Plain, "WOL Match Control"},
    {0x24, 4, 0, 0xFFFFFFFF, Kind::Plain, "WOL MAC Address Low"},
    {0x28, 2, 0, 0xFFFF, Kind::Plain, "WOL MAC Address High"},
    {0x30, 4, 0, 0x7F7F7F7F, Kind::Plain, "WOL Pattern Length 0-3"},
    {0x34, 4, 0, 0x007F7F7F, Kind::Plain, "WOL Pattern Length 4-6"},
    {0x38, 4, 0, 0, Kind::ReadOnly, "WOL Pattern Counter 0-3"},
    {0x3C, 4, 0, 0, Kind::ReadOnly, "WOL Pattern Counter 4-6"},
};

// A link's wake-up pattern RAM: 128 words, the bytes of the seven patterns
// and their masks.
inline constexpr Row kGmac2PatternRows[] = {
    {0x0, 4, 0, 0xFFFFFFFF, Kind::Plain, "WOL Pattern RAM"},
};
inline constexpr uint16_t kGmac2PatternRam = 0x1000;
inline constexpr uint16_t kGmac2PatternWords = 128;

// A link's TCP segmentation header store: the header words the unit puts
// in front of each segment.
inline constexpr Row kGmac2TsoRows[] = {
    {0x00, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 0"},  {0x04, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 1"},
    {0x08, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 2"},  {0x0C, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 3"},
    {0x10, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 4"},  {0x14, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 5"},
    {0x18, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 6"},  {0x1C, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 7"},
    {0x20, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 8"},  {0x24, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 9"},
    {0x28, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 10"}, {0x2C, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 11"},
    {0x30, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 12"}, {0x34, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 13"},
    {0x38, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 14"}, {0x3C, 4, 0, 0xFFFFFFFF, Kind::Plain, "TSO Header Word 15"},
    {0x40, 2, 0, 0x00FF, Kind::Plain, "TSO Header Length"},
};

// A port's ASF queues in buffer RAM (sim/asf.h): the RAM buffer registers
// of the receive and of the transmit queue; the control words take the
// host's three-write steps besides the RAM buffer pairs.
inline constexpr Row kGmac2AsfRxRows[] = {
    {0x00, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Rx Start"},
    {0x04, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Rx End"},
    {0x08, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Rx Write Ptr"},
    {0x0C, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Rx Read Ptr"},
    {0x20, 4, 0, 0, Kind::ReadOnly, "ASF Rx Packet Counter"},
    {0x24, 4, 0, 0, Kind::ReadOnly, "ASF Rx Level"},
    {0x28, 4, 0x15, 0x000E073F, Kind::Command, "ASF Rx Control", kAll},
};
inline constexpr Row kGmac2AsfTxRows[] = {
    {0x00, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Tx Start"},
    {0x04, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Tx End"},
    {0x08, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Tx Write Ptr"},
    {0x0C, 4, 0, kGmac2RamAddressBits, Kind::Plain, "ASF Tx Read Ptr"},
    {0x20, 4, 0, 0x00000001, Kind::Command, "ASF Tx Packet Counter", kAll},
    {0x24, 4, 0, 0, Kind::ReadOnly, "ASF Tx Level"},
    {0x28, 4, 0x15, 0x0000703F, Kind::Command, "ASF Tx Control", kAll},
};

inline constexpr Group kGmac2Groups[] = {
    {"Station address", kGmac2StationRows, countOf(kGmac2StationRows), kStationAddress, 3, 8, ~0u, kGmac2Stations},
    {"Timer", kTimerRows, countOf(kTimerRows), kTimerInit, 1, 0, ~0u},
    {"TWSI", kTwsiRows, countOf(kTwsiRows), kTwsiControl, 1, 0, ~0u},
    {"RAM interface", kGmac2RamInterfaceRows, countOf(kGmac2RamInterfaceRows), kRamAddress, 2, kRamInterfaceStride, ~0u,
     kGmac2Links},
    {"RSS key", kGmac2RssKeyRows, countOf(kGmac2RssKeyRows), 0x0220, 1, 0, ~0u},
    {"Receive queue", kQueue2Rows, countOf(kQueue2Rows), kQueueBlock + kRxQueues, 2, kQueueStride, ~0u, kGmac2RxQueues},
    {"Transmit queue", kQueue2Rows, countOf(kQueue2Rows), kQueueBlock + kTxQueues, 4, kQueueStride, ~0u, kGmac2TxQueues},
    {"Receive queue FIFO", kGmac2QueueFifoRows, countOf(kGmac2QueueFifoRows), kQueueBlock + kRxQueues, 2, kQueueStride, ~0u,
     kGmac2RxQueues},
    {"Transmit queue FIFO", kGmac2QueueFifoRows, countOf(kGmac2QueueFifoRows), kQueueBlock + kTxQueues, 4, kQueueStride,
     ~0u, kGmac2TxQueues},
    {"Receive RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kRxQueues, 2, kQueueStride,
     kGmac2RamAddressBits, kGmac2RxRamBuffers},
    {"Transmit RAM buffer", kRamBufferRows, countOf(kRamBufferRows), kRamBufferBlock + kTxQueues, 4, kQueueStride,
     kGmac2RamAddressBits, kGmac2TxRamBuffers},
    {"Receive GMAC FIFO", kGmac2RxFifoRows, countOf(kGmac2RxFifoRows), 0x0C40, 2, 0x80, ~0u, kGmac2Links},
    {"Transmit GMAC FIFO", kGmac2TxFifoRows, countOf(kGmac2TxFifoRows), 0x0D40, 2, 0x80, ~0u, kGmac2Links},
    // The synchronous arbiters of rate control, outside the reset-value and
    // access check's table.
    {"Transmit arbiter", kTxArbiterRows, countOf(kTxArbiterRows), 0x200, 2, 0x80, ~0u, nullptr, -1, false},
    {"Link", kGmacPortRows, countOf(kGmacPortRows), 0x0F00, 2, 0x80, ~0u, kGmac2Links},
    {"Wake-up", kGmac2WakeRows, countOf(kGmac2WakeRows), 0x0F00, 2, 0x80, ~0u, kGmac2Links},
    {"Wake-up pattern RAM 1", kGmac2PatternRows, 1, kGmac2PatternRam, kGmac2PatternWords, 4, ~0u, nullptr, 0},
    {"Wake-up pattern RAM 2", kGmac2PatternRows, 1, kGmac2PatternRam + kGmac2PatternWords * 4, kGmac2PatternWords, 4, ~0u,
     nullptr, 1},
    // The ASF queues, outside the reset-value and access check's table.
    {"ASF receive queue", kGmac2AsfRxRows, countOf(kGmac2AsfRxRows), kRamBufferBlock + 0x100, 2, kQueueStride, ~0u,
     kGmac2Links, -1, false},
    {"ASF transmit queue", kGmac2AsfTxRows, countOf(kGmac2AsfTxRows), kRamBufferBlock + 0x140, 2, kQueueStride, ~0u,
     kGmac2Links, -1, false},
    {"TCP segmentation", kGmac2TsoRows, countOf(kGmac2TsoRows), 0x1B00, 2, 0x44, ~0u, kGmac2Links},
    {"GMAC", kGmacMacRows, countOf(kGmacMacRows), kGmacPortBlock, 2, kMacBlockStride, ~0u},
    {"GMAC counters A", kGmacCounterRows, countOf(kGmacCounterRows), kGmacPortBlock + kGmacCounterBase, 44, 8, ~0u},
    {"GMAC counters B", kGmacCounterRows, countOf(kGmacCounterRows), kGmacPortBlock + kMacBlockStride + kGmacCounterBase, 44, 8, ~0u},
};

inline constexpr Map kGmac2Map = {"gmac2", kGmac2Rows, countOf(kGmac2Rows), kGmac2Groups, countOf(kGmac2Groups),
                                  0x1C00, 0x400};

}  // namespace regmap

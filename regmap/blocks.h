// Register blocks more than one chip family has, each written once and
// placed by the family maps (xmac.h, gmac.h, gmac2.h) as groups.
#pragma once
#include "regmap/regmap.h"

namespace regmap {

// Register offsets other code names (one definition each).
constexpr uint16_t kCtrlStat = 0x0004;
constexpr uint16_t kPowerCtrl = 0x0007;
constexpr uint16_t kIrqSource = 0x0008;
constexpr uint16_t kIrqMask = 0x000C;
constexpr uint16_t kHwErrSource = 0x0010;
constexpr uint16_t kHwErrMask = 0x0014;
constexpr uint16_t kStationAddress = 0x0100;  // three addresses, 8 bytes apart
constexpr uint16_t kConnectorType = 0x0118;
constexpr uint16_t kPmdType = 0x0119;
constexpr uint16_t kMacConfig = 0x011A;
constexpr uint16_t kChipId = 0x011B;
constexpr uint16_t kEpromByte0 = 0x011C;
constexpr uint16_t kEpromByte1 = 0x011D;
constexpr uint16_t kEpromByte2 = 0x011E;
constexpr uint16_t kTimerInit = 0x0130;
constexpr uint16_t kTimerValue = 0x0134;
constexpr uint16_t kTimerControl = 0x0138;
constexpr uint16_t kIrqModInit = 0x0140;
constexpr uint16_t kTestControl1 = 0x0158;
constexpr uint16_t kTwsiControl = 0x0160;
constexpr uint16_t kTwsiData = 0x0164;
constexpr uint16_t kTwsiIrq = 0x0168;
constexpr uint16_t kTwsiSoftware = 0x016C;
constexpr uint16_t kRamAddress = 0x0180;      // RAM interface i at + i * kRamInterfaceStride
constexpr uint16_t kRamDataLow = 0x0184;
constexpr uint16_t kRamDataHigh = 0x0188;
constexpr uint16_t kRamIfaceControl = 0x01A0;
constexpr uint16_t kRamInterfaceStride = 0x40;
constexpr uint16_t kBmuCsr = 0x0434;          // + queue base
constexpr uint16_t kRamBufferControl = 0x0828;  // + queue base
constexpr uint16_t kLinkControl = 0x0F10;     // + port * 0x80
constexpr uint16_t kFirmwareCommand = 0x0E60;
constexpr uint16_t kFirmwareState = 0x0E68;

// The queues: receive queues at base 0x000 and 0x080, transmit queues
// (synchronous, asynchronous of port 0, then of port 1) at 0x200-0x380.
constexpr uint16_t kQueueBlock = 0x0400;
constexpr uint16_t kRamBufferBlock = 0x0800;
constexpr uint16_t kRxQueues = 0x000;
constexpr uint16_t kTxQueues = 0x200;
constexpr uint16_t kQueueStride = 0x80;

// Bits of the interrupt and hardware-error sources the model raises.
constexpr uint32_t kIrqTimer = 1u << 29;
constexpr uint32_t kIrqSoftware = 1u << 25;   // second generation
constexpr uint32_t kIrqHwError = 1u << 31;    // an unmasked hardware-error source
constexpr uint32_t kIrqTwsi = 1u << 25;       // a TWSI transfer is done (descriptor-ring chips)
constexpr uint32_t kIrqTwsi2 = 1u << 26;      // the same on the second generation
constexpr uint32_t kHwErrRamWriteParity = 1u << 4;  // RAM interface 0
constexpr uint32_t kHwErrRamReadParity = 1u << 5;
constexpr uint32_t kHwErrRamParityStep = 8;   // the next interface's bits (second generation)

// The two-wire serial interface (every family; sim/twsi.h): the
// controller's control and data words, the write-1 acknowledge of its
// interrupt and the software port's lines (bit 0 clock, bit 1 data, bit 2
// data output enable).
inline constexpr Row kTwsiRows[] = {
    {0x0, 4, 0, 0xFFFFFFFE, Kind::Command, "TWSI Control"},
    {0x4, 4, 0, 0xFFFFFFFF, Kind::Plain, "TWSI Data"},
    {0x8, 4, 0, 0x00000001, Kind::Strobe, "TWSI IRQ"},
    {0xC, 1, 0x01, 0x07, Kind::Command, "TWSI Software"},  // clock released at reset
};

// Station addresses: byte k of address a at 0x100 + a * 8 + k.
inline constexpr Row kStationRows[] = {
    {0x0, 1, 0, 0, Kind::ReadOnly, "MAC(0)"}, {0x1, 1, 0, 0, Kind::ReadOnly, "MAC(1)"},
    {0x2, 1, 0, 0, Kind::ReadOnly, "MAC(2)"}, {0x3, 1, 0, 0, Kind::ReadOnly, "MAC(3)"},
    {0x4, 1, 0, 0, Kind::ReadOnly, "MAC(4)"}, {0x5, 1, 0, 0, Kind::ReadOnly, "MAC(5)"},
};

// The timer (counts down at the core clock from its init value, raises
// kIrqTimer at zero and starts again; control: bit 0 clears the interrupt,
// bit 1 stops, bit 2 starts) and the interrupt moderation registers.
inline constexpr Row kTimerRows[] = {
    {0x0, 4, 0, 0xFFFFFFFF, Kind::Plain, "Timer init value"},
    {0x4, 4, 0, 0xFFFFFFFF, Kind::Counter, "Timer value"},
    {0x8, 1, 0, 0x07, Kind::Strobe, "Timer control"},
    {0x10, 4, 0, 0xFFFFFFFF, Kind::Plain, "IRQ mod init value"},
    {0x14, 4, 0, 0xFFFFFFFF, Kind::Plain, "IRQ mod value"},
};

// One RAM interface (the address register is the family's, as wide as its
// RAM): reading the low data word fetches the addressed quad word, writing
// the high data word stores it with the low word written before. Control:
// bits 0/1 reset on/off; writing bit 8 or 9 acknowledges the write or read
// parity error of this interface.
inline constexpr Row kRamInterfaceRows[] = {
    {0x04, 4, 0, 0xFFFFFFFF, Kind::Command, "RAM data (low)"},
    {0x08, 4, 0, 0xFFFFFFFF, Kind::Command, "RAM data (high)"},
    {0x10, 1, 0, 0xFF, Kind::Plain, "WR TO R1"},  {0x11, 1, 0, 0xFF, Kind::Plain, "WR TO XA1"},
    {0x12, 1, 0, 0xFF, Kind::Plain, "WR TO XS1"}, {0x13, 1, 0, 0xFF, Kind::Plain, "RE TO R1"},
    {0x14, 1, 0, 0xFF, Kind::Plain, "RE TO XA1"}, {0x15, 1, 0, 0xFF, Kind::Plain, "RE TO XS1"},
    {0x16, 1, 0, 0xFF, Kind::Plain, "WR TO R2"},  {0x17, 1, 0, 0xFF, Kind::Plain, "WR TO XA2"},
    {0x18, 1, 0, 0xFF, Kind::Plain, "WR TO XS2"}, {0x19, 1, 0, 0xFF, Kind::Plain, "RE TO R2"},
    {0x1A, 1, 0, 0xFF, Kind::Plain, "RE TO XA2"}, {0x1B, 1, 0, 0xFF, Kind::Plain, "RE TO XS2"},
    {0x20, 2, 0x0001, 0x0303, Kind::Command, "RAM iface control"},
};

// A queue's RAM buffer: pointers and thresholds in quad words of the
// buffer RAM; control pairs: bits 0/1 reset on/off, 2/3 operation off/on,
// 4/5 store-and-forward off/on.
inline constexpr Row kRamBufferRows[] = {
    {0x00, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Start"},
    {0x04, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer End"},
    {0x08, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Write Ptr"},
    {0x0C, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Read Ptr"},
    {0x10, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Up Thr PP"},
    {0x14, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Low Thr PP"},
    {0x18, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Up Thr HP"},
    {0x1C, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Low Thr HP"},
    {0x20, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Packet Counter"},
    {0x24, 4, 0, 0xFFFFFFFF, Kind::Plain, "RAM Buffer Level Reg"},
    {0x28, 1, 0x15, 0x3F, Kind::SetClear, "RAM Buffer control"},
};

// A queue's descriptor unit on descriptor-ring chips (XMAC and GMAC
// 0xB0-0xB2). BMU CSR: bit 3 acknowledges the queue's interrupt, bit 4
// starts and bit 5 stops the queue (strobes; bit 5 reads 1 while a stop is
// pending), bits 8-21 are seven reset on/off pairs, bit 24 reads 1 while
// the queue is idle.
inline constexpr Row kQueueRows[] = {
    {0x00, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 0"},
    {0x04, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 1"},
    {0x08, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 2"},
    {0x0C, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 3"},
    {0x10, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 4"},
    {0x14, 4, 0, 0x0000FFFF, Kind::Plain, "curr descr 5"},
    {0x18, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 6"},
    {0x1C, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr 7"},
    {0x20, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr addr low"},
    {0x24, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr descr addr high"},
    {0x28, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr AC low"},
    {0x2C, 4, 0, 0xFFFFFFFF, Kind::Plain, "curr AC high"},
    {0x30, 4, 0, 0x0000FFFF, Kind::Plain, "curr byte counter"},
    {0x34, 4, 0x01155500, 0x003FFF38, Kind::Command, "BMU CSR"},
    {0x38, 4, 0, 0x000003FF, Kind::Plain, "Flag reg"},
    {0x44, 4, 0, 0x00000007, Kind::Plain, "Queue Test Reg 3"},
};

// A queue's list-element unit on second-generation chips. BMU CSR: bit 8
// starts and bit 9 stops the queue (both read back as written, with the
// other writable bits), bits 10-11 are strobes (bit 10 acknowledges the
// queue's interrupt), bit 31 reads 1 while the queue is idle.
inline constexpr Row kQueue2Rows[] = {
    {0x34, 4, 0x80005155, 0x6000F3FF, Kind::Command, "BMU Control/Status", 0, 0x22},
    {0x40, 4, 0, 0xFFFFFFFF, Kind::Plain, "Queue register 0x40"},
    {0x50, 4, 0, 0xFFFFFFFF, Kind::Plain, "Prefetch Control"},
    // The prefetch unit's ring (sim/le.h): bits 0-11 of the last index are
    // the ring's size - 1; the get index is the unit's, the put index the host's.
    {0x54, 2, 0, 0xFFFF, Kind::Plain, "Prefetch Last Index"},
    {0x58, 4, 0, 0xFFFFFFFF, Kind::Plain, "Prefetch Address Low"},
    {0x5C, 4, 0, 0xFFFFFFFF, Kind::Plain, "Prefetch Address High"},
    {0x60, 2, 0, 0x0FFF, Kind::Command, "Prefetch Get Index"},
    {0x64, 2, 0, 0x0FFF, Kind::Command, "Prefetch Put Index"},
};

// A port's synchronous transmit arbiter: interval timer and limit (24 bits
// of core clocks and quad words), control and status.
inline constexpr Row kTxArbiterRows[] = {
    {0x00, 4, 0, 0x00FFFFFF, Kind::Plain, "Trans arb int Timer Init"},
    {0x04, 4, 0, 0x00FFFFFF, Kind::Plain, "Trans arb int Timer Value"},
    {0x08, 4, 0, 0x00FFFFFF, Kind::Plain, "Trans arb limit Init"},
    {0x0C, 4, 0, 0x00FFFFFF, Kind::Plain, "Trans arb limit Value"},
    {0x10, 1, 0, 0xFF, Kind::Plain, "Trans arb Control"},
    {0x12, 1, 0, 0, Kind::ReadOnly, "Trans arb Status"},
};

// The descriptor poll timer (24 bits of core clocks).
inline constexpr Row kPollTimerRows[] = {
    {0x0, 4, 0, 0x00FFFFFF, Kind::Plain, "Descr Poll Timer Init"},
    {0x4, 4, 0, 0x00FFFFFF, Kind::Plain, "Descr Poll Timer Value"},
    {0x8, 1, 0, 0xFF, Kind::Plain, "Descr Poll Timer Control"},
};

// A port's GMAC link registers (GMAC and second-generation chips); link
// control: a 32-bit word whose bits 0/1 put the link into reset and take it
// out; its other bits read 0 whatever is written.
inline constexpr Row kGmacPortRows[] = {
    {0x00, 1, 0, 0xFF, Kind::Plain, "GMAC Control"},
    {0x04, 1, 0, 0xFF, Kind::Plain, "PHY Control"},
    {0x08, 4, 0, 0, Kind::ReadOnly, "GMAC IRQ Source"},
    {0x0C, 4, 0, 0x3F, Kind::Plain, "GMAC IRQ Mask"},
    {0x10, 4, 0x01, 0x03, Kind::SetClear, "Link Control", 0, 0x2},  // checks keep the link out of reset
};

// A port's receive and transmit GMAC FIFOs (GMAC and second-generation
// chips), in quad words of the FIFO; levels and frame counters are the FIFO's.
inline constexpr Row kGmacRxFifoRows[] = {
    {0x00, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO End Address"},
    {0x04, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO Almost Full"},
    {0x08, 4, 0, 0x0000FFFF, Kind::Plain, "Rx GMAC FIFO Control/Test", 0x0000FFFF},
    {0x0C, 4, 0, 0x0001FFFF, Kind::Plain, "Rx GMAC FIFO Flush Mask"},
    {0x10, 4, 0, 0x0000001F, Kind::Plain, "Rx GMAC FIFO Flush Threshold"},
    {0x14, 4, 0, 0x000001FF, Kind::Plain, "Rx GMAC FIFO Truncation Threshold"},
    {0x20, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO Write Pointer"},
    {0x28, 4, 0, 0, Kind::ReadOnly, "Rx GMAC FIFO Write Level"},
    {0x30, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO Read Pointer"},
    {0x18, 4, 0, 0x000001FF, Kind::Plain, "Rx GMAC FIFO Lower Pause Threshold"},
    {0x1C, 4, 0, 0x000001FF, Kind::Plain, "Rx GMAC FIFO Upper Pause Threshold"},
    {0x38, 4, 0, 0, Kind::ReadOnly, "Rx GMAC FIFO Read Level"},
    {0x3C, 4, 0, 0, Kind::ReadOnly, "Rx GMAC FIFO Frame Counter"},
};
inline constexpr Row kGmac2RxFifoRows[] = {
    {0x00, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO End Address"},
    {0x04, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO Almost Full"},
    // The second generation switches flush (bits 6/7) and truncation (24/25,
    // 26/27) by set/clear pairs (sim/rxfeatures.h).
    {0x08, 4, 0x00000040, 0x0F0000C0, Kind::SetClear, "Rx GMAC FIFO Control/Test", 0x0000FFFF},
    {0x0C, 4, 0, 0x0001FFFF, Kind::Plain, "Rx GMAC FIFO Flush Mask"},
    {0x10, 4, 0, 0x0000001F, Kind::Plain, "Rx GMAC FIFO Flush Threshold"},
    {0x14, 4, 0, 0x000001FF, Kind::Plain, "Rx GMAC FIFO Truncation Threshold"},
    {0x20, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO Write Pointer"},
    {0x28, 4, 0, 0, Kind::ReadOnly, "Rx GMAC FIFO Write Level"},
    {0x30, 4, 0, 0x0000007F, Kind::Plain, "Rx GMAC FIFO Read Pointer"},
    {0x18, 4, 0, 0x000001FF, Kind::Plain, "Rx GMAC FIFO Lower Pause Threshold"},
    {0x1C, 4, 0, 0x000001FF, Kind::Plain, "Rx GMAC FIFO Upper Pause Threshold"},
    {0x38, 4, 0, 0, Kind::ReadOnly, "Rx GMAC FIFO Read Level"},
    {0x3C, 4, 0, 0, Kind::ReadOnly, "Rx GMAC FIFO Frame Counter"},
};
inline constexpr Row kGmac2TxFifoRows[] = {
    {0x00, 4, 0, 0x0000007F, Kind::Plain, "Tx GMAC FIFO End Address"},
    {0x04, 4, 0, 0x0000007F, Kind::Plain, "Tx GMAC FIFO Almost Empty"},
    {0x08, 4, 0, 0x0000FFFF, Kind::Plain, "Tx GMAC FIFO Control/Test", 0x0000FFFF},
    {0x0C, 4, 0, 0x000001FF, Kind::Plain, "Tx GMAC FIFO Jumbo Threshold"},
    {0x10, 4, 0, 0x000001FF, Kind::Plain, "Tx GMAC FIFO Store-and-Forward Threshold"},
    {0x20, 4, 0, 0x0000007F, Kind::Plain, "Tx GMAC FIFO Write Pointer"},
    {0x24, 4, 0, 0x0000007F, Kind::Plain, "Tx GMAC FIFO Write Shadow Pointer"},
    {0x28, 4, 0, 0, Kind::ReadOnly, "Tx GMAC FIFO Write Level"},
    {0x30, 4, 0, 0x0000007F, Kind::Plain, "Tx GMAC FIFO Read Pointer"},
    {0x34, 4, 0, 0x0000007F, Kind::Plain, "Tx GMAC FIFO Restart Pointer"},
    {0x38, 4, 0, 0, Kind::ReadOnly, "Tx GMAC FIFO Read Level"},
    {0x3C, 4, 0, 0, Kind::ReadOnly, "Tx GMAC FIFO Frame Counter"},
};

// The control registers of the descriptor-ring chips (XMAC and GMAC
// 0xB0-0xB2). Ctrl/Stat: bits 0/1 soft reset on/off, 2/3 master reset
// on/off, bit 4 plain; the chip shows the bus in bits 8 (64 bits) and 9
// (66 MHz) and auxiliary power in bit 10. LED: bits 0/1 off/on. Test
// Control 1: bits 0/1 close/open configuration writes through the mirror.
inline constexpr Row kRingControlRows[] = {
    {0x000, 1, 0x00, 0x7F, Kind::Plain, "RAP"},
    {0x004, 2, 0x0005, 0x001F, Kind::Command, "Ctrl/Stat Register"},
    {0x006, 1, 0x01, 0x03, Kind::SetClear, "LED"},
    {0x007, 1, 0x00, 0xFF, Kind::Plain, "Power Ctrl"},
    {0x008, 4, 0, 0, Kind::ReadOnly, "IRQ source"},
    {0x00C, 4, 0, 0xFFFFFFFF, Kind::Plain, "IRQ mask"},
    {0x010, 4, 0, 0, Kind::ReadOnly, "HW error IRQ source"},
    {0x014, 4, 0, 0xFFFFFFFF, Kind::Plain, "HW error IRQ mask"},
    {0x018, 4, 0, 0, Kind::ReadOnly, "Special IRQ source"},
    {0x118, 1, 0, 0, Kind::ReadOnly, "Connector type"},
    {0x119, 1, 0, 0, Kind::ReadOnly, "PMD type"},
    {0x11A, 1, 0, 0, Kind::ReadOnly, "MAC config"},
    {0x11B, 1, 0, 0, Kind::ReadOnly, "Chip Id"},
    {0x11C, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 0"},
    {0x11D, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 1"},
    {0x11E, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 2"},
    {0x11F, 1, 0, 0, Kind::ReadOnly, "EPROM Byte 3"},
    {0x120, 4, 0, 0x0001FFFF, Kind::Plain, "Flash-Prom Address"},
    {0x124, 1, 0, 0xFF, Kind::Command, "Flash-Prom Data Port"},
    {0x158, 1, 0x01, 0x03, Kind::SetClear, "Test Control 1"},
};

// The blocks every descriptor-ring chip (XMAC and GMAC 0xB0-0xB2) places
// alike; the RAM buffers follow in each family's map, narrowed to its RAM.
inline constexpr Group kRingChipGroups[] = {
    {"Control", kRingControlRows, countOf(kRingControlRows), 0x000, 1, 0, ~0u},
    {"Station address", kStationRows, countOf(kStationRows), kStationAddress, 3, 8, ~0u},
    {"Timer", kTimerRows, countOf(kTimerRows), kTimerInit, 1, 0, ~0u},
    {"TWSI", kTwsiRows, countOf(kTwsiRows), kTwsiControl, 1, 0, ~0u},
    {"Transmit arbiter", kTxArbiterRows, countOf(kTxArbiterRows), 0x200, 2, 0x80, ~0u},
    {"Descriptor poll timer", kPollTimerRows, countOf(kPollTimerRows), 0xE00, 1, 0, ~0u},
    {"RAM interface", kRamInterfaceRows, countOf(kRamInterfaceRows), kRamAddress, 1, kRamInterfaceStride, ~0u},
    {"Receive queue", kQueueRows, countOf(kQueueRows), kQueueBlock + kRxQueues, 2, kQueueStride, ~0u},
    {"Transmit queue", kQueueRows, countOf(kQueueRows), kQueueBlock + kTxQueues, 4, kQueueStride, ~0u},
};

}  // namespace regmap

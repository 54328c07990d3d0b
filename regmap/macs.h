// The ports' MAC register blocks as data (sim/mac.h gives their behaviour):
// the XMAC's 16-bit words (register number r at byte 2r of the port's block;
// a 32-bit register is the words r and r + 2), the GMAC's 16-bit registers,
// and the chip registers of the MAC FIFOs. Bytes no row declares are storage.
#pragma once
#include "regmap/regmap.h"

namespace regmap {

inline constexpr uint16_t kXmacPortBlock = 0x2000;
inline constexpr uint16_t kGmacPortBlock = 0x2800;
inline constexpr uint16_t kMacBlockStride = 0x1000;

// MMU control: bit 0 receiver, 1 transmitter on, 9 MAC loopback, 11 PHY port
// busy and 12 PHY data ready (both the MAC's). Mode bit 3 promiscuous, 15
// multicast hash. Statistic Command: bits 0/1 clear the receive/transmit
// counters, bits 4/5 take their snapshot (the bits read 1 until done).
inline constexpr Row kXmacPortRows[] = {
    {0x000, 2, 0x0000, 0xE7FF, Kind::Command, "MMU control"},
    {0x040, 2, 0x0000, 0x006F, Kind::Plain, "Transmit Command"},
    {0x060, 2, 0x0000, 0x07FF, Kind::Plain, "Receive Command"},
    {0x068, 2, 0x0000, 0x1F1F, Kind::Command, "PHY Address"},
    {0x070, 2, 0x0000, 0xFFFF, Kind::Command, "PHY Data"},
    {0x080, 2, 0x0000, 0xFFFE, Kind::Command, "General Pupose"},
    {0x084, 2, 0x0000, 0xFFFF, Kind::Plain, "General Pupose (high)"},
    {0x088, 2, 0xFFFF, 0xFFFF, Kind::Plain, "Interrupt Mask"},
    {0x090, 2, 0x0000, 0x0000, Kind::Command, "Interrupt Source"},
    {0x240, 2, 0xE000, 0x0000, Kind::ReadOnly, "Device ID"},
    {0x244, 2, 0x0001, 0x0000, Kind::ReadOnly, "Device ID (high)"},
    {0x248, 2, 0x0000, 0xFFFF, Kind::Plain, "Mode"},
    {0x24C, 2, 0x0000, 0x003F, Kind::Plain, "Mode (high)"},
    {0x400, 2, 0x0000, 0x003F, Kind::Command, "Statistic Command"},
    {0x408, 2, 0x0000, 0x0000, Kind::ReadOnly, "RX Counter Event"},
    {0x40C, 2, 0x0000, 0x0000, Kind::ReadOnly, "RX Counter Event (high)"},
    {0x410, 2, 0x0000, 0x0000, Kind::ReadOnly, "TX Counter Event"},
    {0x414, 2, 0x0000, 0x0000, Kind::ReadOnly, "TX Counter Event (high)"},
};
// The 64 statistics counters from register 0x280, each as its two halves.
inline constexpr uint16_t kXmacCounterBase = 0x500;
inline constexpr Row kXmacCounterRows[] = {
    {0x0, 2, 0, 0, Kind::ReadOnly, "XMAC counter (low)"},
    {0x4, 2, 0, 0, Kind::ReadOnly, "XMAC counter (high)"},
};

// The MAC FIFOs of XMAC boards: set/clear pairs; transmit pair 0/1 holds
// the XMAC in reset, pair 10/11 loops the FIFO into the receive FIFO.
inline constexpr Row kXmacFifoRows[] = {
    {0x018, 2, 0x0AA8, 0x3FFF, Kind::SetClear, "Rec MAC FIFO Ctrl 1"},
    {0x118, 2, 0x2AA9, 0x3FFF, Kind::SetClear, "Trans MAC FIFO Ctrl 1"},
};
inline constexpr uint16_t kXmacFifoBlock = 0x0C00;

// GMAC: General Purpose Control bit 9 MAC loopback, 11 receiver, 12
// transmitter on; Transmit Control bit 14 no FCS; Receive Control bit 13
// strips the FCS, 14 filters multicast by hash, 15 unicast by the source
// addresses; Serial Mode bit 8 large frames. SMI Control: PHY address bits
// 11-15, register 6-10, bit 5 read, bit 4 read data valid, bit 3 busy. PHY
// Address bit 5: the counters clear when read.
inline constexpr Row kGmacMacRows[] = {
    {0x00, 2, 0x0000, 0x0000, Kind::ReadOnly, "General Purpose Status"},
    {0x04, 2, 0x0000, 0x7FFF, Kind::Plain, "General Purpose Control"},
    {0x08, 2, 0x0000, 0xFFFF, Kind::Plain, "Transmit Control"},
    {0x0C, 2, 0x0000, 0xFFFF, Kind::Plain, "Receive Control"},
    {0x14, 2, 0x0000, 0xFFFF, Kind::Plain, "Transmit Parameter"},
    {0x18, 2, 0x0000, 0xFF1F, Kind::Plain, "Serial Mode"},
    {0x44, 2, 0x0000, 0x0000, Kind::Command, "Tx Overflow IRQ"},
    {0x48, 2, 0x0000, 0x0000, Kind::Command, "Rx Overflow IRQ"},
    {0x4C, 2, 0x0000, 0x0000, Kind::Command, "Tx/Rx Overflow IRQ"},
    {0x80, 2, 0x0000, 0xFFE0, Kind::Command, "SMI Control"},
    {0x84, 2, 0x0000, 0xFFFF, Kind::Command, "SMI Data"},
    {0x88, 2, 0x0000, 0x003F, Kind::Plain, "PHY Address"},
};
inline constexpr uint16_t kGmacCounterBase = 0x100;
inline constexpr Row kGmacCounterRows[] = {
    {0x0, 2, 0, 0, Kind::Command, "GMAC counter (low)"},
    {0x4, 2, 0, 0, Kind::Command, "GMAC counter (high)"},
};

// The chip's general-purpose pins (XMAC boards: the external PHYs' resets).
inline constexpr Row kMacChipRows[] = {
    {0x15C, 4, 0, 0xFFFFFFFF, Kind::Plain, "General Purpose IO"},
};

}  // namespace regmap

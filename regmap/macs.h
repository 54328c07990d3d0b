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
    {0x010, 2, 0x0000, 0xFFFF, Kind::Plain, "Packet Offset"},
    {0x018, 2, 0x0000, 0xFFFF, Kind::Plain, "Burst"},
    {0x020, 2, 0x0000, 0xFFFF, Kind::Plain, "One Level VLAN Tag ID"},
    {0x028, 2, 0x0000, 0xFFFF, Kind::Plain, "Two Level VLAN Tag ID"},
    {0x040, 2, 0x0000, 0x006F, Kind::Plain, "Transmit Command"},
    {0x048, 2, 0x0000, 0x001F, Kind::Plain, "Transmit RT Limit"},
    {0x050, 2, 0x0000, 0x007F, Kind::Plain, "Transmit Slottime"},
    {0x058, 2, 0x0000, 0x00FF, Kind::Plain, "Transmit IPG"},
    {0x060, 2, 0x0000, 0x07FF, Kind::Plain, "Receive Command"},
    {0x068, 2, 0x0000, 0x1F1F, Kind::Command, "PHY Address"},
    {0x070, 2, 0x0000, 0xFFFF, Kind::Command, "PHY Data"},
    {0x080, 2, 0x0000, 0xFFFE, Kind::Command, "General Pupose"},
    {0x084, 2, 0x0000, 0xFFFF, Kind::Plain, "General Pupose (high)"},
    {0x088, 2, 0xFFFF, 0xFFFF, Kind::Plain, "Interrupt Mask"},
    {0x090, 2, 0x0000, 0x0000, Kind::Command, "Interrupt Source"},
    {0x0C0, 2, 0x0000, 0x03FF, Kind::Plain, "TX FIFO low water mark"},
    {0x0C4, 2, 0x0000, 0x03FF, Kind::Plain, "TX FIFO high water mark"},
    {0x0C8, 2, 0x0000, 0x03FF, Kind::Plain, "TX Request Thrshold"},
    {0x0CC, 2, 0x0000, 0x03FF, Kind::Plain, "Host Request Threshold"},
    {0x0D0, 2, 0x0000, 0xFFFF, Kind::Plain, "Pause Destination addr(0)"},
    {0x0D4, 2, 0x0000, 0xFFFF, Kind::Plain, "Pause Destination addr(1)"},
    {0x0D8, 2, 0x0000, 0xFFFF, Kind::Plain, "Pause Destination addr(2)"},
    {0x0E0, 2, 0x0000, 0xFFFF, Kind::Plain, "Control Parameter"},
    {0x0E4, 2, 0x0000, 0xFFFF, Kind::Plain, "Control Parameter (high)"},
    {0x0E8, 2, 0x0000, 0xFFFF, Kind::Plain, "MAC Opcode"},
    {0x0EC, 2, 0x0000, 0xFFFF, Kind::Plain, "Pause Time"},
    // Transmit status of the frames sent last, filled by the MAC.
    {0x0F0, 2, 0x0000, 0x0000, Kind::ReadOnly, "TX Status LIFO"},
    {0x0F4, 2, 0x0000, 0x0000, Kind::ReadOnly, "TX Status LIFO (high)"},
    {0x200, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Check Address(0)"},
    {0x204, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Check Address(1)"},
    {0x208, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Check Address(2)"},
    {0x210, 2, 0x0000, 0xFFFF, Kind::Plain, "Station Address(0)"},
    {0x214, 2, 0x0000, 0xFFFF, Kind::Plain, "Station Address(1)"},
    {0x218, 2, 0x0000, 0xFFFF, Kind::Plain, "Station Address(2)"},
    {0x220, 2, 0x0000, 0xFFFF, Kind::Plain, "Hash Match address(Low)"},
    {0x224, 2, 0x0000, 0xFFFF, Kind::Plain, "Hash Match address(Low, high)"},
    {0x228, 2, 0x0000, 0xFFFF, Kind::Plain, "Hash Match address(High)"},
    {0x22C, 2, 0x0000, 0xFFFF, Kind::Plain, "Hash Match address(High, high)"},
    {0x230, 2, 0x0000, 0x07FF, Kind::Plain, "Receive Low Watermark"},
    {0x234, 2, 0x0000, 0x07FF, Kind::Plain, "Receive High Watermark"},
    {0x238, 2, 0x0000, 0x07FF, Kind::Plain, "Receive Request Threshold"},
    {0x23C, 2, 0x0000, 0x0000, Kind::ReadOnly, "Receive Request Threshold (high)"},
    {0x240, 2, 0xE000, 0x0000, Kind::ReadOnly, "Device ID"},
    {0x244, 2, 0x0001, 0x0000, Kind::ReadOnly, "Device ID (high)"},
    {0x248, 2, 0x0000, 0xFFFF, Kind::Plain, "Mode"},
    {0x24C, 2, 0x0000, 0x003F, Kind::Plain, "Mode (high)"},
    // The source address of the frame received last, filled by the MAC.
    {0x250, 2, 0x0000, 0x0000, Kind::ReadOnly, "LastSource Address(0)"},
    {0x254, 2, 0x0000, 0x0000, Kind::ReadOnly, "LastSource Address(1)"},
    {0x258, 2, 0x0000, 0x0000, Kind::ReadOnly, "LastSource Address(2)"},
    {0x400, 2, 0x0000, 0x003F, Kind::Command, "Statistic Command"},
    {0x408, 2, 0x0000, 0x0000, Kind::ReadOnly, "RX Counter Event"},
    {0x40C, 2, 0x0000, 0x0000, Kind::ReadOnly, "RX Counter Event (high)"},
    {0x410, 2, 0x0000, 0x0000, Kind::ReadOnly, "TX Counter Event"},
    {0x414, 2, 0x0000, 0x0000, Kind::ReadOnly, "TX Counter Event (high)"},
    {0x418, 2, 0x0000, 0xFFFF, Kind::Plain, "RX Event Mask"},
    {0x41C, 2, 0x0000, 0xFFBE, Kind::Plain, "RX Event Mask (high)"},
    {0x420, 2, 0x0000, 0xFFFF, Kind::Plain, "TX Event Mask"},
    {0x424, 2, 0x0000, 0x03FF, Kind::Plain, "TX Event Mask (high)"},
};
// The 16 exact-match addresses from register 0x80, three words each, 8
// register numbers apart.
inline constexpr uint16_t kXmacExactMatchBase = 0x100;
inline constexpr Row kXmacExactMatchRows[] = {
    {0x0, 2, 0x0000, 0xFFFF, Kind::Plain, "Exact match addr(0)"},
    {0x4, 2, 0x0000, 0xFFFF, Kind::Plain, "Exact match addr(1)"},
    {0x8, 2, 0x0000, 0xFFFF, Kind::Plain, "Exact match addr(2)"},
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
    // The FIFOs' addresses, pointers, packet counts and levels (6 bits of
    // their 64 entries) and the link synchronisation counter.
    {0x000, 4, 0, 0x0000003F, Kind::Plain, "Rec MAC FIFO EA"},
    {0x004, 4, 0, 0x0000003F, Kind::Plain, "Rec MAC FIFO WP"},
    {0x00C, 4, 0, 0x0000003F, Kind::Plain, "Rec MAC FIFO RP"},
    {0x010, 4, 0, 0x0000003F, Kind::Plain, "Rec MAC FIFO PC"},
    {0x014, 4, 0, 0x0000003F, Kind::Plain, "Rec MAC FIFO Level"},
    {0x030, 4, 0, 0xFFFFFFFF, Kind::Plain, "Lnk Sync Cnt Init"},
    {0x034, 4, 0, 0xFFFFFFFF, Kind::Plain, "Lnk Sync Cnt Value"},
    {0x100, 4, 0, 0x0000003F, Kind::Plain, "Trans MAC FIFO EA"},
    {0x104, 4, 0, 0x0000003F, Kind::Plain, "Trans MAC FIFO WP"},
    {0x108, 4, 0, 0x0000003F, Kind::Plain, "Trans MAC FIFO WSP"},
    {0x10C, 4, 0, 0x0000003F, Kind::Plain, "Trans MAC FIFO RP"},
    {0x110, 4, 0, 0x0000003F, Kind::Plain, "Trans MAC FIFO PC"},
    {0x114, 4, 0, 0x0000003F, Kind::Plain, "Trans MAC FIFO Level"},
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
    {0x10, 2, 0x0000, 0xFFFF, Kind::Plain, "Transmit Flow Control"},
    {0x1C, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Address 1 (low)"},
    {0x20, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Address 1 (middle)"},
    {0x24, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Address 1 (high)"},
    {0x28, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Address 2 (low)"},
    {0x2C, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Address 2 (middle)"},
    {0x30, 2, 0x0000, 0xFFFF, Kind::Plain, "Source Address 2 (high)"},
    {0x34, 2, 0x0000, 0xFFFF, Kind::Plain, "Multicast Address Hash 1"},
    {0x38, 2, 0x0000, 0xFFFF, Kind::Plain, "Multicast Address Hash 2"},
    {0x3C, 2, 0x0000, 0xFFFF, Kind::Plain, "Multicast Address Hash 3"},
    {0x40, 2, 0x0000, 0xFFFF, Kind::Plain, "Multicast Address Hash 4"},
    {0x50, 2, 0x0000, 0xFFFF, Kind::Plain, "Tx Ov IRQ Mask"},
    {0x54, 2, 0x0000, 0xFFFF, Kind::Plain, "Rx Ov IRQ Mask"},
    {0x58, 2, 0x0000, 0xFFFF, Kind::Plain, "Tx/Rx Ov IRQ Mask"},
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

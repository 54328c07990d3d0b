// The register definitions and the five check lists of the MAC and PHY
// register check (test 2), one list per MAC and PHY family. The names are the
// registers' names as the check prints them.
#include "engine/testmodules/hxdgxreg.h"

namespace {

constexpr uint16_t kXm = HXDG_XREG_FAMILY_XMAC;
constexpr uint16_t kGm = HXDG_XREG_FAMILY_GMAC;

// A row that walks the bits of `mask` through the register.
constexpr HxDgRegCheckRow walk(const HxDgRegDef& def, uint16_t family, uint32_t mask) {
    return {&def, family, nullptr, 0, nullptr, 0, mask, nullptr, 0};
}
// A row that compares the bits of `mask` with a fixed value (a reset value).
constexpr HxDgRegCheckRow fixed(const HxDgRegDef& def, uint16_t family, uint32_t mask, uint32_t value) {
    return {&def, family, nullptr, 0, nullptr, 0, mask, &def, value};
}
constexpr HxDgRegCheckRow kEnd{nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0};

}  // namespace

// XMAC registers (16-bit words; 'x' 32 bits in two words), the last three in no list.
const HxDgRegDef HxDgXmacRegDefs[kHxDgXmacRegDefs] = {
    {0x000, 'w', 1, 7, "MMU control"},
    {0x008, 'w', 1, 7, "Packet Offset"},
    {0x00C, 'w', 1, 7, "Burst"},
    {0x010, 'w', 1, 7, "One Level VLAN Tag ID"},
    {0x014, 'w', 1, 7, "Two Level VLAN Tag ID"},
    {0x020, 'w', 1, 7, "Transmit Command"},
    {0x024, 'w', 1, 7, "Transmit RT Limit"},
    {0x028, 'w', 1, 7, "Transmit Slottime"},
    {0x02C, 'w', 1, 7, "Transmit IPG"},
    {0x030, 'w', 1, 7, "Receive Command"},
    {0x034, 'w', 1, 7, "PHY Address"},
    {0x044, 'w', 1, 7, "Interrupt Mask"},
    {0x048, 'w', 0, 7, "Interrupt Source"},
    {0x060, 'w', 1, 7, "TX FIFO low water mark"},
    {0x062, 'w', 1, 7, "TX FIFO high water mark"},
    {0x064, 'w', 1, 7, "TX Request Thrshold"},
    {0x068, 'w', 1, 8, "Pause Destination addr(0)"},
    {0x070, 'x', 1, 7, "Control Parameter"},
    {0x074, 'w', 1, 7, "MAC Opcode"},
    {0x076, 'w', 1, 7, "Pause Time"},
    {0x078, 'x', 0, 7, "TX Status LIFO"},
    {0x080, 'w', 1, 9, "Exact match addr"},
    {0x100, 'w', 1, 8, "Source Check Address"},
    {0x108, 'w', 1, 8, "Station Address"},
    {0x110, 'x', 1, 7, "Hash Match address(Low)"},
    {0x114, 'x', 1, 7, "Hash Match address(High)"},
    {0x118, 'w', 1, 7, "Receive Low Watermark"},
    {0x11A, 'w', 1, 7, "Receive High Watermark"},
    {0x11C, 'x', 1, 7, "Receive Request Threshold"},
    {0x120, 'x', 0, 7, "Device ID"},
    {0x124, 'x', 1, 7, "Mode"},
    {0x128, 'w', 0, 8, "LastSource Address"},
    {0x200, 'w', 1, 7, "Statistic Command"},
    {0x204, 'x', 0, 7, "RX Counter Event"},
    {0x208, 'x', 0, 7, "TX Counter Event"},
    {0x20C, 'x', 1, 7, "RX Event Mask"},
    {0x210, 'x', 1, 7, "TX Event Mask"},
    {0x280, 'x', 0, 7, "Transmit Frames OK"},
    {0x284, 'x', 0, 7, "Octets trans ok High"},
    {0x288, 'x', 0, 7, "Octets trans ok low"},
    {0x28C, 'x', 0, 7, "Bcast Frames trans ok"},
    {0x290, 'x', 0, 7, "Mcast Frames trans ok"},
    {0x294, 'x', 0, 7, "Ucast Frames trans ok"},
    {0x298, 'x', 0, 7, "TX Long Frame Cnt"},
    {0x29C, 'x', 0, 7, "TX Burst Event Cnt"},
    {0x2A0, 'x', 0, 7, "Tx Pause MAC Ctrl frame"},
    {0x2A4, 'x', 0, 7, "Tx MAC Ctrl Frame Cnt"},
    {0x2A8, 'x', 0, 7, "Tx Single Collision Cnt"},
    {0x2AC, 'x', 0, 7, "Tx Multiple Collision Cnt"},
    {0x2B0, 'x', 0, 7, "Tx Abort due to Exc Col"},
    {0x2B4, 'x', 0, 7, "Tx Late Collison Cnt"},
    {0x2B8, 'x', 0, 7, "Tx Deferred Frame Cnt"},
    {0x2BC, 'x', 0, 7, "Tx Excessive Deferal Cnt"},
    {0x2C0, 'x', 0, 7, "Tx FIFO underrun"},
    {0x2C4, 'x', 0, 7, "Tx Carrier Sense Err Cnt"},
    {0x2C8, 'x', 0, 7, "Tx Utilization in %"},
    {0x2D0, 'x', 0, 7, "64 Byte Tx Frame Cnt"},
    {0x2D4, 'x', 0, 7, "128 Byte Tx Frame Cnt"},
    {0x2D8, 'x', 0, 7, "255 Byte Tx Frame Cnt"},
    {0x2DC, 'x', 0, 7, "512 Byte Tx Frame Cnt"},
    {0x2E0, 'x', 0, 7, "1024 Byte Tx Frame Cnt"},
    {0x2E4, 'x', 0, 7, "max size Byte Tx Frame Cnt"},
    {0x300, 'x', 0, 7, "Rx ok Frame"},
    {0x304, 'x', 0, 7, "Rx Octets ok (high)"},
    {0x308, 'x', 0, 7, "Rx Octets ok (low)"},
    {0x30C, 'x', 0, 7, "Broadcast frames Rx ok"},
    {0x310, 'x', 0, 7, "Multicast frames Rx ok"},
    {0x314, 'x', 0, 7, "Unicast frames Rx ok"},
    {0x318, 'x', 0, 7, "RX pause MAC cnt"},
    {0x31C, 'x', 0, 7, "RX MAC Ctrl frame cnt"},
    {0x320, 'x', 0, 7, "RX inv PAUSE Cnt"},
    {0x324, 'x', 0, 7, "RX inv MAC Opcode"},
    {0x328, 'x', 0, 7, "RX Burst Event Cnt"},
    {0x32C, 'x', 0, 7, "RX Missed Frames Event Cnt"},
    {0x330, 'x', 0, 7, "RX Framing Err Cnt"},
    {0x334, 'x', 0, 7, "RX FIFO overflow Cnt"},
    {0x338, 'x', 0, 7, "RX Jabber Packet Cnt"},
    {0x33C, 'x', 0, 7, "RX Carrier Event Cnt"},
    {0x340, 'x', 0, 7, "RX in range length Errors"},
    {0x344, 'x', 0, 7, "RX Symbol Error Cnt"},
    {0x348, 'x', 0, 7, "RX Short Event Cnt"},
    {0x34C, 'x', 0, 7, "RX Runt Event Cnt"},
    {0x350, 'x', 0, 7, "RX Frame too long Cnt"},
    {0x354, 'x', 0, 7, "RX FCS Error Cnt"},
    {0x35C, 'x', 0, 7, "RX Carrier Ext Err Cnt"},
    {0x360, 'x', 0, 7, "RX Utilization"},
    {0x368, 'x', 0, 7, "64 Byte RX Frame Cnt"},
    {0x36C, 'x', 0, 7, "128 Byte RX Frame Cnt"},
    {0x370, 'x', 0, 7, "256 Byte RX Frame Cnt"},
    {0x374, 'x', 0, 7, "512 Byte RX Frame Cnt"},
    {0x378, 'x', 0, 7, "1024 Byte RX Frame Cnt"},
    {0x37C, 'x', 0, 7, "max size RX Frame Cnt"},
    {0x038, 'w', 1, 7, "PHY Data"},
    {0x040, 'x', 1, 7, "General Pupose"},
    {0x066, 'w', 1, 7, "Host Request Threshold"},
};

const HxDgRegCheckRow HxDgXmacRegList[kHxDgXmacRegRows + 1] = {
    walk(HxDgXmacRegDefs[0], kXm, 0x6CB),  // MMU control
    walk(HxDgXmacRegDefs[1], kXm, 0xFFFF),  // Packet Offset
    walk(HxDgXmacRegDefs[2], kXm, 0xFFFF),  // Burst
    walk(HxDgXmacRegDefs[3], kXm, 0xFFFF),  // One Level VLAN Tag ID
    walk(HxDgXmacRegDefs[4], kXm, 0xFFFF),  // Two Level VLAN Tag ID
    walk(HxDgXmacRegDefs[5], kXm, 0x6F),  // Transmit Command
    walk(HxDgXmacRegDefs[6], kXm, 0x1F),  // Transmit RT Limit
    walk(HxDgXmacRegDefs[7], kXm, 0x7F),  // Transmit Slottime
    walk(HxDgXmacRegDefs[8], kXm, 0xFF),  // Transmit IPG
    walk(HxDgXmacRegDefs[9], kXm, 0x3B),  // Receive Command
    walk(HxDgXmacRegDefs[10], kXm, 0x1F),  // PHY Address
    walk(HxDgXmacRegDefs[11], kXm, 0xFFFF),  // Interrupt Mask
    walk(HxDgXmacRegDefs[12], kXm, 0x27FF),  // Interrupt Source
    walk(HxDgXmacRegDefs[13], kXm, 0x3FF),  // TX FIFO low water mark
    walk(HxDgXmacRegDefs[14], kXm, 0x3FF),  // TX FIFO high water mark
    walk(HxDgXmacRegDefs[15], kXm, 0x3FF),  // TX Request Thrshold
    walk(HxDgXmacRegDefs[16], kXm, 0xFFFF),  // Pause Destination addr(0)
    walk(HxDgXmacRegDefs[17], kXm, 0xFFFFFFFF),  // Control Parameter
    walk(HxDgXmacRegDefs[18], kXm, 0xFFFF),  // MAC Opcode
    walk(HxDgXmacRegDefs[19], kXm, 0xFFFF),  // Pause Time
    walk(HxDgXmacRegDefs[20], kXm, 0xFFFFFFFF),  // TX Status LIFO
    walk(HxDgXmacRegDefs[21], kXm, 0xFFFF),  // Exact match addr
    walk(HxDgXmacRegDefs[22], kXm, 0xFFFF),  // Source Check Address
    walk(HxDgXmacRegDefs[23], kXm, 0xFFFF),  // Station Address
    walk(HxDgXmacRegDefs[24], kXm, 0xFFFFFFFF),  // Hash Match address(Low)
    walk(HxDgXmacRegDefs[25], kXm, 0xFFFFFFFF),  // Hash Match address(High)
    walk(HxDgXmacRegDefs[26], kXm, 0x7FF),  // Receive Low Watermark
    walk(HxDgXmacRegDefs[27], kXm, 0x7FF),  // Receive High Watermark
    walk(HxDgXmacRegDefs[28], kXm, 0x7FF),  // Receive Request Threshold
    walk(HxDgXmacRegDefs[29], kXm, 0xFFFFFFE0),  // Device ID
    walk(HxDgXmacRegDefs[30], kXm, 0x2FFFFC),  // Mode
    walk(HxDgXmacRegDefs[31], kXm, 0xFFFF),  // LastSource Address
    walk(HxDgXmacRegDefs[32], kXm, 0xC),  // Statistic Command
    walk(HxDgXmacRegDefs[33], kXm, 0xFFBEFFFF),  // RX Counter Event
    walk(HxDgXmacRegDefs[34], kXm, 0x3FFFFFF),  // TX Counter Event
    walk(HxDgXmacRegDefs[35], kXm, 0xFFBEFFFF),  // RX Event Mask
    walk(HxDgXmacRegDefs[36], kXm, 0x3FFFFFF),  // TX Event Mask
    walk(HxDgXmacRegDefs[37], kXm, 0xFFFFFFFF),  // Transmit Frames OK
    walk(HxDgXmacRegDefs[38], kXm, 0xFFFFFFFF),  // Octets trans ok High
    walk(HxDgXmacRegDefs[39], kXm, 0xFFFFFFFF),  // Octets trans ok low
    walk(HxDgXmacRegDefs[40], kXm, 0xFFFFFFFF),  // Bcast Frames trans ok
    walk(HxDgXmacRegDefs[41], kXm, 0xFFFFFFFF),  // Mcast Frames trans ok
    walk(HxDgXmacRegDefs[42], kXm, 0xFFFFFFFF),  // Ucast Frames trans ok
    walk(HxDgXmacRegDefs[43], kXm, 0xFFFFFFFF),  // TX Long Frame Cnt
    walk(HxDgXmacRegDefs[44], kXm, 0xFFFFFFFF),  // TX Burst Event Cnt
    walk(HxDgXmacRegDefs[45], kXm, 0xFFFFFFFF),  // Tx Pause MAC Ctrl frame
    walk(HxDgXmacRegDefs[46], kXm, 0xFFFFFFFF),  // Tx MAC Ctrl Frame Cnt
    walk(HxDgXmacRegDefs[47], kXm, 0xFFFFFFFF),  // Tx Single Collision Cnt
    walk(HxDgXmacRegDefs[48], kXm, 0xFFFFFFFF),  // Tx Multiple Collision Cnt
    walk(HxDgXmacRegDefs[49], kXm, 0xFFFFFFFF),  // Tx Abort due to Exc Col
    walk(HxDgXmacRegDefs[50], kXm, 0xFFFFFFFF),  // Tx Late Collison Cnt
    walk(HxDgXmacRegDefs[51], kXm, 0xFFFFFFFF),  // Tx Deferred Frame Cnt
    walk(HxDgXmacRegDefs[52], kXm, 0xFFFFFFFF),  // Tx Excessive Deferal Cnt
    walk(HxDgXmacRegDefs[53], kXm, 0xFFFFFFFF),  // Tx FIFO underrun
    walk(HxDgXmacRegDefs[54], kXm, 0xFFFFFFFF),  // Tx Carrier Sense Err Cnt
    walk(HxDgXmacRegDefs[55], kXm, 0xFFFFFFFF),  // Tx Utilization in %
    walk(HxDgXmacRegDefs[56], kXm, 0xFFFFFFFF),  // 64 Byte Tx Frame Cnt
    walk(HxDgXmacRegDefs[57], kXm, 0xFFFFFFFF),  // 128 Byte Tx Frame Cnt
    walk(HxDgXmacRegDefs[58], kXm, 0xFFFFFFFF),  // 255 Byte Tx Frame Cnt
    walk(HxDgXmacRegDefs[59], kXm, 0xFFFFFFFF),  // 512 Byte Tx Frame Cnt
    walk(HxDgXmacRegDefs[60], kXm, 0xFFFFFFFF),  // 1024 Byte Tx Frame Cnt
    walk(HxDgXmacRegDefs[61], kXm, 0xFFFFFFFF),  // max size Byte Tx Frame Cnt
    walk(HxDgXmacRegDefs[62], kXm, 0xFFFFFFFF),  // Rx ok Frame
    walk(HxDgXmacRegDefs[63], kXm, 0xFFFFFFFF),  // Rx Octets ok (high)
    walk(HxDgXmacRegDefs[64], kXm, 0xFFFFFFFF),  // Rx Octets ok (low)
    walk(HxDgXmacRegDefs[65], kXm, 0xFFFFFFFF),  // Broadcast frames Rx ok
    walk(HxDgXmacRegDefs[66], kXm, 0xFFFFFFFF),  // Multicast frames Rx ok
    walk(HxDgXmacRegDefs[67], kXm, 0xFFFFFFFF),  // Unicast frames Rx ok
    walk(HxDgXmacRegDefs[68], kXm, 0xFFFFFFFF),  // RX pause MAC cnt
    walk(HxDgXmacRegDefs[69], kXm, 0xFFFFFFFF),  // RX MAC Ctrl frame cnt
    walk(HxDgXmacRegDefs[70], kXm, 0xFFFFFFFF),  // RX inv PAUSE Cnt
    walk(HxDgXmacRegDefs[71], kXm, 0xFFFFFFFF),  // RX inv MAC Opcode
    walk(HxDgXmacRegDefs[72], kXm, 0xFFFFFFFF),  // RX Burst Event Cnt
    walk(HxDgXmacRegDefs[73], kXm, 0xFFFFFFFF),  // RX Missed Frames Event Cnt
    walk(HxDgXmacRegDefs[74], kXm, 0xFFFFFFFF),  // RX Framing Err Cnt
    walk(HxDgXmacRegDefs[75], kXm, 0xFFFFFFFF),  // RX FIFO overflow Cnt
    walk(HxDgXmacRegDefs[76], kXm, 0xFFFFFFFF),  // RX Jabber Packet Cnt
    walk(HxDgXmacRegDefs[77], kXm, 0xFFFFFFFF),  // RX Carrier Event Cnt
    walk(HxDgXmacRegDefs[78], kXm, 0xFFFFFFFF),  // RX in range length Errors
    walk(HxDgXmacRegDefs[79], kXm, 0xFFFFFFFF),  // RX Symbol Error Cnt
    walk(HxDgXmacRegDefs[80], kXm, 0xFFFFFFFF),  // RX Short Event Cnt
    walk(HxDgXmacRegDefs[81], kXm, 0xFFFFFFFF),  // RX Runt Event Cnt
    walk(HxDgXmacRegDefs[82], kXm, 0xFFFFFFFF),  // RX Frame too long Cnt
    walk(HxDgXmacRegDefs[83], kXm, 0xFFFFFFFF),  // RX FCS Error Cnt
    walk(HxDgXmacRegDefs[84], kXm, 0xFFFFFFFF),  // RX Carrier Ext Err Cnt
    walk(HxDgXmacRegDefs[85], kXm, 0xFFFFFFFF),  // RX Utilization
    walk(HxDgXmacRegDefs[86], kXm, 0xFFFFFFFF),  // 64 Byte RX Frame Cnt
    walk(HxDgXmacRegDefs[87], kXm, 0xFFFFFFFF),  // 128 Byte RX Frame Cnt
    walk(HxDgXmacRegDefs[88], kXm, 0xFFFFFFFF),  // 256 Byte RX Frame Cnt
    walk(HxDgXmacRegDefs[89], kXm, 0xFFFFFFFF),  // 512 Byte RX Frame Cnt
    walk(HxDgXmacRegDefs[90], kXm, 0xFFFFFFFF),  // 1024 Byte RX Frame Cnt
    walk(HxDgXmacRegDefs[91], kXm, 0xFFFFFFFF),  // max size RX Frame Cnt
    kEnd,
};

// GMAC registers, 16 bits each.
const HxDgRegDef HxDgGmacRegDefs[kHxDgGmacRegDefs] = {
    {0x00, 'w', 0, 11, "General Purpose Status"},
    {0x04, 'w', 1, 11, "General Purpose Control"},
    {0x08, 'w', 1, 11, "Transmit Control"},
    {0x0C, 'w', 1, 11, "Receive Control"},
    {0x10, 'w', 1, 11, "Transmit Flow Control"},
    {0x14, 'w', 1, 11, "Transmit Parameter"},
    {0x18, 'w', 1, 11, "Serial Mode"},
    {0x1C, 'w', 1, 11, "Source Address 1 (low)"},
    {0x20, 'w', 1, 11, "Source Address 1 (middle)"},
    {0x24, 'w', 1, 11, "Source Address 1 (high)"},
    {0x28, 'w', 1, 11, "Source Address 2 (low)"},
    {0x2C, 'w', 1, 11, "Source Address 2 (middle)"},
    {0x30, 'w', 1, 11, "Source Address 2 (high)"},
    {0x34, 'w', 1, 11, "Multicast Address Hash 1"},
    {0x38, 'w', 1, 11, "Multicast Address Hash 2"},
    {0x3C, 'w', 1, 11, "Multicast Address Hash 3"},
    {0x40, 'w', 1, 11, "Multicast Address Hash 4"},
    {0x44, 'w', 0, 11, "Tx Overflow IRQ"},
    {0x48, 'w', 0, 11, "Rx Overflow IRQ"},
    {0x4C, 'w', 0, 11, "Tx/Rx Overflow IRQ"},
    {0x50, 'w', 1, 11, "Tx Ov IRQ Mask"},
    {0x54, 'w', 1, 11, "Rx Ov IRQ Mask"},
    {0x58, 'w', 1, 11, "Tx/Rx Ov IRQ Mask"},
    {0x80, 'w', 1, 11, "SMI Control"},
    {0x84, 'w', 1, 11, "SMI Data"},
    {0x88, 'w', 1, 11, "PHY Address"},
};

const HxDgRegCheckRow HxDgGmacRegList[kHxDgGmacRegRows + 1] = {
    walk(HxDgGmacRegDefs[0], kGm, 0xFFDF),  // General Purpose Status
    walk(HxDgGmacRegDefs[1], kGm, 0x7FFF),  // General Purpose Control
    walk(HxDgGmacRegDefs[2], kGm, 0xFC00),  // Transmit Control
    walk(HxDgGmacRegDefs[3], kGm, 0xE000),  // Receive Control
    walk(HxDgGmacRegDefs[4], kGm, 0xFFFF),  // Transmit Flow Control
    walk(HxDgGmacRegDefs[5], kGm, 0xFFF0),  // Transmit Parameter
    walk(HxDgGmacRegDefs[6], kGm, 0x071F),  // Serial Mode
    walk(HxDgGmacRegDefs[7], kGm, 0xFFFF),  // Source Address 1 (low)
    walk(HxDgGmacRegDefs[8], kGm, 0xFFFF),  // Source Address 1 (middle)
    walk(HxDgGmacRegDefs[9], kGm, 0xFFFF),  // Source Address 1 (high)
    walk(HxDgGmacRegDefs[10], kGm, 0xFFFF),  // Source Address 2 (low)
    walk(HxDgGmacRegDefs[11], kGm, 0xFFFF),  // Source Address 2 (middle)
    walk(HxDgGmacRegDefs[12], kGm, 0xFFFF),  // Source Address 2 (high)
    walk(HxDgGmacRegDefs[13], kGm, 0xFFFF),  // Multicast Address Hash 1
    walk(HxDgGmacRegDefs[14], kGm, 0xFFFF),  // Multicast Address Hash 2
    walk(HxDgGmacRegDefs[15], kGm, 0xFFFF),  // Multicast Address Hash 3
    walk(HxDgGmacRegDefs[16], kGm, 0xFFFF),  // Multicast Address Hash 4
    walk(HxDgGmacRegDefs[17], kGm, 0xFFFF),  // Tx Overflow IRQ
    walk(HxDgGmacRegDefs[18], kGm, 0xFFFF),  // Rx Overflow IRQ
    walk(HxDgGmacRegDefs[19], kGm, 0xFFFF),  // Tx/Rx Overflow IRQ
    walk(HxDgGmacRegDefs[20], kGm, 0xFFFF),  // Tx Ov IRQ Mask
    walk(HxDgGmacRegDefs[21], kGm, 0xFFFF),  // Rx Ov IRQ Mask
    walk(HxDgGmacRegDefs[22], kGm, 0xFFFF),  // Tx/Rx Ov IRQ Mask
    walk(HxDgGmacRegDefs[23], kGm, 0xFFC0),  // SMI Control
    walk(HxDgGmacRegDefs[24], kGm, 0xFFFF),  // SMI Data
    walk(HxDgGmacRegDefs[25], kGm, 0x003C),  // PHY Address
    kEnd,
};

// The XMAC's internal PHY.
const HxDgRegDef HxDgXmPhyRegDefs[kHxDgXmPhyRegDefs] = {
    {0x00, 'w', 1, 10, "XM PHY Control"},
    {0x01, 'w', 0, 10, "XM PHY Status"},
    {0x02, 'w', 0, 10, "XM PHY ID0"},
    {0x03, 'w', 0, 10, "XM PHY ID1"},
    {0x04, 'w', 1, 10, "XM PHY AutoNeg Adv"},
    {0x05, 'w', 0, 10, "XM PHY LP Ability"},
    {0x06, 'w', 0, 10, "XM PHY AutoNeg Expansion"},
    {0x07, 'w', 1, 10, "XM PHY Next Page"},
    {0x08, 'w', 0, 10, "XM PHY Next Page LP"},
    {0x0F, 'w', 0, 10, "XM PHY Ext Status"},
    {0x10, 'w', 0, 10, "XM PHY Resolved Ability"},
};

const HxDgRegCheckRow HxDgXmPhyRegList[kHxDgXmPhyRegRows + 1] = {
    walk(HxDgXmPhyRegDefs[0], kXm, 0x5100),  // XM PHY Control
    walk(HxDgXmPhyRegDefs[1], kXm, 0x0129),  // XM PHY Status
    walk(HxDgXmPhyRegDefs[2], kXm, 0xFFFF),  // XM PHY ID0
    walk(HxDgXmPhyRegDefs[3], kXm, 0xFFFF),  // XM PHY ID1
    walk(HxDgXmPhyRegDefs[4], kXm, 0xB1E0),  // XM PHY AutoNeg Adv
    walk(HxDgXmPhyRegDefs[5], kXm, 0xFFFF),  // XM PHY LP Ability
    walk(HxDgXmPhyRegDefs[6], kXm, 0xFFFD),  // XM PHY AutoNeg Expansion
    walk(HxDgXmPhyRegDefs[7], kXm, 0x9FFF),  // XM PHY Next Page
    walk(HxDgXmPhyRegDefs[8], kXm, 0xFFFF),  // XM PHY Next Page LP
    walk(HxDgXmPhyRegDefs[9], kXm, 0xFFFF),  // XM PHY Ext Status
    walk(HxDgXmPhyRegDefs[10], kXm, 0xFFFF),  // XM PHY Resolved Ability
    kEnd,
};

// The Broadcom PHY of the XMAC boards' copper ports. Four rows compare a
// register with its value after reset.
const HxDgRegDef HxDgBcPhyRegDefs[kHxDgBcPhyRegDefs] = {
    {0x00, 'w', 1, 10, "BC PHY Control"},
    {0x01, 'w', 0, 10, "BC PHY Status"},
    {0x02, 'w', 0, 10, "BC PHY ID0"},
    {0x03, 'w', 0, 10, "BC PHY ID1"},
    {0x04, 'w', 1, 10, "BC PHY AutoNeg Adv"},
    {0x05, 'w', 0, 10, "BC PHY LP Ability"},
    {0x06, 'w', 0, 10, "BC PHY AutoNeg Expansion"},
    {0x07, 'w', 1, 10, "BC PHY Next Page"},
    {0x08, 'w', 0, 10, "BC PHY Next Page LP"},
    {0x09, 'w', 1, 10, "BC PHY 1000Base-T Ctrl"},
    {0x0A, 'w', 0, 10, "BC PHY 1000Base-T Status"},
    {0x0F, 'w', 0, 10, "BC PHY Ext Status"},
    {0x10, 'w', 1, 10, "BC PHY Extended Ctrl"},
    {0x11, 'w', 0, 10, "BC PHY Extended Status"},
    {0x12, 'w', 1, 10, "BC PHY Rx Error Counter"},
    {0x13, 'w', 1, 10, "BC PHY False Carr Sense Cnt"},
    {0x14, 'w', 1, 10, "BC PHY Receiver NOT_OK Cnt"},
    {0x18, 'w', 1, 10, "BC PHY Auxiliary Control"},
    {0x19, 'w', 0, 10, "BC PHY Auxiliary Stat Sum"},
    {0x1A, 'w', 0, 10, "BC PHY Interrupt Status"},
    {0x1B, 'w', 1, 10, "BC PHY Interrupt Mask"},
};

const HxDgRegCheckRow HxDgBcPhyRegList[kHxDgBcPhyRegRows + 1] = {
    walk(HxDgBcPhyRegDefs[0], kXm, 0x75C0),  // BC PHY Control
    fixed(HxDgBcPhyRegDefs[0], kXm, 0xFFC0, 0x1140),  // BC PHY Control
    walk(HxDgBcPhyRegDefs[1], kXm, 0x016B),  // BC PHY Status
    walk(HxDgBcPhyRegDefs[2], kXm, 0xFFFF),  // BC PHY ID0
    walk(HxDgBcPhyRegDefs[3], kXm, 0xFFFF),  // BC PHY ID1
    walk(HxDgBcPhyRegDefs[4], kXm, 0xAC1F),  // BC PHY AutoNeg Adv
    fixed(HxDgBcPhyRegDefs[4], kXm, 0xBFFF, 0x0001),  // BC PHY AutoNeg Adv
    walk(HxDgBcPhyRegDefs[5], kXm, 0xFFFF),  // BC PHY LP Ability
    walk(HxDgBcPhyRegDefs[6], kXm, 0x00FD),  // BC PHY AutoNeg Expansion
    walk(HxDgBcPhyRegDefs[7], kXm, 0x97FF),  // BC PHY Next Page
    walk(HxDgBcPhyRegDefs[8], kXm, 0xFFFF),  // BC PHY Next Page LP
    walk(HxDgBcPhyRegDefs[9], kXm, 0xFF00),  // BC PHY 1000Base-T Ctrl
    fixed(HxDgBcPhyRegDefs[9], kXm, 0xFF00, 0x0300),  // BC PHY 1000Base-T Ctrl
    walk(HxDgBcPhyRegDefs[10], kXm, 0xFFFF),  // BC PHY 1000Base-T Status
    walk(HxDgBcPhyRegDefs[11], kXm, 0xFFFF),  // BC PHY Ext Status
    walk(HxDgBcPhyRegDefs[12], kXm, 0xFFBF),  // BC PHY Extended Ctrl
    fixed(HxDgBcPhyRegDefs[12], kXm, 0xFFFF, 0x0002),  // BC PHY Extended Ctrl
    walk(HxDgBcPhyRegDefs[13], kXm, 0xFFFE),  // BC PHY Extended Status
    walk(HxDgBcPhyRegDefs[14], kXm, 0xFFFF),  // BC PHY Rx Error Counter
    walk(HxDgBcPhyRegDefs[15], kXm, 0x00FF),  // BC PHY False Carr Sense Cnt
    walk(HxDgBcPhyRegDefs[16], kXm, 0xFFFF),  // BC PHY Receiver NOT_OK Cnt
    walk(HxDgBcPhyRegDefs[17], kXm, 0xF088),  // BC PHY Auxiliary Control
    walk(HxDgBcPhyRegDefs[18], kXm, 0x07E0),  // BC PHY Auxiliary Stat Sum
    walk(HxDgBcPhyRegDefs[19], kXm, 0xDCC9),  // BC PHY Interrupt Status
    walk(HxDgBcPhyRegDefs[20], kXm, 0x7FFF),  // BC PHY Interrupt Mask
    kEnd,
};

// The GM PHY of the GMAC boards, the last two in no list.
const HxDgRegDef HxDgGmPhyRegDefs[kHxDgGmPhyRegDefs] = {
    {0x13, 'w', 0, 10, "GM PHY IRQ Status"},
    {0x00, 'w', 1, 10, "GM PHY Control"},
    {0x01, 'w', 0, 10, "GM PHY Status"},
    {0x02, 'w', 0, 10, "GM PHY ID0"},
    {0x03, 'w', 0, 10, "GM PHY ID1"},
    {0x04, 'w', 1, 10, "GM PHY AutoNeg Adv"},
    {0x05, 'w', 0, 10, "GM PHY LP Ability"},
    {0x06, 'w', 0, 10, "GM PHY AutoNeg Expansion"},
    {0x07, 'w', 1, 10, "GM PHY Next Page"},
    {0x08, 'w', 0, 10, "GM PHY Next Page LP"},
    {0x09, 'w', 1, 10, "GM PHY 1000Base-T Ctrl"},
    {0x0A, 'w', 0, 10, "GM PHY 1000Base-T Status"},
    {0x0F, 'w', 0, 10, "GM PHY Ext Status"},
    {0x10, 'w', 1, 10, "GM PHY Spec Ctrl"},
    {0x12, 'w', 1, 10, "GM PHY IRQ Mask"},
    {0x14, 'w', 1, 10, "GM PHY Ext Spec Ctrl"},
    {0x16, 'w', 1, 10, "GM PHY Ext Addr Cable Diag"},
    {0x18, 'w', 1, 10, "GM PHY LED Control"},
    {0x19, 'w', 1, 10, "GM PHY Man LED Override"},
    {0x1A, 'w', 1, 10, "GM PHY Ext Spec Ctrl 2"},
    {0x1B, 'w', 1, 10, "GM PHY Ext Spec Stat"},
    {0x1C, 'w', 0, 10, "GM PHY Cable Diag"},
    {0x11, 'w', 0, 10, "GM PHY Spec Status"},
    {0x15, 'w', 0, 10, "GM PHY Rx Error Counter"},
};

const HxDgRegCheckRow HxDgGmPhyRegList[kHxDgGmPhyRegRows + 1] = {
    walk(HxDgGmPhyRegDefs[0], kGm, 0xFBFF),  // GM PHY IRQ Status
    walk(HxDgGmPhyRegDefs[1], kGm, 0x5D80),  // GM PHY Control
    walk(HxDgGmPhyRegDefs[2], kGm, 0xFF7B),  // GM PHY Status
    walk(HxDgGmPhyRegDefs[3], kGm, 0xFFFF),  // GM PHY ID0
    walk(HxDgGmPhyRegDefs[4], kGm, 0xFFFF),  // GM PHY ID1
    walk(HxDgGmPhyRegDefs[5], kGm, 0x2DE0),  // GM PHY AutoNeg Adv
    walk(HxDgGmPhyRegDefs[6], kGm, 0xFFFF),  // GM PHY LP Ability
    walk(HxDgGmPhyRegDefs[7], kGm, 0xFFFD),  // GM PHY AutoNeg Expansion
    walk(HxDgGmPhyRegDefs[8], kGm, 0xB7FF),  // GM PHY Next Page
    walk(HxDgGmPhyRegDefs[9], kGm, 0xFFFF),  // GM PHY Next Page LP
    walk(HxDgGmPhyRegDefs[10], kGm, 0xFF00),  // GM PHY 1000Base-T Ctrl
    walk(HxDgGmPhyRegDefs[11], kGm, 0xFFFF),  // GM PHY 1000Base-T Status
    walk(HxDgGmPhyRegDefs[12], kGm, 0xFFFF),  // GM PHY Ext Status
    walk(HxDgGmPhyRegDefs[13], kGm, 0xFFFF),  // GM PHY Spec Ctrl
    walk(HxDgGmPhyRegDefs[14], kGm, 0xFFF3),  // GM PHY IRQ Mask
    walk(HxDgGmPhyRegDefs[15], kGm, 0x1CDA),  // GM PHY Ext Spec Ctrl
    walk(HxDgGmPhyRegDefs[16], kGm, 0x00FF),  // GM PHY Ext Addr Cable Diag
    walk(HxDgGmPhyRegDefs[17], kGm, 0xFF1F),  // GM PHY LED Control
    walk(HxDgGmPhyRegDefs[18], kGm, 0xFFFF),  // GM PHY Man LED Override
    walk(HxDgGmPhyRegDefs[19], kGm, 0xFFFF),  // GM PHY Ext Spec Ctrl 2
    walk(HxDgGmPhyRegDefs[20], kGm, 0xD40F),  // GM PHY Ext Spec Stat
    walk(HxDgGmPhyRegDefs[21], kGm, 0x7FFF),  // GM PHY Cable Diag
    kEnd,
};

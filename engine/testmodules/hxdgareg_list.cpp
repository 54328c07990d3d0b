// Module hxdgareg: the ASIC list of test 1 as data. Each line of kLines
// names registers of one kind (class, width, writable flag), the variants
// they apply to, their walking mask and their check; the definitions and
// the check rows are spread from it once, in the list's order.
#include <string>
#include <vector>

#include "engine/testmodules/hxdgareg.h"

namespace {

// Each bit is one variant as HxDgAsicRegCheck derives it: 1, 2 and 4 for XMAC chips, 8 and 16 for
// GMAC chips, where 16 means ReinitAdapter was 1. kNoReinit is kAll without 16, so 15 instead of
// 31.
constexpr uint16_t kAll = 1 | 2 | 4 | 8 | 16, kNoReinit = 1 | 2 | 4 | 8, kXmac = 1 | 2 | 4, kGmac = 8 | 16;

// How a line fills the comparing part of its rows: kNone leaves it empty, kExpect compares the
// register itself with an expected value, and kZeroFirst does the same but also enters the
// register as Pre1Def.
enum Check { kNone, kExpect, kZeroFirst };

// Groups registers that differ just in name and offset. A register may come up in several lines
// with other variants, masks or checks; it then gets several rows but one definition.
struct Line {
    // Runs parallel to regs: names[i] belongs to regs[i]. The loop in spread() counts by names, so
    // regs must be at least as long or the read runs past its end. The pointers are kept, which
    // needs strings that outlive the tables, as literals do.
    std::vector<const char*> names;
    // Part of a register's identity, since offsets repeat between classes: 0x00C is Cache Line
    // Size in class 1, IRQ mask in class 0 and curr descr 3 in class 3.
    uint32_t regClass;
    std::vector<uint32_t> regs;
    // Access size: 'b' for one byte, 'w' for two and 'd' for four, which fits Vendor ID at 0 and
    // Device ID at 2.
    char width;
    uint8_t writable;
    uint16_t variants;
    // The bits the walk covers. The 1st Base address has 0xFFFFC000, so its low 14 bits are left
    // out, and Ctrl/Stat Register has 0x10, a single bit. Read-only lines carry a mask as well.
    uint32_t walk;
    Check check;
    // Copied into a row when check is not kNone. The 0 in a kNone line therefore means nothing,
    // while the 0 of Header Type, a kExpect line, is a value the register must have.
    uint32_t expected;
};

const std::vector<Line>& lines() {
    // A local static is built on the first call, so callers in other files do not depend on the
    // order in which static objects are constructed. The sequence here is the sequence of the
    // walk. General Purpose IO shows how lines add up: bits 16 to 25 for all variants, then one
    // line each for variants 1, 2 and 4 with its own low bits and expected value.
    static const std::vector<Line> kLines = {
        {{"Vendor ID", "Device ID"}, 1, {0x000, 0x002}, 'w', 0, kAll, 0x0000FFFF, kNone, 0},
        {{"Revision ID"}, 1, {0x008}, 'b', 0, kAll, 0x000000FF, kNone, 0},
        {{"Class Code"}, 1, {0x009}, 'b', 0, kAll, 0x000000FF, kExpect, 0x0},
        {{"Class Code (Byte 2)"}, 1, {0x00A}, 'b', 0, kAll, 0x000000FF, kExpect, 0x0},
        {{"Class Code (Byte 3)"}, 1, {0x00B}, 'b', 0, kAll, 0x000000FF, kExpect, 0x2},
        {{"Cache Line Size", "Latency Timer"}, 1, {0x00C, 0x00D}, 'b', 1, kAll, 0x000000FF, kNone, 0},
        {{"Header Type"}, 1, {0x00E}, 'b', 0, kAll, 0x000000FF, kExpect, 0x0},
        {{"Built-in selftest"}, 1, {0x00F}, 'b', 0, kAll, 0x000000FF, kExpect, 0x0},
        {{"1st Base address"}, 1, {0x010}, 'd', 1, kAll, 0xFFFFC000, kNone, 0},
        {{"2nd Base address"}, 1, {0x014}, 'd', 1, kAll, 0xFFFFFF00, kNone, 0},
        {{"Subsystem Vendor ID", "Subsystem ID"}, 1, {0x02C, 0x02E}, 'w', 0, kAll, 0x0000FFFF, kNone, 0},
        {{"Expansion ROM"}, 1, {0x030}, 'd', 1, kNoReinit, 0xFFFE0000, kNone, 0},
        {{"PCI IRQ Line"}, 1, {0x03C}, 'b', 1, kAll, 0x000000FF, kNone, 0},
        {{"PCI IRQ Pin"}, 1, {0x03D}, 'b', 0, kAll, 0x000000FF, kExpect, 0x1},
        {{"Min_Gnt"}, 1, {0x03E}, 'b', 0, kAll, 0x000000FF, kExpect, 0x17},
        {{"Max_Lat"}, 1, {0x03F}, 'b', 0, kAll, 0x000000FF, kExpect, 0x1F},
        {{"Our Register 1"}, 1, {0x040}, 'd', 1, kAll, 0x0107FE00, kNone, 0},
        {{"Our Register 2"}, 1, {0x044}, 'd', 1, kXmac, 0xFFFFF0F2, kExpect, 0x2A040F1},
        {{"Our Register 2"}, 1, {0x044}, 'd', 1, kGmac, 0xFFFD30F2, kExpect, 0x1A20001},
        {{"PM Capability ID"}, 1, {0x048}, 'b', 0, kAll, 0x000000FF, kExpect, 0x1},
        {{"PM Next Item Pointer"}, 1, {0x049}, 'b', 0, kNoReinit, 0x000000FF, kExpect, 0x50},
        {{"PM Capabilities"}, 1, {0x04A}, 'w', 0, kXmac, 0x0000FFFF, kExpect, 0x1},
        {{"PM Capabilities"}, 1, {0x04A}, 'w', 0, 8, 0x0000FFFF, kExpect, 0x7E02},
        {{"PM Data Register"}, 1, {0x04F}, 'b', 0, kAll, 0x000000FF, kNone, 0},
        {{"VPD Data Register"}, 1, {0x054}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"RAP"}, 0, {0x000}, 'b', 1, kAll, 0x0000007F, kNone, 0},
        {{"Ctrl/Stat Register"}, 0, {0x004}, 'w', 1, kAll, 0x00000010, kNone, 0},
        {{"IRQ source"}, 0, {0x008}, 'd', 0, kAll, 0xFFFFFFFF, kNone, 0},
        {{"IRQ mask"}, 0, {0x00C}, 'd', 1, kAll, 0xBFFFFFFF, kNone, 0},
        {{"HW error IRQ source"}, 0, {0x010}, 'd', 0, kAll, 0xFFFFFFFF, kNone, 0},
        {{"HW error IRQ mask"}, 0, {0x014}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"Special IRQ source"}, 0, {0x018}, 'd', 0, kAll, 0xFFFFFFFF, kNone, 0},
        {{"XMAC1 IRQ mask"}, 0, {0x020}, 'w', 1, kXmac, 0x0000FFFF, kNone, 0},
        {{"XMAC1 IRQ source"}, 0, {0x028}, 'w', 0, kXmac, 0x000027FF, kNone, 0},
        {{"XMAC1 Phy Addr"}, 0, {0x030}, 'w', 1, kXmac, 0x0000001F, kNone, 0},
        {{"MAC 1(0)", "MAC 1(1)", "MAC 1(2)", "MAC 1(3)", "MAC 1(4)", "MAC 1(5)", "MAC 2(0)", "MAC 2(1)", "MAC 2(2)",
          "MAC 2(3)", "MAC 2(4)", "MAC 2(5)", "MAC 3(0)", "MAC 3(1)", "MAC 3(2)", "MAC 3(3)", "MAC 3(4)", "MAC 3(5)",
          "Connector type", "PMD type", "MAC config", "Chip Id"},
         0,
         {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x108, 0x109, 0x10A, 0x10B, 0x10C, 0x10D, 0x110, 0x111, 0x112,
          0x113, 0x114, 0x115, 0x118, 0x119, 0x11A, 0x11B},
         'b', 0, kAll, 0x000000FF, kNone, 0},
        {{"EPROM Byte 0", "EPROM Byte 1", "EPROM Byte 2", "EPROM Byte 3"}, 0, {0x11C, 0x11D, 0x11E, 0x11F}, 'b', 0,
         kNoReinit, 0x000000FF, kNone, 0},
        {{"Flash-Prom Address"}, 0, {0x120}, 'd', 1, kNoReinit, 0x0001FFFF, kNone, 0},
        {{"Timer init value", "Timer value", "IRQ mod init value", "IRQ mod value"}, 0, {0x130, 0x134, 0x140, 0x144},
         'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"Test Control 1"}, 0, {0x158}, 'b', 1, kAll, 0x00000003, kNone, 0},
        {{"General Purpose IO"}, 0, {0x15C}, 'd', 1, kAll, 0x03FF0000, kNone, 0},
        {{"General Purpose IO"}, 0, {0x15C}, 'd', 1, 1, 0x000003FF, kExpect, 0x3FF},
        {{"General Purpose IO"}, 0, {0x15C}, 'd', 1, 2, 0x000003FD, kZeroFirst, 0x3FC},
        {{"General Purpose IO"}, 0, {0x15C}, 'd', 1, 4, 0x000003F5, kZeroFirst, 0x3F0},
        {{"TWSI Data"}, 0, {0x164}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"TWSI Software"}, 0, {0x16C}, 'b', 1, kAll, 0x00000001, kExpect, 0x3},
        {{"Blink Src Count Init", "Blink Src Count Value"}, 0, {0x170, 0x174}, 'd', 1, kXmac, 0xFFFFFFFF, kNone, 0},
        {{"Blink Src Count Status"}, 0, {0x179}, 'b', 0, kXmac, 0x000000FF, kNone, 0},
        {{"RAM address"}, 0, {0x180}, 'd', 1, kXmac, 0x0007FFFF, kNone, 0},
        {{"RAM address"}, 0, {0x180}, 'd', 1, kGmac, 0x00001FFF, kNone, 0},
        {{"RAM data (high)"}, 0, {0x188}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"WR TO R1", "WR TO XA1", "WR TO XS1", "RE TO R1", "RE TO XA1", "RE TO XS1"}, 0,
         {0x190, 0x191, 0x192, 0x193, 0x194, 0x195}, 'b', 1, kAll, 0x000000FF, kNone, 0},
        {{"WR TO R2", "WR TO XA2", "WR TO XS2", "RE TO R2", "RE TO XA2", "RE TO XS2", "MAC arb TO ini r1",
          "MAC arb TO ini r2", "MAC arb TO ini t1", "MAC arb TO ini t2", "MAC arb RC ini r1", "MAC arb RC ini r2",
          "MAC arb RC ini t1", "MAC arb RC ini t2"},
         0,
         {0x196, 0x197, 0x198, 0x199, 0x19A, 0x19B, 0x1B0, 0x1B1, 0x1B2, 0x1B3, 0x1C0, 0x1C1, 0x1C2, 0x1C3},
         'b', 1, kXmac, 0x000000FF, kNone, 0},
        {{"Pack arb TO ini r1", "Pack arb TO ini r2", "Pack arb TO ini t1", "Pack arb TO ini t2"}, 0,
         {0x1D0, 0x1D4, 0x1D8, 0x1DC}, 'w', 1, kXmac, 0x0000FFFF, kNone, 0},
        {{"Descr Poll Timer Init", "Descr Poll Timer Value"}, 0, {0xE00, 0xE04}, 'd', 1, kAll, 0x00FFFFFF, kNone, 0},
        {{"Time Stamp Timer Val"}, 0, {0xE14}, 'd', 1, kGmac, 0x00FFFFFF, kNone, 0},
        {{"Trans arb int Timer Init", "Trans arb int Timer Value", "Trans arb limit Init", "Trans arb limit Value"}, 2,
         {0x200, 0x204, 0x208, 0x20C}, 'd', 1, kAll, 0x00FFFFFF, kNone, 0},
        {{"Trans arb Status"}, 2, {0x212}, 'b', 0, kAll, 0x000000FF, kNone, 0},
        {{"curr descr 0", "curr descr 1", "curr descr 2", "curr descr 3", "curr descr 4"}, 3,
         {0x000, 0x004, 0x008, 0x00C, 0x010}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"curr descr 5"}, 3, {0x014}, 'd', 1, kAll, 0x0000FFFF, kNone, 0},
        {{"curr descr 6"}, 3, {0x018}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"curr descr 7"}, 4, {0x01C}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"curr descr addr low", "curr descr addr high", "curr AC low", "curr AC high"}, 3,
         {0x020, 0x024, 0x028, 0x02C}, 'd', 1, kAll, 0xFFFFFFFF, kNone, 0},
        {{"curr byte counter"}, 3, {0x030}, 'd', 1, kAll, 0x0000FFFF, kNone, 0},
        {{"Flag reg"}, 3, {0x038}, 'd', 1, kAll, 0x000003FF, kNone, 0},
        {{"Queue Test Reg 3"}, 3, {0x044}, 'd', 1, kAll, 0x00000007, kNone, 0},
        {{"RAM Buffer Start", "RAM Buffer End", "RAM Buffer Write Ptr", "RAM Buffer Read Ptr"}, 5,
         {0x000, 0x004, 0x008, 0x00C}, 'd', 1, kXmac, 0x0007FFFF, kNone, 0},
        {{"RAM Buffer Up Thr PP", "RAM Buffer Low Thr PP", "RAM Buffer Up Thr HP", "RAM Buffer Low Thr HP"}, 6,
         {0x010, 0x014, 0x018, 0x01C}, 'd', 1, kXmac, 0x0007FFFF, kNone, 0},
        {{"RAM Buffer Packet Counter", "RAM Buffer Level Reg"}, 5, {0x020, 0x024}, 'd', 1, kXmac, 0x0007FFFF, kNone, 0},
        {{"RAM Buffer Start", "RAM Buffer End", "RAM Buffer Write Ptr", "RAM Buffer Read Ptr"}, 5,
         {0x000, 0x004, 0x008, 0x00C}, 'd', 1, kGmac, 0x00001FFF, kNone, 0},
        {{"RAM Buffer Up Thr PP", "RAM Buffer Low Thr PP", "RAM Buffer Up Thr HP", "RAM Buffer Low Thr HP"}, 6,
         {0x010, 0x014, 0x018, 0x01C}, 'd', 1, kGmac, 0x00001FFF, kNone, 0},
        {{"RAM Buffer Packet Counter", "RAM Buffer Level Reg"}, 5, {0x020, 0x024}, 'd', 1, kGmac, 0x00001FFF, kNone, 0},
        {{"Rec MAC FIFO EA", "Rec MAC FIFO WP", "Rec MAC FIFO RP", "Rec MAC FIFO PC", "Rec MAC FIFO Level"}, 2,
         {0xC00, 0xC04, 0xC0C, 0xC10, 0xC14}, 'd', 1, kXmac, 0x0000003F, kNone, 0},
        {{"Rec MAC FIFO Ctrl 1"}, 2, {0xC18}, 'd', 1, kXmac, 0xFFFF0000, kNone, 0},
        {{"Rec LED Cnt Init", "Rec LED Cnt Value", "Lnk Sync Cnt Init", "Lnk Sync Cnt Value"}, 2,
         {0xC20, 0xC24, 0xC30, 0xC34}, 'd', 1, kXmac, 0xFFFFFFFF, kNone, 0},
        {{"Trans MAC FIFO EA", "Trans MAC FIFO WP", "Trans MAC FIFO WSP", "Trans MAC FIFO RP", "Trans MAC FIFO PC",
          "Trans MAC FIFO Level"},
         2, {0xD00, 0xD04, 0xD08, 0xD0C, 0xD10, 0xD14}, 'd', 1, kXmac, 0x0000003F, kNone, 0},
        {{"Trans MAC FIFO Ctrl 1"}, 2, {0xD18}, 'd', 1, kXmac, 0x001F0000, kNone, 0},
        {{"Trans LED Cnt Init", "Trans LED Cnt Value"}, 2, {0xD20, 0xD24}, 'd', 1, kXmac, 0xFFFFFFFF, kNone, 0},
        {{"Rx GMAC FIFO EAddr", "Rx GMAC FIFO AFull", "Rx GMAC FIFO WPtr"}, 2, {0xC40, 0xC44, 0xC60}, 'd', 1, kGmac,
         0x0000007F, kNone, 0},
        {{"Rx GMAC FIFO WLev"}, 2, {0xC68}, 'd', 0, kGmac, 0x0000007F, kNone, 0},
        {{"Rx GMAC FIFO RPtr"}, 2, {0xC70}, 'd', 1, kGmac, 0x0000007F, kNone, 0},
        {{"Rx GMAC FIFO RLev"}, 2, {0xC78}, 'd', 0, kGmac, 0x0000007F, kNone, 0},
        {{"Tx GMAC FIFO EAddr", "Tx GMAC FIFO AEmpty", "Tx GMAC FIFO WPtr", "Tx GMAC FIFO WSPtr"}, 2,
         {0xD40, 0xD44, 0xD60, 0xD64}, 'd', 1, kGmac, 0x0000007F, kNone, 0},
        {{"Tx GMAC FIFO WLev"}, 2, {0xD68}, 'd', 0, kGmac, 0x0000007F, kNone, 0},
        {{"Tx GMAC FIFO RPtr", "Tx GMAC FIFO RstPtr"}, 2, {0xD70, 0xD74}, 'd', 1, kGmac, 0x0000007F, kNone, 0},
        {{"Tx GMAC FIFO RLev", "GMAC IRQ Source"}, 2, {0xD78, 0xF08}, 'd', 0, kGmac, 0x0000007F, kNone, 0},
        {{"GMAC IRQ Mask"}, 2, {0xF0C}, 'd', 1, kGmac, 0x0000003F, kNone, 0},
    };
    return kLines;
}

// The rows hold pointers into defs, so the two must stay together: a copied Spread would have rows
// that still point at the definitions of the first one.
struct Spread {
    std::vector<HxDgRegDef> defs;
    std::vector<HxDgRegCheckRow> rows;
};

const Spread& spread() {
    // Built once in the lambda and handed over in place or by move. Either way the vectors keep
    // their heap storage, so the pointers from rows to definitions stay valid; a copy would leave
    // them dangling.
    static const Spread s = [] {
        Spread out;
        size_t count = 0;
        // The number of names is an upper bound, because a repeated register adds no definition.
        // The push_back on defs therefore stays within the reserved capacity and moves nothing.
        for (const Line& l : lines()) count += l.names.size();
        out.defs.reserve(count);  // the rows point into it
        for (const Line& l : lines())
            for (size_t i = 0; i < l.names.size(); ++i) {
                const HxDgRegDef* def = nullptr;
                // Offset, class and name together identify a register, and the name is compared by
                // its text, not its address. Width and writable flag are not compared, so a
                // repeated register keeps those of its first line. Our Register 2, listed for
                // kXmac and again for kGmac, finds its definition the second time.
                for (const HxDgRegDef& d : out.defs)
                    if (d.Reg == l.regs[i] && d.Class == l.regClass && std::string(d.Name) == l.names[i]) def = &d;
                if (!def) {
                    out.defs.push_back({l.regs[i], l.width, l.writable, l.regClass, l.names[i]});
                    def = &out.defs.back();
                }
                HxDgRegCheckRow r{def, l.variants, nullptr, 0, nullptr, 0, l.walk, nullptr, 0};
                if (l.check != kNone) {
                    // The register compared is the walked one itself: Min_Gnt, for example,
                    // expects 0x17.
                    r.CmpDef = def;
                    r.Expected = l.expected;
                }
                // For General Purpose IO on variants 2 and 4 one definition thus serves as Def,
                // CmpDef and Pre1Def, with the number that goes with Pre1Def left at 0.
                if (l.check == kZeroFirst) r.Pre1Def = def;
                out.rows.push_back(r);
            }
        // Ends the list: HxDgAsicRegCheck walks until Def is null and has no count to go by.
        out.rows.push_back({nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0});
        return out;
    }();
    return s;
}

}  // namespace

// The pointer is taken after the rows are complete, so their growth while being built cannot
// invalidate it, and each call gives the same storage.
const HxDgRegCheckRow* HxDgAsicCheckList() { return spread().rows.data(); }
// The definitions have no closing null entry, so a caller needs the count as its bound. The
// argument is written without a test and must not be null.
const HxDgRegDef* HxDgAsicRegDefs(size_t* count) {
    *count = spread().defs.size();
    return spread().defs.data();
}

// Test 1 on every register family: the ASIC list of the descriptor-ring
// chips through CheckReg with the station-address check, and the register
// reset-value and access check of the list-element chips with its table as
// the chips' register maps give it; healthy, and with the faults it exists
// to find.
#include <map>
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/testmodules/hxdgareg.h"
#include "engine/testmodules/hxdgrgt2.h"
#include "regtest.h"
#include "sim/sim.h"

namespace regtest {
namespace {

// ---- The tables --------------------------------------------------------------

TEST(RegResetTable, HoldsItsRowsPerWidthWindowFirstThenConfiguration) {
    const auto& t = HxDgRgTable();
    ASSERT_EQ(t.size(), 674u);
    std::map<uint32_t, int> widths;
    for (const HxDgRgEntry& e : t) ++widths[e.Width];
    // The three counts add up to 674, so no row can have another width.
    EXPECT_EQ(widths[32], 545);
    EXPECT_EQ(widths[16], 73);
    EXPECT_EQ(widths[8], 56);
    // Rows 0 to 592 are window registers and the remaining 81 are configuration registers.
    for (size_t i = 0; i < t.size(); ++i) {
        const bool window = (t[i].Address & kHxDgRgWindow) != 0;
        EXPECT_EQ(window, i < 593) << "row " << i + 1 << " " << t[i].Name;
        // Test 1 reports a writable bit that cannot be written (701) and a read-only bit that can
        // (702), so a bit in both masks could satisfy only one of the two checks.
        EXPECT_EQ(t[i].Writable & t[i].ReadOnly, 0u) << t[i].Name << ": a bit both writable and read-only";
        if (window && i > 0) {
            // The mask strips the window flag and leaves the offset. Equal neighbours are allowed,
            // because a register may have one row per chip or bus, as Power Control at 0x0007 does
            // below.
            EXPECT_LE(t[i - 1].Address & 0x3FFF, t[i].Address & 0x3FFF) << t[i].Name << " out of window order";
        }
    }
    EXPECT_EQ(t[593].Name, "Vendor ID");
    EXPECT_EQ(t.back().Name, "PEX Flow Control");
    EXPECT_EQ(t.back().Address & 0xFFFF, 0x224u);
    EXPECT_EQ(t[592].Address & 0x3FFF, 0x1B84u) << "the window rows end with the second link's segmentation header";
}

struct Telling {
    const char* name;
    // Address, chips and buses, together with the name, pick the row; the other values are what
    // that row must hold.
    uint32_t address, width, writable, readOnly, restore, reset, chips, buses;
};
void PrintTo(const Telling& c, std::ostream* os) { *os << c.name << " " << c.chips << " " << c.buses; }

constexpr uint32_t kW = kHxDgRgWindow, kC = kHxDgRgConfig, kAll = kHxDgRgAll;
// Some registers appear twice because their values depend on the chip or the bus. Power Control
// resets to 0x55 on one chip mask and 0xA9 on the other. Command has the bits 0x0210 writable for
// buses 1 and 2 but read-only for bus 4: 0x0757 becomes 0x0547, and 0xF8A8 becomes 0xFAB8. Bits
// may also be in neither mask, like the top two of Control Status.
const Telling kTelling[] = {
    {"Control Status", kW | 0x0004, 16, 0x3FDF, 0x0020, 0x100A, 0x1545, kAll, kAll},
    {"Link Control Link 1", kW | 0x0F10, 32, 0x3, 0xFFFFFFFC, 0x2, 0x1, kAll, kAll},
    {"Link Control Link 2", kW | 0x0F90, 32, 0x3, 0xFFFFFFFC, 0x2, 0x1, kHxDgRgB3Link2, kAll},
    {"Power Control", kW | 0x0007, 8, 0xFF, 0, 0, 0x55, kHxDgRgB3, kAll},
    {"Power Control", kW | 0x0007, 8, 0xFF, 0, 0, 0xA9, kHxDgRgB6, kAll},
    {"Interrupt Source", kW | 0x0008, 32, 0, 0xFFFFFFFF, 0, 0, kAll, kAll},
    {"BMU Control/Status Link 2", kW | 0x04B4, 32, 0x6000F3FF, 0x9FFF0C00, 0x22, 0x80005155, kHxDgRgB3Link2, kAll},
    {"Command", kC | 0x04, 16, 0x0757, 0xF8A8, 0, 0x0002, kAll, 1 | 2},
    {"Command", kC | 0x04, 16, 0x0547, 0xFAB8, 0, 0x0000, kAll, 4},
    {"Base Address 1 Low 32bits", kC | 0x10, 32, 0xFFFFC000, 0x00003FFF, 0, 0x80000004, kAll, kAll},
    {"PEX Completion Timeout", kC | 0x220, 32, 0xFFFF, 0xFFFF0000, 0, 0x2710, kAll, 4},
};

class TellingRow : public ::testing::TestWithParam<Telling> {};

TEST_P(TellingRow, IsInTheTableAsDocumented) {
    const Telling& c = GetParam();
    int found = 0;
    for (const HxDgRgEntry& e : HxDgRgTable()) {
        // Only the identifying fields filter. The others are compared afterwards, so a wrong value
        // is reported by field instead of as a row that was not found.
        if (e.Name != c.name || e.Address != c.address || e.ChipMask != c.chips || e.BusMask != c.buses) continue;
        ++found;
        EXPECT_EQ(e.Width, c.width);
        EXPECT_EQ(e.Writable, c.writable);
        EXPECT_EQ(e.ReadOnly, c.readOnly);
        EXPECT_EQ(e.Restore, c.restore);
        EXPECT_EQ(e.Reset, c.reset);
    }
    // Catches a missing row, for which the loop compares nothing, as well as a duplicate one.
    EXPECT_EQ(found, 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, TellingRow, ::testing::ValuesIn(kTelling));

TEST(AsicList, Holds184RowsOverTheDefinitionsItNames) {
    int rows = 0;
    // The list has no count; a row with a null Def ends it.
    for (const HxDgRegCheckRow* r = HxDgAsicCheckList(); r->Def; ++r) ++rows;
    EXPECT_EQ(rows, 184);
    size_t defs = 0;
    const HxDgRegDef* d = HxDgAsicRegDefs(&defs);
    for (const HxDgRegCheckRow* r = HxDgAsicCheckList(); r->Def; ++r) {
        // Each row must point into the definition array itself, not at a copy, and a compare
        // definition, where given, must be the row's own.
        EXPECT_TRUE(r->Def >= d && r->Def < d + defs) << r->Def->Name;
        EXPECT_TRUE(r->CmpDef == nullptr || r->CmpDef == r->Def) << r->Def->Name;
    }
}

// ---- Test 1 on the boards --------------------------------------------------------

class HealthyBoard : public RegMachine, public ::testing::WithParamInterface<const char*> {};

// The whole 674-row table on the list-element chips, the whole ASIC list and
// the station addresses on the descriptor-ring chips.
TEST_P(HealthyBoard, PassesTest1) {
    select(GetParam());
    g_HxDgCtx->StopOnError = 0;  // every row walked
    EXPECT_EQ(run(1), 0) << printed;
    EXPECT_NE(printed.find("o.k.\n"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(Boards, HealthyBoard, ::testing::Values("xi", "xe", "x2", "g0", "gf", "g2", "b3", "b6", "b7"),
                         [](const auto& p) { return std::string(p.param); });

// Each fault makes test 1 report its own number, and the line that names
// the broken register.
struct FaultCase {
    const char* what;
    const char* board;
    const char* fault;  // without the adapter's name
    int error;
    const char* line;
    // Set to 1 only for the wrong reset values (700); the other cases run with it at 0.
    uint32_t resetCheck;  // RegisterDefaultValuesCheck
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

// On the descriptor-ring boards, 100 stands for a configuration register, 101 for a window
// register and 102 for the station address. On the list-element boards, 700 is a wrong reset
// value, 701 a writable bit that stays put and 702 a read-only bit that takes a write.
const FaultCase kFaults[] = {
    {"XmacStuckMaskBit", "x2", ".regs.stuck-bit", 101, "[IRQ mask]", 0},
    {"GmacStuckMaskBit", "g2", ".regs.stuck-bit", 101, "[IRQ mask]", 0},
    {"XmacCoupledMaskBits", "xi", ".regs.coupled-bits", 101, "[IRQ mask]", 0},
    {"GmacCoupledMaskBits", "g0", ".regs.coupled-bits", 101, "[IRQ mask]", 0},
    {"XmacConfigBitIgnoresWrites", "xe", ".cfg.stuck-bit", 100, "[Cache Line Size]", 0},
    {"GmacConfigBitIgnoresWrites", "gf", ".cfg.stuck-bit", 100, "[Cache Line Size]", 0},
    {"XmacWrongStationAddress", "xi", ".station.wrong", 102, "MAC addresses inconsistency\n", 0},
    {"GmacWrongStationAddress", "g2", ".station.wrong", 102, "MAC addresses inconsistency\n", 0},
    {"B3WrongResetValue", "b3", ".regs.reset-value", 700, "Register Interrupt Hardware Error Source Copy(0x24)\n", 1},
    {"B6WrongResetValue", "b6", ".regs.reset-value", 700, "Register Interrupt Hardware Error Source Copy(0x24)\n", 1},
    {"B3WritableBitStuck", "b3", ".regs.stuck-bit", 701,
     "Writeable bit 4, register Interrupt Mask(0xc) can not be written\n", 0},
    {"B7WritableBitStuck", "b7", ".regs.stuck-bit", 701,
     "Writeable bit 4, register Interrupt Mask(0xc) can not be written\n", 0},
    {"B3ReadOnlyBitLatches", "b3", ".regs.ro-latch", 702,
     "Read-only bit 0, register Interrupt Source (0x8) can be written\n", 0},
    {"B6ReadOnlyBitLatches", "b6", ".regs.ro-latch", 702,
     "Read-only bit 0, register Interrupt Source (0x8) can be written\n", 0},
};

class FaultyBoard : public RegMachine, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyBoard, Test1ReportsItsNumber) {
    const FaultCase& c = GetParam();
    select(c.board);
    g_HxDgCtx->StopOnError = 0;  // every row walked
    // Set in every case, including to 0, so the value from an earlier case does not carry over.
    HxDgParaSet("RegisterDefaultValuesCheck", c.resetCheck);
    // A first run without the fault shows that the line is not printed anyway; otherwise finding
    // it after the fault would prove nothing. Only the text of this run is checked, not its
    // result.
    run(1);
    const std::string healthy = printed;
    EXPECT_EQ(healthy.find(c.line), std::string::npos) << healthy;
    // Fault names start with the board's name, as in "b3.regs.stuck-bit", so the fault hits only
    // the selected adapter.
    sim::setFault(std::string(c.board) + c.fault, 1);
    EXPECT_EQ(run(1), c.error) << printed;
    EXPECT_NE(printed.find(c.line), std::string::npos) << printed;
    // The EXPECT checks above do not leave the test when they fail, so the faults are cleared
    // after a failed check too.
    sim::clearFaults();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyBoard, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace regtest

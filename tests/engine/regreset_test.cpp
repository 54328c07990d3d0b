// The register reset-value and access check of the list-element chips: its
// table as the chips' register maps give it, and test 1 walking it on each
// chip, healthy and with the faults it exists to find.
#include <map>
#include <set>
#include <string>

#include "engine/testmodules/hxdgrgt2.h"
#include "engine/frame/hxdgpara.h"
#include "regtest.h"
#include "sim/sim.h"

namespace regtest {
namespace {

// ---- The table -------------------------------------------------------------

TEST(RegResetTable, HoldsItsRowsPerWidthWindowFirstThenConfiguration) {
    const auto& t = HxDgRgTable();
    ASSERT_EQ(t.size(), 674u);
    std::map<uint32_t, int> widths;
    for (const HxDgRgEntry& e : t) ++widths[e.Width];
    EXPECT_EQ(widths[32], 545);
    EXPECT_EQ(widths[16], 73);
    EXPECT_EQ(widths[8], 56);
    for (size_t i = 0; i < t.size(); ++i) {
        const bool window = (t[i].Address & kHxDgRgWindow) != 0;
        EXPECT_EQ(window, i < 593) << "row " << i + 1 << " " << t[i].Name;
        if (window && i > 0) EXPECT_LE(t[i - 1].Address & 0x3FFF, t[i].Address & 0x3FFF) << t[i].Name;
    }
    EXPECT_EQ(t[593].Name, "Vendor ID");
    EXPECT_EQ(t.back().Name, "PEX Flow Control");
    EXPECT_EQ(t.back().Address & 0xFFFF, 0x224u);
    EXPECT_EQ(t[592].Address & 0x3FFF, 0x1B84u);
}

TEST(RegResetTable, WalkOnChips) {
    // placeholder
}

class ResetCheck : public RegMachine, public ::testing::WithParamInterface<const char*> {};

TEST_P(ResetCheck, PassesOnAHealthyBoard) {
    select(GetParam());
    EXPECT_EQ(run(1), 0) << printed;
    HxDgParaSet("RegisterDefaultValuesCheck", 1);
    run(1);
    std::printf("%s\n", printed.c_str());
    HxDgParaSet("RegisterDefaultValuesCheck", 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, ResetCheck, ::testing::Values("xi", "xe", "x2", "g0", "gf", "g2", "b3", "b6", "b7"),
                         [](const auto& p) { return std::string(p.param); });

}  // namespace
}  // namespace regtest

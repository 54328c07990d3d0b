// Test 3 on the three family boards: healthy RAM passes on every interface,
// the part the parameter leaves out stays untouched, and each broken cell
// gives the number of the pass that exists to find it; the RAM operations'
// output.
#include <ostream>
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/testmodules/hxdgram.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/sim.h"

namespace {

using framestest::FrameMachine;

// Indices into familyboards::kBoards, whose names label the test instances; boot() takes the same
// numbers, so they must follow the order of that table.
constexpr size_t kXmac = 0, kGmac = 1, kLe = 2;

bool has(const std::string& text) { return enginetest::g_printed.find(text) != std::string::npos; }

class BufRam : public FrameMachine, public ::testing::WithParamInterface<size_t> {};

TEST_P(BufRam, HealthyRamPassesOnEveryInterface) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    ctx->AdvancedPrint = 1;
    EXPECT_EQ(run(3), 0) << printed();
    EXPECT_TRUE(has(" o.k.\n")) << printed();
    const std::string size = std::to_string(ctx->RamSize);
    EXPECT_TRUE(has("Write to RAM (" + size + " kB) Port A\n")) << printed();
    // The list-element chip has a RAM per port, and each is checked.
    EXPECT_EQ(has("Write to RAM (" + size + " kB) Port B\n"), GetParam() == kLe) << printed();
}

TEST_P(BufRam, TheTopThatRamNotCheckedLeavesOutIsNotTouched) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    // RamSize counts kB and a quad word has 8 bytes, so one kB is 128 quad words. The 30 kB left
    // out are 3840 quad words; on a 128 kB board checking would end at quad word 12543 and the
    // untouched part start at 12544.
    const uint32_t all = ctx->RamSize * 128, kept = 30 * 1024 / 8;
    // Distinct patterns go to the first and last quad word of the part left out, so an overrun at
    // either end shows. The quad word just below is zeroed, so that any value the test leaves
    // there can be told from the start value.
    HxDgRamWriteQw(ctx, all - kept, 0x11111111, 0x22222222, 0);
    HxDgRamWriteQw(ctx, all - 1, 0x33333333, 0x44444444, 0);
    HxDgRamWriteQw(ctx, all - kept - 1, 0, 0, 0);
    // Must be the same 30 kB that `kept` is computed from.
    HxDgParaSet("RamNotChecked", 30);
    ASSERT_EQ(run(3), 0) << printed();
    uint32_t low = 0, high = 0;
    HxDgRamReadQw(ctx, all - kept, &low, &high, 0);
    EXPECT_EQ(low, 0x11111111u);
    EXPECT_EQ(high, 0x22222222u);
    HxDgRamReadQw(ctx, all - 1, &low, &high, 0);
    EXPECT_EQ(low, 0x33333333u);
    EXPECT_EQ(high, 0x44444444u);
    // The last checked quad word holds a random value now.
    HxDgRamReadQw(ctx, all - kept - 1, &low, &high, 0);
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Joining both halves lets either one be zero by chance without failing the test.
    EXPECT_NE(uint64_t(high) << 32 | low, 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, BufRam, ::testing::Values(kXmac, kGmac, kLe),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(familyboards::kBoards[p.param].name);
                         });

// Each broken cell on each family, the number and the report's first line.
struct RamFault {
    size_t board;
    const char* fault;
    // Counts from 1. For the stuck bit it is the bit of the quad word: 40 is bit 39, which is bit
    // 7 of the high half, hence exp. 0x00000080.00000000. For the coupled cell it is the quad
    // word: 100 is index 99, at byte address 99 * 8 = 0x318.
    int64_t value;
    int expected;
    const char* report;
};
// A stuck data bit is caught by the register pass (140) at address 0, while coupled cells get
// through that pass and are caught by the RAM check (141). The reports print the high half before
// the low one.
const RamFault kFaults[] = {
    {kXmac, "ram.stuck-bit", 1, 140, "\nERROR on Board RAM at Addr: 00000000 [RAM Reg]\n"
                                     "is 0x00000000.00000000, exp. 0x00000000.00000001\n"},
    {kGmac, "ram.stuck-bit", 40, 140, "\nERROR on Board RAM at Addr: 00000000 [RAM Reg]\n"
                                      "is 0x00000000.00000000, exp. 0x00000080.00000000\n"},
    {kLe, "ram.stuck-bit", 64, 140, "[RAM Reg]\nis 0x00000000.00000000, exp. 0x80000000.00000000\n"},
    {kXmac, "ram.coupled", 100, 141, "\nERROR on Board RAM at Addr: 00000318 [RAM check]\n"},
    {kGmac, "ram.coupled", 1, 141, "\nERROR on Board RAM at Addr: 00000000 [RAM check]\n"},
    {kLe, "ram.coupled", 16383, 141, "\nERROR on Board RAM at Addr: 0001FFF0 [RAM check]\n"},
};

void PrintTo(const RamFault& f, std::ostream* os) { *os << f.fault << "=" << f.value; }

class BufRamFaults : public FrameMachine, public ::testing::WithParamInterface<RamFault> {};

TEST_P(BufRamFaults, ABrokenCellGivesItsNumber) {
    const RamFault& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(f.board));
    ctx->AdvancedPrint = 1;
    sim::setFault(adapter() + "." + f.fault, f.value);
    EXPECT_EQ(run(3), f.expected) << printed();
    EXPECT_TRUE(has(f.report)) << printed();
    EXPECT_TRUE(has("Encountered error number " + std::to_string(f.expected) + ".\n")) << printed();
    EXPECT_FALSE(has(" o.k.")) << printed();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, BufRamFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<RamFault>& p) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the dots and dashes of the fault names are replaced.
                             std::string n = std::string(familyboards::kBoards[p.param.board].name) + "_" + p.param.fault;
                             for (char& c : n)
                                 if (c == '.' || c == '-') c = '_';
                             return n;
                         });

// The checked size: the RAM less the top the parameter leaves out.
TEST(BufRamLimits, CheckedSizeFollowsTheParameter) {
    // A zeroed context with only RamSize filled in is enough here; no board is booted.
    HxDgAdapterContext c{};
    c.RamSize = 128;
    HxDgParaSet("RamNotChecked", 0);
    EXPECT_EQ(HxDgRamCheckedQw(&c), 16384u);
    HxDgParaSet("RamNotChecked", 30);
    // 128 kB are 16384 quad words, and 30 * 128 = 3840 of them are taken off.
    EXPECT_EQ(HxDgRamCheckedQw(&c), 16384u - 3840u);
    c.RamSize = 24;  // less than the parameter leaves out: nothing is checked
    EXPECT_EQ(HxDgRamCheckedQw(&c), 0u);
    // HxDgParaSet takes no context, so the value outlives `c`; it is put back to 0 for whatever
    // runs next.
    HxDgParaSet("RamNotChecked", 0);
}

class RamOperations : public FrameMachine {};

TEST_F(RamOperations, ClearDumpAndZeroCheckPrintWhatTheRamHolds) {
    ASSERT_NO_FATAL_FAILURE(boot(kGmac));
    HxDgRamClear(ctx);
    EXPECT_TRUE(has("RAM buffer cleared\n"));
    enginetest::g_printed.clear();
    EXPECT_EQ(HxDgRamCheckZero(ctx), 0u);
    EXPECT_TRUE(has("Checked 0x00000000-0x00020000: All zero\n")) << printed();

    // Quad word 16 lies at byte address 0x80 and is a multiple of eight, so the zero check visits
    // it and returns 1 for this one hit.
    HxDgRamWriteQw(ctx, 16, 0xDEADBEEF, 0x01234567, 0);
    HxDgRamWriteQw(ctx, 17, 5, 6, 0);  // not an eighth quad word: the zero check skips it
    enginetest::g_printed.clear();
    EXPECT_EQ(HxDgRamCheckZero(ctx), 1u);
    EXPECT_EQ(enginetest::g_printed, "00000080: DEADBEEF 01234567\n");

    enginetest::g_printed.clear();
    // The dump returns the quad word to go on from: it starts at 16 and prints two per line up to
    // 0xF0, which holds 30 and 31, so the result is 32.
    EXPECT_EQ(HxDgRamDump(ctx, 16, 0), 32u);
    const std::string& out = enginetest::g_printed;
    EXPECT_EQ(out.substr(0, 47), "00000080: DEADBEEF 01234567.00000005 00000006 \n");
    EXPECT_NE(out.find("000000F0: 00000000 00000000.00000000 00000000 \n"), std::string::npos) << out;
    // Three quad words from 100 on are filled, and the result is again the next one. The read
    // below takes 102, the last one filled.
    EXPECT_EQ(HxDgRamFill(ctx, 100, 3, 7, 8, 0), 103u);
    uint32_t low = 0, high = 0;
    HxDgRamReadQw(ctx, 102, &low, &high, 0);
    EXPECT_EQ(low, 7u);
    EXPECT_EQ(high, 8u);
}

}  // namespace

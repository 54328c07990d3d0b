// The context defaults, the deadline timers, the test patterns, buffer
// comparison and the small arithmetic the tests share.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "enginetest.h"
#include "platform/clock.h"

namespace {

// Calls the engine's helpers directly on the global context, without booting a machine or starting
// the engine. Because that context and the parameters outlive a test, the fixture saves and
// restores mem_patt, empties the captured print text and zeroes the callbacks before each test.
// Tests that depend on the random generator seed it themselves, and the one that checks printed
// text installs its own Print callback.
class Util : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clockSetMode(plat::ClockMode::Fast);
        saved_ = HxDgParaGet("mem_patt");
        enginetest::g_printed.clear();
        std::memset(&g_HxDgContext.Callbacks, 0, sizeof g_HxDgContext.Callbacks);
    }
    void TearDown() override { HxDgParaSet("mem_patt", saved_); }
    uint32_t saved_ = 0;
};

TEST_F(Util, ContextDefaultsSelectNothingAndClearTheRest) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    // Non-zero values go in first, so the zeros checked below must come from the call.
    ctx->ChipId = 0xB6;
    ctx->Regs = 0x1234;
    ctx->DmaArea = 0x5000;
    HxDgSetContextDefaults(ctx);
    EXPECT_EQ(ctx->PciBus, 0xFFFF);
    EXPECT_EQ(ctx->PciDevice, 0xFFFF);
    EXPECT_EQ(ctx->StopOnError, 1u);
    EXPECT_EQ(ctx->VpdCfgCycles, 1u);
    EXPECT_EQ(ctx->LoopSpeed, 4u);
    EXPECT_EQ(ctx->IsrcEnable, 0x007F0000u);
    EXPECT_EQ(ctx->RereadAfterOut, 1);
    EXPECT_EQ(ctx->ChipId, 0u);
    EXPECT_EQ(ctx->Regs, 0u);
    EXPECT_EQ(ctx->DmaArea, 0u);
    // A reset on a change of adapter keeps the DMA memory.
    ctx->DmaArea = 0x5000;
    ctx->PatternArea = 0x85000;
    ctx->DescPoolRaw = 0x9000;
    // The aligned start differs from the raw address, so a reset that mixed up the two would show.
    ctx->DescPoolStart = ctx->DescPoolNext = 0x9008;
    ctx->ChipId = 0xB6;
    HxDgResetContext(ctx);
    EXPECT_EQ(ctx->ChipId, 0u);
    EXPECT_EQ(ctx->PciBus, 0xFFFF);
    EXPECT_EQ(ctx->DmaArea, 0x5000u);
    EXPECT_EQ(ctx->PatternArea, 0x85000u);
    EXPECT_EQ(ctx->DescPoolRaw, 0x9000u);
    EXPECT_EQ(ctx->DescPoolStart, 0x9008u);
    EXPECT_EQ(ctx->DescPoolNext, 0x9008u);
    // The addresses above are made up; clearing them keeps later tests from finding DMA memory
    // that was never allocated.
    HxDgSetContextDefaults(ctx);
}

TEST_F(Util, TimerSlotsExpireAfterTheirSeconds) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    // A call with seconds arms a slot and returns 0; a call with 0 seconds asks whether it has
    // expired. Slot -1 answers 1 even when told to arm, so a loop waiting on it would end at once.
    EXPECT_EQ(HxDgTimer(ctx, 5, 0), 1);
    EXPECT_EQ(HxDgTimer(ctx, -1, 2), 1);
    EXPECT_EQ(HxDgTimer(ctx, 1, 2), 0);
    EXPECT_EQ(HxDgTimer(ctx, 3, 10), 0);
    uint32_t start = HxDgOsTicks(ctx);
    uint32_t expiredAt = 0;
    while (HxDgTimer(ctx, 1, 0) == 0) {
        HxDgOsSleep(10);
        ASSERT_LT(HxDgOsTicks(ctx) - start, 100u) << "slot 1 never expired";
    }
    expiredAt = HxDgOsTicks(ctx);
    // Two seconds are about 40 ticks, or 50 ms a tick; the margin of one covers where in a tick
    // the arming and the reads fall.
    EXPECT_GE(expiredAt - start, 39u);  // armed at most one tick before `start`
    EXPECT_LE(expiredAt - start, 41u);
    EXPECT_EQ(HxDgTimer(ctx, 3, 0), 0) << "each slot has its own deadline";
}

TEST_F(Util, RandomValuesStepByTheirConstant) {
    HxDgRandSeed(g_HxDgCtx, 0);
    // From seed 0 the first value is the constant itself. The second is twice that, 0x10FC7AAE2,
    // cut to 32 bits.
    EXPECT_EQ(HxDgRandNext(g_HxDgCtx), 0x87E3D571u);
    EXPECT_EQ(HxDgRandNext(g_HxDgCtx), 0x0FC7AAE2u);
}

struct PatternCase {
    uint32_t patt;
    uint32_t length;
    // Must hold exactly length entries, since the vector comparison also compares sizes.
    std::vector<uint8_t> bytes;
};
void PrintTo(const PatternCase& c, std::ostream* os) { *os << "mem_patt " << c.patt << ", " << c.length << " bytes"; }

// Some lengths cut a unit short: pattern 2 pairs a 16-bit count with its complement, low byte
// first, and 6 bytes end after the count 1, before its complement 0xFFFE.
const PatternCase kPatterns[] = {
    {1, 6, {0, 1, 2, 3, 4, 5}},
    {2, 8, {0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0xFE, 0xFF}},
    {2, 6, {0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00}},
    {3, 10, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}},
    {4, 12, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    {5, 10, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF}},
    {6, 4, {0xEE, 0xEE, 0xEE, 0xEE}},  // no such pattern: nothing written
};

// WithParamInterface adds the parameter without a second Test base, so Util's restoring of
// mem_patt still applies.
class Pattern : public Util, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(Pattern, FillsTheBufferAndStopsAtItsEnd) {
    const PatternCase& c = GetParam();
    HxDgParaSet("mem_patt", c.patt);
    // Four guard bytes follow the buffer. No expected fill contains 0xEE, so an untouched byte can
    // be told from a written one.
    std::vector<uint8_t> buf(c.length + 4, 0xEE);
    HxDgFillPattern(buf.data(), c.length);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + c.length), c.bytes);
    for (uint32_t i = c.length; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << "byte " << i << " past the end";
}

INSTANTIATE_TEST_SUITE_P(Patterns, Pattern, ::testing::ValuesIn(kPatterns),
                         [](const auto& p) {
                             // The length is part of the name because pattern 2 appears twice and
                             // test names must be unique.
                             return "Patt" + std::to_string(p.param.patt) + "Len" +
                                    std::to_string(p.param.length);
                         });

TEST_F(Util, PatternZeroIsTheRunningSumOfTheGenerator) {
    HxDgParaSet("mem_patt", 0);
    // The generator's state lives in the shared context; without the seed, earlier draws would
    // shift these bytes.
    HxDgRandSeed(g_HxDgCtx, 0);
    uint8_t buf[3];
    HxDgFillPattern(buf, 3);
    EXPECT_EQ(buf[0], 0x71);                                     // 0x87E3D571
    EXPECT_EQ(buf[1], uint8_t(0x87E3D571u + 0x0FC7AAE2u));       // 0x53
    // Each byte is the low byte of the sum so far. The third draw again ends in 0x53, so the next
    // byte is 0x53 + 0x53 = 0xA6.
    EXPECT_EQ(buf[2], uint8_t(0x87E3D571u + 0x0FC7AAE2u + 0x97AB8053u));
}

TEST_F(Util, CompareDescribesTheFirstDifferenceAndUpToThreeBytesAfter) {
    g_HxDgContext.Callbacks.Print = enginetest::CapturePrint;
    uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t actual[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(HxDgCompareBuf(expected, actual, 8), 0);
    EXPECT_EQ(enginetest::g_printed, "");
    actual[6] = 0x17;
    EXPECT_EQ(HxDgFirstDiff(expected, actual, 8), 6u);
    EXPECT_EQ(HxDgCompareBuf(expected, actual, 8), 1);
    const std::string& t = enginetest::g_printed;
    EXPECT_NE(t.find(" = 0x17, exp. 0x07, (0x10) adr=0x00000000, ofs=0x0006\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\t\t "), std::string::npos);
    EXPECT_NE(t.find(" = 0x08, exp. 0x08\n"), std::string::npos) << "the one byte left after it";
    size_t lines = 0;
    for (char ch : t) lines += ch == '\n';
    // One line for index 6 and one for index 7, where the buffer ends before three following bytes
    // can be shown.
    EXPECT_EQ(lines, 2u);
    g_HxDgContext.Callbacks.Print = nullptr;
    EXPECT_EQ(HxDgCompareBuf(expected, actual, 6), 0) << "the difference lies beyond the length";
}

struct PowCase {
    uint32_t base, exponent, result;
};
// Results keep the low 32 bits: 2^32 becomes 0, and 3^21 = 0x26F7C52B3 loses its leading 2. 0^0
// counts as 1.
const PowCase kPows[] = {{0, 0, 1}, {7, 1, 7}, {2, 10, 1024}, {2, 32, 0}, {3, 21, 0x6F7C52B3u}};

TEST_F(Util, IntegerPowerWrapsAt32Bits) {
    for (const PowCase& c : kPows)
        EXPECT_EQ(HxDgIntPow(c.base, c.exponent), c.result) << c.base << "^" << c.exponent;
}

}  // namespace

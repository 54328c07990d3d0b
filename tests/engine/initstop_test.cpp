// Giving the adapter up (the firmware handed back, chip down, PHYs powered
// down, power control restored) and the wait after link-up on the engine
// clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chipwindow.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxgeinit.h"

namespace {

using inittest::ChipBoard;
using inittest::ChipTest;

// The initialisers are positional, so their order must follow the declaration of ChipBoard. This
// board has two ports, which is why the stop below leaves steps for port 0 and port 1.
const ChipBoard kB3TwoPorts = {0xB3, 0x20, 0x20, 0, 0x03, 'T', 'J', 0, 1u << 26, 0};
const ChipBoard kXmac = {0x0A, 0x00, 3, 0, 0, 'S', 'C', 0x300, 0, 0};

// Both hooks append to this one list, so it keeps their order relative to each other. It has
// static storage because the hook lambdas capture nothing.
std::vector<std::string> g_steps;

class StopAdapter : public ChipTest {
protected:
    void bringUp(const ChipBoard& b) {
        ASSERT_NO_FATAL_FAILURE(startChip(b));
        g_steps.clear();
        g_HxGeLayerHooks.MacClearRst = [](HxDgAdapterContext*, HxDgAdapterContext*, int p) {
            g_steps.push_back("clear" + std::to_string(p));
        };
        // The write is only recorded and reported as successful. Register and value are noted in
        // decimal, so 0x0800 appears as 2048.
        ctx->PhyWriteFn = [](HxDgAdapterContext*, HxDgAdapterContext*, int p, int reg, uint16_t v) {
            g_steps.push_back("phy" + std::to_string(p) + " " + std::to_string(reg) + "=" + std::to_string(v));
            return 0;
        };
        // Cleared last, so that the first and last entries of the log belong to the stop and not
        // to the start.
        chip.clearLog();
    }
    void TearDown() override {
        // The hold flag lives in the global engine state and would otherwise stay set after the
        // test that raises it.
        g_HxDg.FirmwareHold = 0;
        ChipTest::TearDown();
    }
};

TEST_F(StopAdapter, SecondGenerationBoardIsHandedBackAndPoweredDown) {
    bringUp(kB3TwoPorts);
    g_HxDg.FirmwareHold = 1;
    ctx->SavedCtrl7 = 0x5A;
    const uint32_t held = 0x000000F8;  // firmware state 10: held by the engine
    std::memcpy(chip.bytes + 0x0E68, &held, 4);
    HxDgStopAdapter(ctx);
    // The state is in bits 3 and 2: 0xF8 is 1111 1000, and turning 10 into 01 there gives 1111
    // 0100, which is 0xF4. The upper four bits must survive.
    EXPECT_EQ(chip.lastWrite(0x0E68, 4), 0xF4) << "state 01, the other bits kept";
    EXPECT_EQ(chip.log.front().offset, 0x0E68u) << "the firmware goes back first";
    EXPECT_EQ(ctx->InitLevel, 0u);
    // 2048 is bit 11 of PHY register 0, the standard power-down bit. Each port is cleared before
    // its PHY is written, and port 0 is finished before port 1 begins.
    EXPECT_EQ(g_steps, (std::vector<std::string>{"clear0", "phy0 0=2048", "clear1", "phy1 0=2048"}));
    // The chip reset of the de-initialisation, then the clock back on.
    std::vector<uint32_t> ctrl;
    for (const enginetest::Access& a : chip.log)
        if (a.write && a.offset == 0x0004) ctrl.push_back(a.value);
    EXPECT_EQ(ctrl, (std::vector<uint32_t>{1, 2}));
    const size_t n = chip.log.size();
    // Ends the test here on a short log, since n - 4 is unsigned and would wrap to a huge index.
    ASSERT_GE(n, 4u);
    // The last four writes in exact order. The value 2 at 0x0158 comes before the write to 0x011D
    // and the value 1 after it; the final byte is the 0x5A planted in SavedCtrl7.
    const uint32_t tail[4][2] = {{0x0158, 2}, {0x011D, 0x77}, {0x0158, 1}, {0x0007, 0x5A}};
    for (size_t i = 0; i < 4; ++i) {
        const enginetest::Access& a = chip.log[n - 4 + i];
        EXPECT_TRUE(a.write) << i;
        EXPECT_EQ(a.offset, tail[i][0]) << i;
        EXPECT_EQ(a.value, tail[i][1]) << i;
    }
}

TEST_F(StopAdapter, XmacBoardWithoutFirmwareHoldIsOnlyDeInitialised) {
    bringUp(kXmac);
    HxDgStopAdapter(ctx);
    EXPECT_EQ(chip.writes(0x0E68), 0);
    EXPECT_EQ(chip.writes(0x0007), 0);
    EXPECT_TRUE(g_steps.empty());
    const enginetest::Access& last = chip.log.back();
    // The reset is the last access of all, so here no write of 2 follows it as it does on the 0xB3
    // board.
    EXPECT_TRUE(last.write && last.offset == 0x0004 && last.value == 1);
}

class WaitAfterUp : public enginetest::EngineTest {};

TEST_F(WaitAfterUp, WaitsTheParameterSecondsOnTheEngineClock) {
    struct Case {
        uint32_t parameter;
        uint32_t seconds;  // waited: clamped to 0-20
    };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {25, 20}};
    for (const Case& c : cases) {
        HxDgParaSet("WaitAfterUp", c.parameter);
        // Disarms the slot left by the previous case, so that the zero case can show that the wait
        // itself did not arm it.
        g_HxDg.Timers.Deadline[1] = 0;
        const uint32_t before = HxDgOsTicks(ctx);
        HxDgWaitAfterUp(0);
        // Unsigned subtraction gives the right distance even if the tick counter wraps during the
        // wait.
        const uint32_t waited = HxDgOsTicks(ctx) - before;
        EXPECT_GE(waited, c.seconds * kHxDgTicksPerSecond) << c.parameter;
        // Two ticks of slack for the granularity of the clock. A parameter of 25 must therefore
        // wait 20 seconds and at most two ticks more.
        EXPECT_LE(waited, c.seconds * kHxDgTicksPerSecond + 2) << c.parameter;
        if (c.seconds == 0) {
            EXPECT_EQ(g_HxDg.Timers.Deadline[1], 0u) << "the slot stays unarmed";
        }
    }
}

}  // namespace

// The operating-system layer: the engine clock and waits on the process
// clock (simulated time, never wall time), and PCI configuration access.
#include <cstring>

#include "engine/frame/hxdgos.h"
#include "enginetest.h"
#include "platform/clock.h"

namespace {

using enginetest::EngineTest;

// Exercises the engine clock, the waits and the PCI configuration calls through the context and
// fake device that the base fixture holds. Most clock checks take a reading before and after a
// wait and compare the difference, with a small allowance because simulated time also moves a
// little between readings. The configuration tests set the chip flag to choose the route of an
// access, and use the device log to tell a mirror access from one that went elsewhere.
class OsLayer : public EngineTest {};

TEST_F(OsLayer, TicksCountTwentyPerSecondOfClockTime) {
    struct Case {
        uint32_t sleepMs;
        uint32_t ticks;  // at least; one more when the small step of the readings crosses a tick
    };
    // A tick lasts 50 ms, so 3600 s must give 3600 * 20 = 72000 ticks, and a sleep of 0 ms at most
    // the one extra tick.
    const Case cases[] = {{1000, 20}, {50, 1}, {60000, 1200}, {3600u * 1000u, 72000}, {0, 0}};
    for (const Case& c : cases) {
        uint32_t before = HxDgOsTicks(ctx);
        HxDgOsSleep(c.sleepMs);
        uint32_t after = HxDgOsTicks(ctx);
        EXPECT_GE(after - before, c.ticks) << c.sleepMs << " ms";
        EXPECT_LE(after - before, c.ticks + 1) << c.sleepMs << " ms";
    }
}

TEST_F(OsLayer, TheFirstTickIsTheScaledMillisecondPart) {
    // Clearing the started flag makes the next tick reading take a new time base, whatever ran
    // before in this process.
    g_HxDg.TickStarted = 0;
    uint32_t s = 0, ms = 0;
    HxDgOsTimeOfDay(&s, &ms);
    uint32_t first = HxDgOsTicks(ctx);
    EXPECT_LE(first, 19u);
    // With ms = 500 the bound is 501 * 20 / 1000 + 1 = 11: the clock may have moved on since the
    // time of day was read.
    EXPECT_LE(first, (ms + 1) * 20 / 1000 + 1);
    EXPECT_EQ(g_HxDg.TickBase, s + (ms >= 999 ? 1 : 0)) << "the base is the seconds of the first call";
}

TEST_F(OsLayer, WaitsOfMinutesPassInSimulatedTime) {
    struct Case {
        const char* what;
        void (*wait)(HxDgAdapterContext*);
        uint64_t us;
    };
    const Case cases[] = {
        {"sleep 90 s", [](HxDgAdapterContext*) { HxDgOsSleep(90000); }, 90000000ull},
        {"delay 120 s", [](HxDgAdapterContext* c) { EXPECT_EQ(HxDgOsDelaySec(c, 120), 0); }, 120000000ull},
    };
    for (const Case& c : cases) {
        uint64_t before = plat::clockNowUs();
        uint32_t secondsBefore = HxDgOsTimeSec();
        c.wait(ctx);
        uint64_t elapsed = plat::clockNowUs() - before;
        EXPECT_GE(elapsed, c.us) << c.what;
        EXPECT_LT(elapsed, c.us + 1000000) << c.what;
        // The time of day counts whole seconds, so one second less is accepted: at least 89 for
        // the 90 s sleep.
        EXPECT_GE(HxDgOsTimeSec() - secondsBefore, uint32_t(c.us / 1000000) - 1) << c.what << ": time of day moves";
    }
}

TEST_F(OsLayer, ElapsedText) {
    struct Case {
        uint32_t seconds;
        const char* text;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each field in the order days, hours, minutes,
    // seconds.
    const Case cases[] = {{0, "00:00:00:00"}, {90061, "01:01:01:01"}, {86399, "00:23:59:59"}, {99u * 86400u + 3599, "99:00:59:59"}};
    for (const Case& c : cases) EXPECT_STREQ(HxDgOsElapsedText(c.seconds), c.text) << c.seconds;
}

TEST_F(OsLayer, ConfigurationAboveTheHeaderGoesToTheMirrorOnSecondGenerationChips) {
    selectFakeAdapter();
    ctx->IsT2 = 1;
    uint32_t v = 0x11223344;
    // Offset 0x100 is expected at 0x1D00, that is 0x1C00 higher in the register window.
    std::memcpy(device.bytes + 0x1D00, &v, 4);
    uint32_t got = 0;
    ASSERT_EQ(HxDgOsCfgReadU32(ctx, 0x100, &got), 0);
    EXPECT_EQ(got, 0x11223344u);
    uint16_t half = 0;
    ASSERT_EQ(HxDgOsCfgReadU16(ctx, 0x102, &half), 0);
    EXPECT_EQ(half, 0x1122u);
    ASSERT_EQ(device.log.size(), 2u);
    EXPECT_EQ(device.log[1].offset, 0x1D02u);
    EXPECT_EQ(device.log[1].width, 2u);

    device.log.clear();
    ASSERT_EQ(HxDgOsCfgWriteU8(ctx, 0x150, 0x5A), 0);
    // The order matters: 2 to 0x158 opens the mirror for writing, the data byte follows, and 1
    // closes it again.
    ASSERT_EQ(device.log.size(), 3u);
    EXPECT_TRUE(device.log[0].write && device.log[0].offset == 0x158 && device.log[0].value == 2);
    EXPECT_TRUE(device.log[1].write && device.log[1].offset == 0x1D50 && device.log[1].width == 1 &&
                device.log[1].value == 0x5A);
    EXPECT_TRUE(device.log[2].write && device.log[2].offset == 0x158 && device.log[2].value == 1);
    EXPECT_EQ(device.bytes[0x158], 1) << "the write enable is off again";
}

TEST_F(OsLayer, OtherConfigurationAccessGoesToHwaccessAndReportsItsFailure) {
    selectFakeAdapter();
    ctx->IsT2 = 0;  // an older chip: even offsets above the header go to hwaccess
    uint32_t got = 0xA5A5A5A5;
    // No driver is open in this process, so hwaccess refuses the request.
    EXPECT_EQ(HxDgOsCfgReadU32(ctx, 0x100, &got), 1);
    EXPECT_EQ(got, 0xA5A5A5A5u) << "a failed read leaves the value alone";
    EXPECT_EQ(HxDgOsCfgWriteU16(ctx, 0x04, 0x0146), 1);
    // Even with the flag that selects the mirror set, offset 0 must not reach the window, as the
    // empty log shows.
    ctx->IsT2 = 1;
    EXPECT_EQ(HxDgOsCfgReadU32(ctx, 0x00, &got), 1) << "the header always goes to hwaccess";
    EXPECT_TRUE(device.log.empty());
}

}  // namespace

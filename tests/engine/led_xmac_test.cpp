// The LED tests 1201-1206 and locating on the XMAC boards, whose LEDs the
// adapter model shows as lamps (the user of ledtest.h looks at them), and
// the LED counters as the engine's accessors reach them.
#include <string>
#include <vector>

#include "engine/hardware/hxdgled.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "ledtest.h"
#include "lifetest.h"
#include "platform/clock.h"
#include "sim/sim.h"

namespace ledtest {
namespace {

using sim::Lamp;

struct XmCase {
    const char* what;
    const char* adapter;
    int number;
    int64_t stuck;  // "<adapter>.led.stuck"
    int forced;     // the user's answer regardless of the LEDs, 0 none
    int result;
    std::vector<int> questions;
};
void PrintTo(const XmCase& c, std::ostream* os) { *os << c.what; }

const XmCase kXmCases[] = {
    {"LinkOnBlinkOff", "x2", 1201, 0, 0, 0, {13, 14, 15}},
    {"Receive", "x2", 1202, 0, 0, 0, {18, 19}},
    {"Transmit", "x2", 1203, 0, 0, 0, {16, 17}},
    {"Status", "x2", 1204, 0, 0, 0, {20, 21}},
    {"OnePortLink", "x1", 1201, 0, 0, 0, {13, 14, 15}},
    {"OnePortTransmit", "x1", 1203, 0, 0, 0, {16, 17}},
    {"NoDuplexLedOnXmac", "x2", 1205, 0, 0, 1, {}},
    {"NoSixthLedOnXmac", "x2", 1206, 0, 0, 1, {}},
    {"LinkStuckDark", "x2", 1201, 1, 0, HXDG_BTN_NO, {13}},
    {"ReceiveStuckDark", "x2", 1202, 2, 0, HXDG_BTN_NO, {18}},
    {"TransmitStuckDark", "x2", 1203, 4, 0, HXDG_BTN_NO, {16}},
    {"StatusStuckDark", "x1", 1204, 8, 0, HXDG_BTN_NO, {20}},
    {"OtherLedStuckDoesNotMatter", "x2", 1202, 1 | 4 | 8, 0, 0, {18, 19}},
    {"UserCancels", "x2", 1201, 0, HXDG_BTN_CANCEL, -1, {13}},
};

class XmLeds : public Leds, public ::testing::WithParamInterface<XmCase> {};

TEST_P(XmLeds, TheUserSeesTheLedsTheTestAsksAbout) {
    const XmCase& c = GetParam();
    select(c.adapter);
    if (c.stuck) sim::setFault(std::string(c.adapter) + ".led.stuck", c.stuck);
    g_forcedAnswer = c.forced;
    g_questions.clear();
    EXPECT_EQ(run(c.number), c.result);
    EXPECT_EQ(g_questions, c.questions);
}

INSTANTIATE_TEST_SUITE_P(Cases, XmLeds, ::testing::ValuesIn(kXmCases),
                         [](const auto& p) { return std::string(p.param.what); });

// The picture shows the link LED "On " only while it is steadily on, and
// a Port B column only on two-port boards.
TEST_F(Leds, TheOnePortXmacPictureFollowsTheLinkLed) {
    select("x1");
    ASSERT_EQ(run(1201), 0);
    const std::string onePort = enginetest::g_printed;
    EXPECT_NE(onePort.find("\n                         On    (*)  Lnk\n"
                           "Status (*) On    Port A  Off   ( )  Rx \n"
                           "                         Off   ( )  Tx \n"),
              std::string::npos)
        << onePort;
    size_t offLines = 0;
    for (size_t at = onePort.find("Off   ( )  Lnk"); at != std::string::npos; at = onePort.find("Off   ( )  Lnk", at + 1))
        ++offLines;
    EXPECT_EQ(offLines, 2u) << "blinking and off both show as off";
    EXPECT_EQ(onePort.find("Port B"), std::string::npos);
}

TEST_F(Leds, TheTwoPortXmacPictureHasAPortBColumn) {
    select("x2");
    ASSERT_EQ(run(1204), 0);
    EXPECT_NE(enginetest::g_printed.find("\n                         On    (*)  Lnk  (*)  On \n"
                                         "Status (*) On    Port A  Off   ( )  Rx   ( )  Off  Port B\n"
                                         "                         Off   ( )  Tx   ( )  Off\n"),
              std::string::npos)
        << enginetest::g_printed;
}

// The LED counters as the engine's accessors reach them: test mode holds a
// value and lights the LED until single steps count it to zero; the control
// byte shows the lit LED in bit 0.
TEST_F(Leds, AnXmacLedCounterInTestModeCountsDownByStepsOnly) {
    select("x1");
    HxDgAdapterContext* ctx = g_HxDgCtx;
    const uint32_t rx = 0x0C20;
    HxWr8(ctx, rx + 9, 0x04);  // test mode on
    HxWr32(ctx, rx + 4, 2);
    HxWr8(ctx, rx + 8, 0x04);  // start
    plat::clockSleepUs(1000000);
    EXPECT_EQ(HxRd32(ctx, rx + 4), 2u) << "test mode holds the value";
    EXPECT_EQ(HxRd8(ctx, rx + 8), 0x05);
    EXPECT_EQ(sim::adapterLeds("x1").port[0].receive, Lamp::On);
    HxWr8(ctx, rx + 9, 0x01);
    EXPECT_EQ(sim::adapterLeds("x1").port[0].receive, Lamp::On);
    HxWr8(ctx, rx + 9, 0x01);
    EXPECT_EQ(HxRd32(ctx, rx + 4), 0u);
    EXPECT_EQ(sim::adapterLeds("x1").port[0].receive, Lamp::Off);
    HxWr8(ctx, rx + 9, 0x01);
    EXPECT_EQ(HxRd32(ctx, rx + 4), 0u) << "a step stops at zero";
    HxWr8(ctx, rx + 8, 0x06);  // stop and start together: stop wins
    EXPECT_EQ(HxRd8(ctx, rx + 8), 0x02);
    EXPECT_EQ(sim::adapterLeds("x1").port[0].transmit, Lamp::Off) << "the other counter is untouched";
}

// Locating from the program: start (1), then the timer alternates the
// pattern (2) and the normal state (3) every second, and a second click
// stops (0). The lamps hold each state while the engine clock runs on.
TEST_F(Leds, LocateBlinksTheXmacLedsAndHoldsTheLockMeanwhile) {
    select("x2");
    struct Step {
        HxDgLocateMode mode;
        Lamp lamps;
        int32_t depth;
    };
    const Step steps[] = {{HXDG_LOCATE_START, Lamp::Off, 1},
                          {HXDG_LOCATE_PATTERN, Lamp::On, 1},
                          {HXDG_LOCATE_NORMAL, Lamp::Off, 1},
                          {HXDG_LOCATE_PATTERN, Lamp::On, 1},
                          {static_cast<HxDgLocateMode>(7), Lamp::On, 1},
                          {HXDG_LOCATE_STOP, Lamp::Off, 0}};
    for (const Step& s : steps) {
        HxDgLocateNIC(s.mode);
        plat::clockSleepUs(1000000);
        const sim::AdapterLeds l = sim::adapterLeds("x2");
        SCOPED_TRACE("mode " + std::to_string(int(s.mode)));
        EXPECT_EQ(l.status, s.lamps);
        for (unsigned p = 0; p < 2; ++p) {
            EXPECT_EQ(l.port[p].link, s.lamps);
            EXPECT_EQ(l.port[p].receive, s.lamps);
            EXPECT_EQ(l.port[p].transmit, s.lamps);
        }
        EXPECT_EQ(g_HxDg.LockDepth, s.depth);
        EXPECT_EQ(lifetest::driverState("x2"), s.depth ? 1 : 2) << "locked for diagnostics while locating";
    }
}

// Without a selected adapter there are no LEDs and no lock to take.
TEST_F(Leds, LocateWithoutAnAdapterDoesNothing) {
    for (int mode : {1, 2, 3, 0}) HxDgLocateNIC(static_cast<HxDgLocateMode>(mode));
    EXPECT_EQ(g_HxDg.LockDepth, 0);
}

}  // namespace
}  // namespace ledtest

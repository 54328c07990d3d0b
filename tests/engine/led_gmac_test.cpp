// The LED tests 1201-1206, blinking and locating on the GMAC family: the
// PHY's LED override value of each step, per chip and medium, as the PHY
// register file of ledtest.h receives it.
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

struct GmCase {
    const char* what;
    const char* adapter;
    int number;
    uint8_t noSensorBus;  // the duplex LED is only driven without a sensor bus
    uint16_t onOverride;  // port 0's override value while the LED is to be on
    uint16_t offOverride;
    std::vector<int> questions;
};
void PrintTo(const GmCase& c, std::ostream* os) { *os << c.what; }

// The 2-bit fields take 2 off and 3 on, chip 0xB3's 4-bit fields 8 and 9.
const GmCase kGmCases[] = {
    {"B0Copper10", "g0", 1201, 0, 0x0BAA, 0x0AAA, {3, 4}},
    {"B0Copper100", "g0", 1202, 0, 0x0AEA, 0x0AAA, {5, 6}},
    {"B0Copper1000", "g0", 1203, 0, 0x0ABA, 0x0AAA, {7, 8}},
    {"B0CopperActivity", "g0", 1204, 0, 0x0AAE, 0x0AAA, {9, 10}},
    {"B0CopperDuplexWithSensorBus", "g0", 1205, 0, 0x0AAA, 0x0AAA, {11, 12}},
    {"B0CopperDuplexWithoutSensorBus", "g0", 1205, 1, 0x0EAA, 0x0AAA, {11, 12}},
    {"B0CopperLink", "g0", 1206, 0, 0x0ABA, 0x0AAA, {13, 15}},
    {"B0FibreLink", "gf", 1203, 0, 0x083A, 0x082A, {7, 8}},
    {"B3Activity", "b3", 1204, 0, 0x9888, 0x8888, {9, 10}},
    {"B6Activity", "b6", 1204, 0, 0x03A8, 0x02AC, {9, 10}},
    {"B7Speed100", "b7", 1202, 0, 0x0023, 0x0022, {5, 6}},
};

class GmLeds : public Leds, public ::testing::WithParamInterface<GmCase> {};

TEST_P(GmLeds, EachStepWritesTheOverrideOfItsLed) {
    const GmCase& c = GetParam();
    select(c.adapter);
    g_HxDgCtx->NoSensorBus = c.noSensorBus;
    g_questions.clear();
    g_overrideAsked.clear();
    EXPECT_EQ(run(c.number), 0);
    EXPECT_EQ(g_questions, c.questions);
    EXPECT_EQ(g_overrideAsked, (std::vector<uint16_t>{c.onOverride, c.offOverride}));
}

INSTANTIATE_TEST_SUITE_P(Cases, GmLeds, ::testing::ValuesIn(kGmCases),
                         [](const auto& p) { return std::string(p.param.what); });

// Chip 0xB3 keeps its LED registers on PHY page 3 and gets its page select
// back; it takes no LED control word.
TEST_F(Leds, ChipB3WritesPageThreeAndRestoresThePage) {
    select("b3");
    g_phy.regs[0][0][0x16] = 1;  // the page some other user left selected
    ASSERT_EQ(run(1201), 0);
    EXPECT_EQ(g_phy.regs[0][0][0x16], 1);
    for (const FakePhy::Write& w : g_phy.writes) {
        EXPECT_NE(w.reg, 0x18) << "LED control word written";
        if (w.reg == 0x10) {
            EXPECT_EQ(w.page, 3);
        }
    }
}

struct BlinkCase {
    const char* what;
    const char* adapter;
    uint8_t on;
    uint16_t override;  // on every port (chip 0xB3: page 3, register 0x10)
    uint16_t control;   // PHY register 0x18 of every port (0: not written)
};

// Blinking takes 1 in a 2-bit field (2 off) and 0x0B in chip 0xB3's 4-bit
// fields (8 off); the LED control word is only written to start blinking.
const BlinkCase kBlinkCases[] = {
    {"B0CopperOn", "g0", 1, 0x0154, 0x0401},
    {"B0CopperOff", "g0", 0, 0x02A8, 0},
    {"B7On", "b7", 1, 0x0011, 0x0800},
    {"B6On", "b6", 1, 0x0158, 0x0401},
    {"B3On", "b3", 1, 0xBBBB, 0x0401},
    {"B3Off", "b3", 0, 0x8888, 0},
};

TEST_F(Leds, GmacBlinkSetsEveryPortsLedsBlinkingOrOff) {
    for (const BlinkCase& c : kBlinkCases) {
        SCOPED_TRACE(c.what);
        select(c.adapter);
        g_phy.regs = {};
        HxDgGmLedBlink(g_HxDgCtx, c.on);
        for (uint32_t p = 0; p < g_HxDgCtx->NumPorts; ++p) {
            const bool b3 = g_HxDgCtx->ChipId == 0xB3;
            EXPECT_EQ(b3 ? g_phy.regs[p][3][0x10] : g_phy.regs[p][0][0x19], c.override) << "port " << p;
            if (b3 && c.on) {
                EXPECT_EQ(g_phy.regs[p][3][0x12], 0x0401) << "the LED timer on page 3";
            }
            EXPECT_EQ(g_phy.regs[p][0][0x18], c.control) << "port " << p;
        }
        EXPECT_EQ(HxDgDeselectCard(selected_), 0);
    }
}

TEST_F(Leds, TheFibrePictureNamesTheLinkLedAndHasNoSpeedLeds) {
    select("gf");
    ASSERT_EQ(run(1203), 0);
    const std::string& out = enginetest::g_printed;
    EXPECT_NE(out.find("\n On    (*)  LINK"), std::string::npos) << out;
    EXPECT_EQ(out.find(")  10"), std::string::npos) << out;
    EXPECT_EQ(out.find(")  1000"), std::string::npos) << out;
}

TEST_F(Leds, LocateOnGmacSetsEveryLedOfEveryPort) {
    select("g0");
    HxDgLocateNIC(HXDG_LOCATE_PATTERN);
    EXPECT_EQ(g_phy.regs[0][0][0x19], 0x0BFE);
    EXPECT_EQ(g_phy.regs[1][0][0x19], 0x0BFE);
    EXPECT_EQ(g_phy.regs[0][0][0x18], 0x8000) << "the link port's LED control";
    HxDgLocateNIC(HXDG_LOCATE_NORMAL);
    EXPECT_EQ(g_phy.regs[0][0][0x19], 0x0AAA);
    EXPECT_EQ(g_phy.regs[1][0][0x19], 0x0AAA);
}

}  // namespace
}  // namespace ledtest

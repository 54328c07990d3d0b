// The loopback run on list elements on the simulated second-generation
// adapters: every loop mode passes on a healthy 0xB3 and a PCI Express
// 0xB6, and the characteristic faults give their error numbers.
#include <string>

#include "engine/hardware/hxdglet2.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "letest.h"
#include "sim/sim.h"

namespace {

using letest::LeMachine;

struct LoopCase {
    const char* what;
    uint32_t device;
    int port;
    uint32_t mode;
    const char* fault;  // "<adapter>.<fault>" or null
    int64_t faultValue;
    int result;
    const char* param = nullptr;  // a parameter set for the run
    uint32_t value = 0;
};
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.what; }

std::string caseName(const ::testing::TestParamInfo<LoopCase>& c) {
    std::string n;
    for (const char* p = c.param.what; *p; ++p) n += (isalnum(uint8_t(*p)) ? *p : '_');
    return n;
}

class T2Loopback : public LeMachine, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(T2Loopback, RunGivesItsResult) {
    const LoopCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(select(c.device));
    if (c.fault) sim::setFault(c.fault, c.faultValue);
    ctx->AdvancedPrint = 1;
    HxDgParaSet("LoopSec", 1);
    if (c.param) HxDgParaSet(c.param, c.value);
    EXPECT_EQ(HxDgT2LoopbackPort(ctx, c.port, c.mode, 0), c.result) << enginetest::g_printed;
}

INSTANTIATE_TEST_SUITE_P(
    Healthy, T2Loopback,
    ::testing::Values(LoopCase{"b3 ASIC port A", letest::kB3, 0, 1, nullptr, 0, 0},
                      LoopCase{"b3 MAC port A", letest::kB3, 0, 2, nullptr, 0, 0},
                      LoopCase{"b3 MAC both ports", letest::kB3, -1, 2, nullptr, 0, 0},
                      LoopCase{"e1 MAC", letest::kE1, 0, 2, nullptr, 0, 0},
                      LoopCase{"e1 ASIC", letest::kE1, 0, 1, nullptr, 0, 0},
                      LoopCase{"b3 ASIC port B", letest::kB3, 1, 1, nullptr, 0, 0},
                      // Each port's FIFO loop is its own: setting up port B
                      // leaves port A looping.
                      LoopCase{"b3 ASIC both ports", letest::kB3, -1, 1, nullptr, 0, 0},
                      // Frames longer than the slots would overrun the next slots:
                      // the length is cut to what a slot holds.
                      LoopCase{"b3 MAC frames longer than a slot", letest::kB3, 0, 2, nullptr, 0, 0, "LoopTxSize1",
                               8000},
                      LoopCase{"e1 MAC frames shorter than the minimum", letest::kE1, 0, 2, nullptr, 0, 0,
                               "LoopTxSize1", 16},
                      // Rings larger than the pool holds are cut to what it
                      // holds for all the run's ports, instead of ending the
                      // process with 956.
                      LoopCase{"b3 MAC both ports with LoopDescCnt -1", letest::kB3, -1, 2, nullptr, 0, 0,
                               "LoopDescCnt", 0xFFFFFFFFu},
                      LoopCase{"e1 ASIC with rings of 3000", letest::kE1, 0, 1, nullptr, 0, 0, "LoopDescCnt", 3000}),
    caseName);

// The receive DMA's faults show in the run's own numbers: a port that gets
// nothing back, a frame stored short, a frame whose data changed on the way.
INSTANTIATE_TEST_SUITE_P(
    Faults, T2Loopback,
    ::testing::Values(LoopCase{"b3 receives nothing", letest::kB3, 0, 2, "b3.le.rx-drop", -1, 306},
                      LoopCase{"b3 port B loses one frame", letest::kB3, -1, 2, "b3.le.rx-drop", 1, 306},
                      LoopCase{"b3 truncated frame", letest::kB3, 1, 2, "b3.le.rx-truncate", 1, 307},
                      LoopCase{"b3 corrupted frame", letest::kB3, 0, 2, "b3.le.rx-corrupt", 1, 302},
                      LoopCase{"e1 receives nothing", letest::kE1, 0, 1, "e1.le.rx-drop", -1, 306},
                      LoopCase{"e1 truncated frame", letest::kE1, 0, 2, "e1.le.rx-truncate", 3, 307},
                      LoopCase{"e1 corrupted frame", letest::kE1, 0, 1, "e1.le.rx-corrupt", 2, 302},
                      LoopCase{"b3 MAC takes nothing", letest::kB3, 0, 2, "b3.mac.rx-dead", -1, 306},
                      LoopCase{"b3 frame lost before the MAC", letest::kB3, 0, 2, "b3.mac.rx-drop", 1, 306},
                      LoopCase{"b3 frame corrupted before the MAC", letest::kB3, 0, 2, "b3.mac.rx-corrupt", 1, 308},
                      LoopCase{"e1 frame cut before the MAC", letest::kE1, 0, 2, "e1.mac.rx-truncate", 1, 308}),
    caseName);

TEST_F(LeMachine, ACancelledRunEndsWith959) {
    ASSERT_NO_FATAL_FAILURE(select(letest::kB3));
    HxDgParaSet("LoopSec", 60);
    g_HxDg.CancelFlag = 1;
    EXPECT_EQ(HxDgT2LoopbackPort(ctx, 0, 2, 0), 959);
}

}  // namespace

namespace {

// The loopback slots that loop inside the controller, through the test
// table as the program runs them (advanced mode: customer mode skips them).
TEST_F(LeMachine, ControllerLoopSlotsPassAndAFaultGivesItsNumber) {
    struct Case {
        const char* what;
        uint32_t device;
        int32_t slot;
        const char* fault;
        int result;
    };
    const Case cases[] = {
        {"101 on 0xB3", letest::kB3, 101, nullptr, 0},
        {"102 on 0xB3", letest::kB3, 102, nullptr, 0},
        {"101 on 0xB6", letest::kE1, 101, nullptr, 0},
        {"102 on 0xB6", letest::kE1, 102, nullptr, 0},
        {"102 on 0xB6 receiving nothing", letest::kE1, 102, "e1.le.rx-drop", 306},
    };
    const HxDgRunOptions advanced = {1, 0};
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(select(c.device));
        sim::clearFaults();
        if (c.fault) sim::setFault(c.fault, -1);
        HxDgParaSet("LoopSec", 1);
        enginetest::g_printed.clear();
        EXPECT_EQ(HxDgCoreDispatch(c.slot, &advanced, &callbacks), c.result) << enginetest::g_printed;
        if (c.result == 0) {
            EXPECT_NE(enginetest::g_printed.find("Finishing Loopback Tests"), std::string::npos)
                << enginetest::g_printed;
            EXPECT_NE(enginetest::g_printed.find("packets looped by Port A"), std::string::npos);
        }
    }
}

}  // namespace

namespace {

// The run's own words tell the test when the circulation begins: from then on
// the chip's time-stamp timer runs, so that every received frame comes with
// a time-stamp element, which must grow from frame to frame.
int startTimerAtStart(const char* format, ...) {
    if (std::string(format).rfind("Now start", 0) == 0) HxWr8(g_HxDgCtx, 0x0E18, 5);
    return 0;
}

TEST_F(LeMachine, TimeStampedFramesPassWhileTheirStampsGrow) {
    for (uint32_t device : {letest::kB3, letest::kE1}) {
        SCOPED_TRACE(device);
        ASSERT_NO_FATAL_FAILURE(select(device));
        ctx->Callbacks.Print = startTimerAtStart;
        HxDgParaSet("LoopSec", 1);
        EXPECT_EQ(HxDgT2LoopbackPort(ctx, -1, 2, 0), 0);
        EXPECT_NE(HxRd32(ctx, 0x0E14), 0u) << "the timer ran";
    }
}

}  // namespace

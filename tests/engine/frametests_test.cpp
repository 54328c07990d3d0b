// The frame's own test procedures: the progress sweep 1901 and the two
// checksum procedures that choose the ports from LoopPort.
#include <string>
#include <vector>

#include "engine/frame/hxdgos.h"
#include "enginetest.h"
#include "platform/clock.h"

namespace {

using enginetest::CapturePrint;
using enginetest::EngineTest;
using enginetest::g_printed;

// The progress callback is a plain function without a context argument, so what it records has to
// be global; SetUp empties it for each test.
std::vector<int> g_progress;
void recordProgress(int percent) { g_progress.push_back(percent); }

class FrameTests : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_progress.clear();
        callbacks.Print = CapturePrint;
        callbacks.Progress = recordProgress;
    }
    HxDgCallbacks callbacks{};
    HxDgRunOptions options{0, 0};
};

// The sweep reports 0 to 100, which is 101 steps. At 20000 microseconds each they take 2020000
// microseconds of simulated time, and the upper bound allows 100000 more.
TEST_F(FrameTests, ProgressSweepReportsZeroToHundredWithTwentyMillisecondsEach) {
    uint64_t before = plat::clockNowUs();
    ASSERT_EQ(HxDgCoreDispatch(1901, &options, &callbacks), 0);
    uint64_t elapsed = plat::clockNowUs() - before;
    std::vector<int> expected;
    for (int i = 0; i <= 100; ++i) expected.push_back(i);
    EXPECT_EQ(g_progress, expected);
    EXPECT_GE(elapsed, 101u * 20000u) << "simulated time covers the 101 sleeps";
    EXPECT_LT(elapsed, 101u * 20000u + 100000u);
}

// Goes up with each lock and down with each unlock, so a balanced run ends at the value it started
// from.
int g_lockDepth;
int lockFails() { return HXDG_SET_OID_FAILED; }
int lockCounts() {
    ++g_lockDepth;
    return 0;
}
int unlockCounts() {
    --g_lockDepth;
    return 0;
}

// The hook fails with a different code from the one expected, which shows that the dispatcher
// answers with its own lock error instead of passing the hook's on. The empty progress list shows
// that the sweep never began.
TEST_F(FrameTests, ProgressSweepWithoutTheLockReportsLockFailed) {
    g_HxDgFrameHooks.Lock = lockFails;
    EXPECT_EQ(HxDgCoreDispatch(1901, &options, &callbacks), HXDG_ADAPTER_LOCK_FAILED);
    EXPECT_TRUE(g_progress.empty());
}

TEST_F(FrameTests, ProgressSweepReleasesTheLockLevelItTakes) {
    g_HxDgFrameHooks.Lock = lockCounts;
    g_HxDgFrameHooks.Unlock = unlockCounts;
    g_lockDepth = 0;
    ASSERT_EQ(HxDgCoreDispatch(1901, &options, &callbacks), 0);
    EXPECT_EQ(g_lockDepth, 0);
}

// A checksum body that records the ports it ran on and fails on one of them.
std::vector<std::pair<int, int>> g_checked;  // (port, direction)
// The default of -1 matches no port, so every port passes.
int g_failPort = -1;
int recordingCheckCSum(HxDgAdapterContext*, int port, int direction) {
    g_checked.push_back({port, direction});
    return port == g_failPort ? 412 : 0;
}

// LoopPort 0 or 1 picks that single port and 2 picks all the adapter has; anything else, or a port
// beyond NumPorts, is answered with 1 before the body runs. The port headings appear only when two
// ports are run. A failure ends the run with the body's number: with LoopPort 2 and port 0
// failing, port 1 is not checked. Progress 100 is reported only after a pass.
TEST_F(FrameTests, ChecksumProceduresChooseThePortsFromLoopPort) {
    HxDgInstallTestBody(HXDG_BODY_CHECK_CSUM, recordingCheckCSum);
    struct Case {
        bool read;
        uint32_t loopPort;
        uint32_t numPorts;
        int failPort;
        int result;
        std::vector<std::pair<int, int>> checked;
        const char* printed;
        std::vector<int> progress;
    };
    const std::vector<Case> cases = {
        {true, 2, 2, -1, 0, {{0, 1}, {1, 1}}, "Checksum Test: Checksum Port A\nChecksum Port B\n o.k.\n", {100}},
        {false, 2, 2, -1, 0, {{0, 0}, {1, 0}}, "Checksum Test: Checksum Port A\nChecksum Port B\n o.k.\n", {100}},
        {true, 2, 1, -1, 0, {{0, 1}}, "Checksum Test:  o.k.\n", {100}},  // one port: no heading
        {true, 1, 2, -1, 0, {{1, 1}}, "Checksum Test:  o.k.\n", {100}},
        {true, 2, 2, 0, 412, {{0, 1}}, "Checksum Test: Checksum Port A\nduring DMA read\n", {}},
        {false, 2, 2, 1, 412, {{0, 0}, {1, 0}}, "Checksum Test: Checksum Port A\nChecksum Port B\nduring DMA write\n",
         {}},
        {false, 0, 2, 0, 412, {{0, 0}}, "Checksum Test: during DMA write\n", {}},
        {true, 4, 2, -1, 1, {}, "Checksum Test: LoopPort: illegal value\n", {}},
        {true, 0xFFFFFFFF, 2, -1, 1, {}, "Checksum Test: LoopPort: illegal value\n", {}},
        // Within the parameter's range, but not a port the adapter has.
        {true, 3, 2, -1, 1, {}, "Checksum Test: LoopPort: illegal value\n", {}},
        {true, 1, 1, -1, 1, {}, "Checksum Test: LoopPort: illegal value\n", {}},
    };
    for (const Case& c : cases) {
        HxDgParaSet("LoopPort", c.loopPort);
        // Set directly in the context, so the same adapter serves for the rows with one port and
        // with two.
        ctx->NumPorts = c.numPorts;
        // The procedures are called without the dispatcher and get only the context, so the
        // callbacks have to be in it.
        ctx->Callbacks = callbacks;
        g_failPort = c.failPort;
        g_checked.clear();
        g_progress.clear();
        g_printed.clear();
        int r = c.read ? HxDgCSumReadTest(ctx) : HxDgCSumWriteTest(ctx);
        // Names the row in each failure message, as all rows share one loop.
        std::string what = std::string(c.read ? "read" : "write") + " LoopPort " + std::to_string(c.loopPort) +
                           " ports " + std::to_string(c.numPorts);
        EXPECT_EQ(r, c.result) << what;
        EXPECT_EQ(g_checked, c.checked) << what;
        EXPECT_EQ(g_printed, c.printed) << what;
        EXPECT_EQ(g_progress, c.progress) << what;
    }
}

}  // namespace

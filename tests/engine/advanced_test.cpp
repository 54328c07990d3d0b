// HxDgDoAdvancedTest: which line goes where (tests, stations, the trace
// toggle, parameters, the interpreter), what it leaves behind, and the
// engine lock around the stations.
#include <string>
#include <vector>

#include "cmdtest.h"
#include "engine/frame/hxdgstation.h"

namespace {

using cmdtest::output;
using cmdtest::runLine;
using enginetest::EngineTest;

// g_depth is the number of lock levels held now, g_locks the number taken since the test began. A
// g_depthInStation of -1 means that no station has run.
int g_depth = 0;
int g_locks = 0;
int g_depthInStation = -1;
int g_stationResult = 0;
bool g_cancelInStation = false;
std::vector<std::string> g_ran;

int recordLock() {
    ++g_locks;
    ++g_depth;
    return 0;
}
int recordUnlock() {
    --g_depth;
    return 0;
}
// Stands in for both station bodies. It notes the lock depth while it runs and can cancel from
// inside, yet returns its own result either way, so a test can tell whether the engine replaced
// it.
int station(const char* name) {
    g_ran.push_back(name);
    g_depthInStation = g_depth;
    if (g_cancelInStation) HxDgTestCancel();
    return g_stationResult;
}
int repeater(HxDgAdapterContext*) { return station("repeater"); }
int monitor(HxDgAdapterContext*) { return station("monitor"); }

std::vector<int> g_progress;
void recordProgress(int percent) { g_progress.push_back(percent); }

class Advanced : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // These globals outlive a test, so each one is reset here, or one test's locks and runs
        // would count in the next.
        g_depth = g_locks = 0;
        g_depthInStation = -1;
        g_stationResult = 0;
        g_cancelInStation = false;
        g_ran.clear();
        g_progress.clear();
        g_HxDgFrameHooks.Lock = recordLock;
        g_HxDgFrameHooks.Unlock = recordUnlock;
        g_HxDgStationHooks = {repeater, monitor};
    }
    void TearDown() override {
        g_HxDgStationHooks = {nullptr, nullptr};
        EngineTest::TearDown();
    }
};

TEST_F(Advanced, StationLinesSetTheirPortAndRunTheStationUnderALockLevel) {
    struct Case {
        const char* line;
        const char* parameter;
        uint32_t port;
        const char* station;
    };
    const Case cases[] = {
        {"Repeater Port A", "RepPort", 0, "repeater"},
        {"Repeater Port B", "RepPort", 1, "repeater"},
        {"Monitor Port A", "MonPort", 0, "monitor"},
        {"Monitor Port B", "MonPort", 1, "monitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Starts from the other port, so the check below cannot pass on a value left over from
        // before.
        HxDgParaSet(c.parameter, 1 - c.port);
        g_ran.clear();
        // A value other than 0 shows that the station's own result comes back through the line.
        g_stationResult = 7;
        std::string out;
        EXPECT_EQ(runLine(c.line, &out), 7);
        EXPECT_EQ(out, "");
        EXPECT_EQ(HxDgParaGet(c.parameter), c.port) << "the port stays set after the run";
        ASSERT_EQ(g_ran, std::vector<std::string>{c.station});
        EXPECT_EQ(g_depthInStation, 1);
        EXPECT_EQ(g_depth, 0);
    }
    // The count is not reset between the cases: four lines with one level each make 4.
    EXPECT_EQ(g_locks, 4);
}

TEST_F(Advanced, ACancelledStationAnswersMinusOneAndGivesTheLockBack) {
    g_cancelInStation = true;
    // The station returns 5, but the cancel raised inside it must win. The second run, without a
    // cancel, gets the 5 through.
    g_stationResult = 5;
    EXPECT_EQ(HxDgDoAdvancedTest("Monitor Port A", nullptr, nullptr), HXDG_TEST_CANCELLED);
    EXPECT_EQ(g_depth, 0);
    // The next line starts with the cancel flag cleared.
    g_cancelInStation = false;
    EXPECT_EQ(HxDgDoAdvancedTest("Monitor Port A", nullptr, nullptr), 5);
}

// A station this engine does not have answers as a test whose body is not
// built, after the same steps.
TEST_F(Advanced, AStationNotBuiltAnswersNoSuchTest) {
    g_HxDgStationHooks = {nullptr, nullptr};
    EXPECT_EQ(HxDgDoAdvancedTest("Repeater Port B", nullptr, nullptr), HXDG_TEST_NO_SUCH_TEST);
    // The port is set and the lock taken and given back although there is no station to call.
    EXPECT_EQ(HxDgParaGet("RepPort"), 1u);
    EXPECT_EQ(g_locks, 1);
    EXPECT_EQ(g_depth, 0);
}

TEST_F(Advanced, OnlyTheExactStationTextsStartAStation) {
    // Three of the lines differ from "Monitor Port B" just by a blank or by case. With the port at
    // 0 beforehand, a looser match would show as a 1.
    HxDgParaSet("MonPort", 0);
    const char* lines[] = {"Monitor Port B ", " Monitor Port B", "Monitor Port C", "monitor port b", "Monitor Port"};
    for (const char* line : lines) EXPECT_EQ(output(line), "???\n") << line;
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(HxDgParaGet("MonPort"), 0u);
    EXPECT_EQ(g_locks, 0);
}

TEST_F(Advanced, TestLinesGoThroughTheDispatcherWithTheCallersOptions) {
    HxDgCallbacks cb{};
    cb.Progress = recordProgress;
    // Both options are 0. Entering a line sets AdvancedMode to 1, so finding 0 after the run shows
    // that the dispatcher wrote it from these options.
    HxDgRunOptions customer{0, 0};
    EXPECT_EQ(HxDgDoAdvancedTest("test 1901", &customer, &cb), 0);
    EXPECT_FALSE(g_progress.empty()) << "the progress sweep ran";
    EXPECT_EQ(ctx->AdvancedMode, 0u) << "the dispatcher takes the mode from the options again";
    EXPECT_GE(g_locks, 1) << "the dispatcher locks the run";
    EXPECT_EQ(g_depth, 0);

    struct Case {
        const char* line;
        int32_t result;
    };
    // Leading blanks, a tab as separator and trailing words are accepted. The last number would
    // come out as 1901 if it were cut to 32 bits, and the line would then answer 0.
    const Case cases[] = {
        {"  test\t1901 and more", 0},
        {"test 99999", HXDG_TEST_NO_SUCH_TEST},
        {"test -1", HXDG_TEST_NO_SUCH_TEST},
        {"test", HXDG_TEST_NO_SUCH_TEST},  // no number: an invalid number
        {"test x", HXDG_TEST_NO_SUCH_TEST},
        {"test 4294969197", HXDG_TEST_NO_SUCH_TEST},  // 1901 + 2^32 names no test
    };
    for (const Case& c : cases) EXPECT_EQ(HxDgDoAdvancedTest(c.line, &customer, &cb), c.result) << c.line;
    EXPECT_EQ(g_depth, 0);
    EXPECT_EQ(output("test1901"), "???\n") << "a word that only starts with test goes to the interpreter";
}

TEST_F(Advanced, EveryLineEntersAdvancedModeWithItsCallbacksAndEchoesItself) {
    // A cancel left pending and the mode at 0 are the state the line has to replace.
    HxDgTestCancel();
    ctx->AdvancedMode = 0;
    std::string out;
    EXPECT_EQ(runLine("eval 3", &out), 0);
    // The captured text is compared whole here, so the echoed line in front of the result counts
    // too.
    EXPECT_EQ(enginetest::g_printed, "\neval 3\n3\t0x3\n");
    EXPECT_EQ(ctx->AdvancedMode, 1u);
    EXPECT_EQ(g_HxDg.CancelFlag.load(), 0u);
    EXPECT_EQ(ctx->Callbacks.Print, &enginetest::CapturePrint);
    EXPECT_EQ(HxDgDoAdvancedTest("eval 3", nullptr, nullptr), 0);
    EXPECT_EQ(ctx->Callbacks.Print, nullptr) << "a missing table is one without callbacks";
    // A null line is accepted and answers 0.
    EXPECT_EQ(HxDgDoAdvancedTest(nullptr, nullptr, nullptr), 0);
}

TEST_F(Advanced, AFullStopTogglesTheTraceOutput) {
    ctx->AdvancedPrint = 0;
    EXPECT_EQ(output("."), "Advanced print on\n");
    EXPECT_EQ(ctx->AdvancedPrint, 1u);
    // The first character decides; the rest of the line is ignored.
    EXPECT_EQ(output(". whatever follows"), "Advanced print off\n");
    EXPECT_EQ(ctx->AdvancedPrint, 0u);
    // Repeats the toggle from the on state, so the first message must follow the flag and not a
    // fixed order.
    ctx->AdvancedPrint = 1;
    EXPECT_EQ(output("."), "Advanced print off\n");
    EXPECT_EQ(output("."), "Advanced print on\n");
    EXPECT_EQ(ctx->AdvancedPrint, 1u);
}

TEST_F(Advanced, LinesStartingWithPGoToTheParameterCommand) {
    EXPECT_EQ(output("p LoopPort 1"), "");
    EXPECT_EQ(HxDgParaGet("LoopPort"), 1u);
    EXPECT_EQ(output("p NoSuchName 1"), " Cannot find parameter\n");
    // The 18 characters are the start of the list's heading, up to the M; the parameters below it
    // are left out of the comparison.
    EXPECT_EQ(output("print").substr(0, 18), "\tParameter\tValue\tM") << "p followed by anything but a blank lists";
}

// The lock is taken only around the stations; whatever way a line ends, the
// levels it took are given back.
TEST_F(Advanced, NoLineLeavesALockLevelTaken) {
    // A result other than 0, so the level must come back after a station that reports a failure as
    // well.
    g_stationResult = 3;
    struct Case {
        const char* line;
        int levels;  // taken by the line itself; -1: the dispatcher's business
    };
    // The lines cover the ways out: stations, known and unknown tests, commands, and expressions
    // that fail, such as a division by zero and an open bracket.
    const Case cases[] = {{"Repeater Port A", 1}, {"Monitor Port B", 1}, {"test 1901", -1}, {"test 42", -1},
                          {".", 0}, {"p", 0}, {"p LoopPort", 0}, {"eval 1/0", 0}, {"eval (", 0},
                          {"loop 3 eval 1", 0}, {"dm 0", 0}, {"bogus", 0}, {"quit", 0}, {"h", 0}};
    for (const Case& c : cases) {
        // g_locks keeps growing over the cases, so each line is charged with the difference. The
        // depth must be 0 after every line, also where the number of levels is left open.
        int before = g_locks;
        HxDgDoAdvancedTest(c.line, nullptr, nullptr);
        EXPECT_EQ(g_depth, 0) << c.line;
        if (c.levels >= 0) {
            EXPECT_EQ(g_locks - before, c.levels) << c.line;
        }
    }
}

}  // namespace

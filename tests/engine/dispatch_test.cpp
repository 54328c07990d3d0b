// HxDgCoreDispatch: which numbers name a test, the order of its steps, the
// wrappers' parameter set-up and restore, their questions and the cancel flag.
#include <string>
#include <vector>

#include "enginetest.h"
#include "platform/operator.h"

namespace {

using enginetest::EngineTest;

// What a recording body saw when it ran.
struct Seen {
    int calls = 0;
    int arg1 = 0, arg2 = 0;
    std::vector<std::pair<std::string, uint32_t>> params;  // values of kWatched at the call
    uint32_t extConnection = 0;
};
Seen g_seen;
// The result recordingBody returns; g_steps is the shared log in which bodies, questions and hooks
// note their order.
int g_bodyResult = 0;
std::vector<std::string> g_steps;
// A parameter must be listed here to be recorded; seenParam gives 0xDEADBEEF for a name that is
// not.
const char* const kWatched[] = {"LoopPort", "LoopMode", "JumboXmFlush", "CSumLen", "SubTest",
                                "LinkPort", "WavePort", "RepPort", "WOLMode", "DState"};

// Takes the place of the real test bodies. The wrappers restore their parameters once the body
// returns, so the values have to be sampled here, during the call. The list is cleared first and
// the arguments overwritten, so after several calls g_seen describes the last one while calls
// keeps counting.
int recordingBody(HxDgAdapterContext* ctx, int a1, int a2) {
    ++g_seen.calls;
    g_seen.arg1 = a1;
    g_seen.arg2 = a2;
    g_seen.params.clear();
    for (const char* n : kWatched) g_seen.params.push_back({n, HxDgParaGet(n)});
    g_seen.extConnection = ctx->ExtConnection;
    g_steps.push_back("body");
    return g_bodyResult;
}

uint32_t seenParam(const char* name) {
    for (auto& p : g_seen.params)
        if (p.first == name) return p.second;
    // Matches no value the tests expect, so an unwatched name makes the comparison fail.
    return 0xDEADBEEF;
}

std::vector<int> g_questions;
int recordQuestion(HxDgMessageCode code, HxDgButtonCode b1, HxDgButtonCode b2, HxDgButtonCode b3) {
    // A group question offers a single OK button; the two other slots must be empty.
    EXPECT_EQ(b1, HXDG_BTN_OK);
    EXPECT_EQ(b2, HXDG_BTN_NONE);
    EXPECT_EQ(b3, HXDG_BTN_NONE);
    g_questions.push_back(code);
    g_steps.push_back("question");
    return HXDG_BTN_CANCEL;  // the answer is not evaluated
}

// Runs the dispatcher with recording bodies in place of the real ones, so a test sees which body
// ran, with which arguments and parameters, and in what order. Tests change options, callbacks or
// g_bodyResult first and then call run.
class Dispatch : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        g_seen = Seen{};
        g_bodyResult = 0;
        g_steps.clear();
        g_questions.clear();
        // Every body records, except the frame's own procedures, which run
        // and call the recording checksum body.
        for (int i = 1; i < HXDG_BODY_COUNT; ++i)
            if (i != HXDG_BODY_PROGRESS && i != HXDG_BODY_CSUM_READ && i != HXDG_BODY_CSUM_WRITE)
                HxDgInstallTestBody(HxDgBodyId(i), recordingBody);
        // With two ports, a checksum procedure set to both ports calls its body twice, which the
        // reachability test counts on.
        ctx->NumPorts = 2;
        callbacks.Question = recordQuestion;
    }
    int run(int number) { return HxDgCoreDispatch(number, &options, &callbacks); }
    HxDgRunOptions options{0, 0};
    HxDgCallbacks callbacks{};
};

TEST_F(Dispatch, NumbersThatNameNoTestAreRefusedWithoutRunningAnything) {
    // Besides 0, -1 and numbers past the table, these include numbers just beyond the end of a
    // group, such as 6 after 1 to 5, 1207 after 1206 and 1409 after 1408.
    const int refused[] = {0, 100, 111, 2300, -1, 1110, 6, 11, 109, 1207, 1409, 1504, 1806, 1902, 2004, 2209, 99999};
    for (int n : refused) {
        EXPECT_EQ(run(n), HXDG_TEST_NO_SUCH_TEST) << n;
    }
    EXPECT_EQ(g_seen.calls, 0);
    // The next test's group question depends on this bookkeeping, so a number that runs nothing
    // must leave it as it was.
    EXPECT_EQ(g_HxDg.LastTestGroup, -1) << "a refused number leaves the group bookkeeping alone";
    EXPECT_EQ(g_HxDg.GroupChanged, 1);
}

TEST_F(Dispatch, EveryRowIsReachableByItsNumberAndRunsItsBody) {
    int rows = 0;
    for (int n = 0; n < 2300; ++n) {
        if (!HxDgTestLookup(n)) continue;
        ++rows;
        const HxDgTestRow* row = HxDgTestLookup(n);
        bool checksum = row->body == HXDG_BODY_CSUM_READ || row->body == HXDG_BODY_CSUM_WRITE;
        // The progress procedure calls no body. A checksum procedure whose first setting is 2
        // calls the checksum body once for each of the two ports; the remaining rows call theirs
        // once.
        int expectedCalls = row->body == HXDG_BODY_PROGRESS ? 0 : checksum && row->settings[0].value == 2 ? 2 : 1;
        g_seen.calls = 0;
        EXPECT_EQ(run(n), 0) << n;
        EXPECT_EQ(g_seen.calls, expectedCalls) << n;
    }
    // Compares the rows found by number with the table's size, so a row that its number does not
    // reach, for instance behind a duplicate, shows up as a shortfall.
    EXPECT_EQ(rows, kHxDgTestRowCount);
}

TEST_F(Dispatch, ASlotWhoseBodyIsNotBuiltIsEmpty) {
    // Installing null empties each slot that uses this body, here one from the 10xx group and one
    // from the 11xx group.
    HxDgInstallTestBody(HXDG_BODY_LINK, nullptr);
    EXPECT_EQ(run(1001), HXDG_TEST_NO_SUCH_TEST);
    EXPECT_EQ(run(1106), HXDG_TEST_NO_SUCH_TEST);
    EXPECT_EQ(g_seen.calls, 0);
    // The checksum procedures are built, but they are empty until the checksum body is.
    HxDgInstallTestBody(HXDG_BODY_CHECK_CSUM, nullptr);
    EXPECT_EQ(run(401), HXDG_TEST_NO_SUCH_TEST);
    EXPECT_EQ(run(2205), HXDG_TEST_NO_SUCH_TEST);
    EXPECT_EQ(run(1), 0) << "other slots stay filled";
}

// No fixture: the bodies as the library starts with them.
TEST(TestTableAtLoad, OnlyTheBuiltBodiesFillTheirSlots) {
    // The numbers whose modules are built, as ranges [first, last]; every
    // other slot of the table stays empty until its module lands.
    struct Range {
        int first, last;
    };
    // A module that gets built must have its numbers added here. The list says what is filled at
    // load, not what the table knows: 1503 has a row but is not listed, because its slot starts
    // out empty.
    const Range built[] = {
        {1, 5},       {101, 107},   {201, 201},   {301, 302},   {401, 403},   {501, 502},
        {601, 605},   {701, 708},   {801, 801},   {901, 902},   {1001, 1006}, {1101, 1106},
        {1201, 1206}, {1301, 1302}, {1401, 1408}, {1501, 1501}, {1601, 1608}, {1701, 1708},
        {1801, 1805}, {1901, 1901}, {2001, 2003}, {2101, 2108}, {2201, 2208},
    };
    auto isBuilt = [&](int n) {
        for (const Range& r : built)
            if (n >= r.first && n <= r.last) return true;
        return false;
    };
    // Compared in both directions: a listed number with an empty slot fails, and so does a filled
    // slot that is not listed.
    for (int n = 0; n < 2300; ++n) EXPECT_EQ(HxDgTestSlotFilled(n), isBuilt(n)) << n;
}

TEST_F(Dispatch, ResultIsTheBodysResultAndCancelTurnsAnyResultIntoMinusOne) {
    struct Case {
        int bodyResult;
        bool cancel;
        int expected;
    };
    const Case cases[] = {{0, false, 0}, {302, false, 302}, {0, true, HXDG_TEST_CANCELLED},
                          {305, true, HXDG_TEST_CANCELLED}};
    for (const Case& c : cases) {
        g_bodyResult = c.bodyResult;
        if (c.cancel)
            HxDgInstallTestBody(HXDG_BODY_ASIC_REG_CHECK, [](HxDgAdapterContext* x, int a, int b) {
                // The cancel has to come from inside the body, since a run clears a cancel made
                // before it.
                HxDgTestCancel();
                return recordingBody(x, a, b);
            });
        else
            HxDgInstallTestBody(HXDG_BODY_ASIC_REG_CHECK, recordingBody);
        // The body is installed anew for each case, so a cancelling body does not carry over.
        // Results 0 and 305 both become HXDG_TEST_CANCELLED when cancelled, while 302 without a
        // cancel comes through unchanged.
        EXPECT_EQ(run(1), c.expected) << c.bodyResult << " cancel " << c.cancel;
    }
}

TEST_F(Dispatch, ACancelBeforeTheRunIsClearedByTheRun) {
    // Leaves a cancel pending. If the run did not clear it first, the healthy result 0 would come
    // back as cancelled.
    HxDgTestCancel();
    EXPECT_EQ(run(2), 0);
}

TEST_F(Dispatch, WrappersSetTheirParametersForTheRunAndRestoreThem) {
    struct Case {
        int number;
        // Lists just what the wrapper sets; each watched parameter not named here must keep its
        // earlier value during the run.
        std::vector<std::pair<const char*, uint32_t>> during;
        int arg1, arg2;
    };
    const Case cases[] = {
        {101, {{"LoopPort", 2}, {"LoopMode", 1}}, 1, 0},
        {302, {{"LoopPort", 2}, {"LoopMode", 3}, {"JumboXmFlush", 1}}, 3, 1},
        {403, {{"LoopMode", 0}}, -1, 0},
        {604, {{"SubTest", 3}}, 0, 0},
        {901, {{"RepPort", 0}, {"LoopMode", 6}}, 0, 0},
        {902, {{"RepPort", 1}, {"LoopMode", 6}}, 0, 0},
        {1004, {{"LinkPort", 1}, {"SubTest", 2}}, 0, 0},
        {1205, {}, 4, 0},
        {1408, {{"WavePort", 1}, {"SubTest", 4}}, 0, 0},
        {1503, {{"WOLMode", 4}, {"DState", 0}}, 0, 0},
        {1603, {{"LoopPort", 0}, {"LoopMode", 4}, {"JumboXmFlush", 1}}, 4, 1},
        {1707, {{"LoopMode", 4}}, 1, 0},
        // The checksum procedures hand the checksum body (port, direction 1 = read, 0 = write).
        {1605, {{"LoopPort", 0}, {"LoopMode", 4}, {"CSumLen", 64}}, 0, 0},
        {2104, {{"LoopPort", 0}, {"LoopMode", 6}, {"CSumLen", 64}}, 0, 1},
        {2204, {{"LoopPort", 1}, {"LoopMode", 6}}, 1, 1},
    };
    // Values no wrapper uses, so a missed restore shows.
    const std::pair<const char*, uint32_t> before[] = {{"LoopPort", 3}, {"LoopMode", 5},  {"JumboXmFlush", 7},
                                                       {"CSumLen", 99}, {"SubTest", 42},  {"LinkPort", 9},
                                                       {"WavePort", 8}, {"RepPort", 11}, {"WOLMode", 6},
                                                       {"DState", 2}};
    for (const Case& c : cases) {
        for (auto& b : before) HxDgParaSet(b.first, b.second);
        ASSERT_EQ(run(c.number), 0) << c.number;
        EXPECT_EQ(g_seen.arg1, c.arg1) << c.number;
        EXPECT_EQ(g_seen.arg2, c.arg2) << c.number;
        for (auto& b : before) {
            // The earlier value is expected unless the case names the parameter. For 1603 the body
            // must see JumboXmFlush as 1 and SubTest still as 42, and after the run JumboXmFlush
            // must be back at 7.
            uint32_t expected = b.second;
            for (auto& d : c.during)
                if (std::string(d.first) == b.first) expected = d.second;
            EXPECT_EQ(seenParam(b.first), expected) << c.number << " during the run: " << b.first;
            EXPECT_EQ(HxDgParaGet(b.first), b.second) << c.number << " after the run: " << b.first;
        }
    }
}

TEST_F(Dispatch, LinkWrappersStoreExtConnectionAndKeepIt) {
    // ExtConnection is a context field, not a parameter, and is not restored: 1001 leaves 3, 1106
    // replaces it with 2, and 101 keeps that 2.
    ctx->ExtConnection = 0;
    ASSERT_EQ(run(1001), 0);
    EXPECT_EQ(g_seen.extConnection, 3u);
    EXPECT_EQ(ctx->ExtConnection, 3u);
    ASSERT_EQ(run(1106), 0);
    EXPECT_EQ(g_seen.extConnection, 2u);
    EXPECT_EQ(ctx->ExtConnection, 2u);
    ASSERT_EQ(run(101), 0);
    EXPECT_EQ(ctx->ExtConnection, 2u) << "other wrappers leave it alone";
}

// Records the LinkPort seen when the question is asked.
uint32_t g_linkPortAtQuestion;
// Runs in the middle of the wrapper's set-up and checks what is already in place: LinkPort is set
// by now, SubTest and ExtConnection are not.
int questionSeeingLinkPort(HxDgMessageCode code, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) {
    g_linkPortAtQuestion = HxDgParaGet("LinkPort");
    g_questions.push_back(code);
    EXPECT_EQ(HxDgParaGet("SubTest"), 77u) << "SubTest is set after the question";
    EXPECT_EQ(g_HxDgCtx->ExtConnection, 0u) << "ExtConnection is stored after the question";
    return HXDG_BTN_OK;
}

TEST_F(Dispatch, LinkWrappersSetLinkPortBeforeTheQuestionAndTheRestAfter) {
    callbacks.Question = questionSeeingLinkPort;
    HxDgParaSet("LinkPort", 0);
    // Must match the 77 that questionSeeingLinkPort compares with. It is a value the wrapper does
    // not use, so setting SubTest too early would show.
    HxDgParaSet("SubTest", 77);
    ASSERT_EQ(run(1102), 0);
    // The wrapper for 1102 sets LinkPort to 1 before it asks, although the test started it at 0;
    // after the run it is 0 again.
    EXPECT_EQ(g_linkPortAtQuestion, 1u);
    EXPECT_EQ(HxDgParaGet("LinkPort"), 0u);
}

TEST_F(Dispatch, GroupQuestionsComeOnlyBeforeTheFirstTestOfAGroup) {
    struct Case {
        std::vector<int> runs;
        std::vector<int> questions;
    };
    // In most groups a repeat asks nothing: 1601 followed by 1602 gives one question, but with 101
    // in between the group changes twice and 1602 asks again. The 11xx tests behave differently
    // and ask before each run, so 1101, 1101, 1102 gives three.
    const Case cases[] = {
        {{1601, 1602}, {HXDG_MSG_CONFIRM_WRAP_PLUG}},
        {{1601, 101, 1602}, {HXDG_MSG_CONFIRM_WRAP_PLUG, HXDG_MSG_CONFIRM_WRAP_PLUG}},
        {{1601, 1601, 1701}, {HXDG_MSG_CONFIRM_WRAP_PLUG, HXDG_MSG_CONFIRM_WRAP_PLUG}},
        {{901, 902, 2101}, {HXDG_MSG_CONFIRM_EXT_REP, HXDG_MSG_CONFIRM_EXT_REP}},
        {{1001, 1002, 1003}, {HXDG_MSG_CONFIRM_EXT_REP}},
        {{1101, 1101, 1102}, {HXDG_MSG_CONFIRM_LOOP_CABLE, HXDG_MSG_CONFIRM_LOOP_CABLE, HXDG_MSG_CONFIRM_LOOP_CABLE}},
        {{1601, 1110, 1602}, {HXDG_MSG_CONFIRM_WRAP_PLUG}},  // a refused number changes no group
        {{101, 401, 1801, 1901}, {}},
    };
    for (const Case& c : cases) {
        g_HxDg.LastTestGroup = -1;  // each sequence starts as after start-up
        g_questions.clear();
        std::string seq;
        for (int n : c.runs) {
            run(n);
            seq += std::to_string(n) + " ";
        }
        EXPECT_EQ(g_questions, c.questions) << seq;
    }
}

// What the operating system heard of confirmed cabling prompts.
struct Confirmed {
    uint32_t bus, device, function;
    plat::CablingPrompt prompt;
    // Lets EXPECT_EQ compare the recorded prompts with the expected ones as whole vectors, order
    // included.
    bool operator==(const Confirmed& o) const {
        return bus == o.bus && device == o.device && function == o.function && prompt == o.prompt;
    }
};
std::vector<Confirmed> g_confirmed;
void recordConfirmed(void*, uint32_t bus, uint32_t device, uint32_t function, plat::CablingPrompt prompt) {
    g_confirmed.push_back({bus, device, function, prompt});
}
int g_answer = HXDG_BTN_OK;
int answerWith(HxDgMessageCode, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) { return g_answer; }

// Only a prompt the user answered OK reaches the operating system, with the
// selected adapter's location; the run itself is the same either way.
TEST_F(Dispatch, AConfirmedCablingPromptIsToldToTheOperatingSystem) {
    using plat::CablingPrompt;
    struct Case {
        const char* what;
        int answer;
        bool asker, chosen;
        std::vector<Confirmed> heard;
    };
    // The prompt is passed on when there is someone to ask, the answer is OK and an adapter is
    // chosen; each later case takes away one of these conditions.
    const Case cases[] = {
        {"answered OK", HXDG_BTN_OK, true, true,
         {{3, 4, 0, CablingPrompt::WrapPlug}, {3, 4, 0, CablingPrompt::ExtRepeater}, {3, 4, 0, CablingPrompt::LoopCable}}},
        {"answered otherwise", HXDG_BTN_CANCEL, true, true, {}},
        {"nobody to ask", HXDG_BTN_OK, false, true, {}},
        {"no adapter chosen", HXDG_BTN_OK, true, false, {}},
    };
    plat::setCablingHook(recordConfirmed, nullptr);
    for (const Case& c : cases) {
        // Starts each case as after start-up; otherwise the group left by the case before could
        // suppress a question.
        g_HxDg.LastTestGroup = -1;
        g_confirmed.clear();
        g_answer = c.answer;
        callbacks.Question = c.asker ? answerWith : nullptr;
        // Bus 0xFFFF means that no adapter is chosen.
        ctx->PciBus = c.chosen ? 3 : 0xFFFF;
        ctx->PciDevice = 4;
        // Four runs give at most three prompts, because 1602 belongs to the same group as 1601 and
        // does not ask again.
        for (int n : {1601, 1602, 2101, 1101}) EXPECT_EQ(run(n), 0) << c.what << ", test " << n;
        EXPECT_EQ(g_confirmed, c.heard) << c.what;
        // The call count is not reset between cases, so it grows by four with each: 4 after the
        // first case, 16 after the last.
        EXPECT_EQ(g_seen.calls, 4 * int(&c - cases + 1)) << c.what << ": every body ran";
    }
    // The hook is global and would otherwise go on recording in later tests.
    plat::setCablingHook(nullptr, nullptr);
}

TEST_F(Dispatch, NullCallbacksAreNeverCalled) {
    // A table whose slots are all null; the last dispatch below passes no table at all. Both must
    // be accepted.
    HxDgCallbacks empty{};
    EXPECT_EQ(HxDgCoreDispatch(1601, &options, &empty), 0) << "a group question with nobody to ask";
    EXPECT_EQ(HxDgCoreDispatch(1101, &options, &empty), 0);
    EXPECT_EQ(HxDgCoreDispatch(1901, &options, &empty), 0) << "progress without a Progress slot";
    EXPECT_EQ(HxDgCoreDispatch(402, &options, &empty), 0) << "the checksum procedure prints to nobody";
    EXPECT_EQ(HxDgCoreDispatch(1901, nullptr, nullptr), 0) << "no options and no table at all";
    EXPECT_EQ(ctx->Callbacks.Print, nullptr);
}

TEST_F(Dispatch, CopiesTheOptionsAndTheCallbacksEvenForARefusedNumber) {
    // Values unlike the fixture's zeros, so the copy can be seen. 2300 names no test, which shows
    // that copying happens before the number is looked up.
    HxDgRunOptions opts{7, 3};
    callbacks.Print = enginetest::CapturePrint;
    EXPECT_EQ(HxDgCoreDispatch(2300, &opts, &callbacks), HXDG_TEST_NO_SUCH_TEST);
    EXPECT_EQ(ctx->AdvancedMode, 7u);
    EXPECT_EQ(ctx->ReinitAdapter, 3);
    EXPECT_EQ(ctx->Callbacks.Print, enginetest::CapturePrint);
    EXPECT_EQ(ctx->Callbacks.Question, recordQuestion);
}

// These hooks write their names into the same log as the bodies, so one list shows the order of
// locking, body, re-initialisation and unlocking.
int lockOk() {
    g_steps.push_back("lock");
    return 0;
}
int lockFails() {
    g_steps.push_back("lock");
    return HXDG_GET_OID_FAILED;
}
int unlockOk() {
    g_steps.push_back("unlock");
    return 0;
}
void initIo(HxDgAdapterContext*) { g_steps.push_back("initio"); }
void initSensors(HxDgAdapterContext*) { g_steps.push_back("sensors"); }

TEST_F(Dispatch, StepsOfARunOnASelectedAdapter) {
    selectFakeAdapter();
    // Order of the slots: lock, unlock, I/O initialisation, sensor set-up.
    g_HxDgFrameHooks = {lockOk, unlockOk, initIo, initSensors};
    struct Case {
        int number;
        uint8_t reinit;
        int bodyResult;
        std::vector<std::string> steps;
    };
    // Result 0 is followed by I/O initialisation and sensor set-up before the unlock, while result
    // 300 goes straight to the unlock. A requested re-initialisation comes before the lock, so the
    // second case with ReinitAdapter 1 logs initio twice around the body.
    const std::vector<Case> cases = {
        {1, 0, 0, {"lock", "body", "initio", "sensors", "unlock"}},
        {1, 0, 300, {"lock", "body", "unlock"}},
        {1, 1, 0, {"initio", "lock", "body", "initio", "sensors", "unlock"}},
        {1, 2, 0, {"lock", "body", "initio", "sensors", "unlock"}},  // only exactly 1 re-initialises
        {2300, 1, 0, {"initio"}},  // before the number is checked, and no lock
        {1110, 0, 0, {}},
    };
    for (const Case& c : cases) {
        g_steps.clear();
        g_bodyResult = c.bodyResult;
        options.ReinitAdapter = c.reinit;
        run(c.number);
        EXPECT_EQ(g_steps, c.steps) << c.number << " reinit " << int(c.reinit) << " result " << c.bodyResult;
    }
}

TEST_F(Dispatch, AFailedLockIsIgnoredAndTheTestRuns) {
    selectFakeAdapter();
    // The two null hooks also show that an empty slot is skipped. Unlock is still called although
    // the lock reported an error.
    g_HxDgFrameHooks = {lockFails, unlockOk, nullptr, nullptr};
    g_bodyResult = 0;
    EXPECT_EQ(run(3), 0);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"lock", "body", "unlock"}));
}

TEST_F(Dispatch, WithoutASelectedAdapterNoRegisterIsTouched) {
    g_HxDgFrameHooks = {lockOk, unlockOk, initIo, initSensors};
    // Asks for a re-initialisation on purpose; without a selected adapter the request must have no
    // effect, while locking goes on as usual.
    options.ReinitAdapter = 1;
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"lock", "body", "unlock"}))
        << "no re-initialisation and no sensor set-up without an adapter";
    // A window exists but nothing is selected in it (deselected adapter).
    selectFakeAdapter();
    // Bus and device 0xFFFF mark the adapter as deselected while its register window stays in
    // place. The existence of a window must therefore not be taken as a selection.
    ctx->PciBus = 0xFFFF;
    ctx->PciDevice = 0xFFFF;
    g_steps.clear();
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(g_steps, (std::vector<std::string>{"lock", "body", "unlock"}));
    // The fake device logs accesses to it, so an empty log shows that the run left the registers
    // alone.
    EXPECT_TRUE(device.log.empty());
}

}  // namespace

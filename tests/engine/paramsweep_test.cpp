// The parameter sweep: every test the engine has a body for runs, on one
// adapter of each family, with each parameter it reads set to 0, to one above
// its maximum and to 0xFFFFFFFF, and must come back with a number (or -1 once
// a cancel was asked for) without ending the process. A user may store any
// value with the "p" command; the command only warns.
//
// Which parameters a test reads is learnt from a healthy run of it (the
// engine reports each name it looks up); the test numbers come from the
// engine's own test table, so a body installed later is swept as well. A
// value that legitimately makes a run last for hours (LoopSec 0xFFFFFFFF) is
// cancelled after a budget of simulated time, as the user's cancel button
// would, and must then answer -1. After the sweep the test runs once more
// with every parameter restored and must give its healthy answer again.
//
// Each (adapter, test) cell is split into kShares CTest tests, each sweeping
// every kShares-th of the parameters the test reads, so that a test with many
// parameters spreads over the processors instead of making one long run.
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/frame/hxdgexit.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/probeengine.h"
#include "familyboards.h"
#include "lifetest.h"
#include "loopslots.h"
#include "machinejson.h"
#include "platform/clock.h"
#include "tests/common/benchperson.h"

namespace {

using familyboards::kBoardCount;
using familyboards::kBoards;
using familyboards::machine;
using loopslots::Cabling;

// A swept run may take twice the simulated time of the same run with every
// parameter at its default, and this much more, before it is cancelled.
constexpr uint64_t kBudgetSlackUs = 2'000'000;

constexpr unsigned kShares = 6;

// The echo tests ask for a repeater station at the far end of the port (on
// a wrap plug a copper port never gets its link, and the test waits for it
// until the user cancels).
constexpr int kEchoTests[] = {901, 902};

Cabling cablingOf(int number) {
    for (int n : kEchoTests)
        if (n == number) return Cabling::Repeater;
    for (const loopslots::Slot& s : loopslots::kSlots)
        if (s.number == number) return s.cabling;
    return Cabling::Wrap;
}


// What the engine printed last (the run's end is what explains a failure).
std::string g_tail;
void cancelWhenOnlyWaiting(const char* line);
int keepTail(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_tail += text;
    if (g_tail.size() > 4096) g_tail.erase(0, g_tail.size() - 2048);
    cancelWhenOnlyWaiting(text);
    return n;
}

// The operator plugs what each question asks for and sees every lamp.
int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

std::set<std::string> g_read;
void recordRead(const char* name) { g_read.insert(name); }

int g_exitCode = 0;
bool g_exited = false;
void recordExit(int code) {
    g_exited = true;
    g_exitCode = code;
}

// The cancel button, pressed once the run has used its simulated time. The
// clock calls its listeners only while some unit has work and its horizon has
// come, so the button declares work of its own with its deadline as horizon:
// a run that waits on an idle machine is still cancelled.
uint64_t g_deadline = 0;
bool g_cancelled = false;
plat::ClockWork g_budgetWork;
void budget(void*, uint64_t nowUs) {
    if (g_deadline == 0 || g_cancelled) return;
    if (nowUs < g_deadline) {
        plat::clockDueAt(g_deadline * 1000);
        return;
    }
    g_cancelled = true;
    g_budgetWork.set(false);
    HxDgTestCancel();
}

// Tests that run until cancelled (1401-1408) wait on sleeps alone, which
// call no clock listener: the person cancels once the test shows its mode.
void cancelWhenOnlyWaiting(const char* line) {
    if (g_cancelled || !benchperson::showsTestMode(line)) return;
    g_cancelled = true;
    HxDgTestCancel();
}

struct Cell {
    size_t board;
    int number;
    unsigned share;  // sweeps the parameters whose place in the read list is share modulo kShares
};
void PrintTo(const Cell& c, std::ostream* os) {
    *os << kBoards[c.board].name << " " << c.number << " share " << c.share;
}

std::vector<Cell> allCells() {
    std::vector<Cell> cells;
    for (size_t b = 0; b < kBoardCount; ++b)
        for (const HxDgTestRow& row : HxDgTestRows)
            if (HxDgTestSlotFilled(row.number))
                for (unsigned share = 0; share < kShares; ++share) cells.push_back({b, row.number, share});
    return cells;
}

class ParamSweep : public lifetest::EngineMachine, public ::testing::WithParamInterface<Cell> {
protected:
    void SetUp() override {
        previousExit_ = HxDgSetExitHook(recordExit);
        plat::clockAddListener(budget, nullptr);
    }
    void TearDown() override {
        plat::clockRemoveListener(budget, nullptr);
        HxDgParaSetReadObserver(nullptr);
        HxDgSetExitHook(previousExit_);
        lifetest::EngineMachine::TearDown();
    }

    // One run through the dispatcher as the program starts it, cancelled
    // once it has taken `budgetUs` of simulated time (0: never).
    int run(int number, uint64_t budgetUs) {
        HxDgCallbacks callbacks{};
        callbacks.Print = keepTail;
        callbacks.Question = confirm;
        g_tail.clear();
        g_exited = false;
        g_cancelled = false;
        const uint64_t begin = plat::clockNowUs();
        g_deadline = budgetUs ? begin + budgetUs : 0;
        if (g_deadline) {
            g_budgetWork.set(true);
            plat::clockDueAt(g_deadline * 1000);
        }
        const HxDgRunOptions advanced{1, 0};
        const int result = HxDgCoreDispatch(number, &advanced, &callbacks);
        g_deadline = 0;
        g_budgetWork.set(false);
        tookUs = plat::clockNowUs() - begin;
        return result;
    }
    uint64_t tookUs = 0;

private:
    HxDgExitFn previousExit_ = nullptr;
};

TEST_P(ParamSweep, EveryParameterOutOfRangeReturns) {
    const Cell& c = GetParam();
    start(machine(cablingOf(c.number)));
    ASSERT_NO_FATAL_FAILURE(lifetest::selectCard(uint32_t(2 + c.board)));
    // Each loop sends one round (LoopSec 0, its shortest run): the sweep is
    // about the set-up, the sizes and the checks, not about the run's length.
    const int loopSec = HxDgParaFind(HxDgParaTable, "LoopSec");
    ASSERT_GE(loopSec, 0);
    HxDgParaTable[loopSec].value = 0;

    g_read.clear();
    HxDgParaSetReadObserver(recordRead);
    const int healthy = run(c.number, 0);
    HxDgParaSetReadObserver(nullptr);
    ASSERT_FALSE(g_exited) << "the run with the defaults ended the process with " << g_exitCode << "\n" << g_tail;
    const uint64_t budgetUs = 2 * tookUs + kBudgetSlackUs;

    unsigned place = 0;
    for (const std::string& name : g_read) {
        if (place++ % kShares != c.share) continue;
        const int row = HxDgParaFind(HxDgParaTable, name.c_str());
        if (row < 0) continue;  // a name without a row reads 0 whatever is set
        const HxDgParaEntry entry = HxDgParaTable[row];
        std::vector<uint32_t> values{0, 0xFFFFFFFFu};
        if (entry.max < 0xFFFFFFFEu) values.push_back(entry.max + 1);
        for (uint32_t value : values) {
            HxDgParaTable[row].value = value;
            const int result = run(c.number, budgetUs);
            HxDgParaTable[row].value = entry.value;
            SCOPED_TRACE(name + " = " + std::to_string(value));
            EXPECT_FALSE(g_exited) << "ended the process with " << g_exitCode << "\n" << g_tail;
            if (g_cancelled)
                EXPECT_EQ(result, HXDG_TEST_CANCELLED) << g_tail;
            else
                EXPECT_NE(result, HXDG_TEST_CANCELLED) << "a cancel nobody asked for\n" << g_tail;
            // An out-of-range value may fail the test, but not make it unknown.
            EXPECT_NE(result, HXDG_TEST_NO_SUCH_TEST) << g_tail;
        }
    }

    // Nothing of the sweep stays behind: the same run gives the same answer.
    EXPECT_EQ(run(c.number, 0), healthy) << "after the sweep\n" << g_tail;
}

INSTANTIATE_TEST_SUITE_P(EveryTestWithABody, ParamSweep, ::testing::ValuesIn(allCells()),
                         [](const ::testing::TestParamInfo<Cell>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" + std::to_string(p.param.number) +
                                    "_" + std::to_string(p.param.share);
                         });

}  // namespace

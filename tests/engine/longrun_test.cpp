// Runs asked to last longer than any clock sum holds: a loopback of LoopSec
// seconds must keep circulating however large the value (0xFFFFFFFF means
// "until cancelled"), on descriptor rings (XMAC, GMAC) and on list elements
// alike. The user's cancel button, pressed after a few simulated seconds,
// is what ends each run.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/hxdgexit.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "familyboards.h"
#include "lifetest.h"
#include "machinejson.h"
#include "platform/clock.h"

namespace {

using familyboards::kBoardCount;
using familyboards::kBoards;

// Simulated time before the cancel: longer than a run whose deadline wrapped
// round to "now" takes, far shorter than any of the asked times.
constexpr uint64_t kCancelAfterUs = 4'000'000;

std::string machine() { return familyboards::machine(loopslots::Cabling::Wrap); }

std::string g_tail;
int g_runsStarted = 0;  // "Now start for" lines: one per run of a port or port set
int keepTail(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (std::strncmp(text, "Now start for", 13) == 0) ++g_runsStarted;
    g_tail += text;
    if (g_tail.size() > 4096) g_tail.erase(0, g_tail.size() - 2048);
    return n;
}

int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

uint64_t g_cancelAt = 0;
uint64_t g_cancelledAt = 0;
void cancelButton(void*, uint64_t nowUs) {
    if (g_cancelAt == 0 || nowUs < g_cancelAt || g_cancelledAt != 0) return;
    g_cancelledAt = nowUs;
    HxDgTestCancel();
}

struct Case {
    size_t board;
    uint32_t loopSec;
};
void PrintTo(const Case& c, std::ostream* os) { *os << kBoards[c.board].name << " LoopSec " << c.loopSec; }

// 0xFFFFFFFF, the largest value; 0x0CCCCCCD, whose time in 50 ms ticks
// (x 20) wraps to 4 ticks in 32 bits; 65535, the parameter's own maximum.
std::vector<Case> allCases() {
    std::vector<Case> v;
    for (size_t b = 0; b < kBoardCount; ++b)
        for (uint32_t s : {0xFFFFFFFFu, 0x0CCCCCCDu, 65535u}) v.push_back({b, s});
    return v;
}

class LongRun : public lifetest::EngineMachine, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override { plat::clockAddListener(cancelButton, nullptr); }
    void TearDown() override {
        plat::clockRemoveListener(cancelButton, nullptr);
        HxDgParaSet("LoopSec", saved_);
        lifetest::EngineMachine::TearDown();
    }
    uint32_t saved_ = HxDgParaGet("LoopSec");
};

TEST_P(LongRun, LastsUntilCancelled) {
    const Case& c = GetParam();
    start(machine());
    ASSERT_NO_FATAL_FAILURE(lifetest::selectCard(uint32_t(2 + c.board)));
    HxDgParaSet("LoopSec", c.loopSec);
    HxDgCallbacks callbacks{};
    callbacks.Print = keepTail;
    callbacks.Question = confirm;
    const HxDgRunOptions advanced{1, 0};
    g_tail.clear();
    g_runsStarted = 0;
    g_cancelledAt = 0;
    const uint64_t begin = plat::clockNowUs();
    g_cancelAt = begin + kCancelAfterUs;
    const int result = HxDgCoreDispatch(101, &advanced, &callbacks);
    g_cancelAt = 0;
    const uint64_t end = plat::clockNowUs();
    EXPECT_NE(g_cancelledAt, 0u) << "the run ended by itself after " << (end - begin) << " us\n" << g_tail;
    EXPECT_EQ(result, HXDG_TEST_CANCELLED) << g_tail;
    // The first run (port A at the first speed) is the one cancelled: a
    // deadline that wrapped ends it at once and the next one begins.
    EXPECT_EQ(g_runsStarted, 1) << g_tail;
    // The run stops soon after the cancel: the loop polls it.
    if (g_cancelledAt) {
        EXPECT_LT(end - g_cancelledAt, 2'000'000u) << g_tail;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, LongRun, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" + std::to_string(p.param.loopSec);
                         });

}  // namespace

/*
 * Builds a one-board machine from a row of the board table, runs a test or a bare test body on it
 * and collects what it prints. A caller selects a board first; both ways of running then work on
 * that selected adapter. The print callback gets no context argument, so it finds the current
 * machine's text and watcher through two pointers that are set just before the engine call and
 * cleared after it. Runs therefore cannot overlap or nest.
 */
#include "regtest.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "engine/probeengine.h"
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgtests.h"
#include "machinejson.h"

namespace regtest {

const Board kBoards[] = {
    {"xi", 2, "0x0A", "xmac-internal", 2}, {"xe", 3, "0x0A", "xmac-external", 1},
    {"x2", 4, "0x0A", "xmac-external", 2}, {"g0", 5, "0xB0", "gm-copper", 1},
    {"gf", 6, "0xB1", "gm-fibre", 2},      {"g2", 7, "0xB2", "gm-copper", 2},
    {"b3", 8, "0xB3", "gm-copper", 2},     {"b6", 9, "0xB6", "gm-copper", 1},
    {"b7", 9, "0xB7", "gm-copper", 1},
};
const size_t kBoardCount = sizeof kBoards / sizeof kBoards[0];

// The reference points into the static table and stays valid. An unknown name throws, so a typing
// error in a test cannot pick a wrong board.
const Board& board(const std::string& name) {
    for (const Board& b : kBoards)
        if (name == b.name) return b;
    throw std::invalid_argument(name);
}

namespace {
std::string* g_sink = nullptr;
const std::function<void(const std::string&)>* g_watch = nullptr;
// A line over 1023 characters is cut in the kept text, while the returned count is vsnprintf's
// full length.
int keep(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (g_sink) *g_sink += line;
    // Calling an empty std::function throws, hence the second check.
    if (g_watch && *g_watch) (*g_watch)(line);
    return n;
}
// Answers each question with its first button, so a run needs nobody at the keyboard.
int firstButton(HxDgMessageCode, HxDgButtonCode b1, HxDgButtonCode, HxDgButtonCode) { return b1; }
}  // namespace

void RegMachine::SetUp() {}

// The machine holds the one board (0xB6 and 0xB7 share a device number).
void RegMachine::select(const std::string& name) {
    const Board& b = board(name);
    // The EEPROM of 512 bytes the boards carry (configuration 0x44 tells its size).
    machinejson::Adapter a{b.name, b.device, b.chip, b.phy, std::vector<std::string>(b.ports, "wrap"),
                           ", \"vpd\": {\"size\": 512}"};
    start(machinejson::machine({a}));
    lifetest::selectCard(b.device);
}

int RegMachine::run(int number) {
    printed.clear();
    g_sink = &printed;
    g_watch = &watch;
    HxDgCallbacks cb{};
    cb.Print = keep;
    cb.Question = firstButton;
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(number, &advanced, &cb);
    g_sink = nullptr;
    g_watch = nullptr;
    return result;
}

}  // namespace regtest

namespace regtest {

// Bypasses the dispatcher, so the cancel flag and the callbacks are set here. Question stays null,
// unlike in run.
int RegMachine::runBody(int body) {
    printed.clear();
    g_sink = &printed;
    g_watch = &watch;
    g_HxDg.CancelFlag.store(0);
    g_HxDgCtx->Callbacks = HxDgCallbacks{};
    g_HxDgCtx->Callbacks.Print = keep;
    const int result = HxDgTestBodyOf(HxDgBodyId(body))(g_HxDgCtx, 0, 0);
    g_sink = nullptr;
    g_watch = nullptr;
    return result;
}

}  // namespace regtest

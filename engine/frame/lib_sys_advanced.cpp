// HxDgDoAdvancedTest: one line of the advanced command line. It runs a
// numbered test, starts a link station, toggles the trace output, changes a
// named parameter or goes to the command interpreter.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/frame/command.h"
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgstation.h"

HxDgStationHooks g_HxDgStationHooks = {nullptr, nullptr};

namespace {

constexpr size_t kEchoMax = 500;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// "test N": the first word is "test" and a decimal number follows it. A
// missing number, or one beyond 32 bits, leaves *hasNumber false.
bool isTestLine(const char* line, int32_t* number, bool* hasNumber) {
    while (isSpace(*line)) ++line;
    if (std::strncmp(line, "test", 4) != 0 || !(isSpace(line[4]) || line[4] == '\0')) return false;
    const char* digits = line + 4;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(digits, &end, 10);
    *hasNumber = end != digits && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    *number = *hasNumber ? int32_t(v) : 0;
    return true;
}

struct StationLine {
    const char* text;
    const char* parameter;
    uint32_t port;
    bool repeater;
};
constexpr StationLine kStationLines[] = {
    {"Repeater Port A", "RepPort", 0, true},
    {"Repeater Port B", "RepPort", 1, true},
    {"Monitor Port A", "MonPort", 0, false},
    {"Monitor Port B", "MonPort", 1, false},
};

// The station under a lock level, which is given back however the station
// ends; a lock that fails is not reported, as for a test run.
int32_t runStation(HxDgAdapterContext* ctx, const StationLine& s) {
    HxDgParaSet(s.parameter, s.port);  // stays set after the run
    int (*station)(HxDgAdapterContext*) = s.repeater ? g_HxDgStationHooks.Repeater : g_HxDgStationHooks.Monitor;
    HxDgFrameLock();
    int32_t result = station ? station(ctx) : HXDG_TEST_NO_SUCH_TEST;
    HxDgFrameUnlock();
    return g_HxDg.CancelFlag.load() ? HXDG_TEST_CANCELLED : result;
}

}  // namespace

extern "C" PROBEENGINE_API int32_t HxDgDoAdvancedTest(const char* line, const HxDgRunOptions* options,
                                                      const HxDgCallbacks* callbacks) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    ctx->AdvancedMode = 1;
    if (callbacks)
        ctx->Callbacks = *callbacks;
    else
        std::memset(&ctx->Callbacks, 0, sizeof ctx->Callbacks);
    g_HxDg.CancelFlag.store(0);
    if (!line) line = "";
    // The echo of a very long line is cut, but keeps its line end.
    HxDgCmdPrintf(ctx, "\n%.*s\n", int(kEchoMax), line);

    int32_t number = 0;
    bool hasNumber = false;
    if (isTestLine(line, &number, &hasNumber))
        return hasNumber ? HxDgCoreDispatch(number, options, callbacks) : HXDG_TEST_NO_SUCH_TEST;
    for (const StationLine& s : kStationLines)
        if (std::strcmp(line, s.text) == 0) return runStation(ctx, s);

    g_HxDgCmd.cursor = line;
    g_HxDgCmd.lineStart = line;
    if (line[0] == '.') {
        ctx->AdvancedPrint = ctx->AdvancedPrint ? 0 : 1;
        HxDgCmdPrintf(ctx, "Advanced print %s\n", ctx->AdvancedPrint ? "on" : "off");
    } else if (line[0] == 'p') {
        HxDgParaCommand(ctx, line + 1);
    } else {
        HxDgCmdExecute(ctx);  // "quit" ends nothing here: the program's script runner handles it
    }
    return 0;
}

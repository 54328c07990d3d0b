// The advanced command line: one line through HxDgDoAdvancedTest on a
// selected board, as the program's command page and scripts send it (the
// expression language, prefixes, the command table's peeks and pokes, the
// parameter command). Lines that start a numbered test or a station are
// left out: they run tests, not the interpreter. The parameters are put
// back after each line, so every input starts from the same engine.
//
// A line may ask for a long run ("loop -1 ...", "dm 0 0x7FFFFFFF"); what it
// must not do is ignore the program's Cancel. A watchdog presses Cancel
// when a line has run for a second, so only a line that does not stop on it
// reaches the fuzzer's timeout.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "fuzzmachine.h"

namespace {

uint32_t g_defaults[kHxDgParaRows];

using Clock = std::chrono::steady_clock;
std::atomic<int64_t> g_lineStartMs{0};  // 0: no line running

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() + 1;
}

void pressCancelOnLongLines() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int64_t start = g_lineStartMs.load();
        if (start != 0 && nowMs() - start > 1000) g_HxDg.CancelFlag.store(1);
    }
}

// Formats what the engine prints, as the program's log does, and drops it.
int formatAndDrop(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return n;
}

bool startsATest(const std::string& line) {
    size_t i = line.find_first_not_of(" \t\n\r\v\f");
    if (i != std::string::npos && line.compare(i, 4, "test") == 0) return true;
    return line.rfind("Repeater Port", 0) == 0 || line.rfind("Monitor Port", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzmachine::startAndSelect();
    for (int i = 0; i < kHxDgParaRows; ++i) g_defaults[i] = HxDgParaTable[i].value;
    std::thread(pressCancelOnLongLines).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The program hands the engine a NUL-terminated line.
    const std::string line(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (startsATest(line)) return 0;
    HxDgCallbacks callbacks{};
    callbacks.Print = formatAndDrop;
    HxDgRunOptions options{0, 0};
    g_lineStartMs.store(nowMs());
    HxDgDoAdvancedTest(line.c_str(), &options, &callbacks);
    g_lineStartMs.store(0);
    for (int i = 0; i < kHxDgParaRows; ++i) HxDgParaTable[i].value = g_defaults[i];
    return 0;
}

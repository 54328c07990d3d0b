#include "platform/boot.h"

#include <atomic>
#include <mutex>

namespace plat {
namespace {
BootHook g_hook = nullptr;
std::once_flag* g_once = new std::once_flag;
std::mutex g_mutex;
// Set while this thread runs the hook: the hook fills the tables through
// entries that call ensureMachine() again, which must not wait on itself.
thread_local bool t_booting = false;
std::atomic<FatalReport> g_fatalReport{nullptr};
}  // namespace

void setFatalReport(FatalReport report) { g_fatalReport.store(report); }

void reportFatal(const char* message) {
    if (FatalReport report = g_fatalReport.load()) report(message);
}

void setBootHook(BootHook hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = hook;
}

void ensureMachine() {
    if (t_booting) return;
    BootHook hook;
    std::once_flag* once;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_hook;
        once = g_once;
    }
    if (!hook) return;
    std::call_once(*once, [hook] {
        struct Booting {
            Booting() { t_booting = true; }
            ~Booting() { t_booting = false; }
        } booting;
        hook();
    });
}

void resetBooted() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_once = new std::once_flag;  // a once_flag cannot be reset; the old one is left behind
}

}  // namespace plat

#include "platform/boot.h"

#include <mutex>

namespace plat {
namespace {
BootHook g_hook = nullptr;
std::once_flag* g_once = new std::once_flag;
std::mutex g_mutex;
}  // namespace

void setBootHook(BootHook hook) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = hook;
}

void ensureMachine() {
    BootHook hook;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_hook;
    }
    if (hook) std::call_once(*g_once, hook);
}

void resetBooted() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_once = new std::once_flag;  // a once_flag cannot be reset; the old one is left behind
}

}  // namespace plat

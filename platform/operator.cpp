/*
 * Keeps one hook and its context under a mutex and hands it the confirmed prompts whose number is
 * a CablingPrompt value.
 */
#include "platform/operator.h"

#include <mutex>

namespace plat {
namespace {

std::mutex g_mutex;
CablingHook g_hook = nullptr;
void* g_hookCtx = nullptr;

}  // namespace

void setCablingHook(CablingHook hook, void* ctx) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_hook = hook;
    g_hookCtx = ctx;
}

void cablingConfirmed(uint32_t bus, uint32_t device, uint32_t function, uint32_t prompt) {
    // The cast accepts any number, so the case list does the filtering: 23 reaches the hook, 24
    // returns here.
    switch (CablingPrompt(prompt)) {
    case CablingPrompt::ExtRepeater:
    case CablingPrompt::WrapPlug:
    case CablingPrompt::LoopCable:
    case CablingPrompt::ReadyForMagic:
    case CablingPrompt::CheckLink:
    case CablingPrompt::RemoveCable:
    case CablingPrompt::RemoveAndPlug:
    case CablingPrompt::PlugCable:
        break;
    default:
        return;
    }
    CablingHook hook;
    void* ctx;
    {
        // Copied as a pair, so a concurrent setCablingHook cannot mix two registrations.
        std::lock_guard<std::mutex> lock(g_mutex);
        hook = g_hook;
        ctx = g_hookCtx;
    }
    // Called outside the lock: the machine takes its own locks.
    if (hook) hook(ctx, bus, device, function, CablingPrompt(prompt));
}

}  // namespace plat

/*
 * Counts open batches in one process-wide depth and, when an end brings it back to zero, runs the
 * machine's hook and returns its result.
 */
#include "platform/nvbatch.h"

#include <atomic>

namespace plat {
namespace {

std::atomic<int> g_depth{0};
std::atomic<NvBatchHook> g_hook{nullptr};
std::atomic<void*> g_hookCtx{nullptr};

}  // namespace

void nvBatchBegin() { ++g_depth; }

bool nvBatchEnd() {
    int depth = g_depth.load();
    if (depth <= 0) return true;  // an end without a begin closes nothing
    if (--g_depth > 0) return true;
    NvBatchHook fn = g_hook.load();
    return fn ? fn(g_hookCtx.load()) : true;
}

bool nvBatchOpen() { return g_depth.load() > 0; }

void setNvBatchHook(NvBatchHook fn, void* ctx) {
    // Context first: nvBatchEnd loads the hook before the context.
    g_hookCtx = ctx;
    g_hook = fn;
}

}  // namespace plat

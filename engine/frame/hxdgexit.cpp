/*
 * Ends the process for the engine's fatal errors through one replaceable function pointer, which
 * defaults to std::exit; both fatal routines report first and exit last.
 */
#include "engine/frame/hxdgexit.h"

#include <cstdio>
#include <cstdlib>

#include "engine/frame/hxdgctx.h"

namespace {

void exitProcess(int code) { std::exit(code); }

HxDgExitFn g_exit = exitProcess;

}  // namespace

HxDgExitFn HxDgSetExitHook(HxDgExitFn fn) {
    HxDgExitFn previous = g_exit;
    g_exit = fn ? fn : exitProcess;
    return previous;
}

void HxDgExitProcess(int code) { g_exit(code); }

void HxDgFatalInitIo(int result) {
    std::fprintf(stderr, "Error in Init I/O (%d)\n", result);
    std::fflush(stderr);
    HxDgExitProcess(1);
}

void HxDgFatalPoolFull(HxDgAdapterContext* ctx) {
    // Stored before the exit, so the number survives a hook that returns.
    ctx->LastError = 956;
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", 956);
    HxDgExitProcess(956);
}

// The engine's two failures that end the whole process (a failed basic
// initialisation of the adapter, and a full descriptor or list-element pool)
// leave through one function, so that tests can replace the exit or watch it
// in a death test.
#pragma once

struct HxDgAdapterContext;

using HxDgExitFn = void (*)(int code);

// Installs `fn` as the exit (null puts std::exit back); returns the previous one.
HxDgExitFn HxDgSetExitHook(HxDgExitFn fn);

// Ends the process with `code` through the hook. The default never returns;
// a hook installed by a test may, so callers return their error afterwards.
void HxDgExitProcess(int code);

// "Error in Init I/O (%d)\n" with `result` on standard error, then exit code 1.
void HxDgFatalInitIo(int result);

// The descriptor pool is exhausted: LastError := 956, the trace line
// "Encountered error number 956." when AdvancedPrint is on, exit code 956.
void HxDgFatalPoolFull(HxDgAdapterContext* ctx);

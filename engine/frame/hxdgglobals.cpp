// The one adapter context of the process and the engine's globals.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"

// Until HxDgSetContextDefaults runs, the zero PciBus and PciDevice read as a chosen adapter; only
// the zero Regs keeps HxDgAdapterSelected false.
HxDgAdapterContext g_HxDgContext{};
HxDgAdapterContext* const g_HxDgCtx = &g_HxDgContext;
HxDgEngineGlobals g_HxDg;
HxDgFrameHooks g_HxDgFrameHooks{};

int HxDgFrameLock() { return g_HxDgFrameHooks.Lock ? g_HxDgFrameHooks.Lock() : 0; }

int HxDgFrameUnlock() { return g_HxDgFrameHooks.Unlock ? g_HxDgFrameHooks.Unlock() : 0; }

// The selection check spares the hook a context whose register window is not mapped.
void HxDgFrameInitIo(HxDgAdapterContext* ctx) {
    if (g_HxDgFrameHooks.InitIo && HxDgAdapterSelected(ctx)) g_HxDgFrameHooks.InitIo(ctx);
}

void HxDgFrameInitSensors(HxDgAdapterContext* ctx) {
    if (g_HxDgFrameHooks.InitSensors && HxDgAdapterSelected(ctx)) g_HxDgFrameHooks.InitSensors(ctx);
}

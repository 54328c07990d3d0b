// The steps of a test run that belong to the adapter's life cycle: the
// engine lock (hand-over from the network driver) and the re-initialisation
// of the adapter's I/O and sensors. The modules that do them fill these
// hooks; until then a hook is null and its step does nothing (there is no
// lock to take and no adapter state to restore). Tests fill them with
// recorders to watch the order of the steps.
#pragma once

struct HxDgAdapterContext;

struct HxDgFrameHooks {
    int (*Lock)();     // the engine lock: HxDgStatus
    int (*Unlock)();
    void (*InitIo)(HxDgAdapterContext* ctx);
    void (*InitSensors)(HxDgAdapterContext* ctx);
};

extern HxDgFrameHooks g_HxDgFrameHooks;

// 0 when no lock hook is set.
int HxDgFrameLock();
int HxDgFrameUnlock();
// Nothing without a selected adapter: a run with no adapter never touches
// registers.
void HxDgFrameInitIo(HxDgAdapterContext* ctx);
void HxDgFrameInitSensors(HxDgAdapterContext* ctx);

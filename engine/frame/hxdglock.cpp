// The diagnostics-state protocol: attach and detach at selection, the nested
// engine lock around test runs, and the restore of an adapter whose network
// driver went away or came back in between.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgnetdrv.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgselect.h"
#include "engine/hardware/hxgeregs.h"

namespace {

constexpr uint32_t kCfgCommand = 0x04;
constexpr uint32_t kCfgBar0 = 0x10;
constexpr uint32_t kCfgBar1 = 0x14;
constexpr uint32_t kCfgBar2 = 0x18;
constexpr uint32_t kCfgPmControl = 0x4C;
constexpr uint32_t kRestoreWaitTicks = 2;

// A lock level given back; the depth never goes below 0, whatever the driver
// did in between.
void dropLevel() {
    if (g_HxDg.LockDepth > 0) --g_HxDg.LockDepth;
}

// The claim without the driver's cooperation: the adapter then counts as
// locked once for the whole selection.
int32_t claimDriverless() {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    uint32_t r = HxDgSelectDevice(g_HxDg.Handle, ctx->PciBus, ctx->PciDevice);
    if (r == 0) {
        ++g_HxDg.LockDepth;
        g_HxDg.DriverlessFlag = 1;
    }
    return int32_t(r);
}

// Power state D0, the base address registers and the command word as the
// engine found them, then the adapter's I/O and sensors again.
void rewriteConfiguration(HxDgAdapterContext* ctx) {
    uint32_t bar0 = 0;
    HxDgOsCfgReadU32(ctx, kCfgBar0, &bar0);
    uint32_t mem = uint32_t(ctx->MemBase);
    HxDgOsCfgWriteU32(ctx, kCfgBar0, mem);
    if (bar0 & 0x4) {
        HxDgOsCfgWriteU32(ctx, kCfgBar1, 0);
        HxDgOsCfgWriteU32(ctx, kCfgBar2, ctx->IoBase);
    } else {
        HxDgOsCfgWriteU32(ctx, kCfgBar1, ctx->IoBase);
    }
    HxDgOsCfgWriteU16(ctx, kCfgCommand, g_HxDg.CommandWord);
    // Without a register window (a selection that failed to map) there is no
    // I/O to initialise.
    if (HxDgAdapterSelected(ctx)) HxDgInitIo(ctx);
    HxDgFrameInitSensors(ctx);
}

void toPowerStateD0(HxDgAdapterContext* ctx) {
    uint16_t pm = 0;
    HxDgOsCfgReadU16(ctx, kCfgPmControl, &pm);
    HxDgOsCfgWriteU16(ctx, kCfgPmControl, uint16_t(pm & ~0x3u));
    uint32_t start = HxDgOsTicks(ctx);
    while (HxDgOsTicks(ctx) - start < kRestoreWaitTicks) HxDgOsSleep(10);
}

bool configurationLost(HxDgAdapterContext* ctx) {
    uint16_t cmd = 0;
    uint32_t bar0 = 0;
    HxDgOsCfgReadU16(ctx, kCfgCommand, &cmd);
    HxDgOsCfgReadU32(ctx, kCfgBar0, &bar0);
    return cmd == 0 || bar0 == 0 || bar0 == 4;
}

// Moves the driver from `from` to `to`: 0, or 32 unreadable, 33 not
// settable, 34 not in `from` or not moved.
int32_t stepDiagState(HxOidAccessDevice* dev, uint8_t from, uint8_t to) {
    uint8_t state = 0;
    if (!HxDgDiagRead(dev, &state)) return HXDG_GET_OID_FAILED;
    if (state != from) return HXDG_ADAPTER_IN_WRONG_DIAG_STATE;
    if (!HxDgDiagWrite(dev, to)) return HXDG_SET_OID_FAILED;
    if (!HxDgDiagRead(dev, &state)) return HXDG_GET_OID_FAILED;
    if (state != to) return HXDG_ADAPTER_IN_WRONG_DIAG_STATE;
    return 0;
}

}  // namespace

int32_t HxDgRestoreAdapter(HxOidAccessDevice* device) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (!device) {
        if (g_HxDg.DriverlessFlag == 0) {
            // The cooperating driver has gone away (device disabled, driver
            // unloaded): the function may have been reset meanwhile.
            toPowerStateD0(ctx);
            rewriteConfiguration(ctx);
            ++g_HxDg.LockDepth;
            g_HxDg.DriverlessFlag = 1;
        } else if (configurationLost(ctx)) {
            rewriteConfiguration(ctx);
        }
        return 0;
    }
    uint8_t state = 0;
    if (HxDgDiagRead(device, &state)) g_HxDg.LastDiagState = state;
    if (g_HxDg.DriverlessFlag == 1 || g_HxDg.LastDiagState == HXDG_DIAG_IDLE) {
        // The driver came back, or restarted and forgot the engine.
        dropLevel();
        g_HxDg.DriverlessFlag = 0;
        if (!HxDgDiagWrite(device, HXDG_DIAG_ATTACHED)) return HXDG_SET_OID_FAILED;
        g_HxDg.LastDiagState = HXDG_DIAG_ATTACHED;
        if (g_HxDg.LockDepth > 0) {
            if (!HxDgDiagWrite(device, HXDG_DIAG_RUN)) return HXDG_SET_OID_FAILED;
            g_HxDg.LastDiagState = HXDG_DIAG_RUN;
        }
    }
    return 0;
}

int32_t HxDgAttachAdapter() {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    g_HxDg.DriverlessFlag = 0;
    HxDgSelectedNetDriver drv;
    if (!drv.dev) return claimDriverless();
    uint8_t state = 0;
    if (!HxDgDiagRead(drv.dev, &state)) return claimDriverless();
    if (state != HXDG_DIAG_IDLE) return -1;
    if (!HxDgDiagWrite(drv.dev, HXDG_DIAG_ATTACHED)) return claimDriverless();
    if (!HxDgDiagRead(drv.dev, &state) || state != HXDG_DIAG_ATTACHED) return -1;
    g_HxDg.LastDiagState = HXDG_DIAG_ATTACHED;
    uint32_t r = HxDgSelectDevice(g_HxDg.Handle, ctx->PciBus, ctx->PciDevice);
    if (r != 0) {
        // No claim: the driver gets its adapter back.
        HxDgDiagWrite(drv.dev, HXDG_DIAG_IDLE);
        g_HxDg.LastDiagState = HXDG_DIAG_IDLE;
    }
    return int32_t(r);
}

int32_t HxDgDetachAdapter() {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgSelectedNetDriver drv;
    int32_t r = HxDgRestoreAdapter(drv.dev);
    if (r != 0) return r;
    g_HxDg.DriverlessFlag = 0;
    uint8_t state = 0;
    if (!drv.dev || !HxDgDiagRead(drv.dev, &state)) {
        dropLevel();
        return int32_t(HxDgDeselectDevice(g_HxDg.Handle, ctx->PciBus, ctx->PciDevice));
    }
    if (state != HXDG_DIAG_ATTACHED) return -1;
    if (!HxDgDiagWrite(drv.dev, HXDG_DIAG_IDLE)) return -1;
    if (!HxDgDiagRead(drv.dev, &state) || state != HXDG_DIAG_IDLE) return -1;
    g_HxDg.LastDiagState = HXDG_DIAG_IDLE;
    return int32_t(HxDgDeselectDevice(g_HxDg.Handle, ctx->PciBus, ctx->PciDevice));
}

extern "C" PROBEENGINE_API int32_t HxDgLockAdapter(void) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (!HxDgAdapterChosen(ctx)) return 0;  // nothing to lock
    HxDgSelectedNetDriver drv;
    int32_t r = HxDgRestoreAdapter(drv.dev);
    if (r != 0) return r;
    if (g_HxDg.LockDepth >= 1) {
        ++g_HxDg.LockDepth;
        return 0;
    }
    r = stepDiagState(drv.dev, HXDG_DIAG_ATTACHED, HXDG_DIAG_RUN);
    if (r != 0) return r;
    g_HxDg.LastDiagState = HXDG_DIAG_RUN;
    ++g_HxDg.LockDepth;
    if (ctx->ChipId > 0xB2 && g_HxDg.FirmwareHold == 1) {
        // The firmware field (bits 2-4) := 010 while the engine drives the adapter.
        uint32_t v = HxRd32(ctx, hxge::kFwWord);
        HxWr32(ctx, hxge::kFwWord, (v & ~0x1Cu) | hxge::kFwHeld);
    }
    return 0;
}

extern "C" PROBEENGINE_API int32_t HxDgUnlockAdapter(void) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (g_HxDg.LockDepth == 0 || !HxDgAdapterChosen(ctx)) return 0;
    HxDgSelectedNetDriver drv;
    int32_t r = HxDgRestoreAdapter(drv.dev);
    if (r != 0) return r;
    if (g_HxDg.LockDepth >= 2) {
        --g_HxDg.LockDepth;
        return 0;
    }
    r = stepDiagState(drv.dev, HXDG_DIAG_RUN, HXDG_DIAG_ATTACHED);
    if (r != 0) return r;
    g_HxDg.LastDiagState = HXDG_DIAG_ATTACHED;
    dropLevel();
    return 0;
}

void HxDgInstallFrameHooks() {
    g_HxDgFrameHooks.Lock = [] { return int(HxDgLockAdapter()); };
    g_HxDgFrameHooks.Unlock = [] { return int(HxDgUnlockAdapter()); };
    g_HxDgFrameHooks.InitIo = HxDgInitIo;
}

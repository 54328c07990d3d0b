// HxDgCoreInit and HxDgCoreDeinit: the engine's session with hwaccess, the
// one scan of the PCI buses and the DMA areas, for the life of the process.
#include <cstdlib>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgselect.h"
#include "engine/hardware/hxdgsensor.h"

namespace {

constexpr uint32_t kNoSuchEntry = 87;  // an index not below the scan's count
constexpr HxDgError kErrIoctl = 30;

HxDgStatus initStatus(HxDgError e) {
    switch (e) {
    case HXDG_ERR_NO_ADMIN: return HXDG_CALLER_NOT_ROOT;
    case HXDG_ERR_MAP: return HXDG_MMAP_FAILED;
    case HXDG_ERR_MEMORY: return HXDG_OUT_OF_MEMORY;
    case HXDG_ERR_DRIVER_FILE: return HXDG_OPEN_DEVICE_FAILED;
    case kErrIoctl: return HXDG_IOCTL_FAILED;
    default: return HXDG_HXDGLIB_ERROR;
    }
}

HxDgStatus deinitStatus(HxDgError e) {
    switch (e) {
    case HXDG_ERR_UNMAP: return HXDG_MUNMAP_FAILED;
    case kErrIoctl: return HXDG_IOCTL_FAILED;
    default: return HXDG_HXDGLIB_ERROR;
    }
}

// Closes the session after a failed start-up: the status of that close when
// it fails, else `status`.
int32_t closeAfterFailure(HxDgStatus status) {
    HxDgError e = HxDgDeinit(g_HxDg.Handle);
    g_HxDg.Handle = 0;
    return e != 0 ? deinitStatus(e) : status;
}

// The scan's result is a count only when the entry before it exists; a
// failed scan returns an error code and leaves no entry at all. hwaccess
// also reports a bus without any function as a failed scan (the driver's
// empty reply), so either way the engine has found no PCI function.
bool scanFailed(int32_t n) {
    if (n < 0) return true;
    HxDgPCIScanEntry e{};
    return HxDgPCIScanGetEntry(uint32_t(n - 1), &e) == kNoSuchEntry;
}

}  // namespace

extern "C" PROBEENGINE_API int32_t HxDgCoreInit(void) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgSetContextDefaults(ctx);
    HxDgError e = HxDgInit(&g_HxDg.Handle);
    if (e != 0) {
        g_HxDg.Handle = 0;
        return initStatus(e);
    }
    int32_t n = HxDgPCIScan();
    if (n == 0 || scanFailed(n)) return closeAfterFailure(HXDG_NO_PCI_DEVICES_FOUND);
    if (HxDgAllocDmaAreas(ctx) != 0) return closeAfterFailure(HXDG_OUT_OF_MEMORY);
    g_HxDg.PciCount = n;
    HxDgInstallFrameHooks();
    HxDgInstallSensorHooks();
    return 0;
}

extern "C" PROBEENGINE_API int32_t HxDgCoreDeinit(void) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    int32_t unmapStatus = 0;
    bool detachFailed = false;
    // The adapter is stopped before its DMA memory goes: a running adapter
    // would otherwise go on reading and writing memory that is no longer ours.
    if (HxDgAdapterChosen(ctx)) {
        if (ctx->Regs) {
            HxDgFwHoldRelease(ctx);
            HxDgStopSelected(ctx);
        }
        detachFailed = HxDgDetachAdapter() != 0;
        if (ctx->Regs) unmapStatus = HxDgUnmapRegisters(ctx);
        HxDgForgetSelection(ctx);
    }
    HxDgFreeDmaAreas(ctx);
    std::free(g_HxDg.CardArray);
    g_HxDg.CardArray = nullptr;
    HxDgError e = HxDgDeinit(g_HxDg.Handle);
    g_HxDg.Handle = 0;
    if (e != 0) return deinitStatus(e);
    if (unmapStatus != 0) return unmapStatus;
    return detachFailed ? HXDG_HXDGLIB_ERROR : 0;
}

// The network driver and IP settings of the selected adapter for the
// program's pages: OID reads through oidaccess (the driver is opened per
// use and closed afterwards unless the caller holds it) and the IP texts
// hwaccess keeps for the adapter this process claimed last.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgnetdrv.h"
#include "engine/probeengine.h"
#include "hwaccess/hwaccess.h"

extern "C" PROBEENGINE_API HxOidAccessDevice* HxDgOpenAdapter(void) {
    return HxDgOpenNetDriver(g_HxDgCtx->PciBus, g_HxDgCtx->PciDevice);
}

extern "C" PROBEENGINE_API void HxDgCloseAdapter(HxOidAccessDevice* device) { HxDgCloseNetDriver(device); }

extern "C" PROBEENGINE_API int32_t HxDgGetInfoByOid(HxOidAccessDevice* device, uint32_t oid, void* buffer,
                                                    uint32_t* length) {
    if (!buffer || !length) return HXDG_NULL_POINTER;
    HxOidAccessDevice* opened = nullptr;
    if (!device) {
        opened = HxDgOpenAdapter();
        if (!opened) return HXDG_ADAPTER_OPEN_FAILED;
        device = opened;
    }
    const uint32_t room = *length;
    const bool ok = HxOidAccessGetOid(device, oid, buffer, length) == HXOIDACCESS_SUCCESS;
    // A text answer is usable at once; a full buffer gets no byte past its end.
    if (ok && *length < room) static_cast<uint8_t*>(buffer)[*length] = 0;
    HxDgCloseNetDriver(opened);
    return ok ? HXDG_EVERYTHING_OK : HXDG_GET_OID_FAILED;
}

extern "C" PROBEENGINE_API const char* HxDgGetIPAddress(uint32_t ignored, char* isStatic) {
    return HxDgLibGetIPAddr(ignored, isStatic);
}

extern "C" PROBEENGINE_API const char* HxDgGetSubnetMask(uint32_t ignored) { return HxDgLibGetSubnetMask(ignored); }

// Reaching the adapter's network driver through oidaccess.
#include "engine/frame/hxdgnetdrv.h"

#include "engine/frame/hxdgctx.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kOidDiagState = 0xFF020204;
constexpr uint32_t kDiagStateLen = 16;  // a shorter request gets "more data"
constexpr int32_t kAdapterRoom = 200;

// Bytes 1-15 of the last state read, sent back with every set.
uint8_t g_lastDiag[kDiagStateLen] = {};

}  // namespace

HxOidAccessDevice* HxDgOpenNetDriver(uint32_t bus, uint32_t device) {
    std::vector<HxOidAccessAdapter> list(kAdapterRoom);
    int32_t n = HxOidAccessEnumerate(list.data(), kAdapterRoom);
    // The first adapter that matches both numbers wins. A count of zero or below skips the loop
    // and ends in null.
    for (int32_t i = 0; i < n; ++i)
        if (list[size_t(i)].Bus == bus && list[size_t(i)].Device == device)
            return HxOidAccessOpenDevice(list[size_t(i)].DeviceName);
    return nullptr;
}

void HxDgCloseNetDriver(HxOidAccessDevice* device) {
    if (device) HxOidAccessCloseDevice(device);
}

bool HxDgDiagRead(HxOidAccessDevice* device, uint8_t* state) {
    if (!device) return false;
    // Zeroed first because all 16 bytes are saved below, even when the driver reports a shorter
    // answer.
    uint8_t buf[kDiagStateLen] = {};
    uint32_t len = sizeof buf;
    // One returned byte is enough, since the state is byte 0. A failed read leaves both `*state`
    // and the saved bytes as they were.
    if (HxOidAccessGetOid(device, kOidDiagState, buf, &len) != HXOIDACCESS_SUCCESS || len < 1) return false;
    std::memcpy(g_lastDiag, buf, sizeof buf);
    *state = buf[0];
    return true;
}

bool HxDgDiagWrite(HxOidAccessDevice* device, uint8_t state) {
    if (!device) return false;
    uint8_t buf[kDiagStateLen];
    // The saved bytes come from the last successful HxDgDiagRead on whichever device; before one
    // they are zero.
    std::memcpy(buf, g_lastDiag, sizeof buf);
    buf[0] = state;
    uint32_t len = sizeof buf;
    return HxOidAccessSetOid(device, kOidDiagState, buf, &len) == HXOIDACCESS_SUCCESS;
}

// g_HxDgCtx is dereferenced here, so it must be set before construction.
HxDgSelectedNetDriver::HxDgSelectedNetDriver()
    : dev(HxDgOpenNetDriver(g_HxDgCtx->PciBus, g_HxDgCtx->PciDevice)) {}

bool HxDgSelectedNetDriver::get(uint32_t oid, void* buf, uint32_t len) const {
    // The driver gets a copy of the length, so the caller never learns how many bytes came back.
    uint32_t n = len;
    return dev && HxOidAccessGetOid(dev, oid, buf, &n) == HXOIDACCESS_SUCCESS;
}

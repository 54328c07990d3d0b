// I/O ports. A session may use a port only after it opened it with
// HxDgInitPortRange; the driver then makes the merged map of all sessions of
// the process the process's I/O permission map. The port instruction itself
// goes through the platform, which refuses a port that map denies; such a
// refusal is reported like a port the session has not opened (16).
#include <cstring>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgioctl.h"
#include "hwaccess/hxdgsession.h"
#include "platform/portio.h"

namespace {

// Every port an access of `width` bytes touches must be opened by the session.
bool sessionPermits(const HxDgSession& s, uint32_t port, unsigned width) {
    if (uint64_t(port) + width > kHxDgPortCount) return false;
    for (unsigned i = 0; i < width; ++i)
        if (HxDgPortDenied(s.PortMap, port + i)) return false;
    return true;
}

uint32_t portIn(HxDgHandle handle, uint32_t port, unsigned width) {
    uint32_t value = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        uint32_t v = 0;
        if (sessionPermits(s, port, width) && plat::portIn(port, width, &v)) {
            value = v;  // success leaves the last error as it was
        } else {
            value = HXDG_ERR_OFFSET;
            s.LastError = HXDG_ERR_OFFSET;
        }
    });
    return value;
}

void portOut(HxDgHandle handle, uint32_t port, unsigned width, uint32_t value) {
    HxDgWithSession(handle, [&](HxDgSession& s) {
        if (!sessionPermits(s, port, width) || !plat::portOut(port, width, value)) s.LastError = HXDG_ERR_OFFSET;
    });
}

// The process may use a port only where every one of its sessions permits it:
// the OR of their deny bits. The work area is process-wide, filled under the
// session-list lock.
HxDgPortMap& mergedMap() {
    static HxDgPortMap* map = new HxDgPortMap;
    return *map;
}

void mergeProcessMaps(const HxDgSession& self, HxDgPortMap& merged) {
    std::memcpy(merged.Bits, self.PortMap.Bits, sizeof merged.Bits);
    for (const HxDgSession* other : HxDgSessionsLocked()) {
        if (other->Process != self.Process) continue;
        for (size_t i = 0; i < sizeof merged.Bits; ++i) merged.Bits[i] |= other->PortMap.Bits[i];
    }
}

}  // namespace

extern "C" HXDG_API uint8_t HxDgPortInU8(HxDgHandle handle, uint32_t port) { return uint8_t(portIn(handle, port, 1)); }
extern "C" HXDG_API uint16_t HxDgPortInU16(HxDgHandle handle, uint32_t port) {
    return uint16_t(portIn(handle, port, 2));
}
extern "C" HXDG_API uint32_t HxDgPortInU32(HxDgHandle handle, uint32_t port) { return portIn(handle, port, 4); }

extern "C" HXDG_API void HxDgPortOutU8(HxDgHandle handle, uint32_t port, uint8_t value) {
    portOut(handle, port, 1, value);
}
extern "C" HXDG_API void HxDgPortOutU16(HxDgHandle handle, uint32_t port, uint16_t value) {
    portOut(handle, port, 2, value);
}
extern "C" HXDG_API void HxDgPortOutU32(HxDgHandle handle, uint32_t port, uint32_t value) {
    portOut(handle, port, 4, value);
}

// Opens ports base .. base + count: count + 1 ports.
extern "C" HXDG_API uint32_t HxDgInitPortRange(HxDgHandle handle, uint32_t base, uint32_t count) {
    uint32_t result = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        uint64_t last = uint64_t(base) + count;
        if (last >= kHxDgPortCount) {
            result = HXDG_ERR_PARAMETER;
        } else {
            for (uint64_t p = base; p <= last; ++p) HxDgSetPortDenied(s.PortMap, uint32_t(p), false);
            HxDgPortMap& merged = mergedMap();
            mergeProcessMaps(s, merged);
            uint32_t returned = 0;
            result = HxDgDriverRequest(IOCTL_HXDG_SET_PORT_MAP, merged.Bits, sizeof merged.Bits, nullptr, 0, &returned);
        }
        s.LastError = result;
    });
    return result;
}

// The session refuses the ports again. No request is sent: the process's map
// at the driver stays as the last HxDgInitPortRange left it, and the port
// functions of this session check the session's own map first.
extern "C" HXDG_API uint32_t HxDgFreePortRange(HxDgHandle handle, uint32_t base, uint32_t count) {
    uint32_t result = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        uint64_t last = uint64_t(base) + count;
        for (uint64_t p = base; p <= last && p < kHxDgPortCount; ++p) HxDgSetPortDenied(s.PortMap, uint32_t(p), true);
        s.LastError = 0;
        result = HXDG_SUCCESS;
    });
    return result;
}

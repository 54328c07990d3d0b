// Register windows: mapping through the driver, and the register accessors.
// Nothing dereferences a window address: every access goes through the
// platform's MMIO dispatch, which hands it to the device behind the window.
//
// An access addresses the first window of the session (in mapping order) that
// holds all of its bytes: offset + width <= Size, compared without sign, so an
// offset with the top bit set or a double word at the last byte never reaches
// past the window's end.
#include <cstring>
#include <new>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgioctl.h"
#include "hwaccess/hxdgsession.h"
#include "platform/mmio.h"

namespace {

const HxDgMMIOWindow* windowFor(const HxDgSession& s, uint32_t offset, unsigned width) {
    for (const HxDgMMIOWindow& w : s.Windows)
        if (uint64_t(offset) + width <= w.Size) return &w;
    return nullptr;
}

// One access of `width` bytes; the session's last error := the result: 0, 13
// (no window holds the access) or 11 (the window's address is not a mapped
// window of this process: the driver's reply named another place, or the
// mapping has gone). A read's *value is set only on success.
uint32_t accessRegister(HxDgHandle handle, uint32_t offset, unsigned width, bool write, uint32_t* value) {
    uint32_t result = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        const HxDgMMIOWindow* w = windowFor(s, offset, width);
        if (!w)
            result = HXDG_ERR_REGISTER;
        else if (write)
            result = plat::mmioWrite(w->UserAddress + offset, width, *value) ? HXDG_SUCCESS : HXDG_ERR_MAP;
        else
            result = plat::mmioRead(w->UserAddress + offset, width, value) ? HXDG_SUCCESS : HXDG_ERR_MAP;
        s.LastError = result;
    });
    return result;
}

uint32_t readRegister(HxDgHandle handle, uint32_t offset, unsigned width, uint32_t* value) {
    return accessRegister(handle, offset, width, false, value);
}

void writeRegister(HxDgHandle handle, uint32_t offset, unsigned width, uint32_t value) {
    accessRegister(handle, offset, width, true, &value);
}

// The driver maps the window; the session records it. *userAddress is set
// only when the mapping succeeded.
HxDgError mapWindow(HxDgSession& s, uint32_t interfaceType, uint32_t bus, uint32_t physicalBase, uint32_t size,
                    uint32_t* userAddress) {
    if (size == 0 || !userAddress) return HXDG_ERR_PARAMETER;
    try {
        s.Windows.reserve(s.Windows.size() + 1);
    } catch (const std::bad_alloc&) {
        return HXDG_ERR_MEMORY;
    }
    HxDgMMIOMapRequest req{};
    req.InterfaceType = interfaceType;
    req.BusNumber = bus;
    req.BusAddress = physicalBase;
    req.AddressSpace = 0;
    req.Length = size;
    uint32_t mapped = 0;
    uint32_t returned = 0;
    uint32_t e = HxDgDriverRequest(IOCTL_HXDG_MAP_MMIO, &req, sizeof req, &mapped, sizeof mapped, &returned);
    if (e != 0 || returned != sizeof mapped) return HXDG_ERR_MAP;
    *userAddress = mapped;
    s.Windows.push_back(HxDgMMIOWindow{size, mapped});
    return HXDG_SUCCESS;
}

}  // namespace

extern "C" HXDG_API HxDgError HxDgInitMMIO(HxDgHandle handle, uint32_t interfaceType, uint32_t device, uint32_t bus,
                                           uint32_t physicalBase, uint32_t size, uint32_t* userAddress) {
    HxDgError result = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        result = mapWindow(s, interfaceType, bus, physicalBase, size, userAddress);
        s.LastError = result;
    });
    return result;
}

extern "C" HXDG_API HxDgError HxDgReleaseMMIO(HxDgHandle handle, uint32_t userAddress) {
    HxDgError result = HXDG_ERR_HANDLE;
    HxDgWithSession(handle, [&](HxDgSession& s) {
        auto it = s.Windows.begin();
        while (it != s.Windows.end() && it->UserAddress != userAddress) ++it;
        if (it == s.Windows.end()) {
            result = HXDG_ERR_OFFSET;
        } else {
            s.LastError = 0;
            uint32_t returned = 0;
            if (HxDgDriverRequest(IOCTL_HXDG_UNMAP_MMIO, &userAddress, sizeof userAddress, nullptr, 0, &returned) == 0) {
                s.Windows.erase(it);
                result = HXDG_SUCCESS;
            } else {
                result = HXDG_ERR_UNMAP;  // the window stays listed
            }
        }
        s.LastError = result;
    });
    return result;
}

extern "C" HXDG_API HxDgError HxDgReadRegisterU8(HxDgHandle handle, uint32_t offset, uint8_t* value) {
    uint32_t v = 0;
    uint32_t r = readRegister(handle, offset, 1, &v);
    if (r == HXDG_SUCCESS && value) *value = uint8_t(v);
    return r;
}

extern "C" HXDG_API HxDgError HxDgReadRegisterU16(HxDgHandle handle, uint32_t offset, uint16_t* value) {
    uint32_t v = 0;
    uint32_t r = readRegister(handle, offset, 2, &v);
    if (r == HXDG_SUCCESS && value) *value = uint16_t(v);
    return r;
}

extern "C" HXDG_API HxDgError HxDgReadRegisterU32(HxDgHandle handle, uint32_t offset, uint32_t* value) {
    uint32_t v = 0;
    uint32_t r = readRegister(handle, offset, 4, &v);
    if (r == HXDG_SUCCESS && value) *value = v;
    return r;
}

extern "C" HXDG_API void HxDgWriteRegisterU8(HxDgHandle handle, uint32_t offset, uint8_t value) {
    writeRegister(handle, offset, 1, value);
}

extern "C" HXDG_API void HxDgWriteRegisterU16(HxDgHandle handle, uint32_t offset, uint16_t value) {
    writeRegister(handle, offset, 2, value);
}

extern "C" HXDG_API void HxDgWriteRegisterU32(HxDgHandle handle, uint32_t offset, uint32_t value) {
    writeRegister(handle, offset, 4, value);
}

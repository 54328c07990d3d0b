// PCI configuration space through the driver. No session is involved. The
// request's Device field carries the device number in bits 0-4 and the
// function in bits 5-7; callers pass a device number, so function 0 is
// addressed.
#include <cstring>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgioctl.h"
#include "hwaccess/hwaccess.h"

namespace {

constexpr uint32_t kMaxConfigBytes = 4;

// Sends one configuration request; on success the reply's first `length`
// data bytes go back into `buffer`.
uint32_t configRequest(uint32_t code, uint32_t bus, uint32_t device, uint32_t offset, void* buffer,
                       uint32_t length) {
    HxDgPCIConfigRequest req{};
    req.Bus = bus;
    req.Device = device;
    req.Offset = offset;
    req.Length = length;
    if (code == IOCTL_HXDG_PCI_WRITE_CONFIG) std::memcpy(req.Data, buffer, length);
    uint32_t returned = 0;
    uint32_t e = HxDgDriverRequest(code, &req, sizeof req, &req, sizeof req, &returned);
    if (e != 0) return e;
    if (returned != sizeof req) return HXDG_ERR_INTERNAL;
    std::memcpy(buffer, req.Data, length);
    return HXDG_SUCCESS;
}

}  // namespace

extern "C" HXDG_API uint32_t HxDgPCIReadConfigData(uint32_t bus, uint32_t device, uint32_t offset, void* buffer,
                                                   uint32_t length) {
    if (!buffer || length > kMaxConfigBytes) return HXDG_ERR_PARAMETER;
    return configRequest(IOCTL_HXDG_PCI_READ_CONFIG, bus, device, offset, buffer, length);
}

extern "C" HXDG_API uint32_t HxDgPCIWriteConfigData(uint32_t bus, uint32_t device, uint32_t offset, void* buffer,
                                                    uint32_t length) {
    if (!buffer || length > kMaxConfigBytes) return HXDG_ERR_PARAMETER;
    return configRequest(IOCTL_HXDG_PCI_WRITE_CONFIG, bus, device, offset, buffer, length);
}

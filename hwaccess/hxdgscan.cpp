// PCI bus scan: the driver's records of every function, kept as a list of
// entries that HxDgPCIScanGetEntry hands out one at a time, with the physical
// slot number and whether the device manager lists the function.
//
// HxDgPCIScan returns a count or an error code in one integer. A failed scan
// empties the list, so that the caller can tell the two apart: a result n is
// a count exactly when HxDgPCIScanGetEntry(n - 1, ...) does not answer 87
// (a successful scan always finds at least one function).
#include "hwaccess/hxdgscan.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "hwaccess/hxdgdevnode.h"
#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgpir.h"
#include "platform/winerr.h"

namespace {

constexpr uint8_t kReplyFill = 0xBB;

struct ScanList {
    std::mutex mutex;
    std::vector<HxDgPCIScanEntry> entries;
};

// Never destroyed: the last process's detach step empties it after static
// destructors have run.
ScanList& scanList() {
    static ScanList* list = new ScanList;
    return *list;
}

uint16_t configU16(const uint8_t* config, uint32_t offset) {
    return uint16_t(config[offset] | config[offset + 1] << 8);
}

HxDgPCIScanEntry entryOf(const HxDgPCIScanRecord& r) {
    HxDgPCIScanEntry e{};
    e.Bus = r.Bus;
    e.Slot = int32_t(r.Slot);
    e.Device = r.Slot & kHxDgSlotDeviceMask;
    e.Function = r.Function;
    e.VendorId = configU16(r.Config, 0x00);
    e.DeviceId = configU16(r.Config, 0x02);
    // Subsystem ids exist only in a type 0 header (bit 7 marks a multi-function device).
    if ((r.Config[0x0E] & 0x7F) == 0) {
        e.SubsystemVendorId = configU16(r.Config, 0x2C);
        e.SubsystemId = configU16(r.Config, 0x2E);
    }
    return e;
}

// The driver's reply, or the failure code.
uint32_t requestScan(std::vector<HxDgPCIScanRecord>* records) {
    if (!HxDgDriverIsOpen()) return HXDG_ERR_INTERNAL;
    uint8_t* buffer = new (std::nothrow) uint8_t[kHxDgScanBufferSize];
    if (!buffer) return HXDG_ERR_MEMORY;
    std::memset(buffer, kReplyFill, kHxDgScanBufferSize);
    uint32_t returned = 0;
    uint32_t e = HxDgDriverRequest(IOCTL_HXDG_PCI_SCAN, nullptr, 0, buffer, kHxDgScanBufferSize, &returned);
    if (e == 0 && (returned == 0 || returned % sizeof(HxDgPCIScanRecord) != 0 || returned > kHxDgScanBufferSize))
        e = HXDG_ERR_INTERNAL;
    if (e == 0) {
        records->resize(returned / sizeof(HxDgPCIScanRecord));
        std::memcpy(records->data(), buffer, returned);
    }
    delete[] buffer;
    return e;
}

}  // namespace

uint32_t HxDgDecodePCIScan(const HxDgPCIScanRecord* records, uint32_t bytes, uint32_t* count) {
    uint32_t n = bytes / sizeof(HxDgPCIScanRecord);
    ScanList& list = scanList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.entries.clear();
    for (uint32_t i = 0; i < n; ++i) list.entries.push_back(entryOf(records[i]));
    *count = n;
    return 0;
}

void HxDgClearScanList() {
    ScanList& list = scanList();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.entries.clear();
}

uint32_t HxDgScanCount() {
    ScanList& list = scanList();
    std::lock_guard<std::mutex> lock(list.mutex);
    return uint32_t(list.entries.size());
}

extern "C" HXDG_API int32_t HxDgPCIScan(void) {
    std::vector<HxDgPCIScanRecord> records;
    uint32_t e = HXDG_ERR_MEMORY;
    try {
        e = requestScan(&records);
    } catch (const std::bad_alloc&) {
    }
    if (e != 0) {
        HxDgClearScanList();
        return int32_t(e);
    }
    uint32_t count = 0;
    HxDgDecodePCIScan(records.data(), uint32_t(records.size() * sizeof(HxDgPCIScanRecord)), &count);
    return int32_t(count);
}

extern "C" HXDG_API uint32_t HxDgPCIScanGetEntry(uint32_t index, HxDgPCIScanEntry* entry) {
    if (!entry) return plat::kErrInvalidParameter;
    {
        ScanList& list = scanList();
        std::lock_guard<std::mutex> lock(list.mutex);
        if (index >= list.entries.size()) return plat::kErrInvalidParameter;
        *entry = list.entries[index];
    }
    // The list keeps the driver's slot number; the copy gets the physical one.
    if (HxDgIsDeviceListed(entry->Bus, entry->Device) != 0) return plat::kErrInvalidDrive;
    entry->Slot = HxDgGetPhysicalSlot(entry->Bus, entry->Device);
    return 0;
}

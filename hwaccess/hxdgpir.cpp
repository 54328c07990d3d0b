// The table's layout: signature "$PIR" at a 16-byte boundary, u16 size at
// offset 6, 16-byte slot entries from offset 32; in each entry byte 0 is the
// bus, byte 1 holds the device number in bits 3-7 and byte 14 is the slot.
// A table whose size reaches past the view is not used: nothing is read
// outside the view.
#include "hwaccess/hxdgpir.h"

#include <cstdio>
#include <cstring>

#include "platform/physmem.h"
#include "platform/winerr.h"

namespace {

constexpr const char* kSectionName = "\\device\\physicalmemory";
constexpr uint32_t kFirmwareBase = 0xE0000;
constexpr uint32_t kFirmwareLength = 0x20000;
constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = 16;

// Messages go to standard output, as "%s: %s\n" with the system's text.
void report(const char* what, uint32_t error) {
    char fallback[64];
    std::printf("%s: %s\n", what, plat::errorText(error, fallback, sizeof fallback));
}

bool validTable(const uint8_t* table, uint32_t room, uint32_t* size) {
    if (room < 8) return false;
    uint32_t n = uint32_t(table[6] | table[7] << 8);
    if (n < kHeaderSize || n > room) return false;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum = uint8_t(sum + table[i]);
    *size = n;
    return sum == 0;
}

}  // namespace

int32_t HxDgFindSlotInView(const uint8_t* view, uint32_t length, uint32_t bus, uint32_t device) {
    for (uint32_t at = 0; at + 4 <= length; at += 16) {
        if (std::memcmp(view + at, "$PIR", 4) != 0) continue;
        // The first signature decides.
        const uint8_t* table = view + at;
        uint32_t size = 0;
        if (!validTable(table, length - at, &size)) return -1;
        for (uint32_t e = kHeaderSize; e + kEntrySize <= size; e += kEntrySize)
            if (table[e] == bus && uint32_t(table[e + 1] >> 3) == device) return table[e + 14];
        return -1;
    }
    return -1;
}

int32_t HxDgGetPhysicalSlot(uint32_t bus, uint32_t device) {
    plat::PhysSection* section = nullptr;
    uint32_t e = plat::physOpenSection(kSectionName, &section);
    if (e != plat::kErrSuccess) {
        report("Could not open \\device\\physicalmemory", e);
        return -1;
    }
    const uint8_t* view = nullptr;
    e = plat::physMapView(section, kFirmwareBase, kFirmwareLength, &view);
    if (e != plat::kErrSuccess) {
        char what[64];
        std::snprintf(what, sizeof what, "Could not map view of %X length %X", kFirmwareBase, kFirmwareLength);
        report(what, e);
        plat::physCloseSection(section);
        return -1;
    }
    int32_t slot = HxDgFindSlotInView(view, kFirmwareLength, bus, device);
    e = plat::physUnmapView(section, view);
    if (e != plat::kErrSuccess) report("Unable to unmap view", e);
    plat::physCloseSection(section);
    return slot;
}

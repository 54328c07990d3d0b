#include "sim/firmware.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kEntrySize = 16;
constexpr uint32_t kChecksumAt = 31;
// A "short" table claims a size below its own header.
constexpr uint32_t kShortSize = 16;

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// One slot entry: the device, its four interrupt pins routed to links
// 0x60-0x63 (rotated by device, as boards wire them), the IRQs each may take,
// and the slot number.
void putEntry(uint8_t* e, const SlotEntry& s) {
    e[0] = s.bus;
    e[1] = uint8_t(s.device << 3);
    for (uint32_t pin = 0; pin < 4; ++pin) {
        e[2 + 3 * pin] = uint8_t(0x60 + (s.device + pin) % 4);
        put16(e + 3 + 3 * pin, 0xDEB8);
    }
    e[14] = s.slot;
    e[15] = 0;
}

}  // namespace

std::vector<SlotEntry> slotEntries(const MachineDesc& m) {
    std::vector<SlotEntry> out;
    for (const AdapterDesc& a : m.adapters)
        if (a.slot) out.push_back({uint8_t(a.loc.bus), uint8_t(a.loc.device), uint8_t(*a.slot)});
    for (const ForeignDesc& d : m.devices)
        if (d.slot) out.push_back({uint8_t(d.loc.bus), uint8_t(d.loc.device), uint8_t(*d.slot)});
    std::sort(out.begin(), out.end(),
              [](const SlotEntry& x, const SlotEntry& y) { return x.bus != y.bus ? x.bus < y.bus : x.device < y.device; });
    return out;
}

std::vector<uint8_t> buildFirmwareArea(PirVariant variant, const std::vector<SlotEntry>& slots) {
    std::vector<uint8_t> area(kFirmwareSize, 0);
    if (variant == PirVariant::None) return area;
    uint32_t size = kHeaderSize + kEntrySize * uint32_t(slots.size());
    uint8_t* t = area.data() + kPirOffset;
    std::memcpy(t, "$PIR", 4);
    put16(t + 4, 0x0100);  // version 1.0
    put16(t + 6, variant == PirVariant::Short ? kShortSize : size);
    t[8] = 0;              // interrupt router: bus 0,
    t[9] = uint8_t(7 << 3);  // device 7, function 0
    put16(t + 10, 0);      // no IRQs reserved for PCI alone
    for (size_t i = 0; i < slots.size(); ++i) putEntry(t + kHeaderSize + kEntrySize * i, slots[i]);
    uint32_t summed = variant == PirVariant::Short ? kShortSize : size;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < summed; ++i) sum = uint8_t(sum + t[i]);
    // The checksum byte lies in the header, also for a short table's sum.
    uint32_t at = variant == PirVariant::Short ? kShortSize - 1 : kChecksumAt;
    t[at] = uint8_t(t[at] - sum);
    if (variant == PirVariant::BadChecksum) t[at] = uint8_t(t[at] + 1);
    return area;
}

}  // namespace sim

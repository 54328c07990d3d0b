// The firmware area of physical memory, 0xE0000-0xFFFFF, with the PCI IRQ
// routing table ("$PIR") that names each device's physical slot: signature
// at a 16-byte boundary, version 1.0, size at offset 6, bytes summing to 0
// modulo 256, 16-byte slot entries from offset 32 (byte 0 bus, byte 1
// device << 3, byte 14 slot). The description chooses a sound table, none,
// one with a wrong checksum, or one whose size is shorter than its header.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/description.h"

namespace sim {

constexpr uint32_t kFirmwareBase = 0xE0000;
constexpr uint32_t kFirmwareSize = 0x20000;
// Where the table lies, as a BIOS of the time would place it.
constexpr uint32_t kPirOffset = 0x1DA30;

struct SlotEntry {
    uint8_t bus, device, slot;
};

// The whole area (kFirmwareSize bytes).
std::vector<uint8_t> buildFirmwareArea(PirVariant variant, const std::vector<SlotEntry>& slots);

// The devices of the description that have a slot, in bus and device order.
std::vector<SlotEntry> slotEntries(const MachineDesc& m);

}  // namespace sim

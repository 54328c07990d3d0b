// Physical slot numbers from the firmware's PCI IRQ routing table ("$PIR").
#pragma once
#include <cstdint>

// The slot number of the routing table's entry for (bus, device), or -1 when
// there is no physical memory section, no valid table or no such entry.
int32_t HxDgGetPhysicalSlot(uint32_t bus, uint32_t device);

// The same search over a view of the firmware area [0xE0000, 0x100000):
// the first "$PIR" at a 16-byte boundary whose size is at least 32, lies
// wholly inside the view and whose bytes sum to 0 modulo 256.
int32_t HxDgFindSlotInView(const uint8_t* view, uint32_t length, uint32_t bus, uint32_t device);

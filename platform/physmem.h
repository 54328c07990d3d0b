// Physical memory section stand-in: read-only views of the machine's physical
// address space (the firmware area holds the PCI IRQ routing table).
#pragma once
#include <cstdint>

namespace plat {

struct PhysSection;
// The section "\device\physicalmemory" (name compared without case).
// kErrFileNotFound for another name or when the machine has no provider.
uint32_t physOpenSection(const char* name, PhysSection** out);
void physCloseSection(PhysSection* s);
// Maps a copy of [offset, offset + length); kErrInvalidParameter when the range
// is not wholly provided.
uint32_t physMapView(PhysSection* s, uint32_t offset, uint32_t length, const uint8_t** view);
uint32_t physUnmapView(PhysSection* s, const uint8_t* view);

// The machine's provider: copies physical memory into `dst`; false when the
// range is not backed.
using PhysReader = bool (*)(void* ctx, uint32_t offset, void* dst, uint32_t length);
void setPhysReader(PhysReader fn, void* ctx);

}  // namespace plat

// Adapter claims in the shared table, and what this process claimed last.
#pragma once
#include <cstdint>

// The adapter this process claimed last (0xFFFFFFFF each when none).
void HxDgLastSelected(uint32_t* bus, uint32_t* device);

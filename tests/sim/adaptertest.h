// Reaching an adapter model the way the engine does: through a register
// window the platform maps onto the adapter's register device.
#pragma once
#include <cstdint>
#include <string>

#include "sim/adapter.h"

namespace simtest {

struct Window {
    sim::AdapterModel* model = nullptr;
    uint32_t base = 0;
    uint32_t rd(uint32_t offset, unsigned width = 4) const;
    void wr(uint32_t offset, unsigned width, uint32_t value) const;
};

// Maps a window onto the named adapter of the running machine (a test
// failure and an empty window when it has none).
Window window(const std::string& adapter);

// A configuration read of the adapter's function, for comparing with the mirror.
uint32_t configValue(const std::string& adapter, uint32_t offset, unsigned width);

}  // namespace simtest

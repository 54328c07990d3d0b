/*
 * Finds an adapter's model by name among the running machine's functions, maps its registers into
 * a platform window and accesses them through it; an access that is refused becomes a gtest
 * failure in the test that made it.
 */
#include "adaptertest.h"

#include <gtest/gtest.h>

#include "platform/mmio.h"
#include "sim/cfglayout.h"
#include "sim/machine.h"
#include "sim/sim.h"

namespace simtest {

uint32_t Window::rd(uint32_t offset, unsigned width) const {
    uint32_t v = 0;
    EXPECT_TRUE(plat::mmioRead(base + offset, width, &v)) << std::hex << offset;
    return v;
}

void Window::wr(uint32_t offset, unsigned width, uint32_t value) const {
    EXPECT_TRUE(plat::mmioWrite(base + offset, width, value)) << std::hex << offset;
}

Window window(const std::string& adapter) {
    Window w;
    for (auto& f : sim::machine().functions) {
        if (!f->adapter || f->name != adapter) continue;
        // Registers of another kind cast to null, which leaves the base at 0 and makes both checks
        // below fail.
        w.model = dynamic_cast<sim::AdapterModel*>(f->regs.get());
        if (w.model) w.base = plat::mmioMapWindow(sim::kAdapterRegisterSize, w.model);
    }
    EXPECT_NE(w.model, nullptr) << "no adapter model for " << adapter;
    EXPECT_NE(w.base, 0u);
    return w;
}

uint32_t configValue(const std::string& adapter, uint32_t offset, unsigned width) {
    const sim::AdapterDesc* a = sim::findAdapter(sim::description(), adapter);
    EXPECT_NE(a, nullptr) << adapter;
    // Bytes beyond the width stay zero, so a one-byte read compares as a plain value up to 0xFF.
    uint8_t b[4] = {};
    if (a) {
        EXPECT_TRUE(sim::configRead(a->loc.bus, a->loc.device, a->loc.function, offset, b, width));
    }
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace simtest

/*
 * Builds the simulated chip that the MAC tests run on and gives them direct access to its
 * registers. start() loads a board description into the window, maps it, points the shared context
 * at it, installs the hooks and runs init levels 0 and 1, in that order. put16 and get16 touch the
 * window's bytes directly, so they leave no trace in the access log.
 */
#include "mactest.h"

#include <cstring>

#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxxmac2.h"
#include "lifetest.h"
#include "platform/mmio.h"

namespace mactest {

const inittest::ChipBoard kB2 = {0xB2, 0x20, 0x40, 4, 0, 'T', 'J', 0x100, 0, 0};
const inittest::ChipBoard kXmacInt = {0x0A, 0x00, 2, 0, 0, 'S', 'C', 0x300, 0, 0};
const inittest::ChipBoard kXmacBc = {0x0A, 0x00, 2, 1, 0, 'T', 'J', 0x300, 0, 0};
const inittest::ChipBoard kB3 = {0xB3, 0x20, 0x10, 0, 0x03, 'T', 'J', 0, 1u << 26, 0};
const inittest::ChipBoard kB6 = {0xB6, 0x10, 0x10, 0, 0x03, 'T', 'J', 0, 1u << 26, 0};

void MacTest::start(const inittest::ChipBoard& b) {
    // Board start reads configuration space through the machine; the chip
    // under test is the window below, at a location the machine leaves empty.
    static bool booted = false;
    if (!booted) lifetest::boot();
    booted = true;
    // A test may call start() once per case, so the previous mapping is given up before the same
    // window object is reloaded and mapped again.
    if (window) plat::mmioUnmapWindow(window);
    window = 0;
    phy.resetAll();
    phy.load(b);
    phy.xmExternal = b.chip == 0x0A && b.phyCode != 0;
    phy.fix(0x0123, 0);  // no register 0x0123 on these boards
    window = plat::mmioMapWindow(0x4000, &phy);
    ASSERT_NE(window, 0u);
    ctx->Regs = window;
    ctx->PciBus = 1;
    ctx->PciDevice = 2;
    g_HxGeLayerHooks = HxGeLayerHooks{};
    HxMacInstallHooks();
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
    phy.clearLog();
}

void MacTest::put16(uint32_t offset, uint16_t v) { std::memcpy(phy.bytes + offset, &v, 2); }

uint16_t MacTest::get16(uint32_t offset) const {
    uint16_t v;
    std::memcpy(&v, phy.bytes + offset, 2);
    return v;
}

void MacTest::TearDown() {
    g_HxGeLayerHooks = HxGeLayerHooks{};
    HxMacInstallHooks();
    enginetest::EngineTest::TearDown();
}

}  // namespace mactest

/*
 * Plays a chip's registers as an array of bytes and puts the test's engine context on top of it. A
 * board row is loaded into the bytes, the window is mapped and the context pointed at it, and then
 * HxGeInit can run at levels 0 and 1. Bytes held in fixed_ win over later writes, while the log
 * keeps the value as it was written. Loading clears nothing, so a second board needs the reset
 * that remapBoard does first.
 */
#include "chipwindow.h"

#include <cstring>

#include "engine/hardware/hxgeinit.h"
#include "platform/mmio.h"

namespace inittest {

void ChipWindow::mmioWrite(uint32_t offset, unsigned width, uint32_t value) {
    log.push_back({true, offset, width, value});
    for (unsigned i = 0; i < width; ++i) {
        auto it = fixed_.find(offset + i);
        bytes[offset + i] = it != fixed_.end() ? it->second : uint8_t(value >> (8 * i));
    }
}

void ChipWindow::fix(uint32_t offset, uint8_t value) {
    fixed_[offset] = value;
    bytes[offset] = value;
}

void ChipWindow::reset() {
    fixed_.clear();
    log.clear();
    std::memset(bytes, 0, sizeof bytes);
}

void ChipWindow::load(const ChipBoard& b) {
    const uint32_t mirror = (b.chip >= 0xB3 && b.chip <= 0xB7) ? 0x1C00 : 0x0380;
    // Station addresses 02:1D:5A:00:0p:0s for station s.
    for (uint32_t s = 0; s < 3; ++s) {
        const uint8_t mac[6] = {0x02, 0x1D, 0x5A, 0x00, 0x01, uint8_t(0x10 + s)};
        for (uint32_t k = 0; k < 6; ++k) fix(0x100 + s * 8 + k, mac[k]);
    }
    fix(0x118, b.connector);
    fix(0x119, b.pmd);
    fix(0x11A, b.macConfig);
    fix(0x11B, b.chip);
    fix(0x11C, b.ramCode);
    fix(0x11E, b.eprom2);
    bytes[0x11D] = b.phyCode;  // writable on second-generation chips
    std::memcpy(bytes + 0x0004, &b.ctrlStat, 4);
    std::memcpy(bytes + mirror + 0x7C, &b.ourStatus, 4);
    std::memcpy(bytes + mirror + 0x44, &b.our44, 2);
    // A macConfig of 0x35 gives 0x10 | 0x3 = 0x13.
    bytes[mirror + 0x08] = 0x10 | (b.macConfig >> 4);  // PCI revision id
}

// The 64-bit result keeps -1, for no such write, apart from a written 0xFFFFFFFF.
int64_t ChipWindow::lastWrite(uint32_t offset, unsigned width) const {
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (it->write && it->offset == offset && it->width == width) return it->value;
    return -1;
}

int ChipWindow::writes(uint32_t offset) const {
    int n = 0;
    for (const enginetest::Access& a : log) n += a.write && a.offset == offset;
    return n;
}

void ChipTest::mapBoard(const ChipBoard& b) {
    chip.load(b);
    window = plat::mmioMapWindow(0x4000, &chip);
    ASSERT_NE(window, 0u);
    ctx->Regs = window;
    ctx->PciBus = 1;
    ctx->PciDevice = 2;
    g_HxGeLayerHooks = HxGeLayerHooks{};
}

void ChipTest::remapBoard(const ChipBoard& b) {
    if (window) plat::mmioUnmapWindow(window);
    window = 0;
    chip.reset();
    mapBoard(b);
}

void ChipTest::startChip(const ChipBoard& b) {
    // A failed assertion in mapBoard returns from mapBoard alone, so without this wrapper HxGeInit
    // would run on a context not pointed at the new window.
    ASSERT_NO_FATAL_FAILURE(remapBoard(b));
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0);
}

}  // namespace inittest

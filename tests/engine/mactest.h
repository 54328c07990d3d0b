// The fixture of the MAC layer's tests: a chip window with PHYs behind it,
// taken through init levels 0 and 1 with the MAC layer's hooks in place.
#pragma once
#include <cstdint>

#include "chipwindow.h"
#include "phywindow.h"

namespace mactest {

// GMAC 0xB2 copper, two ports, 256 KB; XMAC two ports 1 MB with the internal
// PHY or a Broadcom PHY; second generation 0xB3 copper and 0xB6.
extern const inittest::ChipBoard kB2;
extern const inittest::ChipBoard kXmacInt;
extern const inittest::ChipBoard kXmacBc;
extern const inittest::ChipBoard kB3;
extern const inittest::ChipBoard kB6;

// The window offsets of XMAC register r and GMAC register g of a port.
inline uint32_t xm(int port, uint32_t r) { return 0x2000u + uint32_t(port) * 0x1000u + 2u * r; }
inline uint32_t gm(int port, uint32_t g) { return 0x2800u + uint32_t(port) * 0x1000u + g; }

class MacTest : public enginetest::EngineTest {
protected:
    void TearDown() override;
    // A fresh chip showing `b`, at init level 1, hooks filled.
    void start(const inittest::ChipBoard& b);
    // A 16-bit register of the window, set and looked at behind the engine.
    void put16(uint32_t offset, uint16_t v);
    uint16_t get16(uint32_t offset) const;
    PhyWindow phy;
};

}  // namespace mactest

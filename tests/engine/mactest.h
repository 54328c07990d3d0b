// The fixture of the MAC layer's tests: a chip window with PHYs behind it,
// taken through init levels 0 and 1 with the MAC layer's hooks in place.
#pragma once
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

class MacTest : public enginetest::EngineTest {
protected:
    void TearDown() override;
    // A fresh chip showing `b`, at init level 1, hooks filled.
    void start(const inittest::ChipBoard& b);
    PhyWindow phy;
};

}  // namespace mactest

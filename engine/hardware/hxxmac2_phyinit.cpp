// The PHY set-up per PHY kind: the XMAC's internal 1000Base-X PHY, the
// Broadcom copper PHY of XMAC boards and the GM PHY of the GMAC family, each
// forced or auto-negotiating, optionally in loopback.
#include <cstdint>
#include <cstdio>

#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// Bits of the standard PHY control register. With neither speed bit set the PHY runs at 10 Mbit/s.
constexpr uint16_t kCtrlReset = 0x8000, kCtrlLoop = 0x4000, kCtrlSpeed100 = 0x2000, kCtrlAneg = 0x1000;
constexpr uint16_t kCtrlRestart = 0x0200, kCtrlFull = 0x0100, kCtrlSpeed1000 = 0x0040;

// Link modes 1 (half) and 2 (full) are forced. Everything else counts as auto-negotiation, so an
// illegal mode ends up in the default cases of the auto-negotiation code and is reported there.
bool autoMode(const HxGePort& p) { return p.LinkModeCfg != 1 && p.LinkModeCfg != 2; }

void illegalLinkMode() { std::printf("Illegal Link Mode parameter"); }
void illegalFlowMode() { std::printf("Illegal Flow Control Mode parameter"); }
void illegalSpeed() { std::printf("Illegal Speed parameter"); }

// 1000Base-X advertisement: duplex by link mode (3 half, 4 full, 5 both).
uint16_t fibreDuplexBits(uint8_t linkMode) {
    switch (linkMode) {
    case 3: return 0x40;
    case 4: return 0x20;
    case 5: return 0x60;
    default: illegalLinkMode(); return 0;
    }
}

// 1000Base-X pause bits by flow mode (1 none, 2 asymmetric, 3 symmetric, 4 both).
uint16_t fibrePauseBits(uint8_t flowMode, bool complain) {
    // An unknown mode advertises no pause; it is reported only if the caller asks for that.
    switch (flowMode) {
    case 1: return 0;
    case 2: return 0x100;
    case 3: return 0x80;
    case 4: return 0x180;
    default:
        if (complain) illegalFlowMode();
        return 0;
    }
}

// The master/slave set-up of 1000Base-T: manual for a configured role.
uint16_t msBits(uint8_t msMode) {
    // Mode 1 leaves the role to negotiation (0), mode 2 forces master (0x1800), and any other
    // value forces slave (0x1000).
    uint16_t t = 0;
    if (msMode != 1) t = 0x1000;
    if (msMode == 2) t = 0x1800;
    return t;
}

// GM PHY register paging on chip 0xB3.
struct PageGuard {
    HxDgAdapterContext* ctx;
    int port;
    uint16_t saved;
    // The old page is read before the new one is selected, and the destructor writes it back. PHY
    // accesses within the guard's scope therefore use the new page, those after it the old one.
    PageGuard(HxDgAdapterContext* c, int p, uint16_t page) : ctx(c), port(p), saved(phyRd(c, p, HXPHY_GM_PAGE)) {
        phyWr(ctx, port, HXPHY_GM_PAGE, page);
    }
    ~PageGuard() { phyWr(ctx, port, HXPHY_GM_PAGE, saved); }
};

}  // namespace

// Relies on HxMacInitPhy for the port check. The advertisement goes out before the control word,
// whose restart bit starts the negotiation with it. Link mode 5 with flow mode 4 advertises 0x60 |
// 0x180 = 0x1E0, then writes control 0x1200.
void HxXmInitPhyInt(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int loopback) {
    const HxGePort& p = ctx->Port[port];
    uint16_t ctrl = 0;
    if (!autoMode(p)) {
        ctrl = p.LinkModeCfg == 2 ? kCtrlFull : 0;
    } else {
        const uint16_t adv = uint16_t(fibreDuplexBits(p.LinkModeCfg) | fibrePauseBits(p.FlowModeCfg, true));
        HxXmPhyWrite(ctx, ctx, port, HXPHY_AUNE_ADV, adv);
        ctrl = kCtrlAneg | kCtrlRestart;
    }
    if (loopback) ctrl |= kCtrlLoop;
    HxXmPhyWrite(ctx, ctx, port, HXPHY_CTRL, ctrl);
}

void HxXmInitPhyBc(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int loopback) {
    const HxGePort& p = ctx->Port[port];
    uint16_t t = msBits(p.MsModeCfg);
    uint16_t ctrl = 0, adv = 1;
    if (!autoMode(p)) {
        ctrl = p.LinkModeCfg == 2 ? 0x0140 : 0x0040;
        // A forced link has no negotiation to settle master and slave, so the manual bit is set
        // even if the role is configured as automatic.
        if (p.MsModeCfg == 1) t |= 0x1000;
    } else {
        switch (p.LinkModeCfg) {
        case 3: t |= 0x500; break;
        case 4: t |= 0x600; break;
        case 5: t |= 0x700; break;
        default: illegalLinkMode(); t |= 0x400;
        }
        switch (p.FlowModeCfg) {
        case 1: adv = 0x001; break;
        case 2: adv = 0x801; break;
        case 3: adv = 0x401; break;
        case 4: adv = 0xC01; break;
        default: illegalFlowMode();
        }
        // Auto-negotiation, restart and 1000 Mbit/s. The advertisement above carries no 10 or 100
        // Mbit/s modes.
        ctrl = 0x1240;
    }
    if (loopback) ctrl |= kCtrlLoop;
    HxXmPhyWrite(ctx, ctx, port, HXPHY_1000T_CTRL, t);
    HxXmPhyWrite(ctx, ctx, port, HXPHY_AUNE_ADV, adv);
    uint16_t ext = 0x20;
    if (p.PortUsage == 3) {
        ext = 0x21;  // large frames
        HxXmPhyWrite(ctx, ctx, port, HXPHY_BC_AUX_CTRL, 0x4400);
    }
    HxXmPhyWrite(ctx, ctx, port, HXPHY_BC_EXT_CTRL, ext);
    HxXmPhyWrite(ctx, ctx, port, HXPHY_CTRL, ctrl);
}

namespace {

// Step 2 of the GM PHY set-up: the downshift and the loopback speed of
// 1000-capable ports.
void gmExtSetup(HxDgAdapterContext* ctx, int port, bool loopback) {
    const HxGePort& p = ctx->Port[port];
    if (!(p.SpeedCapMask & 0x8)) return;
    if (!loopback) {
        if (autoMode(p) && p.LinkSpeedCfg == 1 && ctx->ChipId != 0xB3) {
            const uint16_t v = phyRd(ctx, port, HXPHY_GM_EXT_CTRL);
            // The mask clears bits 4-6 and 8-11 and keeps the rest: 0x0C68 becomes 0x0008, then
            // 0x0B78, or 0x0578 on chip 0xB6.
            phyWr(ctx, port, HXPHY_GM_EXT_CTRL, uint16_t((v & 0xF08Fu) | (ctx->ChipId == 0xB6 ? 0x570u : 0xB70u)));
        }
        return;
    }
    if (ctx->ChipId == 0xB3) {
        // Automatic speed loops back as 1000 (4). The value is the speed plus 2, shifted to bit 4:
        // 4 gives 0x60, 3 gives 0x50, 2 gives 0x40. The inner block ends the guard, so the write
        // after it is on the previous page again.
        const uint32_t s = p.LinkSpeedCfg == 1 ? 4u : p.LinkSpeedCfg;
        {
            PageGuard page(ctx, port, 2);
            phyWr(ctx, port, HXPHY_CTRL, uint16_t((s + 2u) << 4));
        }
        phyWr(ctx, port, HXPHY_GM_SPEC_CTRL, 0x8000);
    } else {
        phyWr(ctx, port, HXPHY_GM_SPEC_CTRL, 8);
    }
}

// Step 3: MDI crossover and the energy detect of the list-element chips.
void gmSpecSetup(HxDgAdapterContext* ctx, int port, bool loopback) {
    const HxGePort& p = ctx->Port[port];
    uint16_t v = phyRd(ctx, port, HXPHY_GM_SPEC_CTRL);
    if (loopback || !ctx->IsCopper) {
        // Clears the crossover bits but keeps the others, among them the 8 or 0x8000 that
        // gmExtSetup may just have written for loopback.
        v &= uint16_t(~0x0060u);
    } else if (ctx->ChipId == 0xB7) {
        v |= 0x30;
    } else {
        v = uint16_t((v & ~0x0300u) | 0x60u);
        if (ctx->ChipId == 0xB3 && autoMode(p) && p.LinkSpeedCfg == 1) v = uint16_t((v & ~0x7000u) | 0x2800u);
    }
    phyWr(ctx, port, HXPHY_GM_SPEC_CTRL, v);
}

// HxGmInitPhy gathers the values here and writes them out after its PHY reset. The 1 in adv is the
// IEEE 802.3 selector, which the helpers leave set.
struct GmRegs {
    uint16_t ctrl = 0, t1000 = 0, adv = 1;
};

void gmForced(HxDgAdapterContext* ctx, int port, bool loopback, GmRegs* r) {
    const HxGePort& p = ctx->Port[port];
    if (p.LinkModeCfg == 2) r->ctrl = kCtrlFull;
    if (p.MsModeCfg == 1) r->t1000 |= 0x1000;
    // Speeds 1 and 4 fall back to 100 Mbit/s on a port without the 1000 capability. Forced full
    // duplex at speed 3 gives 0x0100 | 0x2000 = 0x2100, and 0xA100 with the reset bit outside
    // loopback.
    switch (p.LinkSpeedCfg) {
    case 1:
    case 4: r->ctrl |= (p.SpeedCapMask & 0x8) ? kCtrlSpeed1000 : kCtrlSpeed100; break;
    case 2: break;
    case 3: r->ctrl |= kCtrlSpeed100; break;
    default: illegalSpeed();
    }
    // Pause in the GMAC control register: off without flow control and in
    // forced half duplex at 10/100 Mbit/s.
    const bool noPause = p.FlowModeCfg == 1 || (p.LinkModeCfg == 1 && (p.LinkSpeedCfg == 2 || p.LinkSpeedCfg == 3));
    HxWr8(ctx, portReg(kGmacCtrl, port), noPause ? 4 : 8);
    if (!loopback) r->ctrl |= kCtrlReset;
}

void gmAutoFibre(const HxGePort& p, GmRegs* r) {
    r->adv |= fibreDuplexBits(p.LinkModeCfg);
    r->adv |= fibrePauseBits(p.FlowModeCfg, false);
}

// The speed picks the candidate modes and the duplex setting then strikes out the unwanted ones,
// so this order matters. Speed 1, link mode 4 and flow mode 4 on a 1000-capable port: adv 0x1E1,
// without 0xA0 it is 0x141, with 0xC00 it is 0xD41; t1000 gains 0x200.
void gmAutoCopper(const HxGePort& p, GmRegs* r) {
    const bool g1000 = p.SpeedCapMask & 0x8, m10 = p.SpeedCapMask & 0x2, m100 = p.SpeedCapMask & 0x4;
    switch (p.LinkSpeedCfg) {
    case 1:
        if (g1000) r->t1000 |= 0x200;
        r->adv |= 0x1E0;
        break;
    case 2:
        if (m10) r->adv |= 0x60;
        break;
    case 3:
        if (m100) r->adv |= 0x1E0;
        break;
    case 4:
        if (g1000) r->t1000 |= 0x200;
        break;
    default: illegalSpeed();
    }
    switch (p.LinkModeCfg) {
    case 3:  // half duplex only
        r->t1000 &= uint16_t(~0x200u);
        r->adv &= uint16_t(~0x140u);
        break;
    case 4:  // full duplex only
        r->t1000 &= uint16_t(~0x100u);
        r->adv &= uint16_t(~0xA0u);
        break;
    case 5: break;
    default: illegalLinkMode();
    }
    switch (p.FlowModeCfg) {
    case 2: r->adv |= 0x800; break;
    case 3: r->adv |= 0x400; break;
    case 4: r->adv |= 0xC00; break;
    default: illegalFlowMode();
    }
}

void gmLeds(HxDgAdapterContext* ctx, int port) {
    uint16_t led = 0x4000, over = 0;
    if (ctx->PhyLedFlags & 1u) {
        if (ctx->ChipId == 0xB7) {
            led = 0x4200;
            phyWr(ctx, port, HXPHY_GM_PAGE, uint16_t((phyRd(ctx, port, HXPHY_GM_PAGE) & 0xFF0Fu) | 0xB0u));
        } else if (ctx->ChipId == 0xB3) {
            // The guard ends with this branch, so the LED control write below goes to the previous
            // page.
            PageGuard page(ctx, port, 3);
            phyWr(ctx, port, 0x10, 0x1777);
            phyWr(ctx, port, 0x11, 0x44AA);
        } else {
            led = (ctx->ChipId == 0xB6 && (ctx->PhyLedFlags & 8u)) ? 0x4141 : 0x4101;
            over = 8;
        }
    }
    phyWr(ctx, port, HXPHY_GM_LED_CTRL, led);
    if (over != 0) phyWr(ctx, port, HXPHY_GM_LED_OVER, over);
}

void gmTrace(HxDgAdapterContext* ctx, int port, const GmRegs& r) {
    if (!ctx->AdvancedPrint) return;
    const bool b7 = ctx->ChipId == 0xB7;
    const uint16_t ext = b7 ? 0 : phyRd(ctx, port, HXPHY_GM_EXT_CTRL);
    HxDgPrint(ctx, "Set PHY Ctrl=0x%04X\n", unsigned(r.ctrl));
    HxDgPrint(ctx, "Set 1000 B-T=0x%04X\n", unsigned(r.t1000));
    HxDgPrint(ctx, "Set Auto-Neg=0x%04X\n", unsigned(r.adv));
    HxDgPrint(ctx, "Set Ext Ctrl=0x%04X\n", unsigned(ext));
    HxDgPrint(ctx, "PHY Ctrl Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_CTRL)));
    if (!b7) HxDgPrint(ctx, "PHY 1000 Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_1000T_CTRL)));
    HxDgPrint(ctx, "PHY AnAd Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_AUNE_ADV)));
    if (!b7) HxDgPrint(ctx, "Ext Ctrl Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_GM_EXT_CTRL)));
    // The link bit of the status register latches low: the first read may show an earlier link
    // loss, the second shows the present state.
    HxDgPrint(ctx, "PHY Stat Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_STAT)));
    HxDgPrint(ctx, "PHY Stat Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_STAT)));
    HxDgPrint(ctx, "PHY Spec Reg=0x%04X\n", unsigned(phyRd(ctx, port, HXPHY_GM_SPEC_STAT)));
}

}  // namespace

void HxGmInitPhy(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, int loopback) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    const bool loop = loopback != 0;
    const bool aneg = autoMode(p);
    // Doubles as a presence check: without a good answer the set-up ends here, and PhyId1 holds
    // what the read left (0xFFFF for a dead PHY).
    if (HxGmPhyRead(ctx, io, port, HXPHY_ID1, &p.PhyId1) != HXMAC_PHY_OK) return;
    gmExtSetup(ctx, port, loop);
    if (ctx->IsT2) gmSpecSetup(ctx, port, loop);
    if (ctx->ChipId == 0xB3 && !ctx->IsCopper) {
        // Page 1 stays selected for the accesses that follow; a PageGuard would bring back the old
        // page.
        phyWr(ctx, port, HXPHY_GM_PAGE, 2);
        phyWr(ctx, port, HXPHY_GM_SPEC_CTRL, uint16_t((phyRd(ctx, port, HXPHY_GM_SPEC_CTRL) & 0xFC7Fu) | 0x0380u));
        phyWr(ctx, port, HXPHY_GM_PAGE, 1);
    }
    uint16_t c = phyRd(ctx, port, HXPHY_CTRL);
    // Forced modes drop the auto-negotiation bit along with the reset; the other control bits go
    // back as read.
    if (!aneg) c &= uint16_t(~kCtrlAneg);
    phyWr(ctx, port, HXPHY_CTRL, uint16_t(c | kCtrlReset));

    GmRegs r;
    r.t1000 = msBits(p.MsModeCfg);
    if (!aneg) {
        gmForced(ctx, port, loop, &r);
    } else {
        if (!ctx->IsCopper)
            gmAutoFibre(p, &r);
        else
            gmAutoCopper(p, &r);
        // Loopback starts no negotiation, so in auto mode the control word is then 0x4000 alone;
        // otherwise it is 0x1200.
        if (!loop) r.ctrl |= kCtrlAneg | kCtrlRestart;
    }
    if (ctx->ChipId != 0xB7) phyWr(ctx, port, HXPHY_1000T_CTRL, r.t1000);
    phyWr(ctx, port, HXPHY_AUNE_ADV, r.adv);
    // Control goes last, since its restart or reset bit must find the role and the advertisement
    // in place.
    phyWr(ctx, port, HXPHY_CTRL, uint16_t(loop ? r.ctrl | kCtrlLoop : r.ctrl));
    gmLeds(ctx, port);
    gmTrace(ctx, port, r);
    phyWr(ctx, port, HXPHY_GM_IMASK, 0x9480);
}

void HxMacInitPhy(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, int loopback) {
    if (!validPort(port)) return;
    if (ctx->IsGmac) {
        HxGmInitPhy(ctx, io, port, loopback);
        return;
    }
    if (!ctx->IsXmac) return;
    // An unlisted PHY type is left as it is.
    switch (ctx->Port[port].PhyType) {
    case HXGE_PHY_XMAC_INTERNAL: HxXmInitPhyInt(ctx, io, port, loopback); break;
    case HXGE_PHY_BROADCOM: HxXmInitPhyBc(ctx, io, port, loopback); break;
    default: break;
    }
}

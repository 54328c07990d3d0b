// The evaluation of an auto-negotiation result per PHY kind, and applying
// the resolved duplex and pause settings to the MAC once the link is up.
#include <cstdint>

#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

enum : int { kAnegOk = 0, kAnegFault = 1, kAnegUnresolved = 2 };

// Marks negotiation as still pending, which makes HxMacApplyLink leave the MAC alone for link
// modes 3 to 5 until a later evaluation succeeds.
int fail(HxGePort& p, int result) {
    p.AutoNegPending = 1;
    return result;
}

int evalXmInternal(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    const uint16_t partner = phyRd(ctx, port, HXPHY_AUNE_LP);
    const uint16_t resolved = phyRd(ctx, port, HXPHY_XM_RES_ABI);
    if (partner & 0x3000) return fail(p, kAnegFault);  // remote fault
    // Exactly one of the two bits must be set; both or neither counts as unresolved.
    // HxMacApplyLink treats duplex value 5 as full and 4 as not full.
    switch (resolved & 0x60) {
    case 0x20: p.DuplexMode = 5; break;
    case 0x40: p.DuplexMode = 4; break;
    default: return fail(p, kAnegUnresolved);
    }
    // Pause is worked out from our own setting and the partner's bits 0x180. With setting 4, a
    // partner value of 0x100 gives FlowCtrl 2, while 0x180 already matches the first test and
    // gives 4.
    const uint8_t f = p.FlowModeCfg;
    if ((f == 3 || f == 4) && (partner & 0x80))
        p.FlowCtrl = 4;
    else if (f == 4 && (partner & 0x180) == 0x100)
        p.FlowCtrl = 2;
    else if (f == 2 && (partner & 0x180) == 0x180)
        p.FlowCtrl = 3;
    else
        p.FlowCtrl = 1;
    p.Speed = 4;
    return kAnegOk;
}

int evalBroadcom(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    const uint16_t partner = phyRd(ctx, port, HXPHY_AUNE_LP);
    const uint16_t summary = phyRd(ctx, port, HXPHY_BC_AUX_STAT);
    if (partner & 0x2000) return fail(p, kAnegFault);
    switch (summary & 0x700) {
    case 0x700: p.DuplexMode = 5; break;
    case 0x600: p.DuplexMode = 4; break;
    default: return fail(p, kAnegUnresolved);
    }
    // Indexed by the low two summary bits: a summary of 0x0702 gives duplex 5 and, through index
    // 2, FlowCtrl 2.
    static const uint8_t kFlow[4] = {1, 3, 2, 4};
    p.FlowCtrl = kFlow[summary & 3u];
    p.Speed = 4;
    return kAnegOk;
}

int evalGm(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    if (phyRd(ctx, port, HXPHY_AUNE_LP) & 0x2000) return fail(p, kAnegFault);
    // Without capability bit 0x8 the master/slave result is not read and MsStatus keeps its
    // earlier value.
    if (p.SpeedCapMask & 0x8) {
        const uint16_t t = phyRd(ctx, port, HXPHY_1000T_STAT);
        if (t & 0x8000) {
            p.MsStatus = 4;
            return fail(p, kAnegFault);
        }
        p.MsStatus = (t & 0x4000) ? 2 : 3;
    }
    uint16_t s = phyRd(ctx, port, HXPHY_GM_SPEC_STAT);
    if (!(s & 0x0800)) {
        p.DuplexMode = 1;
        return fail(p, kAnegUnresolved);
    }
    p.DuplexMode = (s & 0x2000) ? 5 : 4;
    if (ctx->ChipId != 0xB7) {
        switch (s & 0xC000) {
        case 0x4000: p.Speed = 3; break;
        case 0x8000: p.Speed = 4; break;
        default: p.Speed = 2;
        }
        // The fibre PHY of chip 0xB3 reports its pause resolution 6 bits
        // higher, and always runs at 1000 Mbit/s.
        if (ctx->ChipId == 0xB3) {
            // Speed and duplex must be decoded before this shift, since it moves their bits away.
            // A value with 0x0300 set becomes 0x000C here, giving FlowCtrl 4.
            s = uint16_t(s >> 6);
            if (!ctx->IsCopper) p.Speed = 4;
        }
        switch (s & 0xC) {
        case 0xC: p.FlowCtrl = 4; break;
        case 0x4: p.FlowCtrl = 2; break;
        case 0x8: p.FlowCtrl = 3; break;
        default: p.FlowCtrl = 1;
        }
    } else {
        p.Speed = (s & 0x4000) ? 3 : 2;
    }
    // Pause also stays off at speeds below 4 with duplex 4: FlowCtrl 4 at speed 3 and duplex 4
    // writes 4, the same at speed 4 writes 8.
    const bool noPause = p.FlowCtrl == 1 || (p.Speed < 4 && p.DuplexMode == 4);
    HxWr8(ctx, portReg(kGmacCtrl, port), noPause ? 4 : 8);
    return kAnegOk;
}

}  // namespace

int HxMacAutoNegDone(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return kAnegFault;
    int r = kAnegFault;
    if (ctx->IsXmac) {
        switch (ctx->Port[port].PhyType) {
        case HXGE_PHY_XMAC_INTERNAL: r = evalXmInternal(ctx, port); break;
        case HXGE_PHY_BROADCOM: r = evalBroadcom(ctx, port); break;
        default: return kAnegFault;
        }
    } else {
        r = evalGm(ctx, port);
    }
    if (r != kAnegOk) return r;
    // Must be cleared before HxMacApplyLink, which otherwise returns early for link modes 3 to 5.
    // Its result is not needed: with the link down nothing is programmed, yet the negotiation
    // still counts as done.
    ctx->Port[port].AutoNegPending = 0;
    HxMacApplyLink(ctx, io, port);
    return kAnegOk;
}

// Returns 0 on every path, so only PortState 3 shows that the settings reached the MAC.
int HxMacApplyLink(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return 0;
    HxGePort& p = ctx->Port[port];
    if (!p.LinkUp) return 0;
    if (p.LinkModeCfg >= 3 && p.LinkModeCfg <= 5 && p.AutoNegPending) return 0;
    const bool full = p.DuplexMode == 3 || p.DuplexMode == 5;
    if (ctx->IsXmac) {
        const bool external = externalPhy(ctx, port);
        HxXmInitDupMd(ctx, io, port);
        HxXmInitPauseMd(ctx, io, port);
        // Set bits mask interrupts here, as HxMacIrqDisable writes 0xFFFF; an external PHY has
        // 0x0800 masked as well.
        xmWr16(ctx, port, kXmIrqMask, external ? 0xF94B : 0xF14B);
        uint16_t mmu = xmRd16(ctx, port, kXmMmuCtrl);
        if (external && full) mmu |= 0x0010;
        if (p.PhyType == HXGE_PHY_BROADCOM) {
            // Takes back the 0x0020 bit that HxMacIrqDisable sets in this register.
            phyWr(ctx, port, HXPHY_BC_AUX_CTRL, uint16_t(phyRd(ctx, port, HXPHY_BC_AUX_CTRL) & ~0x0020u));
            phyWr(ctx, port, HXPHY_BC_IMASK, 0xFBFD);
        }
        // Receiver and transmitter go on last, after duplex, pause and the PHY's interrupt mask
        // are in place.
        xmWr16(ctx, port, kXmMmuCtrl, uint16_t(mmu | 0x0003u));
    }
    if (ctx->IsGmac) {
        // Opposite sense to the XMAC mask: set bits enable, and HxMacIrqDisable writes 0.
        HxWr8(ctx, portReg(kGmIrqMask, port), 0x3A);
        uint16_t gp = gmRd16(ctx, port, kGmGpCtrl);
        if (full) gp |= 0x20;
        gmWr16(ctx, port, kGmGpCtrl, uint16_t(gp | 0x1800u));
    }
    p.PortState = 3;
    return 0;
}

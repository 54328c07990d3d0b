// Link-state polling: one link-up step per PHY kind for a port whose link is
// down, one check for a port whose link is up, and applying a forced link.
#include "engine/hardware/hxdglink.h"

#include <cstdint>
#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgled.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// Moves each port between link down and link up, one step per poll, choosing the routine by MAC
// and PHY type. LinkUp holds the result, while LinkBroken remembers that sync was lost. A GMAC or
// Broadcom link step that finds sync again only clears LinkBroken; a later poll then reads the
// abilities and either applies the forced mode or finishes auto-negotiation. The down checks clear
// LinkUp, after which the caller sets the LED and turns the MAC off.
constexpr uint8_t kLedLinkUp = 0x26, kLedLinkDown = 1;

template <typename... Args>
void trace(const HxDgAdapterContext* ctx, const char* format, Args... args) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, format, args...);
}

char portChar(int port) { return char('A' + port); }

// Modes 1 and 2 are the forced ones, which HxDgLinkUpApply turns into DuplexMode 2 and 3; every
// other value negotiates.
bool autoNeg(const HxGePort& p) { return p.LinkModeCfg != 1 && p.LinkModeCfg != 2; }

void unexpectedPhy() { std::printf("Unexpected PHY type"); }

bool phyRead(HxDgAdapterContext* ctx, int port, int reg, uint16_t* v) {
    return HxGmPhyRead(ctx, ctx, port, reg, v) == HXMAC_PHY_OK;
}

// The interrupt status is only traced. Bit 0x0400 of the specific status decides, and while it is
// set nothing changes.
void gmDownCheck(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    const uint16_t istat = phyRd(ctx, port, HXPHY_GM_ISTAT);
    if (istat & 0x0400) trace(ctx, "Link change event Port %c, IntStat=0x%04X\n", portChar(port), unsigned(istat));
    const uint16_t phyStat = phyRd(ctx, port, HXPHY_GM_SPEC_STAT);
    if (phyStat & 0x0400) return;
    trace(ctx, "Link broken Port %c, SpecStat=0x%04X\n", portChar(port), unsigned(phyStat));
    p.LinkUp = 0;
    // Makes the next HxDgGmLinkUp wait for sync before it reads any abilities.
    ctx->Queues[port].LinkBroken = 1;
    p.Speed = 1;
    const uint16_t adv = phyRd(ctx, port, HXPHY_AUNE_ADV);
    trace(ctx, "Auto-Neg.Adv=0x%04X\n", unsigned(adv));
    // Adds one bit to the advertisement and keeps the others, for flow mode 4 on chips other than
    // 0xB7.
    if (ctx->ChipId != 0xB7 && p.FlowModeCfg == 4) phyWr(ctx, port, HXPHY_AUNE_ADV, uint16_t(adv | 0x0800u));
}

void xmDownCheck(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    uint16_t v = xmRd16(ctx, port, kXmIrqSrc);
    if (v & 0x0800) {
        // Loss of sync must show twice before it counts.
        const uint16_t again = xmRd16(ctx, port, kXmIrqSrc);
        trace(ctx, "Double check INP_ASS %x %x\n", unsigned(v), unsigned(again));
        // Only the sync bit is taken from the second read. With v 0x0C00 and again 0 the result is
        // 0x0400: the sync loss is dismissed, but the remaining bit still takes the link down
        // below.
        v = uint16_t((v & ~0x0800u) | (again & 0x0800u));
    }
    if (v & 0x0800) {
        p.LinkUp = 0;
        trace(ctx, "Link down Port %c\n", portChar(port));
    }
    if (v & 0x0400) {
        p.LinkUp = 0;
        trace(ctx, "LIPA_RC Port %c\n", portChar(port));
    }
    // HxDgXmLinkUp starts from these saved bits, so events seen here aren't lost to it.
    if (!p.LinkUp) p.XmIsrcSaved = v;
}

void bcDownCheck(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    const uint16_t isrc = phyRd(ctx, port, HXPHY_BC_ISRC);
    if (isrc & 0x0002) trace(ctx, "Link change event Port %c, Stat=0x%04X\n", portChar(port), unsigned(isrc));
    const uint16_t aux = phyRd(ctx, port, 0x11);
    if (aux & 0x0100) return;
    trace(ctx, "Link broken Port %c (0x%04X)\n", portChar(port), unsigned(aux));
    p.LinkUp = 0;
    ctx->Queues[port].LinkBroken = 1;
    // Reads the register first so that only bit 0x0020 changes.
    phyWr(ctx, port, HXPHY_BC_AUX_CTRL, uint16_t(phyRd(ctx, port, HXPHY_BC_AUX_CTRL) | 0x0020u));
}

}  // namespace

// Callers store LpAbility and ResAbility first; the failure trace prints them.
void HxDgLinkAutoNegFinish(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    const HxDgPortQueues& q = ctx->Queues[port];
    // The link counts as up while HxMacAutoNegDone runs and is taken back if that returns nonzero.
    p.LinkUp = 1;
    trace(ctx, "AutoNeg Port %c ", portChar(port));
    if (HxMacAutoNegDone(ctx, ctx, port) == 0) {
        trace(ctx, "done\n");
    } else {
        trace(ctx, "failed, (LpAb=0x%04X, ResAb=0x%04X)\n", unsigned(q.LpAbility), unsigned(q.ResAbility));
        p.LinkUp = 0;
    }
}

// Marks the link up. A negotiating port leaves with DuplexMode 1; a forced one also gets its
// duplex, pause and control settings here.
void HxDgLinkUpApply(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t loopMode) {
    HxGePort& p = ctx->Port[port];
    p.LinkUp = 1;
    trace(ctx, "Link up, Port %c\n", portChar(port));
    p.AutoNegPending = 0;
    p.DuplexMode = 1;
    if (autoNeg(p)) return;
    p.DuplexMode = p.LinkModeCfg == 2 ? 3 : 2;
    p.FlowCtrl = 1;
    if (ctx->IsXmac) {
        HxXmInitDupMd(ctx, io, port);
        HxXmInitPauseMd(ctx, io, port);
    }
    // LinkModeCfg 2 with loopMode 3 on an external PHY gives 0x14. The internal XMAC PHY gets 0.
    uint32_t bits = 0;
    if (p.PhyType != HXGE_PHY_XMAC_INTERNAL) {
        if (p.DuplexMode == 3 || p.DuplexMode == 5) bits |= 0x10;
        if (loopMode == 3) bits |= 0x4;
    }
    HxMacSetCtrl(ctx, io, port, bits);
}

void HxDgLinkUpPoll(HxDgAdapterContext* ctx, int port, uint32_t loopMode) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    const int aneg = autoNeg(p) ? 1 : 0;
    // The GMAC test comes first, so PhyType only matters for the other MACs.
    if (ctx->IsGmac)
        HxDgGmLinkUp(ctx, port, loopMode, aneg);
    else if (p.PhyType == HXGE_PHY_XMAC_INTERNAL)
        HxDgXmLinkUp(ctx, port, loopMode, aneg);
    else if (p.PhyType == HXGE_PHY_BROADCOM)
        HxDgBcLinkUp(ctx, port, loopMode, aneg);
    else
        unexpectedPhy();
    // The step reports through LinkUp, not through a return value.
    if (p.LinkUp) HxDgSetLedReg(ctx, port, kLedLinkUp);
}

void HxDgLinkDownCheck(HxDgAdapterContext* ctx, int port) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    if (ctx->IsGmac)
        gmDownCheck(ctx, port);
    else if (p.PhyType == HXGE_PHY_XMAC_INTERNAL)
        xmDownCheck(ctx, port);
    else if (p.PhyType == HXGE_PHY_BROADCOM)
        bcDownCheck(ctx, port);
    else
        unexpectedPhy();
    // Runs on every call that finds LinkUp clear, even if it was clear before the check.
    if (!p.LinkUp) {
        HxDgSetLedReg(ctx, port, kLedLinkDown);
        HxMacRxTxDisable(ctx, ctx, port);
    }
}

// Works on one snapshot of the PHY status: bit 0x0004 is link, bit 0x0020 is negotiation complete.
void HxDgBcLinkUp(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int aneg) {
    HxDgPortQueues& q = ctx->Queues[port];
    const uint16_t isrc = phyRd(ctx, port, HXPHY_BC_ISRC);
    const uint16_t stat = phyRd(ctx, port, HXPHY_STAT);
    if (isrc & 0x0200) {
        // The PHY missed its link event: a loopback pulse restarts it.
        const uint16_t c = phyRd(ctx, port, HXPHY_CTRL);
        phyWr(ctx, port, HXPHY_CTRL, uint16_t(c | 0x4000u));
        // Writes back the value read before the pulse with the loopback bit cleared, leaving the
        // other control bits alone.
        phyWr(ctx, port, HXPHY_CTRL, uint16_t(c & ~0x4000u));
        trace(ctx, "No HCD Link event occured, BCOM C5 errata #1\n");
    }
    if (!q.LinkBroken) {
        if (!(stat & 0x0004)) {
            trace(ctx, "Link broken Port %c (0x%04X)\n", portChar(port), unsigned(stat));
            q.LinkBroken = 1;
            return;
        }
        q.LpAbility = phyRd(ctx, port, HXPHY_AUNE_LP);
        q.ResAbility = phyRd(ctx, port, HXPHY_1000T_STAT);
        if (!aneg)
            HxDgLinkUpApply(ctx, ctx, port, loopMode);
        else if (stat & 0x0020)
            HxDgLinkAutoNegFinish(ctx, port);
    } else if (stat & 0x0004) {
        trace(ctx, "Link in sync Port %c, PhyStat=0x%04X\n", portChar(port), unsigned(stat));
        // Ends the step here; the abilities are read on a later poll, if the link still holds.
        q.LinkBroken = 0;
    }
}

namespace {

// A resynchronised GM link: its events, the cable, the partner's role, and
// the resolved speed and duplex. False when the step ends with the link
// still broken.
bool gmInSync(HxDgAdapterContext* ctx, int port, uint32_t loopMode, uint16_t istat, uint16_t phyStat) {
    HxGePort& p = ctx->Port[port];
    HxDgPortQueues& q = ctx->Queues[port];
    trace(ctx, "Link in sync Port %c, SpecStat=0x%04X, Len=%u\n", portChar(port), unsigned(phyStat),
          unsigned((phyStat >> 7) & 7u));
    if (istat & 0x0400) trace(ctx, "Link status changed, PhyIsrc=0x%04X\n", unsigned(istat));
    if (ctx->IsCopper) {
        if (ctx->ChipId == 0xB3) {
            // The cable reading sits on page 5. The previous page is put back so that later
            // register accesses reach the page they expect.
            const uint16_t page = phyRd(ctx, port, HXPHY_GM_PAGE);
            phyWr(ctx, port, HXPHY_GM_PAGE, 5);
            p.CableLength = uint8_t(phyRd(ctx, port, HXPHY_GM_CABLE) & 7u);
            phyWr(ctx, port, HXPHY_GM_PAGE, page);
        } else {
            // Bits 7 to 9 hold the length code: 0x0180 gives 3.
            p.CableLength = uint8_t((phyStat >> 7) & 7u);
        }
        if (istat & 0x4000) trace(ctx, "Link speed changed, PhyIsrc=0x%04X\n", unsigned(istat));
        if ((phyStat & 0x0020) || (istat & 0x0020)) trace(ctx, "Downshift detected, PhyStat=0x%04X\n", unsigned(phyStat));
        if (phyStat & 0x0040) trace(ctx, "MDI Xover detected, PhyStat=0x%04X\n", unsigned(phyStat));
        if (phyStat & 0x0002) trace(ctx, "Polarity reversed, PhyStat=0x%04X\n", unsigned(phyStat));
        const uint16_t res = phyRd(ctx, port, HXPHY_1000T_STAT);
        trace(ctx, "ResAb=0x%04X (%c)\n", unsigned(res), (res & 0x4000) ? 'M' : 'S');
        // A wrap plug at 1000 Mbit/s makes the PHY its own partner: without
        // one the partner's bit is missing.
        if (loopMode == 4 && p.LinkSpeedCfg == 4 && !(res & 0x2000)) {
            q.ResAbility = res;
            trace(ctx, "No wrap plug connected\n");
            // Leaves before LinkBroken is cleared, so the next poll tests for the plug again.
            return false;
        }
    }
    q.LinkBroken = 0;
    // Unresolved speed and duplex still count as in sync; only DuplexMode falls back to 1.
    if (!(phyStat & 0x0800)) {
        p.DuplexMode = 1;
        trace(ctx, "Speed & Duplex not resolved, SpecStat=0x%04X\n", unsigned(phyStat));
        return true;
    }
    if (!ctx->IsCopper) {
        p.Speed = 4;
    } else {
        // Status 0xAC00 gives Speed 4 from its top two bits and DuplexMode 3 from bit 0x2000. Top
        // bits 00 and 11 both end up as Speed 2.
        switch (phyStat & 0xC000) {
        case 0x4000: p.Speed = 3; break;
        case 0x8000: p.Speed = 4; break;
        default: p.Speed = 2;
        }
    }
    p.DuplexMode = (phyStat & 0x2000) ? 3 : 2;
    return true;
}

}  // namespace

void HxDgGmLinkUp(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int aneg) {
    HxGePort& p = ctx->Port[port];
    HxDgPortQueues& q = ctx->Queues[port];
    uint16_t istat = 0, phyStat = 0;
    // A failed PHY read ends the step with the port's state unchanged, leaving the retry to the
    // next poll.
    if (!phyRead(ctx, port, HXPHY_GM_ISTAT, &istat)) return;
    // In loop mode 3 the link counts as up without looking at sync or negotiation.
    if (loopMode == 3) {
        p.LinkUp = 1;
        return;
    }
    // A negotiation error ends the step before sync is judged, so LinkBroken keeps its value.
    if (istat & 0x8000) {
        trace(ctx, "Auto-negotiation error Port %c, PhyIsrc=0x%04X\n", portChar(port), unsigned(istat));
        return;
    }
    if (!phyRead(ctx, port, HXPHY_GM_SPEC_STAT, &phyStat)) return;
    if (!q.LinkBroken) {
        if (!(phyStat & 0x0400)) {
            trace(ctx, "Link broken Port %c (0x%04X)\n", portChar(port), unsigned(phyStat));
            q.LinkBroken = 1;
            p.Speed = 1;
            return;
        }
        q.LpAbility = phyRd(ctx, port, HXPHY_AUNE_LP);
        q.ResAbility = phyRd(ctx, port, HXPHY_1000T_STAT);
        if (!aneg)
            HxDgLinkUpApply(ctx, ctx, port, loopMode);
        else if (phyRd(ctx, port, HXPHY_STAT) & 0x0020)
            HxDgLinkAutoNegFinish(ctx, port);
    } else if (phyStat & 0x0400) {
        gmInSync(ctx, port, loopMode, istat, phyStat);
    }
}

// The XMAC's link-up step with its short-event workaround: an XMAC whose
// receiver keeps counting short events after the link came up does not
// recover by itself; the port is stopped and set up again.
#include <cstdint>
#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgled.h"
#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

template <typename... Args>
void trace(const HxDgAdapterContext* ctx, const char* format, Args... args) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, format, args...);
}

char portChar(int port) { return char('A' + port); }

constexpr uint16_t kIsrcNoSync = 0x0800;  // "Interrupt Source" bit 11: receiver out of sync
constexpr uint16_t kIsrcAnegDone = 0x0080;
constexpr uint32_t kGpLinkDown = 0x1;     // "General Pupose" bit 0

uint32_t shortEvents(HxDgAdapterContext* ctx, int port) {
    uint32_t n = 0;
    MacUpdateStats(ctx, ctx, port);
    XmMacStatistic(ctx, ctx, port, kXmStatShortEvents, &n);
    return n;
}

// In sync: restart on short events, else take the link (forced) or the
// auto-negotiation result. The new accumulated interrupt bits.
uint16_t xmInSync(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int aneg, uint16_t now, uint16_t s) {
    HxDgPortQueues& q = ctx->Queues[port];
    const uint32_t shorts = shortEvents(ctx, port);
    trace(ctx, "Old Shorts = %ld, New Shorts = %ld\n", long(q.ShortEvents), long(shorts));
    const uint32_t fresh = shorts - q.ShortEvents;
    bool restart = false;
    if (ctx->DgXmWkType == 0)
        restart = fresh > 2;
    else if (ctx->DgXmWkType == 1)
        restart = fresh != 0;
    else
        std::printf("DgXmWkType: invalid value");
    if (restart) {
        trace(ctx, "Short Event Count Restart Port %c\n", portChar(port));
        HxDgXmPortRestart(ctx, port, loopMode);
        return 0;
    }
    if (!aneg) {
        const uint32_t gp = xmRd32(ctx, port, kXmGp);
        uint16_t stat = 0, ctrl = 0;
        HxXmPhyRead(ctx, ctx, port, HXPHY_STAT, &stat);
        if (!(gp & kGpLinkDown) || (stat & 0x0004)) HxDgLinkUpApply(ctx, ctx, port, loopMode);
        HxXmPhyRead(ctx, ctx, port, HXPHY_CTRL, &ctrl);
        q.ResAbility = (ctrl & 0x0100) ? 0x20 : 0x40;
        return s;
    }
    if (!(now & kIsrcAnegDone) && !(s & kIsrcAnegDone)) return s;
    if (!(now & kIsrcAnegDone)) trace(ctx, "AND detected via IsrcSum!\n");
    HxXmPhyRead(ctx, ctx, port, HXPHY_AUNE_LP, &q.LpAbility);
    HxXmPhyRead(ctx, ctx, port, HXPHY_XM_RES_ABI, &q.ResAbility);
    HxDgLinkAutoNegFinish(ctx, port);
    return 0;
}

}  // namespace

void HxDgXmLinkUp(HxDgAdapterContext* ctx, int port, uint32_t loopMode, int aneg) {
    HxGePort& p = ctx->Port[port];
    HxDgPortQueues& q = ctx->Queues[port];
    uint16_t s = p.XmIsrcSaved;
    if (!q.LinkBroken) {
        // The source clears when read: s gathers what the polls saw. Sync is
        // judged on this read alone, or one lost sync kept in s would hold
        // the port out of sync for ever.
        const uint16_t now = xmRd16(ctx, port, kXmIrqSrc);
        s |= now;
        if (!(now & kIsrcNoSync)) {
            s = xmInSync(ctx, port, loopMode, aneg, now, s);
        } else if (!(xmRd16(ctx, port, kXmIrqSrc) & kIsrcNoSync)) {
            trace(ctx, "else 4\n");
        } else if (!(xmRd16(ctx, port, kXmIrqSrc) & kIsrcNoSync)) {
            trace(ctx, "else 3\n");
        } else {
            q.LinkBroken = 1;
            trace(ctx, "Link broken Port %c (0x%04X)\n", portChar(port), unsigned(s));
            s = 0;
        }
    } else {
        const bool gpDown = xmRd32(ctx, port, kXmGp) & kGpLinkDown;
        const bool noSync = xmRd16(ctx, port, kXmIrqSrc) & kIsrcNoSync;
        if (!gpDown && !noSync) {
            trace(ctx, "Link in sync, Restart Port %c\n", portChar(port));
            HxDgXmPortRestart(ctx, port, loopMode);
            s = 0;
        } else {
            trace(ctx, noSync ? "else 1\n" : "else 2\n");
        }
    }
    p.XmIsrcSaved = s;
}

void HxDgXmPortRestart(HxDgAdapterContext* ctx, int port, uint32_t loopMode) {
    trace(ctx, " XMAC Errata #1: Reset Port %c\n", portChar(port));
    HxDgSetLedReg(ctx, port, 1);
    HxGeStopPort(ctx, ctx, port, 3, 2);
    HxGeInitPort(ctx, ctx, port);
    if (loopMode == 3) HxMacInitPhy(ctx, ctx, port, 1);
    ctx->Port[port].LinkUp = 0;
    ctx->Queues[port].ShortEvents = shortEvents(ctx, port);
    ctx->Queues[port].LinkBroken = 0;
}

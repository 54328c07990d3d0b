// One link run: the ports started without the board's link wait, the links
// polled every 100 ms for LinkSecs seconds while the test frames pass, then
// the counts and the check of the run's kind.
#include <cstdint>
#include <initializer_list>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdglinktest.h"

namespace {

// Drives one timed link run and gives its verdict. HxDgLinkRun fills a Run with the port range and
// duplex choice, sets up the rings before the board start, then alternates waitTicks and pollLinks
// until the run timer ends. pollLinks compares each port's link with its state in the previous
// pass: a fresh link goes through linkCameUp, and a port that is up ends in collect, which adds to
// the counts kept in the Run. Afterwards those counts, the MAC counters and the expected-result
// lookups decide the outcome.
constexpr int32_t kRunTimer = 1;
constexpr uint32_t kPollTicks = 2;
constexpr uint32_t kFrameBytes = 59;
constexpr uint32_t kFrameControl = 0x60000000u;
constexpr uint32_t kRxBufferBytes = 10000;
// The receive buffer lies behind the two test frames: received frames must
// not overwrite the frames the ports go on sending.
constexpr uint32_t kRxBufferOffset = 0x100;
constexpr uint32_t kRxRing = 20, kTxRing = 10, kLeRing = 128;
constexpr uint32_t kQueueCurrDescLow = 0x0420, kQueueCurrDescHigh = 0x0424;
constexpr uint32_t kRxCmdHalfDuplex = 0x100;
constexpr uint32_t kXmRxOkCounter = 0x300;
constexpr uint32_t kGmRxUnicast = 0x100, kGmRxBroadcast = 0x108, kGmRxMulticast = 0x118;
constexpr uint16_t kMsConfigFault = 0x8000;  // 1000BASE-T status: master/slave configuration fault

char letter(int port) { return char('A' + port); }
bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

template <typename... Args>
void trace(const HxDgAdapterContext* ctx, const char* format, Args... args) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, format, args...);
}

// wasUp is the link state the previous pass left behind, so LinkUp without wasUp marks a fresh
// link.
struct PortCount {
    bool wasUp = false;
    uint32_t sent = 0, received = 0;
};

struct Run {
    HxDgAdapterContext* ctx;
    uint32_t mode, frames;
    int first, last;
    bool half;
    PortCount port[2];
    // The frames lie back to back, port 0's at frames and port 1's at frames + 59; the pair takes
    // 118 bytes, less than kRxBufferOffset (256).
    uint32_t frameOf(int p) const { return frames + kFrameBytes * uint32_t(p); }
    uint32_t rxBuffer() const { return ctx->PatternArea + kRxBufferOffset; }
};

void setUpRings(Run& r) {
    for (int p = r.first; p <= r.last; ++p) {
        // sendFrame and collect branch on IsT2 in the same way, so the rings built here must match
        // the path they take.
        if (r.ctx->IsT2)
            HxDgLeInitPort(r.ctx, p, kLeRing, kLeRing, kLeRing, 3 * kLeRing);
        else
            HxDgDescInit(r.ctx, p, kRxRing, kTxRing, kTxRing);
    }
}

void sendFrame(Run& r, int p) {
    HxDgAdapterContext* ctx = r.ctx;
    if (ctx->IsT2) {
        // On this path a frame counts as sent once the put returns 0. On the descriptor path
        // below, collect counts it when its transmit descriptor comes back.
        if (HxDgLePutTxPacket(ctx, p, 1, r.frameOf(p), kFrameBytes, 0, 0, 0, 0, 0, 0) == 0) ++r.port[p].sent;
        return;
    }
    HxDgDescToBrd(ctx, p, HXDG_Q_XA, 0, r.frameOf(p), kFrameBytes, kFrameControl, nullptr);
    HxDgStartQueue(ctx, p, HXDG_Q_XA);
}

// The link has just come up: queues, filter, duplex and the first frame.
void linkCameUp(Run& r, int p) {
    HxDgAdapterContext* ctx = r.ctx;
    const HxGePort& port = ctx->Port[p];
    trace(ctx, "Link comes up on Port %c\n", letter(p));
    if (!ctx->IsT2) {
        const HxDgPortQueues& q = ctx->Queues[p];
        // Both queues are pointed at their ring's current put entry, or at 0 if there is none. The
        // high half is written as 0, so the address must fit in 32 bits.
        HxWr32(ctx, port.RxQBase + kQueueCurrDescLow, q.Put[HXDG_Q_RX] ? HxDgOsVirt2Phys(q.Put[HXDG_Q_RX]) : 0u);
        HxWr32(ctx, port.RxQBase + kQueueCurrDescHigh, 0);
        HxWr32(ctx, port.XaQBase + kQueueCurrDescLow, q.Put[HXDG_Q_XA] ? HxDgOsVirt2Phys(q.Put[HXDG_Q_XA]) : 0u);
        HxWr32(ctx, port.XaQBase + kQueueCurrDescHigh, 0);
    }
    HxMacPromiscMode(ctx, ctx, p, 1);
    if (r.half && r.mode == HXDG_LOOP_MAC) HxMacSetRxCmd(ctx, ctx, p, kRxCmdHalfDuplex);
    // This condition is the exact opposite of the one in pollLinks: a port gets either one frame
    // here plus the diagnostic mode, or a new frame in every pass.
    if (!r.half && port.LinkModeCfg != 2) {
        HxXmSetModeFlag(ctx, ctx, p);
        // The diagnostic transmit mode keeps the line busy (the XMAC repeats
        // its frame, the PHYs of chips 0xB3 and 0xB6 generate frames), so
        // that the partner's receive queue fills and pause frames flow.
        HxMacSetDiagMode(ctx, ctx, p, 1);
        sendFrame(r, p);
        trace(ctx, "Start Sending Frames\n");
    }
}

// Returned descriptors or status elements of the pass.
void collect(Run& r, int p) {
    HxDgAdapterContext* ctx = r.ctx;
    if (ctx->IsT2) {
        HxDgLePutRxBuf(ctx, p, r.rxBuffer(), kRxBufferBytes, 0, 0);
        uint32_t status = 0, flags = 0;
        uint8_t control = 0;
        uint16_t length = 0;
        // Drains every waiting status element. Bit 0 of control picks the port to credit, which
        // need not be p, the port being polled.
        while (HxDgLeGetStatus(ctx, &status, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0)
            if (flags & HXDG_LE_ST_F_RX) ++r.port[control & 1].received;
        return;
    }
    // At most one transmit and one receive descriptor are taken back per pass, so these counts
    // show that traffic flows, not how much.
    if (HxDgDescFromBrd(ctx, p, HXDG_Q_XA)) ++r.port[p].sent;
    HxDgDescToBrd(ctx, p, HXDG_Q_RX, 0, r.rxBuffer(), kRxBufferBytes, kFrameControl, nullptr);
    HxDgStartQueue(ctx, p, HXDG_Q_RX);
    if (HxDgDescFromBrd(ctx, p, HXDG_Q_RX)) ++r.port[p].received;
}

void pollLinks(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    for (int p = r.first; p <= r.last; ++p) {
        HxGePort& port = ctx->Port[p];
        if (!port.LinkUp) {
            HxDgLinkUpPoll(ctx, p, r.mode);
            if (r.mode == HXDG_LOOP_MAC) HxMacSetCtrl(ctx, ctx, p, 0x1);
        } else {
            HxDgLinkDownCheck(ctx, p);
        }
        // Tested after the poll above, so a link found in this pass is set up in the same pass. A
        // link that drops clears wasUp, and its return runs linkCameUp again.
        if (port.LinkUp && !r.port[p].wasUp) linkCameUp(r, p);
        r.port[p].wasUp = port.LinkUp != 0;
        if (!port.LinkUp) continue;
        if (r.half || port.LinkModeCfg == 2) {
            sendFrame(r, p);
            trace(ctx, "s");
        }
        collect(r, p);
    }
}

void waitTicks(HxDgAdapterContext* ctx, uint32_t ticks) {
    // A cancel ends the wait early; pollLinks still runs once more before HxDgLinkRun looks at the
    // flag.
    const uint32_t start = HxDgOsTicks(ctx);
    while (HxDgOsTicks(ctx) - start < ticks && !cancelled()) HxDgOsSleep(10);
}

uint32_t framesReceived(HxDgAdapterContext* ctx, int p) {
    uint32_t total = 0, v = 0;
    // The XMAC statistics are updated before its single counter is read. The other MAC has no
    // total here, so three counters are added; a read that fails adds nothing, e.g. 3 + 1 + failed
    // = 4.
    if (ctx->IsXmac) {
        MacUpdateStats(ctx, ctx, p);
        if (XmMacStatistic(ctx, ctx, p, kXmRxOkCounter, &v) == 0) total = v;
        return total;
    }
    for (uint32_t counter : {kGmRxUnicast, kGmRxBroadcast, kGmRxMulticast})
        if (GmMacStatistic(ctx, ctx, p, counter, &v) == 0) total += v;
    return total;
}

// A link that stays down is the right outcome where the tables expect none:
// two ends without a common duplex mode, or a master/slave configuration
// fault the PHY reports.
bool downAsExpected(Run& r, int p, int partner, int pauseFlag) {
    HxDgAdapterContext* ctx = r.ctx;
    if (partner < 0) return false;
    // A pause run consults the duplex expectation alone. Otherwise a fault must be expected for
    // the partner and also be reported by the PHY; a failed PHY read counts as not expected.
    if (pauseFlag) return HxDgLinkExpectedDuplex(ctx, partner) == kHxDgLinkNone;
    if (HxDgLinkExpectedMs(ctx, partner) != kHxDgMsFault) return false;
    uint16_t status = 0;
    return HxMacPhyRead(ctx, ctx, p, HXPHY_1000T_STAT, &status) == 0 && (status & kMsConfigFault);
}

}  // namespace

int HxDgLinkRun(HxDgAdapterContext* ctx, uint32_t mode, uint32_t frames, int port, int partner, int pauseFlag) {
    const int ports = int(hxge::portCount(ctx));
    // A negative port means all: with two ports, -1 gives 0..1 and 1 gives 1..1. With no ports,
    // last becomes -1 and the check below refuses the run.
    Run r{ctx, mode, frames, port < 0 ? 0 : port, port < 0 ? ports - 1 : port, false, {}};
    if (r.first < 0 || r.last >= ports || r.last < r.first) return HXDG_LINK_NO_LINK;
    // One end with LinkModeCfg 1 or 3, the partner included, makes the whole run half duplex for
    // every port in it.
    for (int p = r.first; p <= r.last; ++p) r.half = r.half || ctx->Port[p].LinkModeCfg == 1 || ctx->Port[p].LinkModeCfg == 3;
    if (partner >= 0 && partner < ports)
        r.half = r.half || ctx->Port[partner].LinkModeCfg == 1 || ctx->Port[partner].LinkModeCfg == 3;
    setUpRings(r);
    const int started = HxDgStartBrd(ctx, mode, port, 0, 0, 1);
    if (started != 0) return started;

    const uint32_t secs = HxDgParaGetClamped("LinkSecs");
    HxDgTimer(ctx, kRunTimer, secs);
    // A link already up after the start is taken as seen, so linkCameUp handles just those that
    // come up during the run.
    for (int p = r.first; p <= r.last; ++p) r.port[p].wasUp = ctx->Port[p].LinkUp != 0;
    while (!HxDgTimer(ctx, kRunTimer, 0)) {
        // A cancelled run returns 0 without any verdict.
        if (cancelled()) return 0;
        waitTicks(ctx, kPollTicks);
        pollLinks(r);
    }

    if (!pauseFlag) HxDgPrint(ctx, "\t");
    // Cleared when a port sent nothing, and passed to the final check while the loop goes on. A
    // port without link or reception ends the run at once instead.
    int sent = 1;
    for (int p = r.first; p <= r.last; ++p) {
        if (!ctx->Port[p].LinkUp) {
            if (downAsExpected(r, p, partner, pauseFlag)) {
                HxDgPrint(ctx, "No Link Port %c (as expected), ", letter(p));
                return 0;
            }
            HxDgPrint(ctx, "No Link Port %c, ", letter(p));
            return HXDG_LINK_NO_LINK;
        }
        if (r.port[p].sent == 0) {
            HxDgPrint(ctx, "No Tx Port %c, ", letter(p));
            sent = 0;
            continue;
        }
        const uint32_t received = framesReceived(ctx, p);
        // Either source is enough: no returned receive buffer but 5 frames in the MAC counter
        // still passes.
        if (r.port[p].received == 0 && received == 0) {
            HxDgPrint(ctx, "No Rx Port %c", letter(p));
            if (mode == HXDG_LOOP_WRAP || mode == HXDG_LOOP_REPEATER)
                HxDgPrint(ctx, r.half ? " (ok4HD) " : " (connected ?) ");
            return HXDG_LINK_NO_LINK;
        }
    }
    return pauseFlag ? HxDgCheckPauseResult(ctx, partner, sent, mode) : HxDgCheckMsResult(ctx, partner, sent);
}

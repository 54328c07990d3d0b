// The station link wait, the statistics the station tables show, and the
// echo test (901, 902): numbered frames to a repeater station on the far end
// of the cable, each checked for its number, length and content when it
// comes back.
#include "engine/testmodules/hxdgmon.h"

#include <algorithm>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglem.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdgloop.h"

// Locally administered, so no adapter of the bench has it.
const uint8_t HxDgWakeSourceAddr[6] = {0x02, 0x57, 0x41, 0x4B, 0x45, 0x01};

namespace {

constexpr uint32_t kFrameControl = kHxDgDescStf | kHxDgDescEof;
// All three bits must be set for a descriptor to count as a finished frame, so receiveDesc
// compares the masked value with the whole mask instead of testing for non-zero.
constexpr uint32_t kRxComplete = kHxDgDescStf | kHxDgDescEof | kHxDgDescStatusValid;
constexpr uint32_t kQueueCurrDesc = 0x0420;
constexpr uint16_t kXmRxFifoJumbo = 0x10;
constexpr uint32_t kLinkPollMode = 4;
constexpr uint32_t kLinkWaitTicks = 2;

// Echo buffers: 12 of 5120 bytes in DmaArea, 11 of them with the adapter.
constexpr uint32_t kEchoBuffers = 12, kEchoBufLen = 5120;
// At 64 bytes the second number lies at offset 60, clear of the first one at 14 to 17; at 4096 a
// frame still fits a 5120-byte buffer.
constexpr uint32_t kFrameMin = 64, kFrameMax = 4096;  // the sequence words and what every buffer holds
constexpr int32_t kRxTimer = 1, kTxTimer = 2;
// The receive time starts anew with each frame taken from the adapter, so it measures silence, not
// the length of the run.
constexpr uint32_t kRxTimeoutSec = 5, kTxTimeoutSec = 1;

// Counter offsets (XMAC counter numbers, GMAC counter offsets).
struct StatCounters {
    // A shortB of 0 means the MAC has no second short-event counter; HxDgReadStationStats then
    // adds nothing.
    uint32_t shortA, shortB, fcs, pauseTx, pauseRx, overflow;
};
constexpr StatCounters kXmCounters = {0x348, 0, 0x354, 0x2A0, 0x318, 0x334};
constexpr StatCounters kGmCounters = {0x150, 0x158, 0x120, 0x1D0, 0x110, 0x1B0};

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// Picks the reader that fits the MAC, so a counter number must come from that MAC's own table.
uint32_t stat(HxDgAdapterContext* ctx, int port, uint32_t counter) {
    uint32_t v = 0;
    if (ctx->IsXmac)
        XmMacStatistic(ctx, ctx, port, counter, &v);
    else
        GmMacStatistic(ctx, ctx, port, counter, &v);
    return v;
}

// Stores byte by byte because the frame number sits at offset 14, which is not word aligned, and
// so that the byte order does not depend on the host: 0x01020304 becomes 04 03 02 01.
void putLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t getLe32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// The link came back on the XMAC's internal PHY: every receive descriptor
// the adapter finished but nobody collected goes back to it, and the queues
// start again where the engine stands.
void rearmXmacReceive(HxDgAdapterContext* ctx, int port, uint32_t length) {
    HxDgPortQueues& q = ctx->Queues[port];
    // Without a receive descriptor to start from there is nothing to hand back.
    if (q.Get[0] == 0) return;
    uint32_t at = q.Get[0];
    // The bound ends the walk even if the links lead neither to an owned descriptor nor to the put
    // position.
    for (uint32_t guard = 0; guard < 4096; ++guard) {
        HxDgDesc* d = reinterpret_cast<HxDgDesc*>(HxDgPtr(at));
        const uint32_t ctrl = HxDgToLe32(d->Ctrl);
        // An owned descriptor is still with the adapter, and at the put position the descriptors
        // handed out end; everything before either is finished but uncollected.
        if ((ctrl & kHxDgDescOwn) || at == q.Put[0]) break;
        // The length field holds the received frame's length by now, so the buffer length is
        // written back before ownership passes; the upper 16 control bits are kept. The frames in
        // these descriptors are given up.
        d->Ctrl = HxDgToLe32((ctrl & 0xFFFF0000u) | (length & kHxDgDescLenMask) | kHxDgDescOwn);
        at = d->NextVirt;
    }
    const HxGePort& p = ctx->Port[port];
    HxWr32(ctx, p.RxQBase + kQueueCurrDesc, HxDgOsVirt2Phys(q.Get[0]));
    HxWr32(ctx, p.RxQBase + kQueueCurrDesc + 4, 0);
    // Transmission resumes where the next frame will be put, not at one left behind by the broken
    // link; passes() takes that frame off its count and sends it again.
    if (q.Put[1] != 0) {
        HxWr32(ctx, p.XaQBase + kQueueCurrDesc, HxDgOsVirt2Phys(q.Put[1]));
        HxWr32(ctx, p.XaQBase + kQueueCurrDesc + 4, 0);
    }
    HxMacPromiscMode(ctx, ctx, port, 1);
    HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(port) * 0x80, kXmRxFifoJumbo);
    HxDgStartQueue(ctx, port, HXDG_Q_RX);
}

}  // namespace

// Waits without a time limit until the link is up: 0 then, 1 for a port other than 0 or 1 or when
// the user cancels. The length is the receive buffer size that re-armed descriptors get.
uint8_t HxDgStationLinkWait(HxDgAdapterContext* ctx, int port, uint8_t sync, uint32_t length) {
    if (port < 0 || port > 1) return 1;
    ctx->Queues[port].LinkBroken = sync;
    // The flag is cleared first, so an old "up" cannot end the wait before the link has been
    // polled once.
    ctx->Port[port].LinkUp = 0;
    while (!ctx->Port[port].LinkUp) {
        HxDgLinkUpPoll(ctx, port, kLinkPollMode);
        if (ctx->Port[port].LinkUp) break;
        const uint32_t until = HxDgOsTicks(ctx) + kLinkWaitTicks;
        // The signed difference survives the tick counter's wrap: with now at 0xFFFFFFFF and until
        // at 1 it is -2, so the wait goes on.
        while (int32_t(HxDgOsTicks(ctx) - until) < 0) {
            // Tested inside the short wait too, so that a cancel need not sit out the remaining
            // ticks.
            if (cancelled()) return 1;
            HxDgOsSleep(1000 / kHxDgTicksPerSecond);
        }
        if (cancelled()) return 1;
    }
    // The list-element adapter is left out because the re-arming walks descriptor rings.
    if (ctx->Port[port].PhyType == HXGE_PHY_XMAC_INTERNAL && !ctx->IsT2) rearmXmacReceive(ctx, port, length);
    return 0;
}

void HxDgReadStationStats(HxDgAdapterContext* ctx, int port, HxDgStationStats* s) {
    const StatCounters& c = ctx->IsXmac ? kXmCounters : kGmCounters;
    if (ctx->IsXmac) MacUpdateStats(ctx, ctx, port);
    // On the GMAC this is the sum of two counters, on the XMAC the single one.
    s->shortEvents = stat(ctx, port, c.shortA) + (c.shortB ? stat(ctx, port, c.shortB) : 0);
    s->fcsErrors = stat(ctx, port, c.fcs);
    s->pauseTx = stat(ctx, port, c.pauseTx);
    s->pauseRx = stat(ctx, port, c.pauseRx);
}

// Makes no MacUpdateStats call of its own; report() calls it straight after HxDgReadStationStats,
// which does that on the XMAC.
uint32_t HxDgReadRxOverflows(HxDgAdapterContext* ctx, int port) {
    return stat(ctx, port, ctx->IsXmac ? kXmCounters.overflow : kGmCounters.overflow);
}

// Speed 4 is 1000 Mbps, as the loopback prints a speed as 10 to the power of Speed - 1. A copper
// PHY qualifies only on an adapter marked as copper.
bool HxDgStationRoleApplies(const HxDgAdapterContext* ctx, int port) {
    const HxGePort& p = ctx->Port[port];
    if (p.PhyType == HXGE_PHY_XMAC_INTERNAL || p.Speed != 4) return false;
    return !(p.PhyType == HXGE_PHY_GM_COPPER && !ctx->IsCopper);
}

namespace {

// State of one echo run. given and rxTaken count on without wrapping, and buffer() folds them into
// the 12 buffers; received counts good frames, corrupted is kept apart, and sending is true while
// the one transmit frame is with the adapter.
struct Echo {
    HxDgAdapterContext* ctx;
    int port;
    uint32_t loopMode, frameLen, n;
    bool broadcast;
    uint8_t own[6];
    uint8_t* frame;
    uint32_t given = 0, rxTaken = 0;
    uint32_t sent = 0, received = 0, outOfOrder = 0, corrupted = 0, last = 0;
    bool sending = false;

    // Index 13 gives the second buffer, DmaArea + 5120.
    uint32_t buffer(uint32_t i) const { return ctx->DmaArea + (i % kEchoBuffers) * kEchoBufLen; }
};

// reset matters to the list-element unit alone; the descriptor rings are simply built anew.
void buildQueues(Echo& e, bool reset) {
    HxDgAdapterContext* ctx = e.ctx;
    if (ctx->IsT2) {
        if (reset) HxDgLeReset(ctx);
        HxDgLeInitPort(ctx, e.port, 128, 128, 128, 128);
    } else {
        HxDgDescInit(ctx, e.port, 96, 12, 12);
    }
}

// given moves on only when the adapter took the buffer, so a refused one is offered again at the
// next call and the order stays unbroken.
void giveRx(Echo& e) {
    HxDgAdapterContext* ctx = e.ctx;
    if (ctx->IsT2) {
        if (HxDgLePutRxBuf(ctx, e.port, e.buffer(e.given), kEchoBufLen, 0, 0) == 0) ++e.given;
        return;
    }
    e.given += HxDgDescToBrd(ctx, e.port, HXDG_Q_RX, 0, e.buffer(e.given), kEchoBufLen, kFrameControl, nullptr);
    HxDgStartQueue(ctx, e.port, HXDG_Q_RX);
}

void progress(const Echo& e) {
    // Sending and receiving make up half the bar each: 100 sent and 80 received of 200 give 25 +
    // 20 = 45. The 64-bit products keep large counts from overflowing, and n is at least 1.
    HxDgProgress(e.ctx, int(uint64_t(e.sent) * 50 / e.n + uint64_t(e.received) * 50 / e.n));
}

// A frame with the test's length and its number twice: in order or not.
void goodFrame(Echo& e, const uint8_t* f) {
    const uint32_t seq = getLe32(f + 14);
    // Above 10 frames n / 10 is at least 1, so the remainder is defined.
    if (e.n > 10 && e.received % (e.n / 10) == 0) {
        HxDgPrint(e.ctx, "i");
        progress(e);
    }
    // The number just seen becomes the new base, so a gap counts once: 1, 2, 4, 5 is one frame out
    // of order. A swap costs more: 1, 3, 2, 4 counts three.
    if (seq != e.last + 1) {
        if (e.ctx->AdvancedPrint) HxDgPrint(e.ctx, "\nReceived packet %d out of order\n", int(seq));
        ++e.outOfOrder;
    }
    e.last = seq;
}

// In broadcast mode any destination is accepted; otherwise the answer must be addressed to this
// port's own station address.
bool unexpected(const Echo& e, const uint8_t* f) {
    if (e.broadcast || std::equal(f, f + 6, e.own)) return false;
    if (e.ctx->AdvancedPrint) {
        HxDgPrint(e.ctx, "\nUnexpected Packet received! Header: ");
        for (int i = 0; i < 14; ++i) HxDgPrint(e.ctx, "%02x ", unsigned(f[i]));
        HxDgPrint(e.ctx, "\n");
    }
    return true;
}

bool intact(const Echo& e, const uint8_t* f, uint32_t length) {
    // The length is compared first, so a short frame is rejected before the second number is read
    // from bytes it did not fill.
    return length == e.frameLen && getLe32(f + 14) == getLe32(f + e.frameLen - 4);
}

void corruptedFrame(Echo& e) {
    if (e.ctx->AdvancedPrint) HxDgPrint(e.ctx, "\nReceived corrupted packet\n");
    ++e.corrupted;
}

// Every completed receive descriptor; the frame lies in the buffer the
// descriptor names.
void receiveDesc(Echo& e) {
    HxDgAdapterContext* ctx = e.ctx;
    while (HxDgDesc* d = HxDgDescFromBrd(ctx, e.port, HXDG_Q_RX)) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Get\n");
        // Counted ahead so that goodFrame sees the new total for its progress mark; each branch
        // that rejects the frame takes the count back.
        ++e.received;
        const uint32_t ctrl = HxDgToLe32(d->Ctrl);
        const uint32_t length = ctrl & kHxDgDescLenMask;
        const uint8_t* f = HxDgPtr(d->BufVirt);
        // Tested before the status bits, so foreign traffic counts neither as received nor as
        // corrupted.
        if (unexpected(e, f)) {
            --e.received;
        } else if ((ctrl & kRxComplete) == kRxComplete) {
            if (intact(e, f, length)) {
                goodFrame(e, f);
            } else {
                corruptedFrame(e);
                --e.received;
            }
        } else {
            // A frame with a bad status is not added to corrupted; unless made up for otherwise,
            // it shows up as lost in report().
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nReceiving error!\n");
            --e.received;
        }
        HxDgCheckRxDesc(ctx, d, 4, 0);
        // With 11 of 12 buffers out, this hands over the one that was free, not the one just read:
        // after buffer 0 is taken, buffer 11 goes out, and buffer 0 follows with the next frame.
        giveRx(e);
        HxDgTimer(ctx, kRxTimer, kRxTimeoutSec);
    }
}

// Every status element; a received frame lies in the buffers in the order
// they were given.
void receiveLe(Echo& e) {
    HxDgAdapterContext* ctx = e.ctx;
    uint32_t status = 0, flags = 0;
    uint16_t length = 0;
    uint8_t control = 0;
    while (HxDgLeGetStatus(ctx, &status, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
        if (flags & HXDG_LE_ST_F_TXIDX) e.sending = false;
        if (!(flags & HXDG_LE_ST_F_RX)) continue;
        // The status element is not asked for an address, so rxTaken must advance for every
        // received frame, unexpected ones included, or all later frames would be read from the
        // wrong buffer.
        const uint8_t* f = HxDgPtr(e.buffer(e.rxTaken++));
        if (!unexpected(e, f)) {
            if (intact(e, f, length)) {
                goodFrame(e, f);
                ++e.received;
            } else {
                corruptedFrame(e);
            }
        }
        giveRx(e);
        HxDgTimer(ctx, kRxTimer, kRxTimeoutSec);
    }
}

// Writes the next number into the single frame buffer, so it may be called only while no frame is
// being sent. Counting first makes the numbers start at 1, which fits last starting at 0.
void send(Echo& e) {
    HxDgAdapterContext* ctx = e.ctx;
    ++e.sent;
    putLe32(e.frame + 14, e.sent);
    putLe32(e.frame + e.frameLen - 4, e.sent);
    const uint32_t at = uint32_t(reinterpret_cast<uintptr_t>(e.frame));
    if (ctx->IsT2) {
        HxDgLePutTxPacket(ctx, e.port, 1, at, e.frameLen, 0, 0, 0, 0, 0, 0);
    } else {
        HxDgDescToBrd(ctx, e.port, HXDG_Q_XA, 0, at, e.frameLen, kFrameControl, nullptr);
        HxDgStartQueue(ctx, e.port, HXDG_Q_XA);
    }
    e.sending = true;
    HxDgTimer(ctx, kTxTimer, kTxTimeoutSec);
    if (e.n > 10 && e.sent % (e.n / 10) == 0) {
        HxDgPrint(ctx, "o");
        progress(e);
    }
}

int report(Echo& e) {
    HxDgAdapterContext* ctx = e.ctx;
    HxDgStationStats s{};
    HxDgReadStationStats(ctx, e.port, &s);
    const uint32_t overflows = HxDgReadRxOverflows(ctx, e.port);
    // The tolerance in 64 bits: ErrTol is kept to its 100 per cent.
    const uint64_t tol = uint64_t(e.n) * std::min<uint32_t>(HxDgParaGet("ErrTol"), 100) / 100;
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "\n%ld CRC %ld Rx Pause %ld Tx Pause %ld Overflow", long(s.fcsErrors), long(s.pauseRx),
                  long(s.pauseTx), long(overflows));
    int result = 0;
    // A later failure replaces an earlier one: lost frames outrank corrupted ones, and those
    // outrank wrong order.
    auto fail = [&](int number) {
        result = number;
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", number);
    };
    HxDgPrint(ctx, "\n%ld packets received", long(e.received));
    if (e.outOfOrder == 0) {
        HxDgPrint(ctx, " in right order");
    } else {
        HxDgPrint(ctx, ", %ld out of order", long(e.outOfOrder));
        // The tolerance rounds down and may be reached: 5 per cent of 1000 frames lets 50 pass and
        // fails 51, while 5 per cent of 10 frames is 0.
        if (e.outOfOrder > tol) fail(HXDG_ECHO_OUT_OF_ORDER);
    }
    if (e.corrupted != 0) {
        HxDgPrint(ctx, ", %ld corrupted", long(e.corrupted));
        if (e.corrupted > tol) fail(HXDG_ECHO_CORRUPTED);
    }
    // A corrupted frame came back: it is not lost as well. Counted as lost
    // too, every corrupted frame would end the test with 602 and 600 could
    // never be its result.
    const uint64_t back = uint64_t(e.received) + e.corrupted;
    // Frames that come back twice can push the sum past n; the test keeps the unsigned subtraction
    // from wrapping. With n = 100, 97 received and 1 corrupted leave 2 lost.
    if (back < e.n) {
        const uint32_t lost = uint32_t(e.n - back);
        HxDgPrint(ctx, ", %ld lost", long(lost));
        if (lost > tol) fail(HXDG_ECHO_LOST);
    }
    HxDgPrint(ctx, "!\n\nEcho test %s\n", result == 0 ? "passed" : "failed");
    return result;
}

// Step 10: the passes until every frame is back, the last one is overdue,
// the link wait is cancelled or the user cancels. 0 ended by its count or
// timers (report follows), 1 ended otherwise.
int passes(Echo& e) {
    HxDgAdapterContext* ctx = e.ctx;
    for (;;) {
        HxDgOsSleep(0);
        bool txBack = false;
        if (ctx->IsT2) {
            receiveLe(e);
        } else {
            receiveDesc(e);
            txBack = HxDgDescFromBrd(ctx, e.port, HXDG_Q_XA) != nullptr;
        }
        // Judged after receiving, so frames that have just arrived still count. The receive timer
        // is asked only once all frames are sent; before that, silence does not end the run.
        if (e.received >= e.n || (e.sent >= e.n && HxDgTimer(ctx, kRxTimer, 0))) return cancelled() ? 1 : 0;
        // The next frame waits until the adapter is done with the previous one, because both use
        // the same memory.
        if (!e.sending && e.sent < e.n) {
            send(e);
        } else if (e.sending) {
            if (txBack)
                e.sending = false;
            else if (HxDgTimer(ctx, kTxTimer, 0))
                HxDgPrint(ctx, "\nError: Tx timeout\n");
        }
        if (!ctx->IsT2) HxDgCheckArbiter(ctx);
        HxDgLinkDownCheck(ctx, e.port);
        if (!ctx->Port[e.port].LinkUp) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nLink down Port %c\n", 'A' + e.port);
            // The full buffer length is passed, so re-armed descriptors offer the same room as
            // those from giveRx.
            if (HxDgStationLinkWait(ctx, e.port, 1, kEchoBufLen) == 1) return 1;
            if (e.sending) {
                e.sending = false;
                HxXmSetModeFlag(ctx, ctx, e.port);
                // The frame under way is taken back, and send() reuses its number: from 7 the
                // count drops to 6 and the next frame is 7 again, leaving no gap.
                --e.sent;
            }
        }
        if (cancelled()) return 1;
        HxDgLemAccumulate(ctx);
    }
}

}  // namespace

// Runs in a fixed order: rings before the board start, frame and receive buffers after it, and the
// first transmit last, so that an answer finds a buffer waiting.
int HxDgEchoTest(HxDgAdapterContext* ctx) {
    Echo e{};
    e.ctx = ctx;
    e.frameLen = std::min(std::max(HxDgParaGet("RepPktSize"), kFrameMin), kFrameMax);
    e.loopMode = HxDgParaGet("LoopMode");
    // The values are unsigned, so a negative setting is a huge number here and also ends up as
    // repeater mode.
    if (e.loopMode < 1 || e.loopMode > 6) e.loopMode = HXDG_LOOP_REPEATER;
    if (e.loopMode == HXDG_LOOP_PORT) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(e.loopMode));
        return 0;
    }
    HxDgInitIo(ctx);
    const uint32_t rep = HxDgParaGet("RepPort");
    // A port the adapter lacks falls back to port A.
    e.port = rep < ctx->NumPorts && rep < 2 ? int(rep) : 0;
    e.n = std::max(HxDgParaGet("RepNumPkt"), 1u);  // no frames at all would pass without a test
    e.broadcast = HxDgParaGet("RepMode") == 0;
    for (uint32_t i = 0; i < 6; ++i) e.own[i] = HxRd8(ctx, hxge::kStationAddr2 + uint32_t(e.port) * 8 + i);
    // The cap keeps the printed speed at 1000 or less: 1, 2 and 3 give 10, 100 and 1000 Mbps.
    const uint32_t s = std::min(HxDgParaGet("LinkSpeed"), 3u);
    HxDgPrint(ctx, "Echo Test started with ");
    if (s == 0)
        HxDgPrint(ctx, "auto setting for LinkSpeed\n");
    else
        HxDgPrint(ctx, "%d Mbps\n", int(HxDgIntPow(10, s)));

    buildQueues(e, false);
    HxMacSetRxCmd(ctx, ctx, e.port, (ctx->ChipFlags[1] & (1u << 13)) ? 0x2 : 0x1);
    ctx->DgXmWkType = 1;
    int result;
    for (;;) {
        ctx->Port[e.port].PortUsage = 3;
        result = HxDgStartBrd(ctx, e.loopMode, e.port, 0, 0, 0);
        // Only a link-down answer leads to another attempt; success, other errors and a cancel
        // leave the loop with their result.
        if (result != HXDG_SB_LINK_DOWN || cancelled()) break;
        HxDgInitIo(ctx);
        // The failed attempt has used the queues already, so the list-element unit is reset before
        // they are built again.
        buildQueues(e, true);
    }
    if (result != 0) return result;
    if (e.loopMode >= 3) HxDgWaitAfterUp(uint32_t(e.port));

    e.frame = HxDgPtr(ctx->PatternArea);
    HxDgMakeFrameHeader(ctx, e.frame, uint32_t(e.port));
    // The first destination byte stays as the header call left it; the other five tell broadcast
    // from the repeater's group address.
    std::memset(e.frame + 1, e.broadcast ? 0xFF : 0x00, 5);
    putLe32(e.frame + 14, 1);
    putLe32(e.frame + e.frameLen - 4, 1);
    // Hands out 11 buffers and keeps one back, which giveRx relies on to have a free one when a
    // frame arrives.
    for (uint32_t i = 0; i + 1 < kEchoBuffers; ++i) giveRx(e);
    HxMacPromiscMode(ctx, ctx, e.port, 0);
    if (ctx->IsXmac) HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(e.port) * 0x80, kXmRxFifoJumbo);

    if (!cancelled()) {
        HxDgPrint(ctx, "\nSend %lu %scast packets of size %d on Port %c ...\n", static_cast<unsigned long>(e.n),
                  e.broadcast ? "broad" : "multi", int(e.frameLen), 'A' + e.port);
        HxDgLemStart(ctx, e.port);
        if (!cancelled()) {
            HxXmSetModeFlag(ctx, ctx, e.port);
            if (passes(e) == 0) result = report(e);
        }
    }
    HxDgLemStop(ctx, e.port);
    const int hw = HxDgCheckHwErrors(ctx);
    // A hardware error outranks the echo result, even a passed one.
    if (hw != 0) result = hw;
    HxDgProgress(ctx, 100);
    return result;
}

namespace {
struct Install {
    // The constructor of the static object registers the test body, so no other code has to call
    // it; the two int arguments are not used.
    Install() {
        HxDgInstallTestBody(HXDG_BODY_ECHO, [](HxDgAdapterContext* c, int, int) { return HxDgEchoTest(c); });
    }
} g_install;
}  // namespace

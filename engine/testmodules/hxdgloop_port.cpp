// One loopback run on descriptor rings: build the frames, start the board,
// keep the frames circulating for LoopSec seconds, check every received
// descriptor, compare the buffers and print the counts.
#include <algorithm>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdgled.h"
#include "engine/testmodules/hxdgloop.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"

namespace {

constexpr int kSetUpAttempts = 10;
constexpr int32_t kRunTimer = 1;
constexpr uint32_t kAreaSize = 0x80000;
constexpr uint32_t kStride = 2048, kJumboStride = 10240;
constexpr uint32_t kMaxBuffers = 15;
constexpr uint32_t kFrameControl = kHxDgDescStf | kHxDgDescEof;
constexpr uint32_t kEndMarker = 0x5A4D3B2C;
constexpr uint32_t kMinFrame = 60, kMaxPlainFrame = 1515;
constexpr uint32_t kRxSlack = 8;  // a receive buffer is rxLen + 8 bytes long
constexpr uint16_t kXmJumboRxFifo = 0x0010, kXmDualTxThreshold = 0x01FB;
constexpr uint32_t kXmIsrJumboError = 1u << 2, kXmIsrTxLost = 1u << 3;
constexpr uint32_t kLargeFrames = 0x40;
constexpr uint8_t kStoreAndForwardOn = 0x20;
constexpr uint8_t kLedAfterRun = 1;
constexpr uint32_t kProgressMark = 200;

struct PortRun {
    uint32_t txSize = 0, rxLen = 0;
    uint32_t reference = 0;  // the frame as it must come back; buffer i at reference + stride * (i + 1)
    uint32_t rxGiven = 0, rxCount = 0, txAsync = 0, txSync = 0, xcount = 0;
};

struct Run {
    HxDgAdapterContext* ctx;
    int first, last;
    uint32_t mode;
    bool jumbo, dual, tolerant;
    uint32_t credit, buffers, stride, loopSec;
    PortRun port[2];

    uint32_t buffer(int p, uint32_t i) const { return port[p].reference + stride * (i % buffers + 1); }
    char letter(int p) const { return char('A' + p); }
};

int report(HxDgAdapterContext* ctx, int error) {
    if (error && ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

void putLe32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}
uint32_t getLe32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// The credit keeps its buffers to the 15 that exist (a stored value is not
// range-checked), said as the list-element loopback says it.
uint32_t sendCredit(HxDgAdapterContext* ctx) {
    uint32_t credit = HxDgParaGet("LoopCredit");
    if (credit > kMaxBuffers - 2) {
        credit = kMaxBuffers - 2;
        HxDgPrint(ctx, "Send Credit is changed to %d\n", int(credit));
    }
    return credit;
}

// LoopDescCnt kept to what the pool holds: each port of the run takes a
// receive ring of twice the count and two transmit rings of the count.
uint32_t ringSize(const Run& run) {
    const uint32_t ports = uint32_t(run.last - run.first + 1);
    return std::min(HxDgParaGet("LoopDescCnt"), HxDgDescPoolRoom(run.ctx) / (4 * ports));
}

// Step 1: rings and board start, again after every link question answered
// with retry.
int setUp(Run& run) {
    HxDgAdapterContext* ctx = run.ctx;
    int result = HXDG_SB_LINK_DOWN;
    for (int attempt = 0; attempt < kSetUpAttempts && result == HXDG_SB_LINK_DOWN; ++attempt) {
        HxDgInitIo(ctx);
        for (PortRun& p : run.port) p = PortRun{};
        const uint32_t descs = ringSize(run);
        run.dual = HxDgParaGet("LoopDualTx") != 0;
        run.loopSec = HxDgParaGet("LoopSec");
        run.credit = sendCredit(ctx);
        run.stride = run.jumbo ? kJumboStride : kStride;
        if (run.jumbo) {
            for (int p = run.first; p <= run.last; ++p) ctx->Port[p].PortUsage = 3;
            run.credit /= 2;
        }
        run.tolerant = run.mode == 5 && HxDgParaGet("LoopSkipFCheck") != 0;
        if (run.first != run.last) {
            run.port[0].txSize = HxDgParaGet("LoopTxSize1");
            run.port[1].txSize = HxDgParaGet(run.mode == 5 ? "LoopTxSize1" : "LoopTxSize2");
        } else {
            run.port[run.first].txSize = HxDgParaGet(run.jumbo ? "JumboTxSize" : "LoopTxSize1");
        }
        for (int p = run.first; p <= run.last; ++p) HxDgDescInit(ctx, p, 2 * descs, descs, descs);
        HxDgPrint(ctx, "\n");
        for (int p = run.first; p <= run.last; ++p)
            HxDgPrint(ctx, "Port %c, Test 1! (send credit = %d)\n", run.letter(p), int(run.credit));
        result = HxDgStartBrd(ctx, run.mode, run.first == run.last ? run.first : -1, run.dual, 1, 0);
    }
    return result;
}

// The sizes and counts from parameters, kept to the buffers that exist: at
// most 15 buffers, and a frame with its end marker and the receive slack
// inside its stride.
void clampToBuffers(Run& run) {
    run.credit = std::min(run.credit, kMaxBuffers - 2);
    run.buffers = run.credit + 2;
    for (int p = run.first; p <= run.last; ++p) {
        PortRun& pr = run.port[p];
        pr.txSize = std::min(pr.txSize, run.stride - kRxSlack);
        pr.rxLen = std::max(pr.txSize, kMinFrame);
    }
}

// Step 5: the XMAC's transmit thresholds for the frame sizes of the run.
void tuneXmac(Run& run) {
    HxDgAdapterContext* ctx = run.ctx;
    if (!ctx->IsXmac || HxDgParaGet("XmTxThres") != 0) return;
    bool plain = true;
    for (int p = run.first; p <= run.last; ++p) plain = plain && run.port[p].rxLen < kMaxPlainFrame;
    for (int p = run.first; p <= run.last; ++p) {
        const uint32_t thresholdReg = hxge::xmReg(p, hxge::kXmTxThres);
        if (plain) {
            if (run.dual) HxWr16(ctx, thresholdReg, kXmDualTxThreshold);
            continue;
        }
        HxMacSetRxCmd(ctx, ctx, p, kLargeFrames);
        uint32_t t = (run.port[p].rxLen / 100) * 5 + 100;
        if (run.dual) t *= 2;
        t = std::min(t, 1023u);
        if (t <= 507) continue;
        HxWr16(ctx, thresholdReg, uint16_t(t));
        for (uint32_t base : {ctx->Port[p].XaQBase, ctx->Port[p].XsQBase})
            HxWr8(ctx, hxge::kRbCtrl + base, kStoreAndForwardOn);
    }
}

// Step 6: header and end marker in buffer 0, the reference frame from it,
// every buffer a copy of the reference.
void buildFrames(Run& run) {
    HxDgAdapterContext* ctx = run.ctx;
    if (run.mode == 5) std::memcpy(HxDgPtr(run.buffer(0, 0)), HxDgPtr(run.buffer(1, 0)), run.port[0].rxLen);
    const bool rep = HxDgParaGet("RepMode") != 0;
    for (int p = run.first; p <= run.last; ++p) {
        const PortRun& pr = run.port[p];
        uint8_t* b0 = HxDgPtr(run.buffer(p, 0));
        if (run.mode == 5) {
            std::memset(b0, 0xFF, 6);
            std::memset(b0 + 6, 0x44, 6);
        } else {
            b0[0] = 0xFF;
            std::memset(b0 + 1, rep ? 0x00 : 0xFF, 5);
            // The address the port's MAC filter holds as its station address
            // (XMAC) or first source address (GMAC): a repeater station that
            // answers the group address FF-00-00-00-00-00 to the sender must
            // reach this port with it.
            for (uint32_t i = 0; i < 6; ++i) b0[6 + i] = HxRd8(ctx, hxge::kStationAddr2 + uint32_t(p) * 8 + i);
        }
        if (pr.txSize < kMaxPlainFrame) {
            b0[12] = uint8_t((pr.txSize - 14) >> 8);
            b0[13] = uint8_t(pr.txSize - 14);
        } else {
            b0[12] = 0x81;
            b0[13] = 0x37;
        }
        putLe32(b0 + pr.rxLen, kEndMarker);
        std::memcpy(HxDgPtr(pr.reference), b0, pr.rxLen + 4);
        for (uint32_t i = 1; i < run.buffers; ++i) std::memcpy(HxDgPtr(run.buffer(p, i)), b0, pr.rxLen + 4);
    }
}

void giveRx(Run& run, int p) {
    PortRun& pr = run.port[p];
    pr.rxGiven += HxDgDescToBrd(run.ctx, p, HXDG_Q_RX, 0, run.buffer(p, pr.rxGiven), pr.rxLen + kRxSlack,
                                kFrameControl, nullptr);
    HxDgStartQueue(run.ctx, p, HXDG_Q_RX);
}

// Transmits while the port's credit allows; a full transmit ring waits.
void send(Run& run, int p) {
    PortRun& pr = run.port[p];
    while (pr.txAsync + pr.txSync < pr.rxGiven + pr.xcount + run.credit && !cancelled()) {
        uint32_t n = HxDgDescToBrd(run.ctx, p, HXDG_Q_XA, 0, run.buffer(p, pr.txAsync), pr.txSize, kFrameControl,
                                   nullptr);
        pr.txAsync += n;
        HxDgStartQueue(run.ctx, p, HXDG_Q_XA);
        if (run.dual) {
            uint32_t s = HxDgDescToBrd(run.ctx, p, HXDG_Q_XS, 0, run.buffer(p, pr.txSync), pr.txSize, kFrameControl,
                                       nullptr);
            pr.txSync += s;
            HxDgStartQueue(run.ctx, p, HXDG_Q_XS);
            n += s;
        }
        if (n == 0) break;
    }
}

// Step 9: the frames circulate; 0, or the error that ended the run at once.
int circulate(Run& run) {
    HxDgAdapterContext* ctx = run.ctx;
    HxDgPrint(ctx, "Now start for %u seconds\n", unsigned(run.loopSec));
    // A run of 0 seconds sends one round: the timer is only armed for a
    // non-zero time (0 would ask it instead, and find another wait's deadline).
    bool timeUp = run.loopSec == 0;
    if (!timeUp) HxDgTimer(ctx, kRunTimer, run.loopSec);
    bool sending = true;
    uint32_t lastTxMark = ~0u, lastRxMark = ~0u;
    for (;;) {
        const PortRun& a = run.port[run.first];
        const uint32_t sent = a.txAsync + a.txSync;
        if (sent % kProgressMark == 0 && sent != lastTxMark) {
            lastTxMark = sent;
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "t");
        }
        if (a.rxGiven % kProgressMark == 0 && a.rxGiven != lastRxMark) {
            lastRxMark = a.rxGiven;
            HxDgPollHwErrors(ctx);
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "r");
        }
        for (int p = run.first; p <= run.last; ++p) {
            if (run.jumbo && ctx->IsXmac) {
                const uint16_t isr = HxRd16(ctx, hxge::xmReg(p, hxge::kXmIrqSrc));
                if (isr & kXmIsrJumboError) {
                    HxDgPrint(ctx, "Port %c", run.letter(p));
                    return HXDG_LOOP_XMAC_JUMBO_IRQ;
                }
                if (isr & kXmIsrTxLost) {
                    HxDgPrint(ctx, "x");
                    ++run.port[p].xcount;
                }
            }
            if (sending) send(run, p);
        }
        for (int p = run.first; p <= run.last; ++p) {
            const HxDgDesc* d = HxDgDescFromBrd(ctx, p, HXDG_Q_RX);
            if (!d) continue;
            PortRun& pr = run.port[p];
            ++pr.rxCount;
            if (HxDgCheckRxDesc(ctx, d, run.mode, pr.txSize) == HXDG_RX_BAD) {
                HxDgPrint(ctx, " in buffer %08lX, frame no: %lu\n", static_cast<unsigned long>(d->BufVirt),
                          static_cast<unsigned long>(pr.rxCount));
                if (!run.tolerant) return HXDG_LOOP_BAD_RX_DESC;
            }
            giveRx(run, p);
        }
        HxDgCheckArbiter(ctx);
        // A run of up to 65535 seconds stays cancellable.
        if (cancelled()) return HXDG_LOOP_CANCELLED;
        if (timeUp || HxDgTimer(ctx, kRunTimer, 0)) {
            timeUp = false;
            if (!sending) return 0;
            sending = false;  // one more second to receive what is under way
            HxDgTimer(ctx, kRunTimer, 1);
        }
    }
}

// Step 10: every buffer against the reference frame.
int compareBuffers(Run& run) {
    HxDgAdapterContext* ctx = run.ctx;
    int result = 0;
    for (int p = run.first; p <= run.last; ++p) HxDgSetLedReg(ctx, p, kLedAfterRun);
    if (run.tolerant) return 0;
    for (int p = run.first; p <= run.last; ++p) {
        const PortRun& pr = run.port[p];
        const uint8_t* ref = HxDgPtr(pr.reference);
        for (uint32_t i = 0; i < run.buffers; ++i) {
            const uint8_t* b = HxDgPtr(run.buffer(p, i));
            if (pr.txSize > 12 && HxDgCompareBuf(ref + 12, b + 12, pr.txSize - 12) != 0) {
                HxDgPrint(ctx, "Port %c: Frame %d changed! (%p)\n", run.letter(p), int(i),
                          static_cast<const void*>(b));
                result = HXDG_LOOP_FRAME_CHANGED;
            }
            if (getLe32(b + pr.rxLen) != kEndMarker) {
                HxDgPrint(ctx, "Port %c: Pattern destroyed!\n", run.letter(p));
                result = HXDG_LOOP_MARKER_LOST;
            }
        }
    }
    return result;
}

void printCounts(Run& run, int* result) {
    HxDgAdapterContext* ctx = run.ctx;
    for (int p = run.first; p <= run.last; ++p) {
        const PortRun& pr = run.port[p];
        HxDgPrint(ctx, "Results for Port %c:\n", run.letter(p));
        if (run.dual)
            HxDgPrint(ctx, "Packets tried to transmit : %lu async %lu sync\n", static_cast<unsigned long>(pr.txAsync),
                      static_cast<unsigned long>(pr.txSync));
        else
            HxDgPrint(ctx, "Packets tried to transmit : %lu\n", static_cast<unsigned long>(pr.txAsync));
        HxDgPrint(ctx, "Packets *really* received : %lu\n", static_cast<unsigned long>(pr.rxCount));
        HxDgPrint(ctx, "Buffers given to receiver : %lu\n", static_cast<unsigned long>(pr.rxGiven));
        if (pr.rxCount == 0 && *result == 0) *result = HXDG_LOOP_NOTHING_RECEIVED;
    }
}

}  // namespace

int HxDgLoopbackPort(HxDgAdapterContext* ctx, int port, uint32_t mode, int jumbo) {
    const int numPorts = int(ctx->NumPorts < 2 ? ctx->NumPorts : 2);
    if (port >= numPorts || numPorts == 0) return 0;
    Run run{ctx, port < 0 ? 0 : port, port < 0 ? numPorts - 1 : port, mode, jumbo != 0, false, false, 0, 0, 0, 0,
            {}};
    int result = setUp(run);
    if (result != 0) return result;
    run.port[0].reference = ctx->PatternArea;
    run.port[1].reference = ctx->DmaArea;
    if (ctx->IsXmac && run.jumbo && HxDgParaGet("JumboXmFlush") == 0)
        for (int p = run.first; p <= run.last; ++p) HxWr16(ctx, hxge::portReg(hxge::kXmRxFifoCtrl1, p), kXmJumboRxFifo);
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), kAreaSize);
    HxDgFillPattern(HxDgPtr(ctx->DmaArea), kAreaSize);
    clampToBuffers(run);
    HxDgPrint(ctx, "Use %d buffers. ", int(run.buffers));
    if (run.first == run.last)
        HxDgPrint(ctx, "Use packet size of %u bytes\n", unsigned(run.port[run.first].txSize));
    else
        HxDgPrint(ctx, "Use packet size Port A = %u, Port B = %u\n", unsigned(run.port[0].txSize),
                  unsigned(run.port[1].txSize));
    HxDgPrint(ctx, run.dual ? "Use both Tx queues\n" : "Use Tx async queue\n");
    tuneXmac(run);
    buildFrames(run);
    for (int p = run.first; p <= run.last; ++p)
        for (uint32_t i = 0; i < run.credit && !cancelled(); ++i) giveRx(run, p);
    if (mode == 4 || mode == 5 || mode == 6) {
        HxDgWaitAfterUp(0);
        for (int p = run.first; p <= run.last; ++p) {
            if (ctx->Port[p].Speed == ctx->LoopSpeed) continue;
            HxDgPrint(ctx, "\nPort %c Link speed changed to %d (exp. %d)\n", run.letter(p),
                      int(HxDgIntPow(10, ctx->Port[p].Speed - 1u)), int(HxDgIntPow(10, ctx->LoopSpeed - 1)));
            return report(ctx, HXDG_LOOP_SPEED_CHANGED);
        }
    }
    result = circulate(run);
    if (result == 0) result = compareBuffers(run);
    printCounts(run, &result);
    if (result == 0) {
        result = HxDgCheckHwErrors(ctx);
        if (result != 0)
            for (int p = run.first; p <= run.last; ++p) HxDgPrintMacErrStats(ctx, p);
    }
    return report(ctx, result);
}

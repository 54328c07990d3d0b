// Stopping a port's queues and MAC, and taking the whole chip down.
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

namespace {

// "BMU CSR" codes: stop and start commands, and the mask and value that say
// the queue is idle. `active` are the bits of which one is set while the unit
// is idle or stopping; without them the stop did not take and is given again.
struct BmuCodes {
    uint32_t stop, start, idleMask, idleValue, active;
};
constexpr BmuCodes kBmuT2 = {0x200, 0x100, 0x80000000, 0x80000000, (1u << 31) | (1u << 9)};
constexpr BmuCodes kBmuOld = {0x20, 0x10, 0x01000020, 0x01000000, (1u << 24) | (1u << 5)};

// The receive poll of chips without list elements gives up here.
constexpr int kRxStopPolls = 100;
// Second generation: polls of the receive RAM buffer's two level bytes.
constexpr int kRxLevelPolls = 65534;

uint32_t probe(HxDgAdapterContext* ctx, const BmuCodes& c, uint32_t base) {
    uint32_t v = HxRd32(ctx, kBmuCsr + base);
    if (!(v & c.active)) {
        HxWr32(ctx, kBmuCsr + base, c.stop);
        v = HxRd32(ctx, kBmuCsr + base);
    }
    return v;
}

bool idle(const BmuCodes& c, uint32_t v) { return (v & c.idleMask) == c.idleValue; }

void hook(HxGePortFn fn, HxDgAdapterContext* ctx, int port) {
    if (fn) fn(ctx, ctx, port);
}

// Waits for both transmit queues to go idle. The wait is bounded by the
// engine clock: after more than one tick a stopped queue gets a start command
// once and is probed again; after the second such tick the wait gives up.
void waitTxIdle(HxDgAdapterContext* ctx, const BmuCodes& c, int port) {
    const HxGePort& p = ctx->Port[port];
    const bool oneTxQueue = ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7;
    uint32_t t0 = HxDgOsTicks(ctx);
    int n = 0;
    for (;;) {
        if (ctx->IsXmac) {
            HxWr16(ctx, kPackArbCtrl, port == 1 ? 0x2000 : 0x1000);
            hook(g_HxGeLayerHooks.XmSetModeFlag, ctx, port);
        }
        uint32_t xa = probe(ctx, c, p.XaQBase);
        uint32_t xs = oneTxQueue ? xa : probe(ctx, c, p.XsQBase);
        const uint32_t now = HxDgOsTicks(ctx);
        if (now - t0 > 1) {
            if (++n > 1) break;
            t0 = now;
            if (xa & c.stop) HxWr32(ctx, kBmuCsr + p.XaQBase, c.start);
            if (!oneTxQueue && (xs & c.stop)) HxWr32(ctx, kBmuCsr + p.XsQBase, c.start);
            xa = probe(ctx, c, p.XaQBase);
            xs = oneTxQueue ? xa : probe(ctx, c, p.XsQBase);
        }
        if (idle(c, xs) && idle(c, xa)) break;
    }
}

void stopTransmit(HxDgAdapterContext* ctx, const BmuCodes& c, int port, uint32_t resetMode) {
    HxGePort& p = ctx->Port[port];
    if (!ctx->AsfEnabled) hook(g_HxGeLayerHooks.MacRxTxDisable, ctx, port);
    HxWr32(ctx, kBmuCsr + p.XsQBase, c.stop);
    HxWr32(ctx, kBmuCsr + p.XaQBase, c.stop);
    waitTxIdle(ctx, c, port);

    if (!ctx->AsfEnabled) {
        if (resetMode == 1) {
            hook(g_HxGeLayerHooks.MacSoftRst, ctx, port);
        } else if (port == 0 && (ctx->ChipFlags[1] & (1u << 12)) && ctx->Port[1].PortState == 3) {
            // With this erratum flag a hard reset of port 0 reaches port 1
            // too; while port 1 runs, only port 0's PHY control is reset.
            HxWr8(ctx, portReg(kGmPhyCtrl, 0), 1);
        } else {
            hook(g_HxGeLayerHooks.MacHardRst, ctx, port);
        }
    }
    // The port's state after the stop, whoever did the reset (the MAC
    // layer's resets set the same values).
    p.PortState = resetMode == 1 ? 1 : 0;

    HxWr8(ctx, portReg(kTxArbCtrl, port), 0x54);
    HxWr32(ctx, portReg(kTxArbTimer, port), 0);
    HxWr32(ctx, portReg(kTxArbLimit, port), 0);
    for (uint32_t base : {p.XaQBase, p.XsQBase}) {
        if (ctx->IsT2) {
            HxWr32(ctx, kBmuCsr + base, 0x11);
            HxWr32(ctx, kQPrefetch + base, 1);
        } else {
            HxWr32(ctx, kBmuCsr + base, 0x00155500);
        }
    }
    HxWr8(ctx, kRbCtrl + p.XaQBase, 1);
    HxWr8(ctx, kRbCtrl + p.XsQBase, 1);
    if (ctx->IsXmac) {
        HxWr8(ctx, portReg(kXmTxFifoCtrl2, port), 1);
        if (g_HxGeLayerHooks.SetLedCounter) g_HxGeLayerHooks.SetLedCounter(ctx, ctx, portReg(kTxLedCnt, port), 0);
    } else {
        if (!ctx->AsfEnabled) HxWr8(ctx, portReg(kGmTxFifoCtrl, port), 1);
        HxWr8(ctx, portReg(kGmacCtrl, port), 4);
    }
}

void stopReceive(HxDgAdapterContext* ctx, const BmuCodes& c, int port) {
    const HxGePort& p = ctx->Port[port];
    const uint32_t rx = p.RxQBase;
    if (ctx->IsT2) {
        HxWr8(ctx, kRbCtrl + rx, 4);
        for (int i = 0; i < kRxLevelPolls; ++i) {
            if (HxRd8(ctx, kRbLevelA + rx) == HxRd8(ctx, kRbLevelB + rx)) break;
        }
        HxWr32(ctx, kBmuCsr + rx, 0x11);
        HxWr32(ctx, kQPrefetch + rx, 1);
    } else {
        HxWr32(ctx, kBmuCsr + rx, c.stop);
        for (int i = 1; i <= kRxStopPolls; ++i) {
            if (ctx->IsXmac) HxWr16(ctx, kPackArbCtrl, port == 1 ? 0x0800 : 0x0400);
            const uint32_t v = probe(ctx, c, rx);
            if (i == kRxStopPolls) {
                std::printf("FATAL: HxGeStopPort() does not terminate (Rx)");
                break;
            }
            if (idle(c, v)) break;
        }
        HxWr32(ctx, kBmuCsr + rx, 0x00155500);
    }
    HxWr8(ctx, kRbCtrl + rx, 1);
    if (ctx->IsXmac) {
        HxWr8(ctx, portReg(kXmRxFifoCtrl2, port), 1);
        if (g_HxGeLayerHooks.SetLedCounter) g_HxGeLayerHooks.SetLedCounter(ctx, ctx, portReg(kRxLedCnt, port), 0);
    } else if (!ctx->AsfEnabled) {
        HxWr8(ctx, portReg(kGmRxFifoCtrl, port), 1);
    }
}

}  // namespace

void HxGeStopPort(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t direction, uint32_t resetMode) {
    if (port != 0 && port != 1) return;
    const BmuCodes& c = ctx->IsT2 ? kBmuT2 : kBmuOld;
    if (direction & 1u) stopTransmit(ctx, c, port, resetMode);
    if (direction & 2u) stopReceive(ctx, c, port);
}

void HxGeDeInit(HxDgAdapterContext* ctx, HxDgAdapterContext*) {
    if (g_HxGeLayerHooks.TwsiStopPending) g_HxGeLayerHooks.TwsiStopPending(ctx, ctx);
    if (!ctx->AsfEnabled) {
        for (uint32_t p = 0; p < portCount(ctx); ++p) {
            const int32_t state = ctx->Port[p].PortState;
            if (state != 0 && state != 1) HxGeStopPort(ctx, ctx, int(p), 3, 2);
        }
    }
    clearPciErrors(ctx, cfgMirror(ctx));
    HxWr8(ctx, kTestCtrl1, 1);
    if (!ctx->AsfEnabled) HxWr8(ctx, kCtrlStat, 1);
    ctx->InitLevel = 0;
}

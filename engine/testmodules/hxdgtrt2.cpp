// Test 2003: the receive FIFO's truncation on list-element adapters. With a
// threshold T programmed, frames up to 4T + 8 bytes arrive whole and longer
// ones arrive cut to that length; nine frames of rising length around it go
// through the MAC loop on each tested port.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgfeat.h"

namespace {

using namespace hxge;

enum { kWrongLength = 630, kNoStatus = 631 };

constexpr uint32_t kThreshold = 35;               // in 4-byte units
constexpr uint32_t kCutLength = 4 * kThreshold + 8;  // 148
constexpr uint32_t kTruncOn = 0x08000000;         // "Rx GMAC FIFO Ctrl/T" bit 27
constexpr uint32_t kKeep4Flag = 0x2000;           // ChipFlags word 1: received frames keep their FCS
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr uint32_t kNoStatusSec = 3;
constexpr int kStatusTimer = 4;
constexpr uint32_t kMinRing = 128;
constexpr uint32_t kPatternBytes = 1514;

void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}

// The length of the next receive status, or -1 when the burst held none.
int32_t receivedLength(HxDgAdapterContext* ctx) {
    uint32_t status = 0, flags = 0;
    uint16_t length = 0;
    uint8_t control = 0;
    while (HxDgLeGetStatus(ctx, &status, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0)
        if (flags & HXDG_LE_ST_F_RX) return length;
    return -1;
}

int runPort(HxDgAdapterContext* ctx, int port, uint32_t ring, bool keep4, int ports) {
    HxMacPromiscMode(ctx, ctx, port, 1);
    HxMacSetRxCmd(ctx, ctx, port, keep4 ? 2 : 1);
    HxWr32(ctx, portReg(kGmRxFifoCtrl, port), kTruncOn);
    HxWr32(ctx, portReg(kGmRxTruncThr, port), kThreshold & 0x7F);
    HxDgLeInitPort(ctx, port, ring, ring, ring, 3 * ring);
    for (int o = -3; o <= 5; ++o) {
        const uint32_t length = (kThreshold + uint32_t(o) + 3) * 4;
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "INFO: offset = %d \n", o);
            HxDgPrint(ctx, "INFO: TxSize = %d \n", int(length));
        }
        HxDgLePutRxBuf(ctx, port, ctx->DmaArea, keep4 ? length + 4 : length, 0, 0);
        HxDgLePutTxPacket(ctx, port, 1, ctx->PatternArea, length, 0, 0, 0, 0, 0, 0);
        // A burst that brings only the transmit indices is no answer yet:
        // the frame's receive status may follow within the same 3 seconds.
        int32_t got = -1;
        HxDgTimer(ctx, kStatusTimer, kNoStatusSec);
        while (got < 0) {
            uint32_t irq = kStatusBurst, hwe = 0;
            HxDgWaitIrq(ctx, 1, &irq, &hwe);
            if (!(irq & kStatusBurst)) got = receivedLength(ctx);
            if (got < 0 && HxDgTimer(ctx, kStatusTimer, 0)) {
                if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nTimeout waiting for the status burst interrupt!\n");
                trace(ctx, kNoStatus);
                return kNoStatus;
            }
        }
        const uint32_t expected = length >= kCutLength ? kCutLength : keep4 ? length + 4 : length;
        const uint32_t received = uint32_t(got);
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "INFO: TruncThresh = 0d %d; TxSize = 0d %d \n", int(kThreshold), int(length));
            HxDgPrint(ctx, "INFO: Max Length is %d bytes \n", int(expected));
        }
        if (received != expected) {
            HxDgPrint(ctx, "Expected length=%d, received length=%d\n", int(expected), int(received));
            trace(ctx, kWrongLength);
            return kWrongLength;
        }
        HxDgProgress(ctx, (o + 4) * (port + 1) * 100 / (ports * 9));
    }
    HxDgLeReset(ctx);
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgTruncateTest(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_TRUNCATE, body); }
} g_install;

}  // namespace

int HxDgTruncateTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Truncate feature test ... ");
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped (feature not supported by this adapter)\n");
        return 0;
    }
    const int32_t loopPort = int32_t(HxDgParaGet("LoopPort"));
    int32_t mode = int32_t(HxDgParaGet("LoopMode"));
    uint32_t ring = HxDgParaGet("LoopDescCnt");
    if (ring < kMinRing) ring = kMinRing;
    if (mode < 1) mode = HXDG_LOOP_MAC;
    if (mode != HXDG_LOOP_MAC) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    const int ports = int(portCount(ctx));
    const bool one = loopPort >= 0 && loopPort < ports;
    HxDgInitIo(ctx);
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    HxDgStartBrd(ctx, HXDG_LOOP_MAC, one ? loopPort : -1, 1, 0, 0);
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), kPatternBytes);
    // Every ring the run builds comes from the pool: cut to what it holds.
    const uint32_t fit = HxDgLeFitRing(ctx, one ? 1u : uint32_t(ports), ring, 8, 3);
    if (fit) ring = fit;
    const bool keep4 = (ctx->ChipFlags[1] & kKeep4Flag) != 0;
    for (int p = one ? loopPort : 0; p < (one ? loopPort + 1 : ports); ++p)
        if (int r = runPort(ctx, p, ring, keep4, ports)) return r;
    HxDgPrint(ctx, "o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}

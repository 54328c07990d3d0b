// Receive time stamps (704): each frame of a loop gets a stamp whose step
// from the previous one lies within the family's limits; an XMAC port then
// reports the frames that come without one.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdgspcl.h"

namespace {

constexpr int32_t kSlot = 1;
constexpr uint32_t kStampBits = 0x03000000u;  // receive status valid and time stamp valid
// The two fragments add up to the frame length, so a received frame fills exactly one pair of
// descriptors; the stamp is expected on the second.
constexpr uint32_t kFrameLen = 100, kFirstFrag = 64, kSecondFrag = 36, kRxFrames = 15;
constexpr uint32_t kFrameControl = kHxDgDescStf | kHxDgDescEof;
constexpr uint16_t kRxFifoStampsOn = 8, kRxFifoStampsOff = 2;

struct Limits {
    uint32_t maxStep, minStep, frames, loopMode;
};

Limits limitsOf(const HxDgAdapterContext* ctx, int port) {
    if (!ctx->IsXmac) return {30000000, 100, 500, HXDG_LOOP_MAC};
    if (ctx->Port[port].PhyType == 0) return {1000, 5, 2120, HXDG_LOOP_MAC};
    return {1000, 5, 63, HXDG_LOOP_PHY};
}

// The frame count lives here, not in stampRun, so that the caller can name the frame after a
// failure; an error before the loop reports frame 1.
struct PortRun {
    HxDgAdapterContext* ctx;
    int port;
    uint32_t count = 1;
};

// The 100-byte frame once more; the finished transmit descriptors are taken
// back first, so that the ring never runs full however long the run.
void sendFrame(PortRun& r) {
    while (HxDgDescFromBrd(r.ctx, r.port, HXDG_Q_XA)) {
    }
    HxDgDescToBrd(r.ctx, r.port, HXDG_Q_XA, 0, r.ctx->PatternArea, kFrameLen, kFrameControl, nullptr);
    HxDgStartQueue(r.ctx, r.port, HXDG_Q_XA);
}

// The timer is only tested here; stampPort arms it. The test follows an empty poll, so a frame
// that is ready is taken even when the time is up.
const HxDgDesc* nextRx(PortRun& r) {
    const HxDgDesc* d;
    while (!(d = HxDgDescFromBrd(r.ctx, r.port, HXDG_Q_RX)))
        if (HxDgTimer(r.ctx, kSlot, 0)) return nullptr;
    return d;
}

// Each frame lands in the same 100 bytes of DmaArea, which works because the test looks at
// descriptors and not at content. takeFrame relies on this order of the two fragments.
void giveFrame(PortRun& r) {
    HxDgDescToBrd(r.ctx, r.port, HXDG_Q_RX, 0, r.ctx->DmaArea, kFirstFrag, kHxDgDescStf, nullptr);
    HxDgDescToBrd(r.ctx, r.port, HXDG_Q_RX, 0, r.ctx->DmaArea + kFirstFrag, kSecondFrag, kHxDgDescEof, nullptr);
}

// One frame pair taken and given back: 0 or the error of the step.
int takeFrame(PortRun& r, uint32_t* stamp, uint32_t* control, int firstTimeout, int secondTimeout) {
    const HxDgDesc* first = nextRx(r);
    if (!first) return firstTimeout;
    const uint32_t firstCtrl = first->Ctrl;
    const HxDgDesc* second = nextRx(r);
    if (!second) return secondTimeout;
    *stamp = second->TimeStamp;
    *control = second->Ctrl;
    // The pair goes back before its status is judged, so a 521 does not leave the ring short; the
    // values needed have been copied out by then.
    giveFrame(r);
    HxDgStartQueue(r.ctx, r.port, HXDG_Q_RX);
    return (firstCtrl & kStampBits) ? 521 : 0;
}

int stampRun(PortRun& r, const Limits& lim) {
    HxDgAdapterContext* ctx = r.ctx;
    uint32_t previous = 0;
    for (r.count = 1; r.count <= lim.frames; ++r.count) {
        uint32_t t = 0, control = 0;
        if (int e = takeFrame(r, &t, &control, 520, 522)) return e;
        if ((control & kStampBits) != kStampBits) {
            HxDgPrint(ctx, "Buffer Control: 0x%08lx\n", static_cast<unsigned long>(control));
            return 523;
        }
        if (r.count > 1) {
            int error = 0;
            // The subtraction is unsigned and later checks overwrite earlier ones. With limits 5
            // and 1000, a stamp going from 1000 to 900 gives a huge step and ends as 525, while
            // one going from 0xFFFFFFF0 to 0x10 gives step 32 and stays 524.
            const uint32_t step = t - previous;
            if (t < previous) error = 524;
            if (step > lim.maxStep) {
                HxDgPrint(ctx, "\nTimeStamp diff. (%lu)", static_cast<unsigned long>(step));
                error = 525;
            }
            if (step < lim.minStep) {
                HxDgPrint(ctx, "\nTimeStamp diff. (%lu)", static_cast<unsigned long>(step));
                error = 526;
            }
            if (error) {
                HxDgPrint(ctx, "\n  Old TimeStamp = %08ld, New TimeStamp = %08ld\n", long(previous), long(t));
                return error;
            }
        }
        previous = t;
        if (r.count % 1000 == 0) HxDgPrint(ctx, ".");
        // The loop returns each frame once: the next one is sent after it.
        sendFrame(r);
    }
    return 0;
}

// XMAC: with the stamps off, the port must report a frame that came without one.
int missingStamp(PortRun& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const uint32_t bit = r.port == 0 ? 0x80u : 0x40u;
    // A bit that is already set would end the loop below at once and prove nothing, so it is an
    // error of its own.
    if (HxRd32(ctx, hxge::kHwErrSrc) & bit) return 528;
    HxMacTimeStamp(ctx, ctx, r.port, 0);
    uint32_t n = 0;
    // stampRun leaves one frame on its way when it ends, and the first takeFrame picks it up.
    // Sending one frame for each one received then keeps the loop going until the port reports.
    while (!(HxRd32(ctx, hxge::kHwErrSrc) & bit)) {
        uint32_t t = 0, control = 0;
        const int e = takeFrame(r, &t, &control, 529, 527);
        // Only the timeouts count here; a 521 about the first descriptor's stamp bits is passed
        // over.
        if (e == 527 || e == 529) return e;
        if (++n % 1000 == 0) HxDgPrint(ctx, ".");
        sendFrame(r);
    }
    HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(r.port) * 0x80, kRxFifoStampsOff);
    return 0;
}

int stampPort(PortRun& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const int p = r.port;
    const Limits lim = limitsOf(ctx, p);
    // With two ports the shares are 40 and 80, so the ports end at 60 and 100; a single port has
    // share 80 and also ends at 100.
    const int share = int(80 / ctx->NumPorts * (p + 1));
    HxDgMakeFrameHeader(ctx, HxDgPtr(ctx->PatternArea), uint32_t(p));
    HxDgInitIo(ctx);
    HxDgDescInit(ctx, p, 40, 10, 10);
    HxDgProgress(ctx, share + 5);
    HxDgProgress(ctx, share + 10);
    if (int e = HxDgStartBrd(ctx, lim.loopMode, p, 0, 1, 0)) return e;
    for (uint32_t i = 0; i < kRxFrames; ++i) giveFrame(r);
    HxDgStartQueue(ctx, p, HXDG_Q_RX);
    HxDgProgress(ctx, share + 15);
    HxXmSetModeFlag(ctx, ctx, p);
    HxMacTimeStamp(ctx, ctx, p, 1);
    if (ctx->IsXmac) {
        HxMacSetDiagMode(ctx, ctx, p, 1);
        HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(p) * 0x80, kRxFifoStampsOn);
    }
    // This one frame starts the circulation: stampRun sends the next only after it has received
    // one. The receive buffers and the stamp mode must therefore be set up before this point.
    HxDgDescToBrd(ctx, p, HXDG_Q_XA, 0, ctx->PatternArea, kFrameLen, kFrameControl, nullptr);
    HxDgStartQueue(ctx, p, HXDG_Q_XA);
    HxDgTimer(ctx, kSlot, 2);
    while (!HxDgDescFromBrd(ctx, p, HXDG_Q_XA))
        if (HxDgTimer(ctx, kSlot, 0)) return 520;
    if (int e = stampRun(r, lim)) return e;
    HxDgProgress(ctx, share + 20);
    return ctx->IsXmac ? missingStamp(r) : 0;
}

}  // namespace

int HxDgTimestampTest(HxDgAdapterContext* ctx) {
    if (HxDgSpclSkipsListElements(ctx)) return 0;
    HxDgPrint(ctx, "Test Timestamp ");
    if (ctx->Port[0].PhyType == 0 && ctx->PciRevId == 0x10) {
        HxDgPrint(ctx, " ... skipped\n");
        HxDgProgress(ctx, 100);
        return 0;
    }
    for (int p = 0; p < int(ctx->NumPorts); ++p) {
        PortRun r{ctx, p};
        // The first failure ends the test, so later ports are not tried.
        if (int e = stampPort(r)) {
            HxDgPrint(ctx, "Error occured on port %c, frame no. %d\n", char('A' + p), int(r.count));
            return HxDgSpclReport(ctx, e);
        }
    }
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}

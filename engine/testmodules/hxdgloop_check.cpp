// The checks of a loopback run: one received descriptor, the packet
// arbiter's time-outs and the receive error counters of a port.
#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/testmodules/hxdgloop.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"

namespace {

// Judges what a loopback run left in the descriptors and the hardware. HxDgCheckRxDesc tests a
// descriptor in stages, control flags first, then the transmit marker or the MAC status, then the
// length, and returns at the first stage that decides. The other two functions report by printing
// alone: one shows and clears arbiter time-outs, the other shows error counters. No state is kept
// between calls.
constexpr uint32_t kXmStatusError = 0x2;
constexpr uint32_t kGmStatusErrors = 0x10EB;
constexpr uint32_t kGmStatusGood = 0x0900;  // receive OK or a VLAN frame
constexpr uint32_t kGmStatusFlowCtrl = 0x80;
constexpr uint32_t kStatusNoLengthCheck = 0x1;  // status bit 0: its length is not compared
constexpr uint32_t kMinFrame = 60;

// Packet arbiter time-outs: the IRQ source bit, its name and the clear bit
// of "Pack arb control".
struct ArbiterTimeout {
    uint32_t irqBit;
    const char* name;
    uint16_t clear;
};
const ArbiterTimeout kArbiterTimeouts[] = {
    {1u << 26, "TX2, ", 0x2000},
    {1u << 27, "TX1, ", 0x1000},
    {1u << 28, "RX2, ", 0x0800},
    {1u << 29, "RX1, ", 0x0400},
};

constexpr uint32_t kGmStatShortEvents = 0x150, kGmStatFcsErrors = 0x120;
constexpr uint32_t kXmStatFcsErrors = 0x354;

}  // namespace

int HxDgCheckRxDesc(HxDgAdapterContext* ctx, const HxDgDesc* d, uint32_t mode, uint32_t expectedLength) {
    const uint32_t ctrl = HxDgToLe32(d->Ctrl), status = HxDgToLe32(d->Status);
    // STF and EOF are both required in the same descriptor, so a frame spread over several buffers
    // counts as bad.
    if (!(ctrl & kHxDgDescStf)) {
        HxDgPrint(ctx, "\nSTF not set: 0x%08lx\n", static_cast<unsigned long>(ctrl));
        return HXDG_RX_BAD;
    }
    if (!(ctrl & kHxDgDescEof)) {
        HxDgPrint(ctx, "\nEOF not set: 0x%08lx\n", static_cast<unsigned long>(ctrl));
        return HXDG_RX_BAD;
    }
    // Checked before any use of status, which means nothing without this bit.
    if (!(ctrl & kHxDgDescStatusValid)) {
        HxDgPrint(ctx, "\nRFSW not valid (0x%08lx) in buffer %p\n", static_cast<unsigned long>(ctrl),
                  static_cast<void*>(HxDgPtr(d->BufVirt)));
        return HXDG_RX_BAD;
    }
    const uint32_t length = ctrl & kHxDgDescLenMask;
    // Mode 1 is decided by the marker alone; neither MAC status nor expectedLength is looked at.
    if (mode == 1) {
        // Inside the controller the frame keeps the marker its transmit descriptor carried.
        if (status == kHxDgTxMarker) return HXDG_RX_GOOD;
        HxDgPrint(ctx, "\nRFSW not looped: 0x%08lx\n", static_cast<unsigned long>(status));
        return HXDG_RX_BAD;
    }
    bool error = false;
    uint32_t statusLength = 0;
    if (ctx->IsXmac) {
        error = (status & kXmStatusError) != 0;
        // The length sits in the top 14 bits here and in the top 16 on the other MAC: 60 bytes
        // appear as 0x00F00000 here and as 0x003C0000 there.
        statusLength = status >> 18;
    } else {
        // A frame fails on any error bit, but also when no good bit is set. The flow control bit
        // 0x80 is part of kGmStatusErrors, so such frames enter this branch and must be sorted out
        // before error is set.
        if ((status & kGmStatusErrors) || !(status & kGmStatusGood)) {
            if (status & kGmStatusFlowCtrl) return HXDG_RX_FLOW_CONTROL;
            error = true;
        }
        statusLength = status >> 16;
    }
    // Descriptor lengths below 60 are not compared. Status bit 0 lifts this comparison only, not
    // the one with expectedLength further down.
    const bool lengthError = length >= kMinFrame && length != statusLength && !(status & kStatusNoLengthCheck);
    if (error || lengthError) {
        HxDgPrint(ctx, "\nError in RFSW: 0x%08lx\n", static_cast<unsigned long>(status));
        if (lengthError) HxDgPrint(ctx, "\nLength Error: desc=%d, stat=%d\n", int(length), int(statusLength));
        return HXDG_RX_BAD;
    }
    // An expectedLength of 0 means that the caller has no expectation.
    if (length >= kMinFrame && expectedLength != 0 && length != expectedLength) {
        HxDgPrint(ctx, "wrong length: exp_len=%d, desc_len=%d (RxStat=0x%08lx)\n", int(expectedLength), int(length),
                  static_cast<unsigned long>(status));
        return HXDG_RX_BAD;
    }
    return HXDG_RX_GOOD;
}

void HxDgCheckArbiter(HxDgAdapterContext* ctx) {
    if (ctx->IsT2) return;
    // Read once, so the names printed and the bits cleared come from the same snapshot.
    const uint32_t src = HxRd32(ctx, hxge::kIrqSrc);
    uint16_t clear = 0;
    for (const ArbiterTimeout& t : kArbiterTimeouts)
        if (src & t.irqBit) clear |= t.clear;
    if (!clear) return;
    HxDgPrint(ctx, "Packet Arbiter Timeout occured for ");
    for (const ArbiterTimeout& t : kArbiterTimeouts)
        if (src & t.irqBit) HxDgPrint(ctx, "%s", t.name);
    HxDgPrint(ctx, "\n");
    // Writes the clear bits of just the time-outs found: source bits 26 and 28 give 0x2000 |
    // 0x0800 = 0x2800.
    HxWr16(ctx, hxge::kPackArbCtrl, clear);
}

void HxDgPrintMacErrStats(HxDgAdapterContext* ctx, int port) {
    uint32_t shortEvents = 0, fcsErrors = 0;
    if (ctx->IsXmac) {
        // The XMAC counters are refreshed before they are read, as in framesReceived; the other
        // MAC is read directly.
        MacUpdateStats(ctx, ctx, port);
        XmMacStatistic(ctx, ctx, port, hxge::kXmStatShortEvents, &shortEvents);
        XmMacStatistic(ctx, ctx, port, kXmStatFcsErrors, &fcsErrors);
    } else {
        GmMacStatistic(ctx, ctx, port, kGmStatShortEvents, &shortEvents);
        GmMacStatistic(ctx, ctx, port, kGmStatFcsErrors, &fcsErrors);
    }
    HxDgPrint(ctx, "MAC Stat Port %c: Short Event=0x%08lx, FCS Error=0x%08lx\n", char('A' + port),
              static_cast<unsigned long>(shortEvents), static_cast<unsigned long>(fcsErrors));
}

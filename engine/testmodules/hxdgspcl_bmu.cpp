// The buffer unit's DEV_0 mode (702: a receive fragment marked DEV_0 keeps
// its buffer untouched) and frames sent without CRC (703: they arrive with a
// CRC error and four bytes shorter).
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdgspcl.h"

namespace {

// Runs two loopback tests on descriptor-ring adapters by queuing fragments with chosen flags and
// judging what comes back. The first takes the ports in turn, sends long frames one at a time and
// compares marker words to see which receive fragment was written. The second queues three frames
// on every port, starts them together and judges the flags, error bits and length of each returned
// descriptor. Both wait on the same timer slot, which must be started before the wait and is
// polled only while no descriptor is back. The first failure ends a test with its error number.
constexpr int32_t kSlot = 1;
constexpr uint32_t kDev0 = 0x04000000u;
constexpr uint32_t kNoCrc = 0x02000000u;  // transmit, first fragment: no CRC for the frame
// First and last fragment at once, for a buffer that holds a whole frame: the sent frame of 702
// and the receive buffers of 703.
constexpr uint32_t kFrameControl = kHxDgDescStf | kHxDgDescEof;

uint32_t word(uint32_t address) {
    uint32_t v;
    std::memcpy(&v, HxDgPtr(address), 4);
    return v;
}
void setWord(uint32_t address, uint32_t v) { std::memcpy(HxDgPtr(address), &v, 4); }

// ---- 702 --------------------------------------------------------------------

constexpr uint32_t kDev0Frames = 29, kDev0FrameLen = 10000, kFirstFrag = 64, kDev0FragLen = 0x3E40;

// Both fragments of one frame back before the slot runs out.
bool bothFragmentsBack(HxDgAdapterContext* ctx, int port) {
    // The slot is polled only when nothing is back, so a fragment that has already returned still
    // counts when the time has just run out. The caller must have started the slot.
    int back = 0;
    while (back < 2) {
        if (HxDgDescFromBrd(ctx, port, HXDG_Q_RX)) {
            ++back;
            continue;
        }
        if (HxDgTimer(ctx, kSlot, 0)) return false;
    }
    return true;
}

// Four different values tell the outcomes apart. After a frame the receive buffer must begin with
// 0x11111111 from the transmit side, while offset 64 must still hold 0x44444444; 0x33333333 there
// would mean that the second fragment was written as well.
void setMarkers(HxDgAdapterContext* ctx) {
    setWord(ctx->PatternArea, 0x11111111);
    setWord(ctx->DmaArea, 0x22222222);
    setWord(ctx->PatternArea + kFirstFrag, 0x33333333);
    setWord(ctx->DmaArea + kFirstFrag, 0x44444444);
}

// Sets up the rings before the board start, then passes the frames one by one. On error 515 the
// output parameter holds the number of the failing frame, counted from 1; a failed board start
// leaves it untouched.
int dev0Port(HxDgAdapterContext* ctx, int port, uint32_t* frame) {
    HxDgInitIo(ctx);
    HxDgDescInit(ctx, port, 20, 10, 10);
    // Ends at 90 for the last port: one port gives 90, two ports give 60 and 90.
    HxDgProgress(ctx, int(60 / ctx->NumPorts * (port + 1) + 30));
    if (int r = HxDgStartBrd(ctx, HXDG_LOOP_ASIC, port, 0, 1, 0)) return r;
    HxWr16(ctx, hxge::kPackArbCtrl, 0x0154);
    // The markers again after the start: what an earlier test left in flight
    // towards these buffers has landed by now.
    setMarkers(ctx);
    HxDgTimer(ctx, kSlot, 1);
    for (*frame = 1; *frame <= kDev0Frames; ++*frame) {
        HxDgDescToBrd(ctx, port, HXDG_Q_XA, 0, ctx->PatternArea, kDev0FrameLen, kFrameControl, nullptr);
        HxDgStartQueue(ctx, port, HXDG_Q_XA);
        HxDgDescToBrd(ctx, port, HXDG_Q_RX, 0, ctx->DmaArea, kFirstFrag, kHxDgDescStf, nullptr);
        // The first buffer takes 64 of the 10000 bytes and 9936 fall to this one, whose 15936
        // bytes are enough, so two descriptors cover the frame.
        HxDgDescToBrd(ctx, port, HXDG_Q_RX, 0, ctx->DmaArea + kFirstFrag, kDev0FragLen, kHxDgDescEof | kDev0, nullptr);
        HxDgStartQueue(ctx, port, HXDG_Q_RX);
        if (!bothFragmentsBack(ctx, port)) {
            HxDgPrint(ctx, "\nTimeout: Rx Descriptor not given back\n");
            return 515;
        }
        HxDgOsIdle();
        // Restarts the slot for the next frame, so that the time limit applies to one frame and
        // not to the whole run.
        HxDgTimer(ctx, kSlot, 1);
        const uint32_t first = word(ctx->DmaArea);
        if (first != 0x11111111) {
            HxDgPrint(ctx, "First fragment not copied, data is 0x%08lx, exp. 0x11111111\n",
                      static_cast<unsigned long>(first));
            return 515;
        }
        // Without the old marker back in place, the 0x11111111 of this frame would make a later
        // frame that was never copied look good.
        setWord(ctx->DmaArea, 0x22222222);
        if (word(ctx->DmaArea + kFirstFrag) != 0x44444444) {
            HxDgPrint(ctx, "Value overwritten DEV_0 frag\n");
            return 515;
        }
        if (*frame % 10 == 0) HxDgPrint(ctx, ".");
    }
    return 0;
}

// ---- 703 --------------------------------------------------------------------

constexpr uint32_t kCrcFrameLen = 1000, kCrcFrames = 3;
// The flag sits on the first fragment only, on both, and on the second only. The check goes by the
// first fragment alone: frames 1 and 2 must arrive without CRC, and frame 3 must ignore the flag
// on its second fragment.
constexpr uint32_t kFirstFlags[kCrcFrames] = {kNoCrc, kNoCrc, 0};
constexpr uint32_t kSecondFlags[kCrcFrames] = {0, kNoCrc, kNoCrc};

uint32_t frameBase(const HxDgAdapterContext* ctx, int port) { return port == 0 ? ctx->PatternArea : ctx->DmaArea; }
// Received frames go to DMA memory, never over the shared test pattern:
// port A's behind port B's.
constexpr uint32_t kPortARxOffset = 0x10000;
// Port B sends from bytes 0-999 of DMA memory and receives from 1004 on; its three buffers, 1008
// bytes apart, end before 4020. Port A's start at 65536, so the two ports never overlap.
uint32_t rxBase(const HxDgAdapterContext* ctx, int port) {
    return port == 0 ? ctx->DmaArea + kPortARxOffset : ctx->DmaArea + 4 + kCrcFrameLen;
}

// One received frame's descriptor flags and status; 0 or its error.
int checkCrcFrame(HxDgAdapterContext* ctx, const HxDgDesc* d, uint32_t k) {
    // Each frame must fit one descriptor, hence both start and end flag. The status word is used
    // only after its valid flag was seen.
    const uint32_t ctrl = d->Ctrl;
    int error = !(ctrl & kHxDgDescStf) ? 530 : !(ctrl & kHxDgDescEof) ? 531 : !(ctrl & kHxDgDescStatusValid) ? 532 : 0;
    if (error) {
        HxDgPrint(ctx, "Buffer control: 0x%08lx", static_cast<unsigned long>(ctrl));
        return error;
    }
    const uint32_t status = d->Status;
    // The layout depends on the MAC: 996 bytes with a CRC error read 0x0F900004 on an XMAC and
    // 0x03E40002 otherwise.
    const uint32_t length = ctx->IsXmac ? status >> 18 : status >> 16;
    const bool crcError = ctx->IsXmac ? (status & 0x4) != 0 : (status & 0x2) != 0;
    const bool frameError = ctx->IsXmac && (status & 0x2) != 0;
    if (kFirstFlags[k] & kNoCrc) {
        if (!crcError) error = 533;
        else if (length != kCrcFrameLen - 4) error = 534;
    } else if (ctx->IsXmac) {
        // Without an XMAC the third frame is judged by its descriptor flags alone.
        if (frameError) error = 535;
        else if (length != kCrcFrameLen) error = 536;
    }
    if (error) HxDgPrint(ctx, "RFSW: 0x%08lx\n", static_cast<unsigned long>(status));
    return error;
}

}  // namespace

int HxDgBmuDev0Test(HxDgAdapterContext* ctx) {
    if (HxDgSpclSkipsListElements(ctx)) return 0;
    HxDgProgress(ctx, 30);
    HxDgPrint(ctx, "Test BMU DEV_0 mode ");
    setMarkers(ctx);
    for (int port = 0; port < int(ctx->NumPorts); ++port) {
        uint32_t frame = 0;
        const int r = dev0Port(ctx, port, &frame);
        // Only 515 comes from the frame loop; a start error has no frame number to print.
        if (r == 515) HxDgPrint(ctx, "Error occured on port %c, frame no. %d\n", char('A' + port), int(frame));
        if (r) return HxDgSpclReport(ctx, r);
    }
    HxDgProgress(ctx, 100);
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}

int HxDgDisableCrcTest(HxDgAdapterContext* ctx) {
    if (HxDgSpclSkipsListElements(ctx)) return 0;
    HxDgPrint(ctx, "Disable CRC Test ... ");
    HxDgInitIo(ctx);
    const int ports = int(ctx->NumPorts);
    for (int p = 0; p < ports; ++p) HxDgDescInit(ctx, p, 20, 10, 10);
    if (int r = HxDgStartBrd(ctx, HXDG_LOOP_MAC, ports == 1 ? 0 : -1, 0, 1, 0)) return HxDgSpclReport(ctx, r);
    HxDgProgress(ctx, 30);
    for (int p = 0; p < ports; ++p) {
        HxDgProgress(ctx, 30 / ports * p + 30);
        if (ctx->IsGmac) HxMacSetTxCrc(ctx, ctx, p, 0);
        const uint32_t base = frameBase(ctx, p), rx = rxBase(ctx, p);
        HxDgMakeFrameHeader(ctx, HxDgPtr(base), uint32_t(p));
        for (uint32_t k = 0; k < kCrcFrames; ++k) {
            HxDgDescToBrd(ctx, p, HXDG_Q_RX, 0, rx + k * (kCrcFrameLen + 8), kCrcFrameLen, kFrameControl, nullptr);
            HxDgDescToBrd(ctx, p, HXDG_Q_XA, 0, base, 64, kHxDgDescStf | kFirstFlags[k], nullptr);
            HxDgDescToBrd(ctx, p, HXDG_Q_XA, 0, base + 64, kCrcFrameLen - 64, kHxDgDescEof | kSecondFlags[k], nullptr);
        }
        HxDgStartQueue(ctx, p, HXDG_Q_RX);
    }
    // Transmission starts only after every port's receive queue is running, so the looped frames
    // find their buffers ready.
    for (int p = 0; p < ports; ++p) HxDgStartQueue(ctx, p, HXDG_Q_XA);
    // One slot covers all frames of all ports; a frame not back when it runs out gives 537.
    HxDgTimer(ctx, kSlot, 1);
    HxDgProgress(ctx, 60);
    for (int p = 0; p < ports; ++p) {
        HxDgProgress(ctx, 30 / ports * (p + 1) + 60);
        for (uint32_t k = 0; k < kCrcFrames; ++k) {
            const HxDgDesc* d = nullptr;
            while (!(d = HxDgDescFromBrd(ctx, p, HXDG_Q_RX)))
                if (HxDgTimer(ctx, kSlot, 0)) break;
            const int error = d ? checkCrcFrame(ctx, d, k) : 537;
            if (error) {
                HxDgPrint(ctx, "\nError occured on Port %c with frame no. %d\n", char('A' + p), int(k + 1));
                return HxDgSpclReport(ctx, error);
            }
        }
    }
    HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}

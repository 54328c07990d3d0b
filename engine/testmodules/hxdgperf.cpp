// Test 201 (see hxdgperf.h). Descriptor rings: credit receive and transmit
// descriptors for the one buffer circulate, each returned pair given back at
// once. List elements: both rings are filled with identical elements and the
// put indices move on by half the credit as frames come back.
#include "engine/testmodules/hxdgperf.h"

#include <cstring>
#include <initializer_list>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglet2_int.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"

using namespace hxle;

namespace {

// A number of polls, not a time. It ends the waiting loops even if the clock stands still.
constexpr uint32_t kPollLimit = 1200000;
constexpr uint32_t kAlign8Flag = 0x0800, kKeep4Flag = 0x2000;  // ChipFlags word 1
constexpr uint32_t kDescControl = 0x60000000;                  // start and end of frame
constexpr uint8_t kLeOpcode = 0xC1;                            // first buffer, OWN
constexpr uint32_t kLeControl = 0x80;                          // end of packet
constexpr uint32_t kCfgCommand = 0x04, kCfgCacheLine = 0x0C, kCfgLatency = 0x0D, kCfgOurReg2 = 0x44;
constexpr uint16_t kCmdMwi = 0x0010;
constexpr uint32_t kOurReg2Dma64 = 0x1;
constexpr uint32_t kCreditReg = 0x0EAC, kTxArbReg = 0x01F0;
constexpr uint16_t kTxArbValue = 0x0154;
constexpr uint32_t kRbRxLowThr = 0x081C;
constexpr int kDrainTimer = 1;
constexpr uint8_t kBusPcie = 4;
constexpr uint32_t kMaxSteps = 32;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// Settings and progress of one test run. HxDgDmaSpeedTest fills in the parameters, speedTest
// adjusts credit and half to the rings and sets the two buffer addresses, and runSteps flips
// misaligned from step to step.
struct Perf {
    HxDgAdapterContext* ctx = nullptr;
    // credit is the number of frames in circulation, and half is how far the put indices move at a
    // time on list elements. half must not be 0, because measureLe divides by it.
    uint32_t mode = 1, size = 0, credit = 0, half = 1, sec = 1;
    int first = 0, last = 0, txq = HXDG_Q_XS;
    bool le = false, align8 = false, keep4 = false, misaligned = false;
    uint32_t aligned = 0, shifted = 0;
    bool stop = false;  // cancelled: end with the result so far
    // The rings take their address from here, so flipping misaligned is enough to switch a step to
    // the other buffer.
    uint32_t buffer() const { return misaligned ? shifted : aligned; }
    const char* alignText() const { return misaligned ? "missali." : "aligned "; }
};

// Results of one step. Polls count the empty looks at a queue or status list as the cost in
// processor time, with the worst case and the sum kept for the printed average.
struct Figures {
    uint32_t frames = 0, maxPolls = 0;
    uint64_t totalPolls = 0;
};

// A poll reads the clock as well: the adapter moves on while the processor
// waits, and on the simulated bench the clock's readings are what lets it.
void pollPause(const Perf& p) { HxDgOsTicks(p.ctx); }

// Waits for the clock to change, so that a measurement starts at the beginning of a tick and not
// somewhere within one. The limit ends the wait if the clock does not move.
void waitNextTick(const Perf& p) {
    const uint32_t t = HxDgOsTicks(p.ctx);
    for (uint32_t n = 0; HxDgOsTicks(p.ctx) == t && n < kPollLimit; ++n) {
    }
}

// The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
// gives 32.
bool timeLeft(const Perf& p, uint32_t start) { return HxDgOsTicks(p.ctx) - start < p.sec * kHxDgTicksPerSecond; }

// Polls the port's queue for its next finished descriptor: polls used, or
// 0 after the limit (or a cancel, which sets stop).
uint32_t pollDesc(Perf& p, int queue) {
    // Counting starts at 1 to keep 0 free for failure. The descriptor is checked before the cancel
    // flag, so one that has finished is still returned.
    for (uint32_t polls = 1; polls <= kPollLimit; ++polls) {
        if (HxDgDescFromBrd(p.ctx, p.first, queue)) return polls;
        if (cancelled()) {
            p.stop = true;
            return 0;
        }
        pollPause(p);
    }
    return 0;
}

// Receive and transmit descriptor point to the same buffer: a frame comes back onto its own
// source. The data must therefore be unchanged at the end, which speedTest checks.
void giveDesc(Perf& p) {
    HxDgDescToBrd(p.ctx, p.first, HXDG_Q_RX, 0, p.buffer(), p.size, kDescControl, nullptr);
    HxDgDescToBrd(p.ctx, p.first, p.txq, 0, p.buffer(), p.size, kDescControl, nullptr);
}

// Receive is started before transmit, so that there is a place for the first frame when it comes
// round.
void startDesc(Perf& p) {
    HxDgStartQueue(p.ctx, p.first, HXDG_Q_RX);
    HxDgStartQueue(p.ctx, p.first, p.txq);
}

// Prints how many frames had passed and hands the error number back, so that callers can report
// and return in one statement.
int lost(Perf& p, const Figures& f, int error) {
    HxDgPrint(p.ctx, "\nPC %s board %s loop %ld\t", "<->", p.alignText(), long(f.frames));
    return error;
}

// Puts all credit pairs into the rings before the clock starts, then replaces each pair that comes
// back. The number in circulation thus stays the same, and after a full measurement drainDesc
// finds exactly credit pairs to collect.
int measureDesc(Perf& p, Figures& f) {
    for (uint32_t i = 0; i < p.credit; ++i) giveDesc(p);
    waitNextTick(p);
    const uint32_t start = HxDgOsTicks(p.ctx);
    startDesc(p);
    while (timeLeft(p, start)) {
        if (cancelled()) return 0;
        const uint32_t rx = pollDesc(p, HXDG_Q_RX);
        if (p.stop) return 0;
        // pollDesc returns 0 for a cancel as well, so stop has to be asked first; a 0 that remains
        // means the limit was reached.
        if (!rx) return lost(p, f, HXDG_PERF_NO_RX);
        const uint32_t tx = pollDesc(p, p.txq);
        if (p.stop) return 0;
        if (!tx) return lost(p, f, HXDG_PERF_NO_TX);
        giveDesc(p);
        startDesc(p);
        const uint32_t polls = rx + tx;
        if (polls > f.maxPolls) f.maxPolls = polls;
        f.totalPolls += polls;
        ++f.frames;
    }
    // Not one frame came back in the whole measurement: the descriptor
    // never returned, however few polls the clock allowed.
    return f.frames ? 0 : lost(p, f, HXDG_PERF_NO_RX);
}

// Takes the pairs still in circulation off both rings, so that the next step starts with empty
// rings and its own buffer address. The two seconds apply to the whole drain, not to one
// descriptor.
int drainDesc(Perf& p) {
    HxDgTimer(p.ctx, kDrainTimer, 2);
    for (uint32_t i = 0; i < p.credit; ++i) {
        for (int queue : {int(HXDG_Q_RX), p.txq}) {
            // A 0 after a cancel is no error; otherwise the queue that stayed silent decides the
            // number.
            if (!pollDesc(p, queue)) return p.stop ? 0 : queue == HXDG_Q_RX ? HXDG_PERF_DRAIN_RX : HXDG_PERF_DRAIN_TX;
            if (HxDgTimer(p.ctx, kDrainTimer, 0)) return HXDG_PERF_DRAIN_TIME;
        }
    }
    return 0;
}

// Fills the ring with copies of one element (the put index stays) and
// publishes `publish` of them.
void fillLeRing(Perf& p, int port, int queue, uint32_t length, uint32_t publish) {
    HxDgAdapterContext* ctx = p.ctx;
    const uint32_t size = ctx->Queues[port].LeQueueSize[queue];
    // A queue without a ring has nothing to fill.
    if (size == 0) return;
    uint32_t n = 0;
    // n is the distance ahead of the put index, so the elements are written while the index itself
    // stays. The loop ends when the ring is covered or a put is refused.
    while (n < size && HxDgLePut(ctx, port, queue, kLeOpcode, kLeControl | HXDG_LE_PUT_AHEAD | HXDG_LE_PUT_QUIET,
                                 p.buffer(), length, 0, 0, n) == 0)
        ++n;
    // The slot behind the last one written, so that every slot the put index
    // comes to holds the element.
    uint8_t* ring = HxDgPtr(ctx->Queues[port].Get[queue]);
    const uint32_t put = HxRd16(ctx, hxle::leQueueBase(ctx, port, queue) + kLePutIdx) & kLeIdxMask;
    // Elements are 8 bytes long. With 256 slots, a put index of 10 and n = 255, slot (10 + 255) %
    // 256 = 9 gets a copy of slot 10.
    if (n > 0 && put < size) std::memcpy(ring + ((put + n) % size) * 8, ring + put * 8, 8);
    // The adapter sees only the published elements; measureLe releases the others later by moving
    // the put index.
    HxDgLeUpdatePut(ctx, port, queue, publish);
}

// Fills the rings once and from then on only moves the put indices, so the processor writes no
// elements during the measurement. Both ports report through one status list, which is why frames
// are counted together but returned credit is counted per port.
int measureLe(Perf& p, Figures& f) {
    HxDgAdapterContext* ctx = p.ctx;
    const uint32_t rxLength = 2 * p.size + (p.keep4 ? 8 : 0);
    waitNextTick(p);
    const uint32_t start = HxDgOsTicks(ctx);
    for (int port = p.first; port <= p.last; ++port) {
        // The receive ring is published before the transmit ring, so that buffers are waiting when
        // the first frame arrives.
        fillLeRing(p, port, 0, rxLength, p.credit);
        fillLeRing(p, port, p.txq, p.size, p.credit);
    }
    uint32_t back[2] = {0, 0};
    uint32_t polls = 0;
    while (timeLeft(p, start)) {
        if (cancelled()) return 0;
        uint32_t flags = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) != 0 ||
            !(flags & HXDG_LE_ST_F_RX)) {
            if (cancelled()) return 0;
            // polls goes back to 0 with each received frame, so the limit applies to one gap
            // between frames and not to the whole step.
            if (++polls > kPollLimit) return lost(p, f, HXDG_PERF_NO_TX);
            pollPause(p);
            continue;
        }
        // The lowest bit of the control byte tells which port the status belongs to.
        const int port = control & 1;
        if (polls > f.maxPolls) f.maxPolls = polls;
        f.totalPolls += polls;
        polls = 0;
        ++f.frames;
        // With a credit of 8, half is 4: after the 4th, 8th and 12th frame of a port both its
        // indices move on by 4. They must move by the same amount, or frames and receive buffers
        // would no longer match.
        if (++back[port] % p.half == 0) {
            HxDgLeUpdatePut(ctx, port, 0, p.half);
            HxDgLeUpdatePut(ctx, port, p.txq, p.half);
        }
    }
    return f.frames ? 0 : lost(p, f, HXDG_PERF_NO_TX);
}

// The put indices no longer move, so the frames in circulation run out. Their statuses are read
// for one second and dropped, to keep them out of the next step's count.
void drainLe(Perf& p) {
    HxDgTimer(p.ctx, kDrainTimer, 1);
    while (!HxDgTimer(p.ctx, kDrainTimer, 0) && !cancelled()) {
        uint32_t flags = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(p.ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) != 0)
            pollPause(p);
    }
}

// One measured step: 0 or an error number; p.stop after a cancel.
int measureStep(Perf& p, uint32_t cls, bool mwi, uint16_t command) {
    HxDgAdapterContext* ctx = p.ctx;
    // Cache-line size and MWI are changed only in advanced mode, the same condition under which
    // speedTest writes the saved values back.
    if (ctx->AdvancedMode) {
        HxDgOsCfgWriteU8(ctx, kCfgCacheLine, uint8_t(cls));
        // Starts from the command word saved before the first step, so only the MWI bit differs
        // between steps.
        HxDgOsCfgWriteU16(ctx, kCfgCommand, uint16_t(mwi ? command | kCmdMwi : command & ~kCmdMwi));
    }
    HxDgPrint(ctx, " %d \t %s \t %s \t", int(cls), mwi ? "ena." : "dis.", p.misaligned ? "mis." : "alig.");
    Figures f;
    const uint32_t start = HxDgOsTicks(ctx);
    int e = p.le ? measureLe(p, f) : measureDesc(p, f);
    // An error or a cancel ends the step without figures and without draining the rings.
    if (e || cancelled()) return e;
    uint32_t ticks = HxDgOsTicks(ctx) - start;
    // A measurement shorter than one tick would otherwise lead to a division by zero.
    if (ticks == 0) ticks = 1;
    const double seconds = double(ticks) / kHxDgTicksPerSecond;
    // Each frame crosses the bus twice, once read for sending and once written on receipt. 10000
    // frames of 1514 bytes in one second are 15.14 MB, shown as 30.280 MB/s.
    HxDgPrint(ctx, " %s \t%.3f MB/s", "<->", double(f.frames) * p.size / 1000000.0 / seconds * 2);
    HxDgPrint(ctx, "\t  %ld\t     %.2f\n", long(f.maxPolls), f.frames ? double(f.totalPolls) / f.frames : 0.0);
    if (p.le) {
        drainLe(p);
        return 0;
    }
    return drainDesc(p);
}

// Which steps a fixed cache-line size measures (speed_sig_tst).
bool chosen(uint32_t sig, uint32_t c) {
    // Even steps use the aligned buffer and odd ones the misaligned, so 1 and 3 select one or two
    // aligned steps, 2 and 4 one or two misaligned ones. Other values select none.
    switch (sig) {
    case 0: return true;
    case 1: return c == 0;
    case 2: return c == 1;
    case 3: return c == 0 || c == 2;
    case 4: return c == 1 || c == 3;
    default: return false;
    }
}
uint32_t lastChosen(uint32_t sig) {
    // Indexed by the selection and tied to chosen(): each entry is the highest step that chosen()
    // accepts, where runSteps may stop.
    static const uint32_t kLast[] = {kMaxSteps - 1, 0, 1, 2, 3};
    return sig < 5 ? kLast[sig] : 0;
}

// Limits the wanted size to what the loop and the adapter's RAM can hold. Rounding comes last, so
// the limits apply to the size before it.
uint32_t frameSize(const HxDgAdapterContext* ctx, uint32_t mode) {
    uint32_t size = HxDgParaGet("speed_size");
    // RamSize counts kilobytes, so the limit in the ASIC loop is a quarter of the RAM less 48
    // bytes: 64 KB give 16336.
    const uint32_t loopMax = mode == HXDG_LOOP_ASIC ? ctx->RamSize * 256 - 48 : 9014;
    if (ctx->IsGmac && size > loopMax) size = loopMax;
    if (size > ctx->RamSize * 1024 / 2 - 16) size = 1514;
    // Rounds up to a multiple of 8: 1514 becomes 1520.
    if (ctx->ChipFlags[1] & kAlign8Flag) size = (size + 7) & ~7u;
    return size;
}

void setUpPorts(Perf& p) {
    HxDgAdapterContext* ctx = p.ctx;
    for (int port = p.first; port <= p.last; ++port) {
        HxMacPromiscMode(ctx, ctx, port, 1);
        HxMacSetRxCmd(ctx, ctx, port, p.keep4 && p.mode != HXDG_LOOP_ASIC ? 0x2 : 0x1);
        HxWr16(ctx, kTxArbReg, kTxArbValue);
    }
}

void setUpBuffer(Perf& p, uint32_t malign) {
    HxDgAdapterContext* ctx = p.ctx;
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), p.size);
    std::memcpy(HxDgPtr(ctx->DmaArea), HxDgPtr(ctx->PatternArea), p.size);
    const uint32_t tail = p.size & ~3u;
    // Copies 50 bytes from the last 4-byte boundary of the frame on, so that the bytes just behind
    // its end match the pattern too.
    std::memcpy(HxDgPtr(ctx->DmaArea + tail), HxDgPtr(ctx->PatternArea + tail), 50);
    const uint32_t phys = HxDgOsVirt2Phys(ctx->DmaArea);
    // Alignment is worked out on the physical address, the one the DMA engine uses. For a physical
    // address ending in 3 it adds 5; one that is already a multiple of 8 stays as it is.
    p.aligned = ctx->DmaArea + (((phys + 7) & ~7u) - phys);
    // Without a set misalignment the buffer is shifted by one byte, so the two buffers are never
    // the same.
    p.shifted = p.aligned + (malign ? malign : 1);
}

int runSteps(Perf& p, uint16_t command, uint8_t cls0) {
    HxDgAdapterContext* ctx = p.ctx;
    const uint32_t fixedCls = HxDgParaGet("speed_cls"), sig = HxDgParaGet("speed_sig_tst");
    const bool mwiFixed = HxDgParaGet("speed_mwi_st") != 0;
    for (uint32_t c = 0; c < kMaxSteps; ++c) {
        // The step number holds the combination: bit 0 the alignment, bits 1 to 3 the cache-line
        // size as a power of two, bit 4 MWI. Step 13 gives 1 << 6 = 64 without MWI, step 31 gives
        // 128 with it.
        const uint32_t cls = fixedCls ? fixedCls : 1u << ((c >> 1) & 7);
        const bool mwi = fixedCls ? mwiFixed : (c & 0x10) != 0;
        // These skips do not flip misaligned. They do not depend on bit 0, so they drop steps in
        // pairs and even steps stay aligned.
        if (!fixedCls && mwi && cls0 > cls) continue;
        if (!fixedCls && p.le && ctx->BusType != kBusPcie && cls < 2) continue;
        if (cls > 128) continue;
        // A step passed over here still reaches the flip below, because its neighbour with the
        // other alignment may be measured.
        const bool passedOver = (fixedCls && !chosen(sig, c)) ||
                                (p.align8 && ctx->BusType != kBusPcie && p.misaligned);
        if (!passedOver) {
            if (int e = measureStep(p, cls, mwi, command)) return e;
            if (p.stop || cancelled()) return 0;
        }
        p.misaligned = !p.misaligned;
        // Outside advanced mode measureStep leaves the configuration alone, so the walk ends with
        // the first step that gets this far.
        if (!ctx->AdvancedMode) return 0;
        if (fixedCls && c >= lastChosen(sig)) return 0;
        // The last step reports 93, which leaves 100 for the end of the test.
        HxDgProgress(ctx, int(3 * c));
    }
    return 0;
}

// Prepares adapter, rings and buffer, runs the steps, then puts the changed registers back and
// compares the data. What is saved on the way in has to be restored on the way out, also when a
// step fails.
int speedTest(Perf& p) {
    HxDgAdapterContext* ctx = p.ctx;
    // Configuration read at the start, written back at the end.
    uint32_t reg44 = 0;
    // Remembers that reg44 holds a value really read, so that the register is written back only
    // then.
    bool reg44Changed = false;
    if (HxDgParaGet("speed_data64") == 0 && ctx->Bus64Bit) {
        HxDgOsCfgReadU32(ctx, kCfgOurReg2, &reg44);
        HxDgOsCfgWriteU32(ctx, kCfgOurReg2, reg44 & ~kOurReg2Dma64);
        reg44Changed = true;
        HxDgPrint(ctx, "Use DMA transfer size 32 bit\n");
    }
    // The misaligned buffer stays within the 8 bytes the buffer area allows.
    const uint32_t malign = HxDgParaGet("speed_malign") > 7 ? 7 : HxDgParaGet("speed_malign");
    if (malign >= 2) HxDgPrint(ctx, "Use misalignment (speed_malign) of %d bytes\n", int(malign));

    HxDgInitIo(ctx);
    uint32_t d = HxDgParaGet("LoopDescCnt");
    const int ports = p.last - p.first + 1;
    if (p.le) {
        if (d < 256) d = 256;
        d = HxDgLeFitRing(ctx, uint32_t(ports), d, 8, 1);
        for (int port = p.first; port <= p.last; ++port) HxDgLeInitPort(ctx, port, d, d, d, d);
    } else {
        // Three rings of d from what the descriptor pool still holds.
        const uint32_t room = HxDgDescPoolRoom(ctx) / 3;
        if (d > room) d = room;
        HxDgDescInit(ctx, p.first, d, d, d);
    }
    if (d < p.credit) {
        // Keeps the credit below the ring size and even, so that it halves exactly: a ring of 100
        // gives 98, a ring of 5 gives 3 and then 2.
        p.credit = d > 4 ? d - 2 : 2;
        if (p.credit % 2) --p.credit;
    }
    // A credit of one still moves the put indices, one frame at a time.
    p.half = p.credit / 2 ? p.credit / 2 : 1;

    if (int e = HxDgStartBrd(ctx, p.mode, p.first == p.last ? p.first : -1, p.txq == HXDG_Q_XS, 0, 0)) {
        // The DMA size is the only configuration register this function has changed up to here, so
        // it is the only one to restore.
        if (reg44Changed) HxDgOsCfgWriteU32(ctx, kCfgOurReg2, reg44);
        return e;
    }
    if (p.mode == HXDG_LOOP_WRAP || p.mode == HXDG_LOOP_REPEATER) {
        HxDgWaitAfterUp(0);
        for (int port = p.first; port <= p.last; ++port)
            if (ctx->Port[port].Speed != ctx->LoopSpeed)
                HxDgPrint(ctx, "\nWARNING: Port %c Link speed has changed to %d (exp. %d)\n", char('A' + port),
                          int(ctx->Port[port].Speed), int(ctx->LoopSpeed));
    }
    setUpPorts(p);
    setUpBuffer(p, malign);

    uint8_t creditReg = 0;
    if (p.le) {
        creditReg = HxRd8(ctx, kCreditReg);
        HxWr8(ctx, kCreditReg, uint8_t(p.credit));
        for (int port = p.first; port <= p.last; ++port) {
            // Turns the queue size from kilobytes into units of 8 bytes and takes three quarters
            // as the upper threshold: 16 gives 2048 units, an upper value of 1536 and a lower one
            // of 768.
            const uint32_t q = uint32_t(ctx->Port[port].PRxQSize) * 1024 / 8 * 3 / 4;
            HxWr32(ctx, ctx->Port[port].RxQBase + kRbRxUpThr, q);
            HxWr32(ctx, ctx->Port[port].RxQBase + kRbRxLowThr, q / 2);
        }
    }

    uint16_t command = 0;
    uint8_t cls0 = 0, latency0 = 0;
    // Read before the steps change them; runSteps needs the command word and the cache-line size
    // as its starting point.
    HxDgOsCfgReadU16(ctx, kCfgCommand, &command);
    HxDgOsCfgReadU8(ctx, kCfgCacheLine, &cls0);
    HxDgOsCfgReadU8(ctx, kCfgLatency, &latency0);
    const uint32_t latency = HxDgParaGet("speed_lat_time");
    if (ctx->AdvancedMode && latency) HxDgOsCfgWriteU8(ctx, kCfgLatency, uint8_t(latency));
    if (HxDgParaGet("speed_cls") == 0) HxDgPrint(ctx, "Start MWI testing with CLS %d\n", int(cls0));
    HxDgPrint(ctx, "CLS \t MWI\tAlign.   Dir.\tSpeed\t\tCPU wc: max  wc-aver\n");
    HxDgPrint(ctx, "%s\n", "---------------------------------------------------------------------");

    int result = runSteps(p, command, cls0);

    if (p.le) {
        // Resets the list elements before the comparison below, so that the rings are out of use
        // when the buffer is read.
        HxDgLeReset(ctx);
        HxWr8(ctx, kCreditReg, creditReg);
    }
    if (reg44Changed) HxDgOsCfgWriteU32(ctx, kCfgOurReg2, reg44);
    // Compares only after a run without error, so that an earlier error number is not replaced. A
    // first difference below the frame size means the data changed on its way round.
    if (result == 0 && HxDgFirstDiff(HxDgPtr(ctx->PatternArea), HxDgPtr(ctx->DmaArea), p.size) < p.size) {
        HxDgCompareBuf(HxDgPtr(ctx->PatternArea), HxDgPtr(ctx->DmaArea), p.size);
        result = HXDG_PERF_DATA_CHANGED;
    }
    if (ctx->AdvancedMode) {
        HxDgOsCfgWriteU16(ctx, kCfgCommand, command);
        HxDgOsCfgWriteU8(ctx, kCfgCacheLine, cls0);
        HxDgOsCfgWriteU8(ctx, kCfgLatency, latency0);
    }
    return result;
}

}  // namespace

int HxDgDmaSpeedTest(HxDgAdapterContext* ctx) {
    Perf p;
    p.ctx = ctx;
    p.mode = HxDgParaGet("LoopMode");
    p.credit = HxDgParaGet("speed_credit");
    p.sec = HxDgParaGet("speed_sec");
    if (p.sec == 0) p.sec = 1;
    if (p.sec > 65535) p.sec = 65535;  // seconds in ticks stay within 32 bits
    HxDgPrint(ctx, "DMA Engine speed test ");
    if (p.mode < 1) p.mode = 1;
    if (p.mode == HXDG_LOOP_PORT || p.mode == HXDG_LOOP_REPEATER) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(p.mode));
        // An unsupported loop mode counts as skipped, not failed, and so returns 0.
        return 0;
    }
    p.le = ctx->IsT2 != 0;
    p.align8 = (ctx->ChipFlags[1] & kAlign8Flag) != 0;
    p.keep4 = (ctx->ChipFlags[1] & kKeep4Flag) != 0;
    p.size = frameSize(ctx, p.mode);
    const bool async = HxDgParaGet("speed_tx_asy") != 0 || ctx->ChipId == 0xB3 || ctx->ChipId == 0xB6 ||
                       ctx->ChipId == 0xB7;
    p.txq = async ? HXDG_Q_XA : HXDG_Q_XS;
    const int loopPort = int(HxDgParaGet("LoopPort"));
    const int ports = int(portCount(ctx));
    // The signed conversion makes a value such as 0xFFFFFFFF negative, which selects all ports on
    // list-element adapters. Adapters with descriptor rings use port 0 whatever the parameter
    // says.
    if (p.le && loopPort >= 0 && loopPort < ports) {
        p.first = p.last = loopPort;
    } else {
        p.first = 0;
        p.last = p.le ? ports - 1 : 0;
    }
    HxDgProgress(ctx, 0);
    HxDgPrint(ctx, "(packet size %ld Byte):\n", long(p.size));
    if (p.first == p.last)
        HxDgPrint(ctx, "Loop from %ssynchronous Tx queue to Rx queue on%sPort %c\n", async ? "a" : "", " ",
                  char('A' + p.first));
    else
        HxDgPrint(ctx, "Loop from %ssynchronous Tx queue to Rx queue on%sPort %c\n", async ? "a" : "", " each ", ' ');
    const int result = speedTest(p);
    if (result && ctx->Callbacks.Print) HxDgPrint(ctx, "Encountered error number %d.\n", result);
    HxDgProgress(ctx, 100);
    return result;
}

namespace {
// Adapts the test to the signature of the test table; its two numbers are not needed here.
int body(HxDgAdapterContext* ctx, int, int) { return HxDgDmaSpeedTest(ctx); }
// The constructor of the single static object enters the body in the table during static
// initialisation, so no explicit call is needed.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_DMA_SPEED, body); }
} g_install;
}  // namespace

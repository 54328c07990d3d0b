// Loopback on list elements: a fixed number of frames (the send credit)
// circulates through the loop; every received buffer becomes the next
// transmit buffer and is sent again in three fragments whose gaps and start
// offsets rotate, so that scatter/gather and alignment are exercised on every
// pass. Frame ids, receive status, lengths and time stamps are checked as
// frames arrive; at the end the last frames are compared with the pattern.
#include <cstring>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglet2_int.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxxmac2.h"

using namespace hxle;

namespace {

enum LoopError {
    kPatternChanged = 302,
    kTimeStampBack = 304,
    kSpeedChanged = 305,
    kNoStatus = 306,
    kStatusLength = 307,
    kRxNotOk = 308,
    kFrameId = 309,
    kCancelled = 959,
};

constexpr uint32_t kAlign8Flag = 0x0800;     // ChipFlags word 1
constexpr uint32_t kKeep4Flag = 0x2000;      // ChipFlags word 1: frames keep 4 more bytes
constexpr uint32_t kAreaHalf = 524288;       // PatternArea and DmaArea halves of the DMA area
constexpr uint32_t kMaxOffset = 63;          // start offsets rotate 0..63
constexpr uint32_t kFragments = 3;
constexpr uint32_t kMinRing = 128;
constexpr uint32_t kRxBufLen = 9014;
constexpr uint32_t kRxOk = 0x0900;           // receive status: frame received correctly (either bit)
constexpr uint32_t kHwErrTsOverflow = 1u << 29;
constexpr uint32_t kNoStatusSec = 2;
constexpr int kNoStatusTimer = 4;
constexpr uint16_t kTypeIp = 0x0800;
constexpr uint32_t kFrameIdByte = 15;
constexpr uint32_t kMinFrame = 60;
constexpr uint32_t kRxCmdStrip = 0x1, kRxCmdKeep4 = 0x2, kRxCmdLarge = 0x40;
constexpr uint32_t kTsHistory = 10;

bool external(uint32_t mode) { return mode >= 4 && mode <= 6; }
char letter(int port) { return char('A' + port); }
void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}

struct Port {
    uint32_t looped = 0;
    uint32_t offset = 0;
    uint32_t lastTs = 0;
    bool overflowSeen = false;
    uint32_t ts[kTsHistory] = {};
    uint32_t tsAt = 0;
};

struct Run {
    Run(HxDgAdapterContext* c, uint32_t m) : ctx(c), mode(m) {}
    HxDgAdapterContext* ctx;
    uint32_t mode;
    int first = 0, last = 0;
    bool allPorts = false, align8 = false, keep4 = false;
    uint32_t ring = kMinRing, credit = 1, slot = 0, txSize = 0, halves = 1;
    std::vector<uint32_t> tx, rx;  // slot addresses; a pair swaps as buffers circulate
    Port port[2];
    bool lost = false;

    // The slot of pair x in port p's half.
    uint32_t index(int p, uint32_t x) const { return (halves == 2 ? uint32_t(p) * credit : 0) + x; }
    int sender(int receiver) const { return mode == HXDG_LOOP_PORT ? (receiver + 1) % (last + 1) : receiver; }
    void advance(int p) {
        if (!align8) port[p].offset = (port[p].offset + 1) % 64;
    }
    // Bytes of a slot from `offset` to its end.
    uint32_t room(uint32_t offset) const { return slot > offset ? slot - offset : 0; }
};

void dump(HxDgAdapterContext* ctx, const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) HxDgPrint(ctx, (i % 16 == 15 || i + 1 == n) ? "%02X\n" : "%02X ", unsigned(p[i]));
}

void printLooped(const Run& r) {
    for (int p = r.first; p <= r.last; ++p)
        HxDgPrint(r.ctx, "%d packets looped by Port %c\n", int(r.port[p].looped), letter(p));
}

// Parameters clamped to what the run's memory holds: a frame (with the
// header offset and both gaps) must fit its slot, the end comparison must
// stay inside the frame, and the credit must be at least one frame.
void choose(Run& r, int portArg, int jumbo) {
    HxDgAdapterContext* ctx = r.ctx;
    r.ring = HxDgParaGet("LoopDescCnt");
    if (r.ring < kMinRing) r.ring = kMinRing;
    r.allPorts = portArg < 0 || portArg >= int(portCount(ctx)) || r.mode == HXDG_LOOP_PORT;
    r.first = r.allPorts ? 0 : portArg;
    r.last = r.allPorts ? int(portCount(ctx)) - 1 : portArg;
    r.align8 = (ctx->ChipFlags[1] & kAlign8Flag) != 0;
    r.keep4 = (ctx->ChipFlags[1] & kKeep4Flag) != 0;
    r.slot = jumbo ? 9206 : 1706;
    if (r.align8) r.slot = (r.slot + 7) & ~7u;
    r.halves = (r.allPorts || r.mode == HXDG_LOOP_PORT) ? 2 : 1;
    uint32_t maxCredit = kAreaHalf / r.slot;
    if (r.halves == 2) maxCredit /= 2;
    r.credit = HxDgParaGet("LoopCredit");
    if (r.credit == 0) r.credit = 1;
    if (r.credit > maxCredit) {
        r.credit = maxCredit;
        HxDgPrint(ctx, "Send Credit is changed to %d\n", int(r.credit));
    }
    r.txSize = jumbo ? HxDgParaGet("JumboTxSize") : HxDgParaGet("LoopTxSize1");
    const uint32_t fits = r.slot - kFragments * kMaxOffset - (r.keep4 ? 4 : 0) - 8;
    if (r.txSize > fits) r.txSize = fits;
    // The MAC pads a shorter frame, and the frame id must lie in the first
    // of the three fragments, where the run looks for it.
    if (r.txSize < kMinFrame) r.txSize = kMinFrame;
}

void fillSlots(Run& r, uint32_t seed) {
    HxDgRandSeed(r.ctx, seed);
    for (uint32_t i = 0; i < r.tx.size(); ++i) HxDgFillPattern(HxDgPtr(r.tx[i]), r.slot);
}

// Each port's MAC, queues and receive thresholds, last port first. The
// rings are kept to what the pool holds for all the run's ports (each port's
// status ring three times the ring size).
void setUpPorts(Run& r, int jumbo) {
    HxDgAdapterContext* ctx = r.ctx;
    r.ring = HxDgLeFitRing(ctx, uint32_t(r.last - r.first + 1), r.ring, kMinRing, 3);
    for (int p = r.last; p >= r.first; --p) {
        if (!external(r.mode)) HxMacPromiscMode(ctx, ctx, p, 0);
        const uint32_t txCtrl = gmReg(p, kGmTxCtrl);
        HxWr16(ctx, txCtrl, uint16_t(HxRd16(ctx, txCtrl) & ~kGmTxCtrlNoFcsBit));
        HxMacSetRxCmd(ctx, ctx, p, (r.keep4 ? kRxCmdKeep4 : kRxCmdStrip) | (jumbo ? kRxCmdLarge : 0));
        HxDgLeInitPort(ctx, p, r.ring, r.ring, r.ring, 3 * r.ring);
        const uint32_t q = uint32_t(ctx->Port[p].PRxQSize) * 1024 / 8;
        HxWr32(ctx, ctx->Port[p].RxQBase + kRbRxUpThr, q * 3 / 4);
        HxWr32(ctx, ctx->Port[p].RxQBase + kRbRxLowThr, q / 2);
    }
}

uint32_t rxBufferLength(const Run& r) {
    uint32_t n = kRxBufLen + (r.keep4 ? 4 : 0);
    return r.align8 ? (n + 7) & ~7u : n;
}

// The first frames: credit per sending port, all published together.
int initialFill(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    const bool both = r.halves == 2 && r.last > r.first;
    for (uint32_t i = 0; i < r.credit; ++i) {
        for (int k = 0; k < (both ? 2 : 1); ++k) {
            const int p = k == 0 ? r.first : (r.first + 1) % (r.last + 1);
            const int addressed = r.mode == HXDG_LOOP_PORT ? (p + 1) % (r.last + 1) : p;
            const uint32_t at = r.tx[r.index(p, i)] + r.port[p].offset;
            HxDgBuildEthHdr(ctx, addressed, kTypeIp, r.mode, HxDgPtr(at));
            HxDgPtr(at)[kFrameIdByte] = uint8_t(i);
            int e = HxDgLePutRetry(ctx, p, 1, HXDG_LE_BUF_FIRST | HXDG_LE_OWN, HXDG_LE_CTRL_EOP | HXDG_LE_PUT_AHEAD,
                                   at, r.txSize, 0, 0, i);
            if (e) return e == 959 ? kCancelled : kNoStatus;
            const uint32_t rxAt = r.rx[r.index(p, i)] + r.port[p].offset;
            uint32_t len = rxBufferLength(r);
            if (len > r.room(r.port[p].offset)) len = r.room(r.port[p].offset);
            HxDgLePutRxBuf(ctx, p, rxAt, len, 0, 0);
        }
        if (!r.align8)
            for (int p = r.first; p <= r.last; ++p) r.advance(p);
    }
    for (int k = 0; k < (both ? 2 : 1); ++k) HxDgLeUpdatePut(ctx, k == 0 ? r.first : r.last, 1, r.credit);
    return 0;
}

// A time stamp on port c must grow, unless the timer signalled its wrap.
int checkTimeStamp(Run& r, int c, uint32_t ts) {
    HxDgAdapterContext* ctx = r.ctx;
    Port& pc = r.port[c & 1];
    if (pc.lastTs && ts <= pc.lastTs) {
        if (pc.overflowSeen) {
            pc.overflowSeen = false;
            pc.lastTs = 1;
        }
        if (ts <= pc.lastTs) {
            if (!(HxRd32(ctx, kHwErrSrc) & kHwErrTsOverflow)) {
                HxDgPrint(ctx, "Last timestamp is greater than or equal to the current value, but no timer overflow "
                               "was signalled!\n");
                HxDgPrint(ctx, "Port %d LastTmStmp %x, RxTmStmp %x\n", c, pc.lastTs, ts);
                if (ctx->AdvancedPrint)
                    for (uint32_t i = 0; i < kTsHistory; ++i) {
                        HxDgPrint(ctx, "TmStmp [t-%d] = ", int(i));
                        HxDgPrint(ctx, "%x\t", pc.ts[(pc.tsAt + kTsHistory - 1 - i) % kTsHistory]);
                    }
                return kTimeStampBack;
            }
            r.port[(c + 1) & 1].overflowSeen = true;
            HxWr8(ctx, kTimeStampCtrl, 1);
        }
    }
    pc.lastTs = ts ? ts : 1;
    pc.ts[pc.tsAt] = pc.lastTs;
    pc.tsAt = (pc.tsAt + 1) % kTsHistory;
    return 0;
}

int checkRxStatus(Run& r, int c, uint32_t status, uint16_t length) {
    if (r.mode == HXDG_LOOP_ASIC) return 0;
    if ((status >> 16) != length) {
        HxDgPrint(r.ctx, "RxStW = 0x%08x, RxStatLen = %d,  RxBufLen = %d\n", status, int(status >> 16), int(length));
        return kStatusLength;
    }
    if (!(status & kRxOk)) {
        HxDgPrint(r.ctx, "Port %c Rx packet #%d not ok!\nReceive status word: 0x%08lX\n", letter(c),
                  int(r.port[c & 1].looped), static_cast<unsigned long>(status));
        return kRxNotOk;
    }
    return 0;
}

// The frame just received on c is sent again by its sender: its buffer
// becomes the transmit slot, the old transmit slot the next receive buffer.
int recirculate(Run& r, int c) {
    HxDgAdapterContext* ctx = r.ctx;
    const int s = r.sender(c);
    Port& ps = r.port[s];
    const uint32_t x = ps.looped % r.credit;
    uint32_t& rxSlot = r.rx[r.index(c, x)];
    uint32_t& txSlot = r.tx[r.index(s, x)];
    std::swap(rxSlot, txSlot);
    const uint32_t seenAt = r.align8 ? 0 : ps.looped % 64;
    const uint8_t id = HxDgPtr(txSlot)[seenAt + kFrameIdByte];
    if (!r.lost && id != x) {
        HxDgPrint(ctx, "WARNING: Unexpected frame index %d (exp.: %d).Frame number %d\n", int(id), int(x),
                  int(ps.looped));
        if (ctx->AdvancedPrint) {
            HxDgPrint(ctx, "Received buffer:\n");
            dump(ctx, HxDgPtr(txSlot), 30);
        }
        r.lost = true;
    }
    const uint32_t off = ps.offset;
    int e = HxDgLePutFragsIn(ctx, c, 0, rxSlot + off, kFragments, off, r.txSize + (r.keep4 ? 4 : 0), r.room(off));
    if (e == 0) {
        HxDgBuildEthHdr(ctx, c, kTypeIp, r.mode, HxDgPtr(txSlot + off));
        HxDgPtr(txSlot + off)[kFrameIdByte] = uint8_t(x);
        e = HxDgLePutFragsIn(ctx, s, 1, txSlot + off, kFragments, off, r.txSize, r.room(off));
    }
    if (e) return e == 959 ? kCancelled : kNoStatus;
    ++ps.looped;
    r.advance(s);
    return 0;
}

int circulate(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    uint32_t outstanding = r.credit * (r.allPorts && r.last > r.first ? 2 : 1);
    bool stopping = false;
    // In 64 bits: LoopSec 0xFFFFFFFF runs until cancelled instead of wrapping
    // to a deadline before now.
    const uint64_t deadline = uint64_t(HxDgOsTimeSec()) + HxDgParaGet("LoopSec");
    HxDgTimer(ctx, kNoStatusTimer, kNoStatusSec);
    for (;;) {
        if (HxDgOsTimeSec() >= deadline) stopping = true;
        if (stopping && outstanding == 0) return 0;
        if (g_HxDg.CancelFlag.load() != 0) return kCancelled;
        if (HxDgTimer(ctx, kNoStatusTimer, 0)) {
            printLooped(r);
            HxDgPrint(ctx, "Frame to wait %d\n", int(outstanding));
            return kNoStatus;
        }
        uint32_t status = 0, ts = 0, flags = 0;
        uint16_t length = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, &status, &ts, &length, nullptr, nullptr, nullptr, &control, &flags)) continue;
        const int c = control & 1;
        if (c < r.first || c > r.last) continue;
        if (flags & HXDG_LE_ST_F_TSTAMP) {
            if (int e = checkTimeStamp(r, c, ts)) return e;
        }
        if (!(flags & HXDG_LE_ST_F_RX)) continue;
        HxDgTimer(ctx, kNoStatusTimer, kNoStatusSec);
        if (int e = checkRxStatus(r, c, status, length)) return e;
        if (stopping) {
            if (outstanding) --outstanding;
            ++r.port[r.sender(c)].looped;
            continue;
        }
        if (int e = recirculate(r, c)) return e;
    }
}

// The last `credit` frames of each sender against the pattern the slots
// started with (the headers and ids within the first 80 bytes aside).
int compareEnd(Run& r, uint32_t seed) {
    HxDgAdapterContext* ctx = r.ctx;
    fillSlots(r, seed);
    const uint32_t from = r.align8 ? 16 : 80;
    const uint32_t length = r.txSize > from ? r.txSize - from : 0;
    for (int c = r.first; c <= r.last; ++c) {
        const int s = r.sender(c);
        Port& ps = r.port[s];
        ps.looped = ps.looped >= r.credit ? ps.looped - r.credit : 0;
        if (!r.align8) ps.offset = ps.looped % 64;
        for (uint32_t i = 0; i < r.credit; ++i) {
            const uint32_t x = (ps.looped + i) % r.credit;
            uint8_t* tx = HxDgPtr(r.tx[r.index(s, x)]);
            const uint8_t* rx = HxDgPtr(r.rx[r.index(c, x)]);
            tx[ps.offset + kFrameIdByte] = uint8_t(x);
            if (rx[ps.offset + kFrameIdByte] != x) {
                printLooped(r);
                HxDgPrint(ctx, "Expected frame id %d, found %d\n", int(x), int(rx[ps.offset + kFrameIdByte]));
                HxDgPrint(ctx, "Rx buffer (offset %d):", int(ps.offset));
                dump(ctx, rx, 80);
                HxDgPrint(ctx, "Tx buffer (offset %d):", int(ps.offset));
                dump(ctx, tx, 80);
                return kFrameId;
            }
            if (HxDgFirstDiff(tx + from, rx + from, length) < length) {
                if (ctx->AdvancedPrint) {
                    HxDgPrint(ctx, "pTx=%08lX, pRx=%08lX, Len=%d, i=%d\n",
                              static_cast<unsigned long>(r.tx[r.index(s, x)]),
                              static_cast<unsigned long>(r.rx[r.index(c, x)]), int(length), int(i));
                    HxDgCompareBuf(tx + from, rx + from, length);
                    HxDgPrint(ctx, "Sent buffer:\n");
                    dump(ctx, tx, 80);
                    HxDgPrint(ctx, "Received buffer:\n");
                    dump(ctx, rx, 80);
                }
                return kPatternChanged;
            }
            r.advance(s);
        }
        ps.looped += r.credit;
    }
    printLooped(r);
    return 0;
}

int speedCheck(Run& r) {
    HxDgAdapterContext* ctx = r.ctx;
    for (int p = r.first; p <= r.last; ++p) {
        if (ctx->Port[p].Speed == ctx->LoopSpeed) continue;
        HxDgPrint(ctx, "\nPort %c Link speed changed to %d (exp. %d)\n", letter(p),
                  int(HxDgIntPow(10, ctx->Port[p].Speed - 1u)), int(HxDgIntPow(10, ctx->LoopSpeed - 1u)));
        return kSpeedChanged;
    }
    return 0;
}

int runLoop(Run& r, int portArg, int jumbo) {
    HxDgAdapterContext* ctx = r.ctx;
    HxDgInitIo(ctx);
    choose(r, portArg, jumbo);
    const uint32_t seed = HxDgOsTimeSec();
    HxDgRandSeed(ctx, seed);
    const uint32_t slots = r.credit * r.halves;
    uint32_t txArea = ctx->PatternArea, rxArea = ctx->DmaArea;
    if (r.align8) {
        txArea = (txArea + 7) & ~7u;
        rxArea = (rxArea + 7) & ~7u;
    }
    for (uint32_t i = 0; i < slots; ++i) {
        r.tx.push_back(txArea + i * r.slot);
        r.rx.push_back(rxArea + i * r.slot);
        HxDgFillPattern(HxDgPtr(r.tx[i]), r.slot);
        std::memcpy(HxDgPtr(r.rx[i]), HxDgPtr(r.tx[i]), r.slot);
    }
    // Start on a second boundary (bounded: the clock moves with every reading).
    for (uint32_t s0 = HxDgOsTimeSec(), n = 0; HxDgOsTimeSec() == s0 && n < 1000000; ++n) {
    }
    if (int e = HxDgStartBrd(ctx, r.mode, r.allPorts ? -1 : r.first, 1, 0, 0)) return e;
    if (external(r.mode) || r.mode == HXDG_LOOP_PHY) HxDgWaitAfterUp(0);
    if (external(r.mode))
        if (int e = speedCheck(r)) return e;
    HxDgPrint(ctx, "Now start for %u seconds\n", HxDgParaGet("LoopSec"));
    setUpPorts(r, jumbo);
    if (int e = initialFill(r)) return e;
    int e = circulate(r);
    HxDgLeReset(ctx);
    if (e) return e;
    if (r.lost) HxDgPrint(ctx, "WARNING: Packets were lost!\n");
    return compareEnd(r, seed);
}

}  // namespace

int HxDgT2LoopbackPort(HxDgAdapterContext* ctx, int port, uint32_t mode, int jumbo) {
    Run r(ctx, mode);
    const int e = runLoop(r, port, jumbo);
    if (e) trace(ctx, e);
    return e;
}

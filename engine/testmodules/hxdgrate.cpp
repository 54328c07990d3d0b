// Test 4: the transmit arbitration between a port's synchronous and
// asynchronous transmit queue, in MAC loopback. With the arbiter stopped the
// port's queues take numbered frames of both kinds ('S' and 'A'); then the
// mode under test is programmed and the arbiter started, and the order the
// frames come back in must obey the mode. The table holds one mode, force
// sync: every synchronous frame before the first asynchronous one.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgcsum.h"
#include "engine/testmodules/hxdgfeat.h"

// The modes under test, ended by a row with mode id 0.
const HxDgRateMode HxDgRateModeTable[] = {{3, 0, 0, 0, 111, 111}, {0, 0, 0, 0, 0, 0}};

namespace {

// The numbers the test returns: runPort gives the send timeout and the refused configuration,
// receiveOne those about a missing or malformed frame, and HxDgRateCheck those about numbering,
// kind and mode.
enum {
    kOutOfOrder = 395,
    kBadMode = 399,
    kSendTimeout = 400,
    kCfgRefused = 401,
    kNoFrame = 402,
    kLengthDiffers = 403,
    kStatusBad = 404,
    kNoTimeStamp = 405,
    kNoStatusBits = 406,
    kNeither = 407,
    kAsyncEarly = 408,
    kSyncLate = 409,
};

// The receive buffer leaves 4 bytes beyond the 60 that are sent.
constexpr uint32_t kFrameBytes = 60, kBlockBytes = 4000, kRxBytes = 64;
constexpr uint32_t kTxControl = 0x60000000;  // start and end of frame
constexpr uint32_t kRxControl = 0x70000000;
constexpr uint32_t kDescStamped = 0x03000000;  // receive: time stamp and status valid
constexpr uint32_t kTxArbCtrlReg = 0x0210, kRxMacFifoCtrl = 0x0C18, kPortStride = 0x80;
constexpr uint8_t kArbStop = 1, kArbStart = 2;
// Index registers of the two transmit queues; with the stride, the synchronous put index of port 1
// is at 0x0760.
constexpr uint32_t kSyncPut = 0x0660, kSyncGet = 0x0664, kAsyncPut = 0x06E0, kAsyncGet = 0x06E4, kLeStride = 0x100;
constexpr int kTimer = 1;
constexpr uint32_t kWaitSec = 3;
constexpr int kLeTxAsync = 1, kLeTxSync = 2;

void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}
// The queue functions take 32-bit addresses, so only the low half of a 64-bit pointer survives;
// buffers must lie below 4 GB.
uint32_t addr(const uint8_t* p) { return uint32_t(uintptr_t(p)); }

// Byte 14 holds the kind and byte 15 is left for the number, which HxDgRateSend fills in. The
// asynchronous frame is a copy of the synchronous one and differs in byte 14 only.
void buildFrames(HxDgAdapterContext* ctx, int port, uint8_t* s, uint8_t* a, uint8_t* block) {
    std::memset(s, 0, kFrameBytes);
    HxDgMakeFrameHeader(ctx, s, uint32_t(port));
    s[12] = 0x00;
    s[13] = 0x02;
    s[14] = 'S';
    std::memcpy(a, s, kFrameBytes);
    a[14] = 'A';
    // The large block takes over the 16 header bytes, then gets another destination byte and type.
    // The rest of its 4000 bytes is not written here.
    std::memcpy(block, s, 16);
    block[2] = 0xA5;
    block[12] = 0x81;
    block[13] = 0x37;
    block[14] = 'S';
}

// List elements: whether a transmit index element moved the queue's index.
void takeTxIndex(HxDgAdapterContext* ctx, int port, uint16_t* sync, uint16_t* async, bool* syncMoved,
                 bool* asyncMoved) {
    // The moved flags are only ever set here, never cleared; HxDgRateSend clears them when it
    // sends. Without a transmit index element nothing changes, so the caller can poll freely.
    uint16_t s = 0, a = 0;
    uint32_t flags = 0;
    if (HxDgLeGetTxIndex(ctx, port, &s, &a, &flags) != 0 || !(flags & HXDG_LE_ST_F_TXIDX)) return;
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "Flags = 0x%02x, Idx (sync/async) 0x%x/0x%x\n", unsigned(flags), unsigned(s), unsigned(a));
    if (s != *sync) *syncMoved = true;
    if (a != *async) *asyncMoved = true;
    *sync = s;
    *async = a;
}

// A queue is empty when the get index has caught up with the put index.
bool leQueueEmpty(HxDgAdapterContext* ctx, int port, uint32_t put, uint32_t get) {
    const uint32_t o = uint32_t(port) * kLeStride;
    return HxRd16(ctx, put + o) == HxRd16(ctx, get + o);
}

}  // namespace

int HxDgRateSend(HxDgAdapterContext* ctx, int port, const HxDgRateMode* row, uint8_t* s, uint8_t* a,
                 uint32_t length) {
    // The timer is armed once, so the 3 seconds cover all the frames and the final wait together.
    // Returns 0 when sent and 1 on timeout.
    HxDgTimer(ctx, kTimer, kWaitSec);
    uint32_t syncSent = 0, asyncSent = 0;
    // Both start out ready, so the first frame of each kind goes out without waiting for a
    // completion.
    bool syncReady = true, asyncReady = true;
    uint16_t syncIdx = 0, asyncIdx = 0;
    // At most one frame per queue is outstanding. Every frame of a kind uses the same buffer, so
    // writing the next number into byte 15 before the last frame was fetched would change the
    // number of that frame.
    while (syncSent < row->SyncFrames || asyncSent < row->AsyncFrames) {
        if (HxDgTimer(ctx, kTimer, 0)) return 1;
        if (!ctx->IsT2) {
            // Before the first frame there is no descriptor to take back, hence the test of the
            // count.
            if (syncSent > 0 && HxDgDescFromBrd(ctx, port, HXDG_Q_XS)) syncReady = true;
            if (asyncSent > 0 && HxDgDescFromBrd(ctx, port, HXDG_Q_XA)) asyncReady = true;
        } else {
            takeTxIndex(ctx, port, &syncIdx, &asyncIdx, &syncReady, &asyncReady);
        }
        if (syncReady && syncSent < row->SyncFrames) {
            // The number is kept modulo 256; HxDgRateCheck cuts its expected value the same way.
            s[15] = uint8_t(syncSent);
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "Send Sync Frame No. %d\n", int(syncSent));
            if (ctx->IsT2) {
                HxDgLePutTxPacket(ctx, port, kLeTxSync, addr(s), length, 0, 0, 0, 0, 0, 0);
            } else {
                HxDgDescToBrd(ctx, port, HXDG_Q_XS, 0, addr(s), length, kTxControl, nullptr);
                HxDgStartQueue(ctx, port, HXDG_Q_XS);
            }
            ++syncSent;
            syncReady = false;
        }
        if (asyncReady && asyncSent < row->AsyncFrames) {
            a[15] = uint8_t(asyncSent);
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "Send Async Frame No. %d\n", int(asyncSent));
            if (ctx->IsT2) {
                HxDgLePutTxPacket(ctx, port, kLeTxAsync, addr(a), length, 0, 0, 0, 0, 0, 0);
            } else {
                HxDgDescToBrd(ctx, port, HXDG_Q_XA, 0, addr(a), length, kTxControl, nullptr);
                HxDgStartQueue(ctx, port, HXDG_Q_XA);
            }
            ++asyncSent;
            asyncReady = false;
        }
    }
    // After the last frame it is enough that one of the two queues reports completion or runs
    // empty.
    for (;;) {
        if (!ctx->IsT2) {
            if (HxDgDescFromBrd(ctx, port, HXDG_Q_XS) || HxDgDescFromBrd(ctx, port, HXDG_Q_XA)) return 0;
        } else if (leQueueEmpty(ctx, port, kSyncPut, kSyncGet) || leQueueEmpty(ctx, port, kAsyncPut, kAsyncGet)) {
            return 0;
        }
        if (HxDgTimer(ctx, kTimer, 0)) return 1;
    }
}

namespace {

// The next received frame into `buffer`: 0, or the error number; the time
// stamp in `*stamp`.
int receiveOne(HxDgAdapterContext* ctx, int port, uint8_t* buffer, uint32_t* stamp) {
    // Only polls the timer, which HxDgRateCheck has armed, so one time limit covers all the frames
    // of a row. One receive buffer is handed out per call, and the caller must be done with the
    // frame before the next call.
    if (!ctx->IsT2) {
        HxDgDescToBrd(ctx, port, HXDG_Q_RX, 0, addr(buffer), kRxBytes, kRxControl, nullptr);
        HxDgStartQueue(ctx, port, HXDG_Q_RX);
        for (;;) {
            if (HxDgDesc* d = HxDgDescFromBrd(ctx, port, HXDG_Q_RX)) {
                // Both bits are needed; 0x01000000 alone gives error 406.
                if ((HxDgToLe32(d->Ctrl) & kDescStamped) != kDescStamped) return kNoStatusBits;
                *stamp = HxDgToLe32(d->TimeStamp);
                return 0;
            }
            if (HxDgTimer(ctx, kTimer, 0)) return kNoFrame;
        }
    }
    HxDgLePutRxBuf(ctx, port, addr(buffer), kRxBytes, 0, 0);
    bool stamped = false;
    // Time stamp and frame may arrive in separate status elements, so the loop goes on until one
    // reports a frame. A stamp must have come before it or with it, otherwise the result is 405.
    for (;;) {
        uint32_t status = 0, ts = 0, flags = 0;
        uint16_t length = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, &status, &ts, &length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (flags & HXDG_LE_ST_F_TSTAMP) {
                stamped = true;
                *stamp = ts;
            }
            if (!(flags & HXDG_LE_ST_F_RX)) continue;
            // The upper half of the status word repeats the length: 0x00400100 fits a length of 64
            // and passes.
            if ((status >> 16) != length) return kLengthDiffers;
            // Either of the two bits is enough.
            if (!(status & 0x100) && !(status & 0x800)) {
                HxDgPrint(ctx, "Receive status word: %#x\n", unsigned(status));
                return kStatusBad;
            }
            return stamped ? 0 : kNoTimeStamp;
        }
        if (HxDgTimer(ctx, kTimer, 0)) return kNoFrame;
    }
}

// `frame` must hold at least 20 bytes. After a numbering error or an unknown kind, the failing
// frame is already gone from RxPend but not yet counted in SyncRec or AsyncRec, as HxDgRateCheck
// leaves its loop between the two steps.
void report(HxDgAdapterContext* ctx, const HxDgRateMode* row, uint32_t sync, uint32_t async, uint32_t pending,
            const uint8_t* frame) {
    HxDgPrint(ctx, "Test mode %d", int(row->Mode));
    if (row->Mode == 3) HxDgPrint(ctx, "'Force sync' bit)\n");
    HxDgPrint(ctx, "SyncRec = %d, AsyncRec = %d, RxPend = %d\n", int(sync), int(async), int(pending));
    HxDgPrint(ctx, "Interval Number %d, Start Time = %08.08ld, End Time = %08.08ld\n", 0, 0L, 0L);
    // The tolerance printed is (4 * 60 + 128) * 8 / 32 = 92.
    HxDgPrint(ctx, "Interval Lenght = %ld, exp. %ld +-%ld\n", 0L, long(row->Interval),
              long((4 * kFrameBytes + 128) * 8 / 32));
    HxDgPrint(ctx, "FrameArray = ");
    for (int i = 0; i < 20; ++i) HxDgPrint(ctx, "0x%02x ", unsigned(frame[i]));
    HxDgPrint(ctx, "\npFramex = 0x%08x\n", unsigned(addr(frame)));
}

}  // namespace

// Returns 0 once as many frames as the row asks for have arrived in an allowed order, otherwise
// the first error. `sync` and `async` count the frames accepted so far and so are also the next
// numbers expected.
int HxDgRateCheck(HxDgAdapterContext* ctx, int port, const HxDgRateMode* row, uint32_t) {
    uint32_t pending = row->SyncFrames + row->AsyncFrames, sync = 0, async = 0;
    // runPort keeps the asynchronous frame in the first 60 bytes of DmaArea; receiving at offset
    // 64 leaves it intact for the next row.
    uint8_t* buffer = HxDgPtr(ctx->DmaArea + 64);
    HxDgTimer(ctx, kTimer, kWaitSec);
    int error = 0;
    while (pending > 0 && error == 0) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Receiving Frame No. %d\n", int(sync + async));
        uint32_t stamp = 0;
        error = receiveOne(ctx, port, buffer, &stamp);
        if (error) break;
        --pending;
        const bool isSync = buffer[14] == 'S';
        // Within a kind, frames must come back in the order they were sent, whatever the mode.
        if (isSync && buffer[15] != uint8_t(sync)) {
            HxDgPrint(ctx, "Rec. is %d, exp. %d sync\n", int(buffer[15]), int(sync & 0xFF));
            error = kOutOfOrder;
        } else if (!isSync && buffer[14] == 'A' && buffer[15] != uint8_t(async)) {
            HxDgPrint(ctx, "Rec. is %d, exp. %d async\n", int(buffer[15]), int(async & 0xFF));
            error = kOutOfOrder;
        } else if (!isSync && buffer[14] != 'A') {
            error = kNeither;
        }
        if (error) break;
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "%s Frame No %d: Timestamp = %010.010ld\n", isSync ? "Sync" : "Async",
                      int(isSync ? sync : async), long(stamp));
        // In mode 3 with 111 frames of each kind, S0 to S110 must arrive before A0; an A0 after
        // only 110 synchronous frames gives 408. Modes 1 and 2 are checked for numbering alone,
        // and any other mode fails at its first frame.
        if (row->Mode == 3) {
            if (!isSync && sync < row->SyncFrames) error = kAsyncEarly;
            if (isSync && async > 0) error = kSyncLate;
        } else if (row->Mode != 1 && row->Mode != 2) {
            error = kBadMode;
        }
        // Counted after the checks, because these compare the frame with the counts from before
        // it.
        isSync ? ++sync : ++async;
    }
    if (error) {
        trace(ctx, error);
        report(ctx, row, sync, async, pending, buffer);
    }
    return error;
}

namespace {

// Tests one port with every row of the table. The synchronous frame lies at the start of
// PatternArea and the block 1000 bytes further on, so they do not overlap.
int runPort(HxDgAdapterContext* ctx, int port) {
    uint8_t* s = HxDgPtr(ctx->PatternArea);
    uint8_t* a = HxDgPtr(ctx->DmaArea);
    uint8_t* block = HxDgPtr(ctx->PatternArea + 1000);
    buildFrames(ctx, port, s, a, block);
    HxDgInitIo(ctx);
    if (ctx->IsT2)
        HxDgLeInitPort(ctx, port, 128, 128, 128, 256);
    else
        HxDgDescInit(ctx, port, 80, 20, 20);
    if (int r = HxDgStartBrd(ctx, HXDG_LOOP_MAC, port, 1, 1, 0)) return r;
    if (ctx->IsXmac && ctx->Port[port].PhyType == HXGE_PHY_BROADCOM) {
        uint16_t v = 0;
        HxXmPhyRead(ctx, ctx, port, 0x18, &v);
        HxXmPhyWrite(ctx, ctx, port, 0x18, uint16_t(v | 0x4000));
    }
    // receiveOne rejects frames without a time stamp, so stamping has to be on before the first
    // frame is sent.
    if (ctx->IsXmac || ctx->IsT2) {
        HxMacTimeStamp(ctx, ctx, port, 1);
        HxWr16(ctx, kRxMacFifoCtrl + uint32_t(port) * kPortStride, 8);
        HxMacSetRxCmd(ctx, ctx, port, 5);
        // HxDgRateSend releases the next frame on these chips only when a status element shows
        // that the index moved.
        if (ctx->IsT2) HxWr16(ctx, hxge::kLeStatusTxIdxThr, 1);
    }
    const uint32_t arb = kTxArbCtrlReg + uint32_t(port) * kPortStride;
    for (const HxDgRateMode* row = HxDgRateModeTable; row->Mode != 0; ++row) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Use TestMode %d\n", int(row->Mode));
        // The arbiter is stopped before anything is queued, so the frames pile up and their order
        // on the wire is settled only once the mode is set.
        HxWr8(ctx, arb, kArbStop);
        if (!ctx->IsT2) {
            // On descriptor chips the block goes into the synchronous queue ahead of the numbered
            // frames. Its descriptor has to be taken back here, or HxDgRateSend would take it for
            // the completion of its first frame.
            HxDgDescToBrd(ctx, port, HXDG_Q_XS, 0, addr(block), kBlockBytes, kTxControl, nullptr);
            HxDgStartQueue(ctx, port, HXDG_Q_XS);
            HxDgTimer(ctx, kTimer, kWaitSec);
            while (!HxDgDescFromBrd(ctx, port, HXDG_Q_XS)) {
                if (HxDgTimer(ctx, kTimer, 0)) {
                    HxDgPrint(ctx, "\nFrame Transmit Timeout occured\n");
                    return kSendTimeout;
                }
            }
        }
        if (HxDgRateSend(ctx, port, row, s, a, kFrameBytes)) return kSendTimeout;
        HxDgPrint(ctx, ".");
        // The mode is programmed while the arbiter still stands; starting it first would let
        // frames out under the previous setting.
        if (HxGeCfgSync(ctx, ctx, port, row->Interval, row->Limit, row->SyncMode)) return kCfgRefused;
        HxWr8(ctx, arb, kArbStart);
        // The last argument is not used by HxDgRateCheck.
        if (int r = HxDgRateCheck(ctx, port, row, kFrameBytes)) return r;
        HxDgPrint(ctx, ".");
    }
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgRateCtrlTest(ctx); }

// Registers the body during static initialization through the static object below.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_RATE_CTRL, body); }
} g_install;

}  // namespace

// Runs the ports in order and stops at the first one that fails, returning its error number. A
// loop mode or chip that does not fit is skipped with 0, the same value as a pass.
int HxDgRateCtrlTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Test Rate Control ");
    // Read as signed, so negative values fall back to MAC loopback just as 0 does.
    int32_t mode = int32_t(HxDgParaGet("LoopMode"));
    if (mode < 1) mode = HXDG_LOOP_MAC;
    if (mode != HXDG_LOOP_MAC) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    HxDgInitIo(ctx);
    if ((ctx->Port[0].PhyType == 0 && ctx->PciRevId == 0x10) || ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7) {
        HxDgPrint(ctx, " ... skipped (no sync. queue)\n");
        return 0;
    }
    if (ctx->ChipId == 0xB3 && ctx->ChipRev == 0) {
        HxDgPrint(ctx, " ... skipped on Tarrow-2 Rev. A0\n");
        return 0;
    }
    HxDgProgress(ctx, 20);
    for (int p = 0; p < int(ctx->NumPorts); ++p) {
        if (int r = runPort(ctx, p)) {
            HxDgPrint(ctx, "Error occured on port %c\n", char('A' + p));
            return r;
        }
    }
    HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}

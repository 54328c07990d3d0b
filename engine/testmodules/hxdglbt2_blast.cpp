// The transmit blast on list elements: each port in turn sends a few fixed
// frames in bursts as fast as its transmit ring takes them, counts what comes
// back and watches the hardware-error source; it reports the transmit rate.
// No test entry reaches it.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdglbt2.h"
#include "engine/testmodules/hxdgloop.h"

using namespace hxge;

namespace {

constexpr int kSpeedChanged = 305, kCancelled = 959;
constexpr uint32_t kHwErrMask = 0x0E003F3F;
constexpr uint32_t kStatusTimerInit = 0x0EC0, kStatusTimerCtrl = 0x0EC8;
constexpr uint32_t kRxRing = 128, kTxRing = 256, kStatusRing = 128, kRxBuffers = 128;
constexpr uint32_t kAreaHalf = 524288;  // receive buffers in the DMA area's first half
constexpr uint32_t kKeep4 = 0x2000;     // ChipFlags word 1: received frames keep 4 more bytes
constexpr uint32_t kRxCmdStrip = 0x1, kRxCmdKeep4 = 0x2, kRxCmdLarge = 0x40;

bool external(uint32_t mode) { return mode >= HXDG_LOOP_WRAP && mode <= HXDG_LOOP_REPEATER; }
char letter(int port) { return char('A' + port); }

struct Blast {
    HxDgAdapterContext* ctx;
    uint32_t mode, slot, txSize, credit, frameLimit;
    int first, last;
    uint64_t received = 0;
    uint32_t nextRx[2] = {};
};

uint32_t rxBuffer(const Blast& b, uint32_t i) { return b.ctx->DmaArea + (i % (kAreaHalf / b.slot)) * b.slot; }

// The port's rings, its receive buffers and the status unit's settings.
void setUpPort(Blast& b, int p) {
    HxDgAdapterContext* ctx = b.ctx;
    HxDgLeInitPort(ctx, p, kRxRing, kTxRing, kTxRing, kStatusRing);
    const bool keep4 = (ctx->ChipFlags[1] & kKeep4) != 0;
    HxMacSetRxCmd(ctx, ctx, p, (keep4 ? kRxCmdKeep4 : kRxCmdStrip) | (b.slot > 1706 ? kRxCmdLarge : 0));
    // One buffer short of the ring, so that the ring never fills completely.
    for (uint32_t i = 0; i < kRxBuffers - 1; ++i) HxDgLePutRxBuf(ctx, p, rxBuffer(b, i), b.slot, 0, 0);
    b.nextRx[p] = kRxBuffers - 1;
    HxWr16(ctx, kLeStatusTxIdxThr, 200);
    HxWr32(ctx, kStatusTimerInit, 0x0008FFFF);
    HxWr32(ctx, kStatusTimerCtrl, 4);
}

// Counts the frames that came back and gives their buffers again; 943 on a
// hardware error.
int drain(Blast& b) {
    HxDgAdapterContext* ctx = b.ctx;
    uint32_t flags = 0;
    uint8_t control = 0;
    while (HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) == 0) {
        if (!(flags & HXDG_LE_ST_F_RX)) continue;
        ++b.received;
        const int c = control & 1;
        HxDgLePutRxBuf(ctx, c, rxBuffer(b, b.nextRx[c]++), b.slot, 0, 0);
    }
    const uint32_t hwe = HxRd32(ctx, kHwErrSrc);
    if (hwe & kHwErrMask) {
        HxDgPrint(ctx, "HW int status: %#x\n", hwe);
        return HXDG_BLAST_HW_ERROR;
    }
    return 0;
}

int blastPort(Blast& b, int p, uint32_t seconds) {
    HxDgAdapterContext* ctx = b.ctx;
    const uint32_t burst = 1 + HxDgRandNext(ctx) % 3;
    const uint32_t start = HxDgOsTimeSec();
    const uint64_t deadline = uint64_t(start) + seconds;
    uint64_t bytes = 0;
    uint32_t sent = 0;
    bool limited = false;
    while (uint64_t(HxDgOsTimeSec()) < deadline) {
        if (g_HxDg.CancelFlag.load() != 0) return kCancelled;
        for (uint32_t i = 0; i < burst; ++i) {
            const uint32_t frame = ctx->PatternArea + (sent % b.credit) * b.slot;
            if (HxDgLePut(ctx, p, 1, HXDG_LE_BUF_FIRST | HXDG_LE_OWN, HXDG_LE_CTRL_EOP | HXDG_LE_PUT_QUIET, frame,
                          b.txSize, 0, 0, 0))
                break;  // the ring is full: the next burst when it has room
            bytes += b.txSize;
            ++sent;
        }
        if (int r = drain(b)) return r;
        if (b.frameLimit && sent >= b.frameLimit) {
            limited = true;
            break;
        }
    }
    if (int r = drain(b)) return r;
    if (limited) {
        HxDgPrint(ctx, "Sent %d frames on Port %c\n", int(sent), letter(p));
    } else {
        const uint32_t s = HxDgOsTimeSec() - start;
        HxDgPrint(ctx, "Port %c transmit speed: %ld Mbits/s\n", letter(p),
                  long(bytes * 8 / (s ? s : 1) / 1024 / 1024));
    }
    return 0;
}

int speedCheck(const Blast& b) {
    HxDgAdapterContext* ctx = b.ctx;
    for (int p = b.first; p <= b.last; ++p) {
        if (ctx->Port[p].Speed == ctx->LoopSpeed) continue;
        HxDgPrint(ctx, "\nPort %c Link speed changed to %d (exp. %d)\n", letter(p),
                  int(HxDgIntPow(10, ctx->Port[p].Speed - 1u)), int(HxDgIntPow(10, ctx->LoopSpeed - 1u)));
        return kSpeedChanged;
    }
    return 0;
}

}  // namespace

int HxDgTxBlastTest(HxDgAdapterContext* ctx) {
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "Test not supported for selected adapter!\n");
        return 0;
    }
    HxDgPrint(ctx, "Transmit blast test ...\n");
    Blast b{ctx, HxDgParaGet("LoopMode"), 1706, HxDgParaGet("LoopTxSize1"), HxDgParaGet("LoopCredit"),
            HxDgParaGet("TxBlastFrames"), 0, 0};
    const int loopPort = int(HxDgParaGet("LoopPort"));
    if (b.mode < HXDG_LOOP_MAC) {
        HxDgPrint(ctx, "Unsupported loopback mode, changing to MAC loopback!\n");
        b.mode = HXDG_LOOP_MAC;
    }
    const int ports = int(portCount(ctx));
    const bool all = loopPort < 0 || loopPort >= ports || b.mode == HXDG_LOOP_PORT;
    b.first = all ? 0 : loopPort;
    b.last = all ? ports - 1 : loopPort;
    HxDgInitIo(ctx);
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    if (int r = HxDgStartBrd(ctx, b.mode, all ? -1 : loopPort, 1, 0, 0)) {
        HxDgPrint(ctx, "board start failed (%d)\n", r);
        return r;
    }
    if (b.mode == HXDG_LOOP_WRAP && ctx->ExtConnection != 1) {
        HxDgPrint(ctx, "Wrap cable not present! Please use 'C' to install wrap cable.\n");
        return 0;
    }
    if (b.mode == HXDG_LOOP_REPEATER && ctx->ExtConnection != 3) {
        HxDgPrint(ctx, "External repeater not present! Please use 'o' to connect to external repeater.\n");
        return 0;
    }
    HxDgPrint(ctx, "Testing using %s loopback\n", HxDgLoopModeTable[b.mode - 1].name);
    if (external(b.mode) || b.mode == HXDG_LOOP_PHY) HxDgWaitAfterUp(0);
    if (external(b.mode))
        if (int r = speedCheck(b)) return r;
    if (b.txSize > 1514) b.slot = 9206;
    // A frame fits its slot with the 4 bytes a receiver may keep; a shorter
    // one than the minimum the MAC would pad anyway.
    if (b.txSize > b.slot - 8) b.txSize = b.slot - 8;
    if (b.txSize < 60) b.txSize = 60;
    if (b.credit == 0) b.credit = 1;
    for (uint32_t i = 0; i < b.credit; ++i) HxDgFillPattern(HxDgPtr(ctx->PatternArea + i * b.slot), b.slot);
    const uint32_t seconds = HxDgParaGet("LoopSec") / uint32_t(b.last - b.first + 1);
    for (int p = b.first; p <= b.last; ++p) {
        // Port to port: the far end gets its rings too, so that what arrives
        // there is received and counted.
        if (b.mode == HXDG_LOOP_PORT)
            for (int q = ports - 1; q >= 0; --q)
                if (q != p) setUpPort(b, q);
        setUpPort(b, p);
        for (uint32_t i = 0; i < b.credit; ++i) {
            uint8_t* f = HxDgPtr(ctx->PatternArea + i * b.slot);
            HxDgBuildEthHdr(ctx, p, 0x0800, b.mode, f);
            if (b.mode != HXDG_LOOP_REPEATER) ++f[5];
        }
        const int r = blastPort(b, p, seconds ? seconds : 1);
        HxDgLeReset(ctx);
        if (r) return r;
    }
    HxDgPrint(ctx, "Received packets: %ld\n", long(b.received));
    HxDgPrint(ctx, "o.k.\n");
    return 0;
}

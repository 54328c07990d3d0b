// The multicast hash filter test (1301, 1302 and the loop slots 1606, 1706,
// 1804, 2106, 2206). For each of 512 group addresses the MAC's 64-bit hash
// filter gets exactly the address's bit; with promiscuous reception off, a
// series of frames whose destinations differ from the address in the last
// byte is looped, and only those that hash to the filter bit may come back.
// The series ends when the frame with the address itself is received.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgasic.h"
#include "engine/testmodules/hxdgfeat.h"

// The address under test, kept between runs, and the list-element path's
// transmit-done flag.
uint8_t HxDgMcstAddr[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x00};
int HxDgMcstTxDone = 0;

namespace {

enum { kNoProgress = 620, kPassesAll = 621 };

constexpr uint32_t kFrameBytes = 114, kRxBytes = 1514;
constexpr uint32_t kSingle = 0x70000000;  // start, end and interrupt at end of frame
constexpr uint32_t kStationAddr = 0x0108;
constexpr uint32_t kXmHashRegs = 0x2220, kGmHashRegs = 0x2834, kHashPortStride = 0x1000;
constexpr int kRxTimer = 4;
constexpr uint32_t kRxWaitSec = 2;
constexpr int kAddresses = 512, kSeries = 256;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}
void printAddress(HxDgAdapterContext* ctx, const char* format, const uint8_t* a) {
    HxDgPrint(ctx, format, a[0], a[1], a[2], a[3], a[4], a[5]);
}

unsigned hashOf(const HxDgAdapterContext* ctx, const uint8_t* a) {
    return unsigned(ctx->IsXmac ? HxDgMcstHashXm(a) : HxDgMcstHashGm(a));
}

// The filter image with the one bit, as four 16-bit words (first byte low).
void setFilter(HxDgAdapterContext* ctx, int port, unsigned index) {
    uint8_t image[8] = {};
    image[index / 8] = uint8_t(1u << (index % 8));
    const uint32_t base = (ctx->IsXmac ? kXmHashRegs : kGmHashRegs) + uint32_t(port) * kHashPortStride;
    for (uint32_t w = 0; w < 4; ++w) HxWr16(ctx, base + 4 * w, uint16_t(image[2 * w] | image[2 * w + 1] << 8));
    HxMacHashing(ctx, ctx, port, 1);
}

void buildFrame(HxDgAdapterContext* ctx, int port, uint8_t* f) {
    std::memcpy(f, HxDgMcstAddr, 6);
    for (uint32_t i = 0; i < 6; ++i) f[6 + i] = HxRd8(ctx, kStationAddr + uint32_t(port) * 8 + i);
    f[12] = 0;
    f[13] = 100;
    for (uint32_t k = 14; k < kFrameBytes; ++k) f[k] = uint8_t(k);
}

void nextAddress(HxDgAdapterContext* ctx, int i) {
    if (i < 256) {
        HxDgMcstAddr[5] = uint8_t(i);
        return;
    }
    const uint32_t a = HxDgRandNext(ctx), b = HxDgRandNext(ctx);
    for (int k = 0; k < 4; ++k) HxDgMcstAddr[k] = uint8_t(a >> (8 * k));
    for (int k = 0; k < 3; ++k) HxDgMcstAddr[3 + k] = uint8_t(b >> (8 * k));
    HxDgMcstAddr[0] |= 1;  // a group address
}

void sendFrame(HxDgAdapterContext* ctx, int port, const uint8_t* frame) {
    const uint32_t at = uint32_t(uintptr_t(frame));
    if (ctx->IsT2) {
        HxWr16(ctx, hxge::kLeStatusTxIdxThr, 1);
        HxDgLePutTxPacket(ctx, port, 1, at, kFrameBytes, 0, 0, 0, 0, 0, 0);
        HxDgMcstTxDone = 0;
        return;
    }
    HxDgDescToBrd(ctx, port, HXDG_Q_XA, 0, at, kFrameBytes, kSingle, nullptr);
    HxDgStartQueue(ctx, port, HXDG_Q_XA);
}

void giveBuffer(HxDgAdapterContext* ctx, int port) {
    if (ctx->IsT2) {
        HxDgLePutRxBuf(ctx, port, ctx->DmaArea, kRxBytes, 0, 0);
        return;
    }
    HxDgDescToBrd(ctx, port, HXDG_Q_RX, 0, ctx->DmaArea, kRxBytes, kSingle, nullptr);
    HxDgStartQueue(ctx, port, HXDG_Q_RX);
}

// Counts a frame the filter lets through as expected.
void countHit(HxDgAdapterContext* ctx, const uint8_t* frame, unsigned index, int* expected) {
    if (hashOf(ctx, frame) != index) return;
    if (ctx->AdvancedPrint) printAddress(ctx, "Next frame %02X-%02X-%02X-%02X-%02X-%02X \n", frame);
    ++*expected;
}

// 1 when a frame arrived in the receive buffer.
int received(HxDgAdapterContext* ctx, int port) {
    if (!ctx->IsT2) {
        if (!HxDgPollQueueEof(ctx, port, HXDG_Q_RX)) return 0;
        HxDgDesc* d = HxDgDescFromBrd(ctx, port, HXDG_Q_RX);
        if (!d) return 0;
        const uint32_t ctrl = HxDgToLe32(d->Ctrl);
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "\nGET RxD: RxCtrl=0x%08lx, len=%d ", static_cast<unsigned long>(ctrl),
                      int(ctrl & kHxDgDescLenMask));
        return 1;
    }
    uint32_t flags = 0;
    uint8_t control = 0;
    while (HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) == 0) {
        if (flags & HXDG_LE_ST_F_TXIDX) HxDgMcstTxDone = 1;
        if (flags & HXDG_LE_ST_F_RX) return 1;
    }
    return 0;
}

// One address: 0 when its own frame came back, else the error (0 too when
// the run was cancelled).
int runAddress(HxDgAdapterContext* ctx, int port, uint8_t* frame) {
    const unsigned index = hashOf(ctx, HxDgMcstAddr);
    std::memcpy(frame, HxDgMcstAddr, 6);
    setFilter(ctx, port, index);
    if (ctx->AdvancedPrint) {
        const uint8_t* a = HxDgMcstAddr;
        HxDgPrint(ctx, "\nSet Hash for %02X-%02X-%02X-%02X-%02X-%02X : %02X", a[0], a[1], a[2], a[3], a[4], a[5],
                  index);
    }
    frame[5] = uint8_t(HxDgMcstAddr[5] + 1);
    int sent = 0, expected = 0, got = 0;
    // The last frame of the address before holds the transmit ring's one
    // place and has left its end-of-frame bit: both are taken first, or
    // this address's first frame would find the ring full.
    if (!ctx->IsT2) {
        HxDgDescFromBrd(ctx, port, HXDG_Q_XA);
        HxDgPollQueueEof(ctx, port, HXDG_Q_XA);
    }
    sendFrame(ctx, port, frame);
    countHit(ctx, frame, index, &expected);
    giveBuffer(ctx, port);
    HxDgTimer(ctx, kRxTimer, kRxWaitSec);
    const uint8_t* rx = HxDgPtr(ctx->DmaArea);
    for (;;) {
        HxDgOsSleep(0);
        if (cancelled()) return 0;
        if (expected <= got && sent < kSeries && HxDgMcstQueueDone(ctx, port, 1)) {
            ++frame[5];
            ++sent;
            countHit(ctx, frame, index, &expected);
            if (!ctx->IsT2) HxDgDescFromBrd(ctx, port, HXDG_Q_XA);
            sendFrame(ctx, port, frame);
        }
        if ((ctx->IsT2 || got <= expected) && received(ctx, port)) {
            if (++got >= kSeries) {
                trace(ctx, kPassesAll);
                return kPassesAll;
            }
            if (ctx->AdvancedPrint) printAddress(ctx, "DA: %02X-%02X-%02X-%02X-%02X-%02X\n", rx);
            if (rx[5] == HxDgMcstAddr[5]) return 0;
            if (hashOf(ctx, rx) != index) {
                printAddress(ctx, "Wrong frame, Da:%02X-%02X-%02X-%02X-%02X-%02X", rx);
                printAddress(ctx, "Expected DA:%02X-%02X-%02X-%02X-%02X-%02X \n", frame);
            }
            giveBuffer(ctx, port);
            HxDgTimer(ctx, kRxTimer, kRxWaitSec);
        }
        if (HxDgTimer(ctx, kRxTimer, 0)) {
            HxDgPrint(ctx, "Sent %d, Received %d \n", expected, got);
            trace(ctx, kNoProgress);
            return kNoProgress;
        }
    }
}

int runPort(HxDgAdapterContext* ctx, int port, int remaining, int mode) {
    HxDgPrint(ctx, "Port %c ", char('A' + port));
    HxDgRandSeed(ctx, HxDgOsTicks(ctx));
    uint8_t* frame = HxDgPtr(ctx->PatternArea);
    buildFrame(ctx, port, frame);
    HxDgInitIo(ctx);
    if (ctx->IsT2) {
        HxDgLeInitPort(ctx, port, 128, 128, 128, 128);
        HxWr16(ctx, hxge::kLeStatusTxIdxThr, 1);
    } else {
        HxDgDescInit(ctx, port, 2, 2, 2);
    }
    if (int r = HxDgStartBrd(ctx, uint32_t(mode), port, 0, 0, 0)) return r;
    HxDgOsSleep(2000);
    HxMacPromiscMode(ctx, ctx, port, 0);
    for (int i = 0; i < kAddresses; ++i) {
        if (i > 30 * remaining) {
            const int p = i / (5 * remaining);
            HxDgProgress(ctx, p < 100 ? p : 100);
        }
        if (i % 50 == 0) HxDgPrint(ctx, ".");
        nextAddress(ctx, i);
        const int r = runAddress(ctx, port, frame);
        if (r || cancelled()) return r;
    }
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgMulticastTest(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_MULTICAST, body); }
} g_install;

// The CRC-32 register after the six bytes, without final inversion:
// reflected (polynomial 0xEDB88320, each byte least significant bit first)
// or shifted most significant bit first (0x04C11DB7, each byte entering its
// bit 0 first).
uint32_t crcReflected(const uint8_t* a) {
    uint32_t r = 0xFFFFFFFFu;
    for (int i = 0; i < 6; ++i) {
        r ^= a[i];
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1u) ? 0xEDB88320u : 0u);
    }
    return r;
}
uint32_t crcMsbFirst(const uint8_t* a) {
    uint32_t r = 0xFFFFFFFFu;
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 8; ++k) {
            const uint32_t top = (r >> 31) ^ ((a[i] >> k) & 1u);
            r <<= 1;
            if (top) r ^= 0x04C11DB7u;
        }
    return r;
}

}  // namespace

uint32_t HxDgMcstHashXm(const uint8_t* address) { return 63u - (crcReflected(address) & 0x3Fu); }
uint32_t HxDgMcstHashGm(const uint8_t* address) { return crcMsbFirst(address) & 0x3Fu; }

int HxDgMcstQueueDone(HxDgAdapterContext* ctx, int port, int queue) {
    if (!ctx->IsT2) return HxDgPollQueueEof(ctx, port, queue);
    return queue == 0 ? 1 : HxDgMcstTxDone;
}

int HxDgMulticastTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Multicast Test: ");
    // AsicPort names the port under test while the ports run; the user's
    // value comes back on every way out, or a later test of a one-port
    // adapter (the fragment transfer) finds port B there and refuses it.
    struct KeepAsicPort {
        uint32_t saved = HxDgParaGet("AsicPort");
        ~KeepAsicPort() { HxDgParaSet("AsicPort", saved); }
    } keep;
    int32_t loopPort = int32_t(HxDgParaGet("LoopPort"));
    if (loopPort < HxDgParaGetMin("LoopPort") || loopPort > HxDgParaGetMax("LoopPort")) {
        HxDgPrint(ctx, "LoopPort: illegal value\n");
        return 1;
    }
    if (loopPort == 3) loopPort = 2;
    HxDgInitIo(ctx);
    const int ports = int(ctx->NumPorts);
    // A port the adapter does not have counts as all its ports: port B of a
    // one-port adapter has no queues to start.
    if (loopPort >= ports) loopPort = 2;
    const int first = loopPort == 2 ? 0 : loopPort;
    const int last = loopPort == 2 ? ports - 1 : loopPort;
    int32_t mode = int32_t(HxDgParaGet("LoopMode"));
    if (mode < 1) mode = 2;
    if (mode == 1 || mode == 5 || mode == 6) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    HxDgProgress(ctx, 0);
    for (int p = first; p <= last; ++p) {
        HxDgParaSet("AsicPort", p);
        if (int r = runPort(ctx, p, last - p + 1, int(mode))) return r;
        if (cancelled()) return 0;
    }
    return 0;
}

// The repeater station. Buffers circulate: each received frame is sent back
// from the buffer it arrived in, and that buffer goes back to the receive
// queue once its transmission is reported complete (a frame held back gives
// its buffer back at once). The station follows the buffer each descriptor
// names, and on list elements the order in which the buffers were given, so
// a frame that is held back never shifts the echo of the frames after it.
#include "engine/testmodules/hxdgrept.h"

#include <algorithm>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgstation.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglem.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgloop.h"
#include "engine/testmodules/hxdgmon.h"

const uint8_t HxDgStationGroupAddr[6] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {

constexpr uint32_t kBuffers = 16, kBufLen = 9216;
constexpr uint32_t kFrameControl = kHxDgDescStf | kHxDgDescEof;
constexpr int32_t kFiveSecTimer = 2, kRefreshTimer = 3;
constexpr uint32_t kFiveSeconds = 5;
constexpr uint16_t kXmRxFifoJumbo = 0x10, kXmIrqRxOverflow = 0x0008;
constexpr uint8_t kGmIrqRxOverflow = 0x02;
constexpr uint32_t kStatusTxIdxThreshold = 0x0E98;
constexpr uint32_t kLeTxRing = 128;
constexpr uint32_t kRxPause = 0x80;  // receive status: a flow-control frame

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// A ring of buffer numbers in the order they must come back.
struct BufferFifo {
    uint32_t item[kBuffers] = {};
    uint32_t head = 0, count = 0;
    void push(uint32_t b) {
        if (count < kBuffers) item[(head + count++) % kBuffers] = b;
    }
    bool pop(uint32_t* b) {
        if (count == 0) return false;
        *b = item[head];
        head = (head + 1) % kBuffers;
        --count;
        return true;
    }
};

struct Station {
    HxDgAdapterContext* ctx;
    int port;
    uint8_t own[6];
    uint32_t wakeDelay;
    uint32_t received = 0, transmitted = 0, given = 0;
    HxDgStationStats stats{};
    uint32_t lastShort = 0, linkChanges = 0;
    bool linkSeenUp = false, dump = false;
    uint16_t txIndex = 0;  // the transmit unit's index at its last report
    uint32_t txDoneElems = 0, txElems[kBuffers] = {};
    BufferFifo rxOrder, txOrder;  // list elements: buffers with the receive queue, frames on the transmit queue

    uint32_t address(uint32_t b) const { return ctx->DmaArea + (b % kBuffers) * kBufLen; }
    uint32_t bufferOf(uint32_t address) const { return (address - ctx->DmaArea) / kBufLen; }
};

void table(Station& s) {
    HxDgShowLinkTable(s.port, s.received, s.transmitted, s.stats.pauseTx, s.stats.pauseRx, s.linkChanges,
                      s.stats.fcsErrors);
}

void buildQueues(Station& s, bool first) {
    HxDgAdapterContext* ctx = s.ctx;
    if (ctx->IsT2) {
        HxDgLeInitPort(ctx, s.port, 128, 128, 128, 384);
        if (first) HxWr16(ctx, kStatusTxIdxThreshold, 1);
    } else {
        HxDgDescInit(ctx, s.port, 32, 32, 1);
    }
}

void giveRx(Station& s, uint32_t b) {
    HxDgAdapterContext* ctx = s.ctx;
    if (ctx->IsT2) {
        if (HxDgLePutRxBuf(ctx, s.port, s.address(b), kBufLen, 0, 0) == 0) {
            s.rxOrder.push(b);
            ++s.given;
        }
        return;
    }
    s.given += HxDgDescToBrd(ctx, s.port, HXDG_Q_RX, 0, s.address(b), kBufLen, kFrameControl, nullptr);
    HxDgStartQueue(ctx, s.port, HXDG_Q_RX);
}

// 0 go on, 1 the wake delay was cancelled.
int editFrame(Station& s, uint8_t* f) {
    HxDgAdapterContext* ctx = s.ctx;
    if (std::equal(f + 6, f + 12, HxDgWakeSourceAddr)) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Magic packet received, delay it for %ds !\n", int(s.wakeDelay));
        HxDgTimer(ctx, kFiveSecTimer, s.wakeDelay);
        // The delay ends early when the user cancels the station.
        while (!HxDgTimer(ctx, kFiveSecTimer, 0)) {
            if (cancelled()) return 1;
            HxDgLinkDownCheck(ctx, s.port);
            if (!ctx->IsT2) HxDgCheckArbiter(ctx);
            HxDgOsSleep(1);
        }
    }
    if (std::equal(f, f + 6, HxDgStationGroupAddr)) std::memmove(f, f + 6, 6);
    std::memcpy(f + 6, s.own, 6);
    if (s.dump && ctx->Callbacks.Print) {
        HxDgPrint(ctx, "-----------------\n");
        for (int i = 0; i < 18; ++i) {
            HxDgPrint(ctx, "%02X ", unsigned(f[i]));
            if (i % 6 == 5) HxDgPrint(ctx, "\n");
        }
    }
    return 0;
}

// Descriptor rings: at most one received and one transmitted descriptor.
int passDesc(Station& s) {
    HxDgAdapterContext* ctx = s.ctx;
    if (HxDgDesc* d = HxDgDescFromBrd(ctx, s.port, HXDG_Q_RX)) {
        const uint32_t length = HxDgToLe32(d->Ctrl) & kHxDgDescLenMask;
        const uint32_t buffer = s.bufferOf(d->BufVirt);
        uint8_t* f = HxDgPtr(d->BufVirt);
        if (HxDgCheckRxDesc(ctx, d, 4, 0) == HXDG_RX_FLOW_CONTROL) {
            giveRx(s, buffer);  // held back: its buffer is free again
            return 0;
        }
        if (editFrame(s, f) == 1) return 1;
        s.received += HxDgDescToBrd(ctx, s.port, HXDG_Q_XA, 0, s.address(buffer), length, kFrameControl, nullptr);
        HxDgStartQueue(ctx, s.port, HXDG_Q_XA);
    }
    if (HxDgDesc* t = HxDgDescFromBrd(ctx, s.port, HXDG_Q_XA)) {
        ++s.transmitted;
        giveRx(s, s.bufferOf(t->BufVirt));
    }
    HxDgCheckArbiter(ctx);
    return 0;
}

// List elements: status elements up to the next received frame.
int passLe(Station& s) {
    HxDgAdapterContext* ctx = s.ctx;
    uint32_t status = 0, flags = 0;
    uint16_t length = 0;
    uint8_t control = 0;
    while (HxDgLeGetStatus(ctx, &status, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
        if (flags & HXDG_LE_ST_F_TXIDX) {
            // Elements the transmit unit finished since the last report (its
            // get index); each frame's buffer is free once all its elements are.
            const uint16_t index =
                uint16_t(HxRd16(ctx, ctx->Port[s.port].XaQBase + hxge::kLeGetIdx) & hxge::kLeIdxMask);
            s.txDoneElems += (index - s.txIndex) & (kLeTxRing - 1);
            s.txIndex = index;
            uint32_t b = 0;
            while (s.txOrder.count != 0 && s.txDoneElems >= s.txElems[s.txOrder.item[s.txOrder.head]] &&
                   s.txOrder.pop(&b)) {
                s.txDoneElems -= s.txElems[b];
                giveRx(s, b);
                ++s.transmitted;
            }
            continue;
        }
        if (!(flags & HXDG_LE_ST_F_RX)) continue;
        uint32_t b = 0;
        if (!s.rxOrder.pop(&b)) continue;  // a status without a buffer given: nothing to send
        uint8_t* f = HxDgPtr(s.address(b));
        if (status & kRxPause) {
            if (ctx->AdvancedPrint) {
                HxDgPrint(ctx, "Pause packet, len=%d, MAC Addr=", int(length));
                for (int i = 6; i < 12; ++i) HxDgPrint(ctx, " %02X", unsigned(f[i]));
                HxDgPrint(ctx, "\n");
            }
            giveRx(s, b);
            return 0;
        }
        if (editFrame(s, f) == 1) return 1;
        const uint32_t putIdx = ctx->Port[s.port].XaQBase + hxge::kLePutIdx;
        const uint16_t before = HxRd16(ctx, putIdx);
        if (HxDgLePutTxPacket(ctx, s.port, 1, s.address(b), length, 0, 0, 0, 0, 0, 0) == 0) {
            s.txElems[b] = (HxRd16(ctx, putIdx) - before) & (kLeTxRing - 1);
            s.txOrder.push(b);
            ++s.received;
        } else {
            giveRx(s, b);
        }
        return 0;
    }
    return 0;
}

// A link wait inside the pass: 0 the link is back, 1 the wait was cancelled.
int linkWait(Station& s) {
    s.linkSeenUp = false;
    table(s);
    if (HxDgStationLinkWait(s.ctx, s.port, 1, kBufLen) == 1) return 1;
    if (s.ctx->Port[s.port].PhyType == HXGE_PHY_XMAC_INTERNAL) HxDgRepeaterSetFilter(s.ctx, s.port);
    s.lastShort = 0;
    return 0;
}

int timers(Station& s) {
    HxDgAdapterContext* ctx = s.ctx;
    if (!HxDgTimer(ctx, kRefreshTimer, 0)) return 0;
    HxDgReadStationStats(ctx, s.port, &s.stats);
    ctx->Queues[s.port].RxOverflows = HxDgReadRxOverflows(ctx, s.port);
    table(s);
    HxDgTimer(ctx, kRefreshTimer, 1);
    if (!HxDgTimer(ctx, kFiveSecTimer, 0)) return 0;
    const uint32_t delta = s.stats.shortEvents - s.lastShort;
    int end = 0;
    if (ctx->Port[s.port].PhyType == HXGE_PHY_XMAC_INTERNAL && delta > 2) {
        HxDgPrint(ctx, "Short Events (%ld) exceeds 5 second interval\n", long(delta));
        ctx->Port[s.port].LinkUp = 0;
        end = linkWait(s);
    } else {
        s.lastShort = s.stats.shortEvents;
    }
    HxDgTimer(ctx, kFiveSecTimer, kFiveSeconds);
    return end;
}

int keys(Station& s) {
    if (!HxDgOsKbHit()) return 0;
    const int c = HxDgOsGetChar();
    if (c == 'q' || c == 'Q' || c == '\r' || c == 0x1B) return 1;
    if (c == 'd' || c == 'D') {
        s.dump = !s.dump;
        if (s.ctx->AdvancedPrint) HxDgPrint(s.ctx, "Dump packet header turned %s !\n", s.dump ? "On" : "Off");
    }
    return 0;
}

// The passes until the station ends: 0 by cancel or key, else the hardware error.
int passes(Station& s) {
    HxDgAdapterContext* ctx = s.ctx;
    for (;;) {
        HxDgOsSleep(0);
        if (cancelled()) return 0;
        if ((ctx->IsT2 ? passLe(s) : passDesc(s)) == 1) return 0;
        HxDgLinkDownCheck(ctx, s.port);
        if (!ctx->Port[s.port].LinkUp) {
            if (linkWait(s) == 1) return 0;
        } else if (!s.linkSeenUp) {
            s.linkSeenUp = true;
            ++s.linkChanges;
            table(s);
        }
        if (timers(s) == 1) return 0;
        if (cancelled() || keys(s) == 1) return 0;
        HxDgLemAccumulate(ctx);
        const int hw = HxDgCheckHwErrors(ctx);
        if (hw != 0) return hw;
    }
}

// Reflected CRC-32 of the address, without the final inversion.
uint32_t crcOf(const uint8_t* a) {
    uint32_t c = 0xFFFFFFFFu;
    for (int i = 0; i < 6; ++i) {
        c ^= a[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
    }
    return c;
}

}  // namespace

unsigned HxDgRepeaterHashBit(const HxDgAdapterContext* ctx, const uint8_t* a) {
    const uint32_t c = crcOf(a);
    if (ctx->IsXmac) return 63u - (c & 0x3Fu);
    // Most significant bit first over bit-reversed bytes: the reflected
    // register read backwards.
    unsigned n = 0;
    for (unsigned i = 0; i < 6; ++i) n |= ((c >> (31 - i)) & 1u) << i;
    return n;
}

void HxDgRepeaterSetFilter(HxDgAdapterContext* ctx, int port) {
    if (port < 0 || port > 1) return;
    HxMacPromiscMode(ctx, ctx, port, 0);
    if (ctx->IsXmac) HxWr16(ctx, hxge::kXmRxFifoCtrl1 + uint32_t(port) * 0x80, kXmRxFifoJumbo);
    HxMacSetRxCmd(ctx, ctx, port, 0x1);
    HxMacSetTxCrc(ctx, ctx, port, 1);
    const unsigned bit = HxDgRepeaterHashBit(ctx, HxDgStationGroupAddr);
    uint8_t mask[8] = {};
    mask[bit / 8] = uint8_t(1u << (bit % 8));
    for (uint32_t w = 0; w < 4; ++w) {
        const uint16_t v = uint16_t(mask[2 * w] | mask[2 * w + 1] << 8);
        // XMAC registers 0x110-0x116 are 16-bit words, each at twice its
        // number in the window (4 bytes apart there).
        if (ctx->IsXmac)
            HxWr16(ctx, hxge::xmReg(port, hxge::kXmHash + 2 * w), v);
        else
            HxWr16(ctx, hxge::gmReg(port, hxge::kGmMcHash) + 4 * w, v);
    }
    HxMacHashing(ctx, ctx, port, 1);
    if (ctx->AdvancedPrint) {
        const uint8_t* a = HxDgStationGroupAddr;
        HxDgPrint(ctx, "Set Hash for %02X-%02X-%02X-%02X-%02X-%02X : %02X\n", a[0], a[1], a[2], a[3], a[4], a[5], bit);
    }
}

int HxDgRepeaterStation(HxDgAdapterContext* ctx, int port) {
    Station s{};
    s.ctx = ctx;
    s.port = port;
    s.wakeDelay = HxDgParaGetClamped("WOLDelay");
    HxDgInitIo(ctx);
    for (uint32_t i = 0; i < 6; ++i) s.own[i] = HxRd8(ctx, hxge::kStationAddr2 + uint32_t(port) * 8 + i);
    buildQueues(s, true);
    ctx->Queues[port].LinkEstimate = 15;
    ctx->Queues[port].FalseCarrier = 0;
    table(s);
    HxDgProgress(ctx, 20);
    for (;;) {
        ctx->Port[port].PortUsage = 3;
        const int result = HxDgStartBrd(ctx, HXDG_LOOP_REPEATER, port, 0, 1, 0);
        if (result == 0) break;
        if (result != HXDG_SB_LINK_DOWN) return result;
        HxDgInitIo(ctx);
        buildQueues(s, false);
        if (cancelled()) return 0;
    }
    HxDgProgress(ctx, 40);
    HxDgLemStart(ctx, port);
    s.linkChanges = 1;
    s.linkSeenUp = true;
    HxDgRepeaterSetFilter(ctx, port);
    HxDgProgress(ctx, 60);
    for (uint32_t b = 0; b < kBuffers; ++b) giveRx(s, b);
    HxDgProgress(ctx, 80);
    if (!ctx->IsT2) HxDgStartQueue(ctx, port, HXDG_Q_RX);
    HxDgTimer(ctx, kRefreshTimer, 1);
    HxDgTimer(ctx, kFiveSecTimer, kFiveSeconds);
    if (ctx->IsXmac) {
        const uint32_t mask = hxge::xmReg(port, hxge::kXmIrqMask);
        HxWr16(ctx, mask, uint16_t(HxRd16(ctx, mask) | kXmIrqRxOverflow));
    } else {
        const uint32_t mask = hxge::kGmIrqMask + uint32_t(port) * 0x80;
        HxWr8(ctx, mask, uint8_t(HxRd8(ctx, mask) | kGmIrqRxOverflow));
    }
    HxDgProgress(ctx, 100);
    const int result = passes(s);
    HxDgLemStop(ctx, port);
    HxDgPrint(ctx, "Repeater Port %c: %lu received, %lu transmitted%s\n", 'A' + port,
              static_cast<unsigned long>(s.received), static_cast<unsigned long>(s.transmitted),
              result != 0 ? ", ended by a hardware error" : "");
    return result;
}

int HxDgStartRepeater(HxDgAdapterContext* ctx) {
    HxGeInit(ctx, ctx, 0);
    HxGeInit(ctx, ctx, 1);
    const uint32_t rep = HxDgParaGet("RepPort");
    const int port = ctx->NumPorts <= 1 || rep >= 2 ? 0 : int(rep);
    return HxDgRunRepeaterStation(port);
}

namespace {
struct Install {
    Install() {
        g_HxDgStationHooks.Repeater = HxDgStartRepeater;
        g_HxDgStationHooks.Monitor = HxDgMonitorStation;
    }
} g_install;
}  // namespace

// Test 2001: the receive FIFO's flush on list-element adapters. The receive
// FIFO of a GMAC port can drop short received frames of chosen kinds (pause
// frames, MAC control frames with a bad opcode, frames without CRC, frames to
// the station address, broadcast, multicast and VLAN frames). For each kind
// the port's flush mask is set to that kind; a 152-byte frame of the kind
// must still arrive, a 104-byte one must be dropped.
#include <cstring>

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

enum { kLongLost = 860, kShortKept = 861 };

constexpr uint32_t kKeep4Flag = 0x2000;  // ChipFlags word 1: received frames keep their FCS
constexpr uint16_t kTxNoCrc = 1u << 14, kTxNoPad = 1u << 13;  // "Transmit Control"
constexpr uint16_t kGpcBit13 = 1u << 13;                      // "General Purpose Control"
constexpr uint8_t kFlushOn = 0x80;                            // "Rx GMAC FIFO Ctrl/T"
constexpr uint32_t kStatusBurst = 0x40000000;
constexpr uint32_t kDrainSec = 2;
constexpr int kDrainTimer = 4;
constexpr uint32_t kBufferBytes = 10000;
constexpr uint32_t kLong = 152, kShort = 104;

// The kinds the test walks, in its order, with the bit numbers it prints.
constexpr uint32_t kFlushKinds[] = {0x80, 0x40, 0x02, 0x100, 0x200, 0x400, 0x2000};
constexpr int kKindCount = int(sizeof kFlushKinds / sizeof kFlushKinds[0]);

// A MAC control frame: the pause address, a fixed source, type 0x8808, the
// opcode (0x0001 pause) and a pause time of 1.
const uint8_t kPauseTemplate[24] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                    0x88, 0x08, 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};

uint16_t g_vlanTag = 0;  // one more per VLAN frame

int bitOf(uint32_t kind) {
    int b = 0;
    while (kind > 1) kind >>= 1, ++b;
    return b;
}
void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}
bool keep4(const HxDgAdapterContext* ctx) { return (ctx->ChipFlags[1] & kKeep4Flag) != 0; }

void stationAddress(HxDgAdapterContext* ctx, int port, uint8_t* at) {
    for (uint32_t i = 0; i < 6; ++i) at[i] = HxRd8(ctx, kMacAddr + uint32_t(port) * 8 + i);
}

// Builds one frame of the kind over the pattern in `frame` and puts it on
// the transmit queue.
void flushFrame(HxDgAdapterContext* ctx, int port, uint8_t* frame, uint32_t length, uint32_t kind) {
    const bool toAll = HxDgParaGet("LoopMode") == HXDG_LOOP_REPEATER && kind != 0x100;
    if (kind != 0x40 && kind != 0x80 && kind != 0x200 && kind != 0x400) {
        if (toAll)
            std::memset(frame, 0xFF, 6);
        else
            stationAddress(ctx, port, frame);
    }
    stationAddress(ctx, port, frame + 6);
    frame[12] = 0x08;
    frame[13] = 0x00;
    const uint32_t txCtrl = gmReg(port, kGmTxCtrl);
    uint16_t c = HxRd16(ctx, txCtrl);
    if (kind != 0x02 && kind != 0x08 && kind != 0x1000) c = uint16_t(c & ~kTxNoCrc);
    if (kind != 0x08 && kind != 0x800) c = uint16_t(c & ~kTxNoPad);
    HxWr16(ctx, txCtrl, c);
    HxWr32(ctx, portReg(kGmRxFlushThr, port), 0x10);
    HxWr32(ctx, portReg(kGmRxFlushMask, port), kind);
    const bool fcsFlag = (ctx->ChipFlags[1] & kKeep4Flag) != 0;
    uint32_t flags = 0;
    uint16_t tag = 0;
    switch (kind) {
    case 0x02:
        HxWr16(ctx, txCtrl, uint16_t(HxRd16(ctx, txCtrl) | kTxNoCrc));
        break;
    case 0x08:
    case 0x800:
        c = uint16_t(HxRd16(ctx, txCtrl) | kTxNoPad);
        if (kind == 0x08 && !fcsFlag) c = uint16_t(c | kTxNoCrc);
        HxWr16(ctx, txCtrl, c);
        length = 30;
        break;
    case 0x10:
    case 0x1000:
        if (kind == 0x1000 && !fcsFlag) HxWr16(ctx, txCtrl, uint16_t(HxRd16(ctx, txCtrl) | kTxNoCrc));
        HxWr32(ctx, portReg(kGmRxFlushThr, port), 0xBF);
        length = 9014;
        break;
    case 0x40:
    case 0x80:
        std::memcpy(frame, kPauseTemplate, sizeof kPauseTemplate);
        if (kind == 0x40) frame[14] = 0xFF;
        break;
    case 0x100:
        stationAddress(ctx, port, frame);
        break;
    case 0x200:
        std::memset(frame, 0xFF, 6);
        break;
    case 0x400: {
        static const uint8_t group[6] = {0xFF, 0x02, 0x03, 0x04, 0x05, 0xFF};
        std::memcpy(frame, group, 6);
        break;
    }
    case 0x2000:
        flags = HXDG_LE_TXF_VLAN;
        tag = g_vlanTag++;
        break;
    default:
        return;  // a kind the table does not name sends nothing
    }
    HxDgLePutTxPacket(ctx, port, 1, uint32_t(uintptr_t(frame)), length, flags, 0, 0, 0, tag, 0);
}

// 1 when a frame arrived within 2 seconds (its status and first bytes
// traced, the buffer given back), else 0. A status burst brings the
// transmit indices too: only a receive status counts as a frame.
int flushDrain(HxDgAdapterContext* ctx, int port, uint32_t buffer) {
    HxDgTimer(ctx, kDrainTimer, kDrainSec);
    while (!HxDgTimer(ctx, kDrainTimer, 0)) {
        uint32_t irq = kStatusBurst, hwe = 0;
        HxDgWaitIrq(ctx, 1, &irq, &hwe);
        if (irq & kStatusBurst) continue;
        bool frame = false;
        uint32_t status = 0, flags = 0;
        uint8_t control = 0;
        while (HxDgLeGetStatus(ctx, &status, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (!(flags & HXDG_LE_ST_F_RX)) continue;
            frame = true;
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "RxStw=0x%08lx\n", static_cast<unsigned long>(status));
            HxDgHexDump(HxDgPtr(buffer), 24);
        }
        if (frame) {
            HxDgLePutRxBuf(ctx, port, buffer, kBufferBytes, 0, 0);
            return 1;
        }
    }
    return 0;
}

int runPort(HxDgAdapterContext* ctx, int port, int ports) {
    HxMacPromiscMode(ctx, ctx, port, 1);
    HxDgLeReset(ctx);
    HxDgLeInitPort(ctx, port, 128, 128, 128, 128);
    HxMacSetRxCmd(ctx, ctx, port, keep4(ctx) ? 2 : 1);
    const uint32_t gpc = gmReg(port, kGmGpCtrl);
    HxWr16(ctx, gpc, uint16_t(HxRd16(ctx, gpc) & ~kGpcBit13));
    HxDgLePutRxBuf(ctx, port, ctx->DmaArea, kBufferBytes, 0, 0);
    HxWr8(ctx, portReg(kGmRxFifoCtrl, port), kFlushOn);
    uint8_t* frame = HxDgPtr(ctx->PatternArea);
    for (int i = 0; i < kKindCount; ++i) {
        const uint32_t kind = kFlushKinds[i];
        if (kind == 0x02 && keep4(ctx)) continue;
        flushFrame(ctx, port, frame, kLong, kind);
        if (!flushDrain(ctx, port, ctx->DmaArea)) {
            HxDgPrint(ctx, "Rx Flush Mask bit %d set\n", bitOf(kind));
            HxDgPrint(ctx, "Port %c\n", char('A' + port));
            trace(ctx, kLongLost);
            return kLongLost;
        }
        flushFrame(ctx, port, frame, kShort, kind);
        if (flushDrain(ctx, port, ctx->DmaArea)) {
            HxDgPrint(ctx, "Rx Flush Mask bit %d set\n", bitOf(kind));
            trace(ctx, kShortKept);
            return kShortKept;
        }
        HxDgPrint(ctx, ".");
        HxDgProgress(ctx, (i + 1) * (port + 1) * 100 / (ports * kKindCount));
    }
    return 0;
}

int body(HxDgAdapterContext* ctx, int, int) { return HxDgFlushTest(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_FLUSH, body); }
} g_install;

}  // namespace

int HxDgFlushTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Flush test ... ");
    HxDgInitIo(ctx);
    if (!ctx->IsT2) {
        HxDgPrint(ctx, "skipped (feature is not supported on this adapter)\n");
        return 0;
    }
    const int32_t loopPort = int32_t(HxDgParaGet("LoopPort"));
    int32_t mode = int32_t(HxDgParaGet("LoopMode"));
    if (mode < 1) mode = HXDG_LOOP_MAC;
    if (mode == HXDG_LOOP_ASIC || mode == HXDG_LOOP_PORT || mode == HXDG_LOOP_REPEATER || mode > 6) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    const int ports = int(portCount(ctx));
    const bool all = loopPort < 0 || loopPort >= ports;
    const int start = ports == 1 ? 0 : all ? -1 : loopPort;
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), kBufferBytes);
    HxDgRandSeed(ctx, HxDgOsTimeSec());
    HxDgStartBrd(ctx, uint32_t(mode), start, 0, 0, 0);
    if (mode == HXDG_LOOP_PHY || mode == HXDG_LOOP_WRAP) HxDgWaitAfterUp(0);
    for (int p = all ? 0 : loopPort; p < (all ? ports : loopPort + 1); ++p)
        if (int r = runPort(ctx, p, ports)) return r;
    HxDgPrint(ctx, "o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}

// Test 5, the DMA fragment transfer test: frames of 2 to 10 fragments whose
// lengths run through a table of awkward sizes and whose starts shift by 0 to
// 7 bytes, looped inside the controller in both directions; each fragment is
// compared with its stretch of the contiguous buffer.
#include "engine/testmodules/hxdgasic.h"

#include <algorithm>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"

namespace {

// A fragment's position holds each length for eight steps, one per offset: position 43 gives entry
// 43 / 8 = 5, which is 9 bytes, at offset 43 % 8 = 3.
constexpr uint32_t kLengths[] = {1, 2, 3, 4, 7, 9, 13, 15, 63, 127, 795, 1535, 1537, 4097};
constexpr uint32_t kPositions = 112;  // 8 offsets for each of the 14 lengths
constexpr uint32_t kAlign8Flag = 0x800;  // ChipFlags word 1: receive buffers in 8-byte units
constexpr uint32_t kPatternBytes = 0x80000;
constexpr uint32_t kMaxSpecial = 8000;  // ten fragments of it still lie inside PatternArea
constexpr uint32_t kStatusIrq = 0x40000000;
constexpr uint32_t kWaitSec = 2;
constexpr int kDotTimer = 1;
constexpr uint32_t kDotSec = 2;
constexpr uint32_t kLastFragment = 0x20000000;
constexpr uint32_t kBigFrame = 1024;
constexpr uint8_t kChipB3 = 0xB3, kBusPci = 1, kCacheLineReg = 0x0C, kCacheLine = 4;

uint32_t g_looped = 0;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
void trace(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
}

struct Lengths {
    bool special, t2Write, align8;
    uint32_t sp1, sp2;
    // With AsicSpecial set the position c no longer matters: even fragments take sp1 and odd ones
    // sp2. Fragments that a list-element chip receives into are at least 8 bytes long, and
    // multiples of 8 when align8 is set, so the table's 3 becomes 8 and its 9 becomes 16.
    uint32_t of(uint32_t i, uint32_t c) const {
        uint32_t len = special ? (i % 2 == 0 ? sp1 : sp2) : kLengths[c / 8];
        if (t2Write) {
            if (len < 8) len = 8;
            if (align8) len = (len + 7) & ~7u;
        }
        return len;
    }
};

// Fragment buffers from the start of PatternArea, 32 and 16 bytes apart in
// turn, each shifted by its offset and rounded to 8 bytes.
void layOut(HxDgAdapterContext* ctx, HxDgFrag* frags, uint32_t count) {
    uint32_t cursor = ctx->PatternArea;
    int32_t step = 8;
    for (uint32_t i = 0; i < count; ++i) {
        // The step flips between 8 and -8, so the gaps are 32, 16, 32 and so on. Fragments of 9
        // bytes at offset 3 and 4 bytes at offset 0 start at area + 35 and area + 64.
        cursor += uint32_t(step + 24);
        step = -step;
        frags[i].buffer = cursor + frags[i].offset;
        // Rounding length and offset up together keeps the cursor a multiple of 8 from the area's
        // start, so a fragment's own offset alone decides its misalignment.
        cursor += (frags[i].length + frags[i].offset + 7) & ~7u;
    }
}

// No interrupt at all gives 161; interrupts whose elements never include a receive status give
// 162. Each wait has its own 2 seconds, so the limit is on the silence between interrupts, not on
// the whole call.
int receiveLe(HxDgAdapterContext* ctx, uint32_t count) {
    uint32_t irq = kStatusIrq, hwe = 0;
    if (HxDgWaitIrq(ctx, kWaitSec, &irq, &hwe) != 0) {
        HxDgPrint(ctx, "Packets looped: %d (fc=%d)\n", int(g_looped), int(count));
        trace(ctx, HXDG_ASIC_NO_IRQ);
        return HXDG_ASIC_NO_IRQ;
    }
    for (;;) {
        uint32_t status = 0, flags = 0;
        uint16_t length = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, &status, nullptr, &length, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            // Elements of other kinds are dropped, and the queue is read until it is empty before
            // another interrupt is waited for.
            if (flags & HXDG_LE_ST_F_RX) return 0;
            continue;
        }
        // The transmit indices are reported as the frame leaves, its receive
        // status only once it has come back through the loop: an interrupt
        // for the first is no reason to give up on the second.
        irq = kStatusIrq;
        hwe = 0;
        if (HxDgWaitIrq(ctx, kWaitSec, &irq, &hwe) != 0) {
            HxDgPrint(ctx, "IRQ without RXSTAT LE received!!!\n");
            HxDgPrint(ctx, "Packets looped: %d\n", int(g_looped));
            trace(ctx, HXDG_ASIC_NO_RX_STATUS);
            return HXDG_ASIC_NO_RX_STATUS;
        }
    }
}

// Takes the frame's descriptors back off the receive ring, one in the read direction and one per
// fragment in the write direction. It ends at the last-fragment bit or when the ring gives none.
void receiveDesc(HxDgAdapterContext* ctx, int port) {
    while (HxDgDesc* d = HxDgDescFromBrd(ctx, port, HXDG_Q_RX))
        if (HxDgToLe32(d->Ctrl) & kLastFragment) break;
}

}  // namespace

int HxDgFragSendCheck(HxDgAdapterContext* ctx, int port, HxDgFrag* frags, uint32_t count, int direction) {
    layOut(ctx, frags, count);
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += frags[i].length;
    if (cancelled()) return 0;
    // RamSize counts KB, so with 128 a frame must stay below 65536 - 16 = 65520 bytes; a longer
    // one is not sent and returns 0. The comparison is signed: a RamSize of 0 gives -16 and skips
    // the frame instead of allowing any length.
    if (int32_t(total) >= int32_t(ctx->RamSize * 1024 / 2 - 16)) return 0;
    if (ctx->IsT2) {
        HxDgFragSendLe(ctx, port, frags, count, direction, ctx->DmaArea);
        if (int r = receiveLe(ctx, count)) return r;
    } else {
        if (int r = HxDgFragSendDesc(ctx, port, frags, count, direction, ctx->DmaArea, nullptr)) return r;
        receiveDesc(ctx, port);
    }
    int result = 0;
    // DmaArea holds the frame in one piece whichever way it travelled, so lengths 9, 4 and 15 are
    // compared at 0, 9 and 13. Padding and FCS behind the last fragment are not looked at. A
    // mismatch does not end the loop, so each differing fragment is printed.
    uint32_t cursor = ctx->DmaArea;
    for (uint32_t i = 0; i < count; ++i) {
        if (HxDgCompareBuf(HxDgPtr(frags[i].buffer), HxDgPtr(cursor), frags[i].length) != 0) {
            HxDgPrint(ctx, "%d. fragment differ ! ", int(i + 1));
            HxDgPrint(ctx, "Frag at %08lx != %08lx (Len %d)\n", static_cast<unsigned long>(frags[i].buffer),
                      static_cast<unsigned long>(cursor), int(frags[i].length));
            result = HXDG_ASIC_FRAG_DIFFERS;
        }
        cursor += frags[i].length;
    }
    if (result) trace(ctx, result);
    if (cancelled()) return 0;
    // A hardware error replaces a data mismatch as the result.
    if (int hw = HxDgCheckHwErrors(ctx)) result = hw;
    if (ctx->StatCheckPending[port & 1] && total > kBigFrame) ctx->StatCheckPending[port & 1] = 0;
    ++g_looped;
    return result;
}

// Steps through 112 to the power of count combinations, 12544 for two fragments, and ends early on
// the first error or a cancel.
int HxDgFragCombinations(HxDgAdapterContext* ctx, int port, HxDgFrag* frags, uint32_t count, int direction) {
    const Lengths len{HxDgParaGet("AsicSpecial") != 0, ctx->IsT2 && direction == kHxDgFragWrite,
                      (ctx->ChipFlags[1] & kAlign8Flag) != 0, std::min(HxDgParaGet("AsicSpLen1"), kMaxSpecial),
                      std::min(HxDgParaGet("AsicSpLen2"), kMaxSpecial)};
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "#");
    // The total must exceed this, not just reach it: a lone 8-byte fragment is not sent in the
    // write direction on a list-element chip.
    const uint32_t minimum = !ctx->IsT2 ? 4 : direction == kHxDgFragWrite ? 8 : 5;
    uint32_t c[kHxDgMaxFrags] = {};
    for (uint32_t i = 0; i < count; ++i) {
        // The odometer below rewrites only the fragments it moves, so each one needs the values of
        // position 0 before the first frame.
        frags[i].offset = 0;
        frags[i].length = len.of(i, 0);
    }
    HxDgTimer(ctx, kDotTimer, kDotSec);
    for (;;) {
        uint32_t total = 0;
        for (uint32_t i = 0; i < count; ++i) total += frags[i].length;
        if (cancelled()) return 0;
        if (total > minimum)
            if (int r = HxDgFragSendCheck(ctx, port, frags, count, direction)) return r;
        // The odometer: fragment 0 moves fastest.
        bool allWrapped = true;
        for (uint32_t i = 0; i < count; ++i) {
            // A fragment that wraps to 0 carries into the next. In the plain read case, fragment 0
            // goes from position 111 (4097 bytes, offset 7) back to 1 byte at offset 0, and
            // fragment 1 moves on by one offset.
            c[i] = (c[i] + 1) % kPositions;
            frags[i].length = len.of(i, c[i]);
            if (!len.align8) frags[i].offset = c[i] % 8;
            if (c[i] != 0) {
                allWrapped = false;
                break;
            }
        }
        if (allWrapped) return 0;
        if (HxDgTimer(ctx, kDotTimer, 0)) {
            HxDgPrint(ctx, ".");
            HxDgTimer(ctx, kDotTimer, kDotSec);
        }
    }
}

int HxDgFragTransferPass(HxDgAdapterContext* ctx, int port, int direction) {
    HxDgFrag frags[kHxDgMaxFrags];
    std::memset(frags, 0, sizeof frags);
    int32_t minFrags = int32_t(HxDgParaGet("AsicMinFrags"));
    if (minFrags < 1) minFrags = 1;
    int32_t maxFrags = int32_t(HxDgParaGet("AsicMaxFrags"));
    if (maxFrags > int32_t(kHxDgMaxFrags)) maxFrags = kHxDgMaxFrags;
    HxDgInitIo(ctx);
    uint32_t n = HxDgParaGet("LoopDescCnt");
    // The rings below take 2n + n + n = 4n descriptors, hence the quarter: room for 400 limits n
    // to 100. List-element chips get fixed sizes and ignore n.
    if (!ctx->IsT2 && n > HxDgDescPoolRoom(ctx) / 4) n = HxDgDescPoolRoom(ctx) / 4;  // what the pool holds
    if (cancelled()) return 0;
    if (ctx->IsT2)
        HxDgLeInitPort(ctx, port, 256, 128, 128, 512);
    else
        HxDgDescInit(ctx, port, 2 * n, n, n);
    if (int r = HxDgStartBrd(ctx, HXDG_LOOP_ASIC, port, 0, 0, 0)) return r;
    // The PCI cache line size register counts 32-bit words, so 4 means 16 bytes. A size already
    // recorded as non-zero is left alone.
    if (ctx->ChipId == kChipB3 && ctx->BusType == kBusPci && ctx->PciCacheLineSize == 0)
        HxDgOsCfgWriteU8(ctx, kCacheLineReg, kCacheLine);
    if (cancelled()) return 0;
    // Filled anew for each pass, because the write direction receives into this same area and
    // overwrites the pattern.
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), kPatternBytes);
    if (cancelled()) return 0;
    for (int32_t count = minFrags; count <= maxFrags; ++count) {
        // Once cancelled, this returns 0 before sending anything for each remaining count, so the
        // reset below is still reached.
        if (int r = HxDgFragCombinations(ctx, port, frags, uint32_t(count), direction)) return r;
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "*");
    }
    if (ctx->IsT2) HxDgLeReset(ctx);
    return 0;
}

// Bit 0 of AsicRwb selects the read pass and bit 1 the write pass, so 3 runs both, read first.
int HxDgFragTransferTest(HxDgAdapterContext* ctx) {
    uint32_t mode = HxDgParaGet("LoopMode");
    if (mode < 1) mode = 1;
    const uint32_t rwb = HxDgParaGet("AsicRwb");
    HxDgPrint(ctx, "Fragment Transfer Check: ");
    if (mode != 1) {
        HxDgPrint(ctx, "skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    const uint32_t asicPort = HxDgParaGet("AsicPort");
    // The port indexes the port records and queue tables: one the adapter lacks is refused.
    if (asicPort >= ctx->NumPorts || asicPort > 1) {
        HxDgPrint(ctx, "AsicPort: illegal value\n");
        return 1;
    }
    const int port = int(asicPort);
    HxDgProgress(ctx, 0);
    if (rwb & 1) {
        g_looped = 0;
        if (int r = HxDgFragTransferPass(ctx, port, kHxDgFragRead)) {
            HxDgPrint(ctx, "while DMA read");
            return r;
        }
    }
    HxDgProgress(ctx, 50);
    if (rwb & 2) {
        g_looped = 0;
        if (int r = HxDgFragTransferPass(ctx, port, kHxDgFragWrite)) {
            HxDgPrint(ctx, "while DMA write");
            return r;
        }
    }
    HxDgProgress(ctx, 100);
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}

namespace {
struct Install {
    Install() {
        // The body ignores its two int arguments; the port comes from AsicPort instead.
        HxDgInstallTestBody(HXDG_BODY_FRAG_TRANSFER, [](HxDgAdapterContext* c, int, int) {
            return HxDgFragTransferTest(c);
        });
    }
} g_install;
}  // namespace

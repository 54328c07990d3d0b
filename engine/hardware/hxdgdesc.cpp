// Descriptor pool and descriptor rings: ring build, handing descriptors to the
// adapter and collecting them, the queue start command.
#include "engine/hardware/hxdgdesc.h"

#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgexit.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

namespace {

constexpr uint32_t kPlainOpcode = 0x55, kCsumOpcode = 0x56;
constexpr uint32_t kRingControl = kPlainOpcode << 16;
constexpr uint32_t kOwn2Word = 0x80000000u;  // word 0x1C at ring build; bit 31: second OWN on chip 0xB2
constexpr uint32_t kPoolDescriptors = 1024;
constexpr uint32_t kBmuStart = 0x10;
constexpr uint16_t kCsumFilled = 0x2, kCsumTx = 0x1;
const char* const kQueueNames[3] = {"Rx", "AX", "SX"};

// What the ring layer knows beside the context's Put and Get: each ring's
// size and how many of its descriptors were handed out and not collected
// again. With the count, Get == Put tells a full ring from an empty one.
struct RingBook {
    uint32_t size[2][3];
    uint32_t outstanding[2][3];
};
RingBook g_book{};

bool validRing(int port, int queue) { return port >= 0 && port < 2 && queue >= 0 && queue < 3; }

HxDgDesc* desc(uint32_t address) { return reinterpret_cast<HxDgDesc*>(HxDgPtr(address)); }

bool isB2(const HxDgAdapterContext* ctx) { return ctx->ChipId == 0xB2; }

uint32_t queueBase(const HxDgAdapterContext* ctx, int port, int queue) {
    const HxGePort& p = ctx->Port[port];
    return queue == HXDG_Q_RX ? p.RxQBase : queue == HXDG_Q_XA ? p.XaQBase : p.XsQBase;
}

void layOutRing(uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = first + i * sizeof(HxDgDesc);
        uint32_t next = i + 1 < count ? at + sizeof(HxDgDesc) : first;
        HxDgDesc* d = desc(at);
        std::memset(d, 0, sizeof *d);
        d->Ctrl = HxDgToLe32(kRingControl);
        HxDgDescSetWord1C(d, kOwn2Word);
        d->NextPhys = HxDgToLe32(HxDgOsVirt2Phys(next));
        d->NextVirt = next;
    }
}

// Fills one descriptor for the adapter (steps of the hand-out).
void fill(HxDgAdapterContext* ctx, HxDgDesc* d, int queue, uint32_t buffer, uint32_t length, uint32_t control,
          const HxDgCsumReq* req) {
    const bool rx = queue == HXDG_Q_RX;
    d->Status = HxDgToLe32(rx ? 0 : kHxDgTxMarker);
    d->BufPhysLo = HxDgToLe32(HxDgOsVirt2Phys(buffer));
    d->BufPhysHi = 0;
    d->BufVirt = buffer;
    if (req && (req->Flags & kCsumFilled)) {
        if (rx) {
            uint32_t starts = uint32_t(req->RxStart1) | uint32_t(req->RxStart2) << 16;
            HxDgDescSetWord1C(d, isB2(ctx) ? starts | kOwn2Word : starts);
        } else {
            d->TimeStamp = HxDgToLe32(req->TxField[0]);
            d->Csum1 = HxDgToLe16(req->TxField[1]);
            d->Csum2 = HxDgToLe16(req->TxField[2]);
        }
    }
    bool applies = req && (rx ? (req->Flags & kCsumFilled) : (req->Flags & kCsumTx));
    uint32_t opcode = applies ? kCsumOpcode : kPlainOpcode;
    if (isB2(ctx)) HxDgDescSetWord1C(d, HxDgDescWord1C(d) | kOwn2Word);
    // OWN last, once everything else of the descriptor is in place.
    d->Ctrl = HxDgToLe32((opcode << 16) | control | kHxDgDescOwn | (length & kHxDgDescLenMask));
}

// Whether the descriptor at Put may be handed out. A transmit descriptor the
// adapter has finished carries nothing more to collect: handing it out again
// passes Get over it. A finished receive descriptor still holds its frame, so
// a receive ring whose every descriptor is outstanding is full.
bool roomAtPut(HxDgAdapterContext* ctx, int port, int queue) {
    HxDgPortQueues& q = ctx->Queues[port];
    HxDgDesc* d = desc(q.Put[queue]);
    if (HxDgToLe32(d->Ctrl) & kHxDgDescOwn) return false;
    uint32_t& out = g_book.outstanding[port][queue];
    if (out < g_book.size[port][queue]) return true;
    if (queue == HXDG_Q_RX) return false;
    q.Get[queue] = desc(q.Get[queue])->NextVirt;
    --out;
    return true;
}

const bool g_hookFilled = [] {
    g_HxGeLayerHooks.DescPoolReset = HxDgDescPoolReset;
    return true;
}();

}  // namespace

void HxDgDescPoolReset(HxDgAdapterContext* ctx) {
    ctx->DescPoolNext = ctx->DescPoolStart;
    ctx->DescPoolLeft = kPoolDescriptors;
    for (int p = 0; p < 2; ++p) ctx->Queues[p].Initialised = 0;
    g_book = RingBook{};
}

uint32_t HxDgDescPoolRoom(const HxDgAdapterContext* ctx) {
    const uint64_t end = uint64_t(ctx->DescPoolRaw) + kHxDgDescPoolSize;
    return ctx->DescPoolNext < end ? uint32_t((end - ctx->DescPoolNext) / sizeof(HxDgDesc)) : 0;
}

void HxDgDescInit(HxDgAdapterContext* ctx, int port, uint32_t rxCount, uint32_t xaCount, uint32_t xsCount) {
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "HxDgDescInit(%u), RxQCnt=%u, XaQCnt=%u, XsQCnt=%u\n", unsigned(port), unsigned(rxCount),
                  unsigned(xaCount), unsigned(xsCount));
    if (port < 0 || port > 1) return;
    const bool printAddr = HxDgParaGet("DescPrtAddr") != 0;
    const uint32_t counts[3] = {rxCount, xaCount, xsCount};
    HxDgPortQueues& q = ctx->Queues[port];
    for (int queue = 0; queue < 3; ++queue) {
        const uint32_t n = counts[queue];
        if (n == 0) {
            q.Put[queue] = q.Get[queue] = 0;
            g_book.size[port][queue] = g_book.outstanding[port][queue] = 0;
            continue;
        }
        if (uint64_t(ctx->DescPoolNext) + uint64_t(n) * sizeof(HxDgDesc) >
            uint64_t(ctx->DescPoolRaw) + kHxDgDescPoolSize) {
            HxDgFatalPoolFull(ctx);
            return;  // only when a test's exit hook returns
        }
        const uint32_t first = ctx->DescPoolNext;
        layOutRing(first, n);
        q.Put[queue] = q.Get[queue] = first;
        g_book.size[port][queue] = n;
        g_book.outstanding[port][queue] = 0;
        if (printAddr)
            HxDgPrint(ctx, "Queue %s: phys = 0x%lx, virt = 0x%x:%x\n", kQueueNames[queue],
                      static_cast<unsigned long>(HxDgOsVirt2Phys(first)), unsigned(first >> 16),
                      unsigned(first & 0xFFFF));
        ctx->DescPoolNext += n * uint32_t(sizeof(HxDgDesc));
        ctx->DescPoolLeft = ctx->DescPoolLeft > n ? ctx->DescPoolLeft - n : 0;
    }
    q.Initialised = 1;
}

uint32_t HxDgDescToBrd(HxDgAdapterContext* ctx, int port, int queue, int loop, uint32_t buffer, uint32_t length,
                       uint32_t control, const HxDgCsumReq* request) {
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "HxDgDescToBrd(), Port=%u, Queue=%u, Loop=%u\n", unsigned(port), unsigned(queue),
                  unsigned(loop));
    if (!validRing(port, queue) || ctx->Queues[port].Put[queue] == 0) return 0;
    // No interrupt for a half-written descriptor.
    const uint32_t mask = HxRd32(ctx, hxge::kChipIrqMask);
    HxWr32(ctx, hxge::kChipIrqMask, 0);
    uint32_t count = 0;
    HxDgPortQueues& q = ctx->Queues[port];
    do {
        if (!roomAtPut(ctx, port, queue)) break;
        HxDgDesc* d = desc(q.Put[queue]);
        fill(ctx, d, queue, buffer, length, control, request);
        ++count;
        ++g_book.outstanding[port][queue];
        q.Put[queue] = d->NextVirt;
    } while (loop);
    HxWr32(ctx, hxge::kChipIrqMask, mask);
    HxRd32(ctx, hxge::kChipIrqMask);
    return count;
}

HxDgDesc* HxDgDescFromBrd(HxDgAdapterContext* ctx, int port, int queue) {
    if (!validRing(port, queue)) return nullptr;
    HxDgPortQueues& q = ctx->Queues[port];
    if (q.Get[queue] == 0 || g_book.outstanding[port][queue] == 0) return nullptr;
    HxDgDesc* d = desc(q.Get[queue]);
    if (isB2(ctx)) {
        // Chip 0xB2 reports completion in word 0x1C; a descriptor it still
        // owns there is left as it is.
        const uint32_t w7 = HxDgDescWord1C(d);
        if (w7 & kOwn2Word) return nullptr;
        d->Ctrl = HxDgToLe32(w7);
    }
    const uint32_t ctrl = HxDgToLe32(d->Ctrl);
    if (ctrl & kHxDgDescOwn) return nullptr;
    const uint32_t at = q.Get[queue];
    q.Get[queue] = d->NextVirt;
    --g_book.outstanding[port][queue];
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "GET RxD=0x%08lx: RxCtrl=0x%08lx, len=0x%04x\n", static_cast<unsigned long>(at),
                  static_cast<unsigned long>(ctrl), unsigned(ctrl & kHxDgDescLenMask));
    return d;
}

void HxDgDescSetOwn(HxDgAdapterContext* ctx, int port, int queue, int give) {
    if (!validRing(port, queue) || ctx->Queues[port].Put[queue] == 0) return;
    HxDgPortQueues& q = ctx->Queues[port];
    if (give && !roomAtPut(ctx, port, queue)) return;
    HxDgDesc* d = desc(q.Put[queue]);
    d->Ctrl = HxDgToLe32(kRingControl | (give ? kHxDgDescOwn : 0));
    if (!give) return;
    ++g_book.outstanding[port][queue];
    q.Put[queue] = d->NextVirt;
}

uint32_t HxDgDescGetPut(HxDgAdapterContext* ctx, int port, int queue) {
    return validRing(port, queue) ? ctx->Queues[port].Put[queue] : 0;
}

void HxDgStartQueue(HxDgAdapterContext* ctx, int port, int queue) {
    // A queue without a ring is not started: the unit would fetch from address 0.
    if (!validRing(port, queue) || ctx->Queues[port].Put[queue] == 0) return;
    HxWr32(ctx, hxge::kBmuCsr + queueBase(ctx, port, queue), kBmuStart);
}

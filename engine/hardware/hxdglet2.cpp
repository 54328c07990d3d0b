// List-element queues: reset and per-port set-up of the rings, the status
// ring and the port ring.
#include <cstring>
#include <initializer_list>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgexit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglet2_int.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"

using namespace hxle;

namespace {

constexpr uint32_t kPage = 4096;
constexpr uint32_t kMaxQueue = 4096;  // 12-bit indices
constexpr const char* kQueueNames[3] = {"Rx", "AX", "SX"};

uint32_t alignUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }
uint64_t alignUp64(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// Takes `bytes` from the pool at DescPoolNext (already aligned); false, after
// the pool-full exit, when they would pass the pool's end.
bool takeFromPool(HxDgAdapterContext* ctx, uint32_t bytes, uint32_t* at) {
    if (uint64_t(ctx->DescPoolNext) + bytes > uint64_t(ctx->DescPoolRaw) + kHxDgDescPoolSize) {
        HxDgFatalPoolFull(ctx);
        return false;
    }
    *at = ctx->DescPoolNext;
    std::memset(HxDgPtr(*at), 0, bytes);
    ctx->DescPoolNext += bytes;
    return true;
}

uint32_t cut(uint32_t size) { return size < kMaxQueue ? size : kMaxQueue; }

// Where the pool's next free byte is after HxDgLeInitPort with these sizes,
// starting from `next`: each queue ring on pages of its own, the status ring
// on a new page, the port ring on the page after. The build takes its pieces
// in the same steps.
uint64_t afterInitPort(const HxDgAdapterContext* ctx, uint64_t next, const uint32_t sizes[3], uint32_t status) {
    next = alignUp64(next, kPage);
    for (int q = 0; q < leQueueCount(ctx); ++q) next = alignUp64(next + uint64_t(cut(sizes[q])) * 8, kPage);
    next = alignUp64(next, kPage) + uint64_t(cut(status)) * 8;
    return alignUp64(next + 1, kPage) + uint64_t(ctx->NumPorts < 2 ? ctx->NumPorts : 2) * 8;
}

void resetUnit(HxDgAdapterContext* ctx, uint32_t controlReg) {
    for (uint32_t v : {1u, 2u, 4u}) HxWr32(ctx, controlReg, v);
}

void setUpQueue(HxDgAdapterContext* ctx, uint32_t base, uint32_t ring, uint32_t size) {
    if (size == 0) {  // no ring: the unit stays in reset instead of fetching 4096 elements
        HxWr32(ctx, base + kLePrefetchCtrl, 1);
        return;
    }
    HxWr32(ctx, base + kLePrefetchCtrl, 6);
    HxWr32(ctx, base + kLeAddrLow, HxDgOsVirt2Phys(ring));
    HxWr32(ctx, base + kLeAddrHigh, 0);
    HxWr16(ctx, base + kLeLastIdx, uint16_t((HxRd16(ctx, base + kLeLastIdx) & 0xF000u) | (size - 1)));
    HxWr16(ctx, base + kLeGetIdx, 0);
    HxWr16(ctx, base + kLePutIdx, 0);
    HxWr32(ctx, base + kLePrefetchCtrl, 10);
}

bool setUpStatusRing(HxDgAdapterContext* ctx, uint32_t size) {
    resetUnit(ctx, kLeStatusCtrl);
    ctx->DescPoolNext = alignUp(ctx->DescPoolNext, kPage);
    uint32_t ring = 0;
    if (!takeFromPool(ctx, size * 8, &ring)) return false;
    ctx->LeStatusSize = uint16_t(size);
    ctx->LeStatusRing = ring;
    HxWr32(ctx, kLeStatusAddrLow, HxDgOsVirt2Phys(ring));
    HxWr32(ctx, kLeStatusAddrHigh, 0);
    HxWr16(ctx, kLeStatusLastIdx, uint16_t(size ? size - 1 : 0));
    HxWr16(ctx, kLeStatusPutIdx, 0);
    HxWr8(ctx, kLeStatusWm1, 1);
    HxWr8(ctx, kLeStatusWm2, 1);
    // A status ring without elements is never started.
    if (size) HxWr32(ctx, kLeStatusCtrl, (HxRd32(ctx, kLeStatusCtrl) & ~0x5u) | 0xAu);
    ctx->LeStatusGet = 0;
    return true;
}

// One element per port with control = the port number and opcode 0xF0; the
// ring always starts on a page of its own.
bool setUpPortRing(HxDgAdapterContext* ctx) {
    resetUnit(ctx, kLePortCtrl);
    ctx->DescPoolNext = alignUp(ctx->DescPoolNext + 1, kPage);
    uint32_t ports = ctx->NumPorts < 2 ? ctx->NumPorts : 2;
    uint32_t ring = 0;
    if (!takeFromPool(ctx, ports * 8, &ring)) return false;
    ctx->LePortRing = ring;
    for (uint32_t i = 0; i < ports; ++i) {
        HxDgListElem* e = reinterpret_cast<HxDgListElem*>(HxDgPtr(ring)) + i;
        e->Ctrl = uint8_t(i);
        e->Opcode = HXDG_LE_PORT;
    }
    HxWr32(ctx, kLePortAddrLow, HxDgOsVirt2Phys(ring));
    HxWr32(ctx, kLePortAddrHigh, 0);
    HxWr32(ctx, kLePortCtrl, 8);
    return true;
}

}  // namespace

int HxDgLeSwapMode(HxDgAdapterContext* ctx) {
    static int mode = 0;
    if (mode == 0) mode = ctx->DataBigEndian ? 1 : 2;
    return mode;
}

void HxDgLeReset(HxDgAdapterContext* ctx) {
    ctx->DescPoolNext = ctx->DescPoolStart;
    ctx->DescPoolLeft = 1024;
    HxWr32(ctx, kLeStatusCtrl, 1);
    HxWr32(ctx, kLePortCtrl, 1);
    for (uint32_t p = 0; p < leports(ctx); ++p) {
        for (int q = 0; q < leQueueCount(ctx); ++q) HxWr32(ctx, leQueueBase(ctx, int(p), q) + kLePrefetchCtrl, 1);
        ctx->Queues[p].Initialised = 0;
    }
}

void HxDgLeInitPort(HxDgAdapterContext* ctx, int port, uint32_t rxSize, uint32_t txAsyncSize, uint32_t txSyncSize,
                    uint32_t statusSize) {
    if (port < 0 || port > 1) return;
    const uint32_t sizes[3] = {rxSize, txAsyncSize, txSyncSize};
    const bool printAddr = HxDgParaGet("DescPrtAddr") != 0;
    HxDgPortQueues& pq = ctx->Queues[port];
    ctx->DescPoolNext = alignUp(ctx->DescPoolNext, kPage);
    for (int q = 0; q < leQueueCount(ctx); ++q) {
        // 12-bit indices: a larger ring could not be addressed by the unit.
        uint32_t size = cut(sizes[q]);
        uint32_t ring = 0;
        if (!takeFromPool(ctx, size * 8, &ring)) return;
        pq.Put[q] = pq.Get[q] = ring;
        pq.LeQueueSize[q] = uint16_t(size);
        if (printAddr && ctx->AdvancedPrint)
            HxDgPrint(ctx, "Queue %s: phys = 0x%lx, virt = 0x%x:%x\n", kQueueNames[q],
                      static_cast<unsigned long>(HxDgOsVirt2Phys(ring)), ring >> 16, ring & 0xFFFF);
        ctx->DescPoolNext = alignUp(ctx->DescPoolNext, kPage);
    }
    for (int q = 0; q < leQueueCount(ctx); ++q) {
        uint32_t base = leQueueBase(ctx, port, q);
        setUpQueue(ctx, base, pq.Get[q], pq.LeQueueSize[q]);
    }
    if (!setUpStatusRing(ctx, cut(statusSize))) return;
    if (!setUpPortRing(ctx)) return;
    pq.Initialised = 1;
}

uint32_t HxDgLeFitRing(const HxDgAdapterContext* ctx, uint32_t ports, uint32_t wanted, uint32_t least,
                       uint32_t statusFactor) {
    const uint64_t end = uint64_t(ctx->DescPoolRaw) + kHxDgDescPoolSize;
    auto fits = [&](uint32_t n) {
        const uint32_t sizes[3] = {n, n, n};
        const uint64_t status = uint64_t(n) * statusFactor;
        uint64_t next = ctx->DescPoolNext;
        for (uint32_t p = 0; p < ports; ++p)
            next = afterInitPort(ctx, next, sizes, status < kMaxQueue ? uint32_t(status) : kMaxQueue);
        return next <= end;
    };
    // The layout only grows with the size: the largest size that fits, by
    // halving the interval.
    uint32_t lo = least, hi = cut(wanted < least ? least : wanted);
    if (!fits(lo)) return 0;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

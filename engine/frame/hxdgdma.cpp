// Context defaults and the DMA areas.
#include "engine/frame/hxdgdma.h"

#include <cstdlib>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgutil.h"

void HxDgSetContextDefaults(HxDgAdapterContext* ctx) {
    std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
    ctx->VpdCfgCycles = 1;
    ctx->DataBigEndian = 0;
    ctx->StopOnError = 1;
    ctx->LoopSpeed = 4;
    ctx->IsrcEnable = 0x007F0000;
    // Zero is a valid bus and device number, so the memset alone would leave the context looking
    // chosen to HxDgAdapterChosen; 0xFFFF marks no selection.
    ctx->PciBus = 0xFFFF;
    ctx->PciDevice = 0xFFFF;
    ctx->RereadAfterOut = 1;
}

// Works from a full copy taken before the wipe. Whatever is not copied back below, the callbacks
// and the register window included, falls to zero or its default.
void HxDgResetContext(HxDgAdapterContext* ctx) {
    const HxDgAdapterContext saved = *ctx;
    HxDgSetContextDefaults(ctx);
    ctx->PatternArea = saved.PatternArea;
    ctx->DmaArea = saved.DmaArea;
    ctx->DescPoolRaw = saved.DescPoolRaw;
    ctx->DescPoolStart = saved.DescPoolStart;
    ctx->DescPoolNext = saved.DescPoolNext;
    // The optional blocks are DMA memory too: forgetting them would leak them.
    ctx->ExtraDmaBlock1 = saved.ExtraDmaBlock1;
    ctx->ExtraDmaBlock2 = saved.ExtraDmaBlock2;
    ctx->PatternHeapBlock = saved.PatternHeapBlock;
}

uint32_t HxDgAllocDmaMem(uint32_t size) { return HxDgAllocContiguousMemory(g_HxDg.Handle, size); }

void HxDgFreeDmaMem(uint32_t address) { HxDgFreeContiguousMemory(g_HxDg.Handle, address); }

namespace {

// The session's reason for a failure; a failure always reports a reason.
uint32_t failureReason() {
    uint32_t e = HxDgGetLastError(g_HxDg.Handle);
    return e != 0 ? e : uint32_t(HXDG_ERR_MEMORY);
}

// Zeroing the caller's field makes a repeated free do nothing.
void freeBlock(uint32_t* address) {
    if (*address) HxDgFreeDmaMem(*address);
    *address = 0;
}

}  // namespace

// The context is written only after both allocations and the address translation have succeeded,
// so a failure leaves its fields as they were.
uint32_t HxDgAllocDmaAreas(HxDgAdapterContext* ctx) {
    uint32_t data = HxDgAllocDmaMem(kHxDgDmaAreaSize);
    if (data == 0) return failureReason();
    uint32_t pool = HxDgAllocDmaMem(kHxDgDescPoolSize);
    if (pool == 0) {
        // The reason is fetched before the free, which uses the same session and could replace its
        // last error.
        uint32_t e = failureReason();
        HxDgFreeDmaMem(data);
        return e;
    }
    uint32_t phys = HxDgOsVirt2Phys(pool);
    if (phys == 0) {
        uint32_t e = failureReason();
        HxDgFreeDmaMem(pool);
        HxDgFreeDmaMem(data);
        return e;
    }
    ctx->DmaArea = data;
    ctx->PatternArea = data + kHxDgPatternOffset;
    HxDgFillPattern(HxDgPtr(ctx->PatternArea), kHxDgDmaAreaSize - kHxDgPatternOffset);
    ctx->DescPoolRaw = pool;
    // Aligns the physical address to 8 bytes and moves the process address by the same distance: a
    // physical address ending in 3 rounds up to 8, so the pool starts 5 bytes in; an aligned one
    // adds 0.
    ctx->DescPoolStart = pool + (((phys + 7) & ~7u) - phys);
    ctx->DescPoolNext = ctx->DescPoolStart;
    return 0;
}

void HxDgFreeDmaAreas(HxDgAdapterContext* ctx) {
    if (ctx->PatternHeapBlock) std::free(ctx->PatternHeapBlock);
    ctx->PatternHeapBlock = nullptr;
    freeBlock(&ctx->DmaArea);
    // PatternArea points into the DmaArea block, so it is only cleared and never freed by itself.
    ctx->PatternArea = 0;
    freeBlock(&ctx->DescPoolRaw);
    ctx->DescPoolStart = 0;
    ctx->DescPoolNext = 0;
    freeBlock(&ctx->ExtraDmaBlock1);
    freeBlock(&ctx->ExtraDmaBlock2);
}

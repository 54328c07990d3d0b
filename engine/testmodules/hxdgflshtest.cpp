// Test 801: the flash PROM rewritten with a pattern and restored.
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxflash.h"

namespace {

constexpr uint32_t kNoFlashChip = 0xB7;

void errorNumber(HxDgAdapterContext* ctx, int r) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", r);
}

}  // namespace

// Rewrites the flash with a pattern and restores the contents it had (also
// when the pattern pass failed). The saved contents stay at the start of the
// DMA area, the pattern after them; a failed read ends the test before
// anything is changed.
int HxDgFlashPromTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Check Flash PROM (read/write/verify/restore) ");
    if (ctx->ChipId == kNoFlashChip) {
        HxDgPrint(ctx, "\nAdapter has no Flash PROM!\n");
        return 0;
    }
    HxDgProgress(ctx, 25);
    if (HxDgFlashInit(ctx)) {
        errorNumber(ctx, HXFLASH_NOT_USABLE);
        return HXFLASH_NOT_USABLE;
    }
    uint32_t size = HxFlashSize();
    uint32_t patternAt = size > kHxFlashPatternOffset ? size : kHxFlashPatternOffset;
    if (uint64_t(patternAt) + size > kHxFlashMaxImage) return HXFLASH_NOT_USABLE;
    HxDgProgress(ctx, 50);
    HxDgPrint(ctx, "Reading data from FLASH");
    uint8_t* saved = HxDgPtr(ctx->DmaArea);
    if (HxFlashRead(saved)) {
        errorNumber(ctx, HXFLASH_NOT_USABLE);
        return HXFLASH_NOT_USABLE;
    }
    // A cancel before the pattern pass changes nothing; one during it ends
    // the pass, and the restore always runs to its end: the board keeps its
    // contents.
    if (g_HxDg.CancelFlag.load() != 0) return 0;
    uint8_t* pattern = saved + patternAt;
    HxDgFillPattern(pattern, size);
    HxDgPrint(ctx, ".");
    g_HxFlash.cancellable = true;
    int result = HxDgFlashProgram(ctx, pattern);
    g_HxFlash.cancellable = false;
    HxDgPrint(ctx, ".");
    int restore = HxDgFlashProgram(ctx, saved);
    HxDgPrint(ctx, ".");
    if (result == 0) result = restore;
    HxDgProgress(ctx, 75);
    if (result == 0) HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 100);
    return result;
}

// The flash PROM operations: the flash window the drivers reach the part
// through, presence and driver set-up, program and verify with its report,
// the bodies of the save, load and erase exports. The whole
// image passes through the context's 1 MB DMA area.
#include <cstring>

#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxflash.h"
#include "engine/probeengine.h"

namespace {

constexpr uint32_t kFlashAddress = 0x0120, kFlashData = 0x0124;
constexpr uint32_t kNoFlashVpdSize = 0x200;
constexpr uint32_t kLoaderPages = 0x20000;

const HxDgAdapterContext* fw() { return g_HxFlash.ctx; }

uint8_t* dmaArea(HxDgAdapterContext* ctx) { return HxDgPtr(ctx->DmaArea); }

void errorNumber(HxDgAdapterContext* ctx, int r) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", r);
}

}  // namespace

// ---- the flash window
void HxFwSetAddress(uint32_t address) { HxWr32(fw(), kFlashAddress, address); }
void HxFwWriteData(uint32_t value) { HxWr8(fw(), kFlashData, uint8_t(value)); }
uint8_t HxFwReadData() { return HxRd8(fw(), kFlashData); }
void HxFwWriteAt(uint32_t address, uint32_t value) {
    HxFwSetAddress(address);
    HxFwWriteData(value);
}
uint8_t HxFwReadAt(uint32_t address) {
    HxFwSetAddress(address);
    return HxFwReadData();
}
// The boards switch the programming voltage themselves: no register.
void HxFwVoltageOn() {}
void HxFwVoltageOff() {}
uint32_t HxFwRead32(uint32_t offset) { return HxRd32(fw(), offset & 0x3FFF); }
void HxFwWrite32(uint32_t offset, uint32_t value) { HxWr32(fw(), offset & 0x3FFF, value); }
uint16_t HxFwRead16(uint32_t offset) { return HxRd16(fw(), offset & 0x3FFF); }
uint8_t HxFwRead8(uint32_t offset) { return HxRd8(fw(), offset & 0x3FFF); }
void HxFwWrite16(uint32_t offset, uint16_t value) { HxWr16(fw(), offset & 0x3FFF, value); }
void HxFwWrite8(uint32_t offset, uint8_t value) { HxWr8(fw(), offset & 0x3FFF, value); }
int HxFwTimer(uint32_t seconds) { return HxDgTimer(g_HxFlash.ctx, 0, seconds); }

// Without a selected adapter nothing is touched. The image must fit the
// DMA area the operations stage it in.
int HxDgFlashInit(HxDgAdapterContext* ctx) {
    if (!HxDgAdapterSelected(ctx) || ctx->DmaArea == 0) return 1;
    if (ctx->NoSensorBus && ctx->VpdSize == kNoFlashVpdSize) {
        HxDgPrint(ctx, "This adapter does not have a Flash PROM\n");
        return 1;
    }
    g_HxFlash = HxFlashState{};
    g_HxFlash.ctx = ctx;
    g_HxFlash.spiIndex = -1;
    g_HxFlash.pages = ctx->FlashPages;
    g_HxFlash.pageSize = ctx->FlashPageSize;
    g_HxFlash.romBase = (ctx->RomBase >> 4) & 0xFFFF;
    g_HxFlash.type = HXFLASH_28F010;
    uint32_t size = 0;
    if (HxSpiDetect(&size)) {
        if (g_HxFlash.type == HXFLASH_SPI_LOADER) {
            ctx->FlashPages = kLoaderPages;
            HxFlashSetup(g_HxFlash.romBase, ctx->FlashPages, ctx->FlashPageSize);
            HxDgPrint(ctx, "FLASH-Device: SPI\n");
        } else {
            ctx->FlashPages = g_HxFlash.pages;
            ctx->FlashPageSize = g_HxFlash.pageSize;
        }
        HxDgPrint(ctx, "ROM Base: %x   Max.Pages: %ld   Max.Addr: %lx\n", unsigned(g_HxFlash.romBase),
                  long(g_HxFlash.pages), (unsigned long)g_HxFlash.pageSize);
        return HxFlashSize() == 0 || HxFlashSize() > kHxFlashMaxImage ? 1 : 0;
    }
    if (ctx->ChipId >= 0xB3) {
        HxDgPrint(ctx, "Flash EEPROM not found\n");
        return 1;
    }
    HxFlashSetup(g_HxFlash.romBase, ctx->FlashPages, ctx->FlashPageSize);
    HxDgPrint(ctx, "ROM Base: %x   Max.Pages: %ld   Max.Addr: %lx\n", unsigned(g_HxFlash.romBase), long(g_HxFlash.pages),
              (unsigned long)g_HxFlash.pageSize);
    if (HxFlashSize() == 0 || HxFlashSize() > kHxFlashMaxImage) return 1;
    return HxFlashIdentify() ? 1 : 0;
}

int HxDgFlashProgram(HxDgAdapterContext* ctx, const uint8_t* image) {
    HxDgPrint(ctx, "\nStarting FLASH programming ");
    g_HxFlash.erasePulses = g_HxFlash.programRetries = g_HxFlash.maxRetries = 0;
    int r = HxFlashWrite(image);
    if (r) {
        errorNumber(ctx, 250 + r);
        return 250 + r;
    }
    HxDgPrint(ctx, "\n%d erase pulses, %ld program retries, %d max retries", int(g_HxFlash.erasePulses),
              long(g_HxFlash.programRetries), int(g_HxFlash.maxRetries));
    HxDgPrint(ctx, "\nStarting FLASH verifying ");
    if (HxFlashVerify(image) == 0) {
        HxDgPrint(ctx, "\nSuccessfully programmed and verified\n");
        return HXFLASH_OK;
    }
    HxDgPrint(ctx, "DATA verify failed\n");
    return HXFLASH_VERIFY_FAILED;
}

// *size tells the buffer's size on entry and the flash's on return. The
// flash is read into the DMA area first, so that a failed read leaves the
// caller's buffer untouched, and a buffer smaller than the flash is
// refused before anything is copied.
int32_t HxDgFlashSaveBody(HxDgAdapterContext* ctx, uint8_t* buffer, uint32_t* size) {
    const uint32_t room = size ? *size : 0;
    if (size) *size = 0;
    if (!buffer || !size) return HXDG_NULL_POINTER;
    HxDgProgress(ctx, 0);
    if (HxDgFlashInit(ctx)) return HXDG_INIT_FPROM_FAILED;
    if (HxFlashSize() > room) {
        HxDgPrint(ctx, "Buffer of %lu bytes is too small for the flash of %lu bytes\n", (unsigned long)room,
                  (unsigned long)HxFlashSize());
        return HXDG_FPROM_ACCESS_FAILED;
    }
    if (HxFlashRead(dmaArea(ctx))) return HXDG_FPROM_ACCESS_FAILED;
    std::memcpy(buffer, dmaArea(ctx), HxFlashSize());
    *size = HxFlashSize();
    HxDgProgress(ctx, 100);
    return HXDG_EVERYTHING_OK;
}

// An image larger than the part is refused before anything is changed;
// bytes beyond a shorter image keep the flash's former contents.
int32_t HxDgFlashLoadBody(HxDgAdapterContext* ctx, const uint8_t* image, uint32_t length) {
    if (!image) return HXDG_NULL_POINTER;
    if (length > kHxFlashMaxImage) return HXDG_FPROM_ACCESS_FAILED;
    HxDgProgress(ctx, 0);
    if (HxDgFlashInit(ctx)) return HXDG_INIT_FPROM_FAILED;
    if (length > HxFlashSize()) {
        HxDgPrint(ctx, "Image of %lu bytes does not fit the flash of %lu bytes\n", (unsigned long)length,
                  (unsigned long)HxFlashSize());
        return HXDG_FPROM_ACCESS_FAILED;
    }
    if (int r = HxFlashRead(dmaArea(ctx))) {
        HxDgPrint(ctx, "E%03u: read aborted\n", unsigned(r));
        return r;
    }
    HxDgProgress(ctx, 33);
    std::memcpy(dmaArea(ctx), image, length);
    int r = HxDgFlashProgram(ctx, dmaArea(ctx));
    HxDgProgress(ctx, 100);
    switch (r) {
        case HXFLASH_CLEAR_FAILED: return HXDG_PROG_ALL_ZEROS_FAILED;
        case HXFLASH_ERASE_FAILED: return HXDG_FLASH_ERASE_FAILED;
        case HXFLASH_PROGRAM_FAILED: return HXDG_PROG_FLASH_FAILED;
        case HXFLASH_VERIFY_FAILED: return HXDG_VERIFY_FPROM_FAILED;
        default: return HXDG_EVERYTHING_OK;
    }
}

int32_t HxDgFlashEraseBody(HxDgAdapterContext* ctx) {
    HxDgProgress(ctx, 0);
    if (HxDgFlashInit(ctx)) return HXDG_INIT_FPROM_FAILED;
    int r = HxFlashErase();
    HxDgProgress(ctx, 100);
    if (r == 0) return HXDG_EVERYTHING_OK;
    return r == 10 ? HXDG_PROG_ALL_ZEROS_FAILED : HXDG_FLASH_ERASE_FAILED;
}

uint8_t HxDgFlashPresent(HxDgAdapterContext* ctx) {
    if (ctx->ChipId < 0xB3) return 1;
    if (ctx->ChipId != 0xB3 && ctx->ChipId != 0xB6) return 0;
    g_HxFlash = HxFlashState{};
    g_HxFlash.ctx = ctx;
    g_HxFlash.quiet = true;
    g_HxFlash.spiIndex = -1;
    uint32_t size = 0;
    uint8_t found = HxSpiDetect(&size) ? 1 : 0;
    g_HxFlash.quiet = false;
    return found;
}

// ---- the exports: the caller's callbacks replace the context's, except
// the cell callbacks of the test grid, which stay as they were.
namespace {

bool takeCallbacks(const HxDgCallbacks* callbacks) {
    if (!callbacks) return false;
    HxDgCallbacks& c = g_HxDgCtx->Callbacks;
    c.LogPrint = callbacks->LogPrint;
    c.Print = callbacks->Print;
    c.ResultPrint = callbacks->ResultPrint;
    c.Progress = callbacks->Progress;
    c.Question = callbacks->Question;
    return true;
}

}  // namespace

extern "C" PROBEENGINE_API int32_t HxDgSaveFProm(uint8_t* buffer, uint32_t* size, const HxDgCallbacks* callbacks) {
    if (!takeCallbacks(callbacks)) {
        if (size) *size = 0;
        return HXDG_NULL_POINTER;
    }
    return HxDgFlashSaveBody(g_HxDgCtx, buffer, size);
}

extern "C" PROBEENGINE_API int32_t HxDgLoadFProm(const uint8_t* image, uint32_t length, const HxDgCallbacks* callbacks) {
    if (!takeCallbacks(callbacks)) return HXDG_NULL_POINTER;
    return HxDgFlashLoadBody(g_HxDgCtx, image, length);
}

extern "C" PROBEENGINE_API int32_t HxDgEraseFProm(const HxDgCallbacks* callbacks) {
    if (!takeCallbacks(callbacks)) return HXDG_NULL_POINTER;
    return HxDgFlashEraseBody(g_HxDgCtx);
}

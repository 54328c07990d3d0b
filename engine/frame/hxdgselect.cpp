// HxDgSelectCard and HxDgDeselectCard: taking an adapter from its network
// driver, claiming and mapping it, identifying and initialising it, and giving
// it back.
#include "engine/frame/hxdgselect.h"

#include <cstdio>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgframe.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxflash.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

namespace {

constexpr uint32_t kWindowSize = 0x4000;

// How far the selection in the context got. Only a complete one satisfies
// the shortcut for the same card; a partial one is given up and redone.
enum Stage { kNone, kMapped, kInitialised, kComplete };
Stage g_stage = kNone;

void fillCard(HxDgAdapterContext* ctx, HxDgCardInfo* card) {
    // Boards before the second generation always carry a parallel flash; the
    // later ones show what the SPI flash detection finds.
    card->FlashPresent = HxDgFlashPresent(ctx);
    if (ctx->BusType == 4) {
        card->BusWidth = 0;
        card->BusClock = 0;
    } else {
        card->BusWidth = ctx->Bus64Bit ? 64 : 32;
        card->BusClock = ctx->Bus66MHz ? 66 : 33;
    }
    std::memset(card->MacText, 0, sizeof card->MacText);
    size_t used = 0;
    for (int i = 0; i < 6; ++i) {
        card->MacAddress[i] = HxRd8(ctx, kMacAddr + uint32_t(i));
        used += size_t(std::snprintf(card->MacText + used, sizeof card->MacText - used, "%02x ", card->MacAddress[i]));
    }
}

void fillTexts(HxDgAdapterContext* ctx, HxDgCardInfo* card) {
    std::snprintf(card->PmdText, sizeof card->PmdText, "%s", ctx->PmdText ? ctx->PmdText : "");
    std::snprintf(card->RamSizeText, sizeof card->RamSizeText, "%d", int(ctx->RamSize));
    std::snprintf(card->ConnectorText, sizeof card->ConnectorText, "%s", ctx->ConnectorText ? ctx->ConnectorText : "");
    std::snprintf(card->PortCountText, sizeof card->PortCountText, "%d", int(ctx->NumPorts));
    std::snprintf(card->ChipRevText, sizeof card->ChipRevText, "%d.%d", ctx->PciRevId >> 4, ctx->PciRevId & 0xF);
    if (ctx->RomBase)
        std::snprintf(card->RomBaseText, sizeof card->RomBaseText, "%08x", unsigned(ctx->RomBase));
    else
        std::snprintf(card->RomBaseText, sizeof card->RomBaseText, "%s", "Inactive");
}

// The rest of the selection once the window is mapped: 0, 12 or 36.
int32_t bringUp(HxDgAdapterContext* ctx, HxDgCardInfo* card) {
    if (HxDgIsAsfFwRunning(card) == 1) return HXDG_ASF_FIRMWARE_RUNNING;
    HxDgFwHoldTake(ctx);
    HxDgLockAdapter();
    if (HxDgIdentifyAdapter(0) != 0) {
        HxDgUnlockAdapter();
        // The adapter is refused and will not be stopped by the engine: its
        // firmware gets back what the hold took, or it stays held for good.
        HxDgFwHoldRelease(ctx);
        g_HxDg.FirmwareHold = 0;
        return HXDG_ADAPTER_INIT_FAILED;
    }
    g_stage = kInitialised;
    HxDgInitIo(ctx);
    HxDgFrameInitSensors(ctx);
    ctx->Callbacks.Print = HxDgNoPrint;
    fillCard(ctx, card);
    HxDgUnlockAdapter();
    fillTexts(ctx, card);
    HxDgOsCfgReadU16(ctx, 0x04, &g_HxDg.CommandWord);
    if (HxDgIsAsfFwRunning(card) == 1) return HXDG_ASF_FIRMWARE_RUNNING;
    g_stage = kComplete;
    return 0;
}

}  // namespace

int HxDgNoPrint(const char*, ...) { return 0; }

void HxDgForgetSelection(HxDgAdapterContext* ctx) {
    ctx->PciBus = 0xFFFF;
    ctx->PciDevice = 0xFFFF;
    g_stage = kNone;
    // The hold belonged to the adapter just given up (its stop handed the
    // firmware back). Kept, it would make the next adapter's lock and stop
    // write a firmware word that adapter's firmware never gave to the engine,
    // or that an older chip does not have.
    g_HxDg.FirmwareHold = 0;
}

void HxDgStopSelected(HxDgAdapterContext* ctx) {
    if (g_stage < kInitialised) return;  // never initialised: nothing of ours runs on it
    HxDgLockAdapter();
    ctx->ChipRev = 0;
    HxDgStopAdapter(ctx);
    HxDgUnlockAdapter();
}

bool HxDgSelectionComplete() { return g_stage == kComplete && HxDgAdapterSelected(g_HxDgCtx); }

uint32_t HxDgMapRegisters(HxDgAdapterContext* ctx, uint32_t bus, uint32_t device) {
    uint32_t bar = 0;
    uint32_t r = HxDgPCIReadConfigData(bus, device, 0x10, &bar, 4);
    if (r != 0) return r;
    return HxDgInitMMIO(g_HxDg.Handle, 0, device, bus, bar & ~0x3FFFu, kWindowSize, &ctx->Regs);
}

int32_t HxDgUnmapRegisters(HxDgAdapterContext* ctx) {
    uint32_t r = HxDgReleaseMMIO(g_HxDg.Handle, ctx->Regs);
    if (r == 0) {
        ctx->Regs = 0;
        return HXDG_EVERYTHING_OK;
    }
    return r == HXDG_ERR_UNMAP ? HXDG_MUNMAP_FAILED : HXDG_HXDGLIB_ERROR;
}

int HxDgIsAsfFwRunning(HxDgCardInfo* card) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    ctx->ChipId = HxRd8(ctx, kChipId);
    uint8_t low = HxRd8(ctx, kMacCfg) & 0xF;
    card->AsfCapable = ctx->ChipId == 0xB6 && (low == 1 || low == 3) ? 1 : 0;
    return card->AsfCapable == 1 && g_HxDg.DriverlessFlag == 0 && ctx->ChipId > 0xB2 &&
                   (HxRd32(ctx, kFwWord) & kFwStateMask) == kFwRunning
               ? 1
               : 0;
}

// The engine holds the firmware while it has the adapter, so that the
// firmware does not drive the port under a test. The process-wide flag is the
// one record of the hold; the stop routine reads it too.
void HxDgFwHoldTake(HxDgAdapterContext* ctx) {
    if (HxRd8(ctx, kChipId) < 0xB3) return;
    uint32_t v = HxRd32(ctx, kFwWord);
    g_HxDg.FirmwareHold = (v & kFwStateMask) == kFwRunning ? 1 : 0;
    if (g_HxDg.FirmwareHold) HxWr32(ctx, kFwWord, (v & ~kFwStateMask) | kFwHeld);
}

void HxDgFwHoldRelease(HxDgAdapterContext* ctx) {
    if (HxRd8(ctx, kChipId) < 0xB3 || g_HxDg.FirmwareHold != 1) return;
    HxWr32(ctx, kFwRelease, 0x0010BC00);
    uint32_t v = HxRd32(ctx, kFwWord);
    HxWr32(ctx, kFwWord, (v & ~kFwStateMask) | kFwRunning);
}

int32_t HxDgGiveUpAdapter(HxDgAdapterContext* ctx) {
    if (ctx->Regs) {
        HxDgStopSelected(ctx);
        int32_t r = HxDgUnmapRegisters(ctx);
        if (r != 0) return r;
    }
    if (HxDgDetachAdapter() != 0) return HXDG_HXDGLIB_ERROR;
    HxDgForgetSelection(ctx);
    return 0;
}

extern "C" PROBEENGINE_API int32_t HxDgSelectCard(HxDgCardInfo* card) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (!card) return HXDG_NULL_POINTER;
    if (HxDgAdapterChosen(ctx)) {
        if (HxDgSelectionComplete() && ctx->PciBus == card->Bus && ctx->PciDevice == card->Device) return 0;
        if (ctx->Regs) HxDgFwHoldRelease(ctx);
        int32_t r = HxDgGiveUpAdapter(ctx);
        if (r != 0) return r;
        HxDgResetContext(ctx);
    }
    ctx->PciBus = uint16_t(card->Bus);
    ctx->PciDevice = uint16_t(card->Device);
    if (HxDgAttachAdapter() != 0) {
        HxDgForgetSelection(ctx);
        return HXDG_ADAPTER_INIT_FAILED;
    }
    if (HxDgMapRegisters(ctx, card->Bus, card->Device) != 0) {
        // Without a window nothing more can be done with the adapter: it goes
        // back to its driver and nothing stays selected.
        ctx->Regs = 0;
        HxDgDetachAdapter();
        HxDgForgetSelection(ctx);
        return HXDG_MMAP_FAILED;
    }
    g_stage = kMapped;
    return bringUp(ctx, card);
}

extern "C" PROBEENGINE_API int32_t HxDgDeselectCard(HxDgCardInfo* card) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    if (!HxDgAdapterChosen(ctx)) return 0;
    if (!card) return HXDG_NULL_POINTER;
    if (card->Valid) return HxDgGiveUpAdapter(ctx);
    // A function the device installer does not list: no driver to hand it
    // back to; release the claim and forget every lock level.
    if (ctx->Regs && HxDgUnmapRegisters(ctx) != 0) ctx->Regs = 0;
    HxDgDeselectDevice(g_HxDg.Handle, ctx->PciBus, ctx->PciDevice);
    card->InUse = 0;
    g_HxDg.DriverlessFlag = 0;
    g_HxDg.LastDiagState = 0;
    g_HxDg.LockDepth = 0;
    HxDgForgetSelection(ctx);
    return 0;
}

// The adapter's stop when it is given up, and the wait after link-up: the
// two steps that wait on the adapter's timer or the engine's deadlines.
#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

namespace {

// PHY register 0 ("control"): power down.
constexpr uint16_t kPhyPowerDown = 0x0800;
// Timer counts the PHY needs after its reset before it takes a command.
constexpr uint32_t kPhyResetCounts = 187500;

}  // namespace

void HxDgStopAdapter(HxDgAdapterContext* ctx) {
    // The firmware was held by the engine: hand it back (state field 01),
    // keeping the word's other bits.
    if (g_HxDg.FirmwareHold) HxWr32(ctx, kFwWord, (HxRd32(ctx, kFwWord) & ~kFwStateMask) | kFwRunning);
    HxGeDeInit(ctx, ctx);
    if (!ctx->IsGmac) return;
    HxWr8(ctx, kCtrlStat, 2);
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        if (g_HxGeLayerHooks.MacClearRst) g_HxGeLayerHooks.MacClearRst(ctx, ctx, int(p));
        HxDgHwTimerWait(ctx, kPhyResetCounts);
        if (ctx->PhyWriteFn) ctx->PhyWriteFn(ctx, ctx, int(p), 0, kPhyPowerDown);
    }
    if (ctx->IsT2) {
        HxWr8(ctx, kTestCtrl1, 2);
        HxWr8(ctx, kEprom1, 0x77);
        HxWr8(ctx, kTestCtrl1, 1);
    }
    HxWr8(ctx, kPowerCtrl, ctx->SavedCtrl7);
}

void HxDgWaitAfterUp(uint32_t) {
    HxDgAdapterContext* ctx = g_HxDgCtx;
    const uint32_t seconds = HxDgParaGetClamped("WaitAfterUp");
    if (seconds == 0) return;
    HxDgTimer(ctx, 1, seconds);
    // One engine tick per look: the wait reads the clock, so it ends in fast
    // time as in real time, without spinning.
    // Up to 20 seconds: a cancel ends the wait.
    while (!HxDgTimer(ctx, 1, 0) && g_HxDg.CancelFlag.load() == 0) HxDgOsSleep(1000 / kHxDgTicksPerSecond);
}

// The adapter's basic initialisation before and after every test, and the
// bus detection.
#include "engine/hardware/hxdginit.h"

#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgexit.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

namespace {

// A null hook is skipped, so initialisation also runs when no layer has registered that function.
void portHook(HxGePortFn fn, HxDgAdapterContext* ctx, int port) {
    if (fn) fn(ctx, ctx, port);
}

}  // namespace

void HxDgInitIo(HxDgAdapterContext* ctx) {
    HxGeInit(ctx, ctx, 0);
    const int r = HxGeInit(ctx, ctx, 1);
    if (r != 0) {
        HxDgFatalInitIo(r);
        return;  // only when a test's exit hook returns
    }
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        portHook(g_HxGeLayerHooks.MacHardRst, ctx, int(p));
        portHook(g_HxGeLayerHooks.MacClearRst, ctx, int(p));
    }
    HxGeInitRamInterface(ctx, ctx);
    HxGeSetControl(ctx, ctx, 1);
    // Returning the pool to its start discards both ports' rings, so HxDgDescInit must build them
    // again before frames can move.
    if (g_HxGeLayerHooks.DescPoolReset) g_HxGeLayerHooks.DescPoolReset(ctx);
    ctx->TestErrors = 0;
    ctx->TestFlag = 0;
    // The interrupt polling of a test collects what it sees from here on.
    ctx->IsrcSeen = 0;
    // Both entries are reset even on a one-port adapter. The pending flag keeps errors 926 and 927
    // from counting until HxDgPollHwErrors sees the port's largest-frame counter move.
    for (int p = 0; p < 2; ++p) {
        ctx->StatCheckPending[p] = 1;
        ctx->Queues[p].LpAbility = 0;
        ctx->Queues[p].ResAbility = 0;
        if (g_HxGeLayerHooks.LinkMonitorStop) g_HxGeLayerHooks.LinkMonitorStop(ctx, p);
    }
    ctx->DgXmWkType = 0;
}

int HxDgDetectBus(HxDgAdapterContext* ctx) {
    uint32_t s = 0;
    // A failed read returns 1 without a message and leaves BusType as it was.
    if (HxDgOsCfgReadU32(ctx, 0x7C, &s) != 0) return 1;
    // Two bits give 0 to 3, which keeps the index inside kPcixClock. Example: 0x64000000 has bits
    // 26, 29 and 30 set, so speed is 2 and the bus is PCI-X at 100 MHz.
    const uint32_t speed = (s >> 28) & 3u;
    bool inconsistent = false;
    if (s & (1u << 26)) {
        if (s & (1u << 30)) {
            ctx->BusType = 2;
            if (ctx->AdvancedPrint) {
                static const char* const kPcixClock[] = {"", "66MHz\n", "100MHz\n", "133MHz\n"};
                HxDgPrint(ctx, "Detected bus in use: PCI-X@");
                if (speed != 0) HxDgPrint(ctx, kPcixClock[speed]);
            }
        } else {
            // BusType is stored before the consistency check, so it changes even when the result
            // is 1; here a non-zero PCI-X speed contradicts plain PCI.
            ctx->BusType = 1;
            if (speed != 0)
                inconsistent = true;
            else if (ctx->AdvancedPrint)
                HxDgPrint(ctx, "Detected bus in use: %d bits PCI@, %d MHz\n", (s & (1u << 31)) ? 64 : 32,
                          (s & (1u << 27)) ? 66 : 33);
        }
    } else {
        ctx->BusType = 4;  // PCI Express: the status word carries nothing
        inconsistent = s != 0;
    }
    if (!inconsistent) return 0;
    HxDgPrint(ctx, "Inconsistent PCI setup, PCI_OUR_STATUS = %08lx\n", static_cast<unsigned long>(s));
    return 1;
}

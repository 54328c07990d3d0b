// The test procedures of the frame itself: the progress sweep (1901) and the
// two checksum procedures that run the checksum body on the ports that
// LoopPort chooses.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgframe.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"

int HxDgProgressTest(HxDgAdapterContext* ctx) {
    if (HxDgFrameLock() != 0) return HXDG_ADAPTER_LOCK_FAILED;
    for (int percent = 0; percent <= 100; ++percent) {
        HxDgProgress(ctx, percent);
        HxDgOsSleep(20);
    }
    HxDgFrameUnlock();
    return 0;
}

namespace {

constexpr int kBothPorts = 2;
constexpr int kDmaWrite = 0;  // the fragments receive
constexpr int kDmaRead = 1;   // the fragments are transmitted

int checkPort(HxDgAdapterContext* ctx, int port, int direction) {
    HxDgTestBody checkCSum = HxDgTestBodyOf(HXDG_BODY_CHECK_CSUM);
    if (!checkCSum) return HXDG_TEST_NO_SUCH_TEST;  // the dispatcher never gets here without it
    int r = checkCSum(ctx, port, direction);
    if (r != 0) HxDgPrint(ctx, direction == kDmaRead ? "during DMA read\n" : "during DMA write\n");
    return r;
}

int checksumProcedure(HxDgAdapterContext* ctx, int direction) {
    HxDgPrint(ctx, "Checksum Test: ");
    uint32_t loopPort = HxDgParaGet("LoopPort");
    uint32_t ports = ctx->NumPorts > 2 ? 2 : ctx->NumPorts;
    if (loopPort < uint32_t(HxDgParaGetMin("LoopPort")) || loopPort > uint32_t(HxDgParaGetMax("LoopPort"))) {
        HxDgPrint(ctx, "LoopPort: illegal value\n");
        return 1;
    }
    if (ports == 1 && loopPort == kBothPorts) loopPort = 0;
    // A single port must be one the adapter has: the body indexes the port records by it.
    if (loopPort != kBothPorts && loopPort >= ports) {
        HxDgPrint(ctx, "LoopPort: illegal value\n");
        return 1;
    }
    if (loopPort == kBothPorts) {
        for (int port = 0; port < 2; ++port) {
            HxDgPrint(ctx, port == 0 ? "Checksum Port A\n" : "Checksum Port B\n");
            int r = checkPort(ctx, port, direction);
            if (r != 0) return r;
        }
        HxDgPrint(ctx, " o.k.\n");
        HxDgProgress(ctx, 100);
        return 0;
    }
    int r = checkPort(ctx, int(loopPort), direction);
    if (r != 0) return r;
    HxDgProgress(ctx, 100);
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}

}  // namespace

int HxDgCSumReadTest(HxDgAdapterContext* ctx) { return checksumProcedure(ctx, kDmaRead); }

int HxDgCSumWriteTest(HxDgAdapterContext* ctx) { return checksumProcedure(ctx, kDmaWrite); }

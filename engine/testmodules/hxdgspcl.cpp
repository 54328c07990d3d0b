// The special-test chain (707) and what the special tests share; puts the
// bodies of 701-707 into the body table.
#include "engine/testmodules/hxdgspcl.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxgeregs.h"

int HxDgSpclReport(HxDgAdapterContext* ctx, int error) {
    if (error && ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

bool HxDgSpclSkipsListElements(HxDgAdapterContext* ctx) {
    if (!ctx->IsT2) return false;
    HxDgPrint(ctx, "skipped (adapter has no descriptor rings)\n");
    HxDgProgress(ctx, 100);
    return true;
}

namespace {

constexpr uint32_t kSensorIrqRings = 0x1000, kSensorIrqLe = 0x10000000;

using Test = int (*)(HxDgAdapterContext*);

}  // namespace

// A failing sub-test ends the chain when StopOnError is set. Otherwise the
// chain goes on, and its result is the first failure found (a failure of an
// earlier sub-test must not be hidden behind a later pass).
int HxDgSpecialTests(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Starting Special Tests ...");
    const uint32_t mode = HxDgParaGet("LoopMode");
    if (mode >= 4) {
        HxDgPrint(ctx, " skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    HxDgPrint(ctx, "\n");
    int first = 0;
    if (!ctx->IsT2) {
        static const Test kRingTests[] = {HxDgPciParityTest, HxDgTimestampTest, HxDgBmuDev0Test, HxDgDisableCrcTest};
        for (Test t : kRingTests) {
            const int r = t(ctx);
            if (r && ctx->StopOnError) return r;
            if (r && !first) first = r;
        }
    }
    HxDgParaSet("SubTest", 0);
    const int pm = HxDgPmCapTest(ctx);
    if (pm && ctx->StopOnError) return pm;
    if (pm && !first) first = pm;
    const uint32_t sensorBit = ctx->IsT2 ? kSensorIrqLe : kSensorIrqRings;
    if (HxRd32(ctx, hxge::kHwErrSrc) & sensorBit) HxDgPrint(ctx, "\nWarning: IRQ from Sensor active\n");
    HxDgPrint(ctx, "Finishing Special Tests ... o.k.\n");
    return first;
}

namespace {

struct Install {
    Install() {
        HxDgInstallTestBody(HXDG_BODY_PCI_PARITY, [](HxDgAdapterContext* c, int, int) { return HxDgPciParityTest(c); });
        HxDgInstallTestBody(HXDG_BODY_BMU_DEV0, [](HxDgAdapterContext* c, int, int) { return HxDgBmuDev0Test(c); });
        HxDgInstallTestBody(HXDG_BODY_DISABLE_CRC, [](HxDgAdapterContext* c, int, int) { return HxDgDisableCrcTest(c); });
        HxDgInstallTestBody(HXDG_BODY_TIMESTAMP, [](HxDgAdapterContext* c, int, int) { return HxDgTimestampTest(c); });
        HxDgInstallTestBody(HXDG_BODY_PM_CAP, [](HxDgAdapterContext* c, int, int) { return HxDgPmCapTest(c); });
        HxDgInstallTestBody(HXDG_BODY_SPECIAL, [](HxDgAdapterContext* c, int, int) { return HxDgSpecialTests(c); });
    }
} g_install;

}  // namespace

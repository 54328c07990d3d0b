// The five software deadline timers on the engine clock.
#include <cstdint>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgutil.h"

int HxDgTimer(HxDgAdapterContext* ctx, int32_t slot, uint32_t seconds) {
    if (slot < 0 || slot > 4) return 1;
    uint32_t now = HxDgOsTicks(ctx);
    uint32_t& deadline = g_HxDg.Timers.Deadline[slot];
    if (seconds != 0) {
        // In 64 bits, kept to the last tick: a time longer than the clock
        // counts (up to 0xFFFFFFFF seconds) never runs out, where the 32-bit
        // sum wrapped into a deadline that had passed already.
        const uint64_t due = uint64_t(now) + uint64_t(seconds) * kHxDgTicksPerSecond;
        deadline = due > UINT32_MAX ? UINT32_MAX : uint32_t(due);
        return 0;
    }
    return deadline <= now ? 1 : 0;
}

namespace {

constexpr uint32_t kRegTimerInit = 0x0130;
constexpr uint32_t kRegTimerValue = 0x0134;
constexpr uint32_t kRegTimerCtrl = 0x0138;
constexpr uint8_t kTimerStart = 4, kTimerStop = 2, kTimerStopClear = 3;
constexpr uint32_t kTimerStartValue = 13000000;  // 0x00C65D40
constexpr uint32_t kMaxCounts = 6500000;
constexpr uint32_t kGiveUpTicks = kHxDgTicksPerSecond;

void shortPause() {
    for (volatile int i = 0; i < 100; i = i + 1) {
    }
}

}  // namespace

void HxDgHwTimerWait(HxDgAdapterContext* ctx, uint32_t counts) {
    if (counts > kMaxCounts) counts = kMaxCounts;
    HxWr32(ctx, kRegTimerInit, kTimerStartValue);
    HxWr8(ctx, kRegTimerCtrl, kTimerStart);
    uint32_t start = HxDgOsTicks(ctx);
    uint32_t v = kTimerStartValue;
    do {
        shortPause();
        HxWr8(ctx, kRegTimerCtrl, kTimerStop);
        v = HxRd32(ctx, kRegTimerValue);
        HxWr32(ctx, kRegTimerInit, v);
        HxWr8(ctx, kRegTimerCtrl, kTimerStart);
    } while (kTimerStartValue - v <= counts && HxDgOsTicks(ctx) - start < kGiveUpTicks);
    HxWr8(ctx, kRegTimerCtrl, kTimerStopClear);
}

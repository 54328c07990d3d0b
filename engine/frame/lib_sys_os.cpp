// The operating-system layer on the platform clock and hwaccess.
#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeregs.h"
#include "platform/clock.h"
#include "platform/operator.h"

// Puts the engine's clock, delays, address translation and PCI configuration access on top of the
// platform calls. Seconds, ticks and milliseconds all derive from one time-of-day reading. The
// configuration functions of each width go through cfgRead and cfgWrite, which choose between a
// register mirror and the bus call and answer 0 or 1. Interrupt, idle and keyboard functions are
// empty or return fixed values.
void HxDgOsTimeOfDay(uint32_t* seconds, uint32_t* milliseconds) {
    int64_t us = plat::clockTimeOfDayUs();
    *seconds = uint32_t(us / 1000000);
    *milliseconds = uint32_t((us / 1000) % 1000);
}

uint32_t HxDgOsTimeSec() {
    uint32_t s = 0, ms = 0;
    HxDgOsTimeOfDay(&s, &ms);
    return s;
}

uint32_t HxDgOsTicks(HxDgAdapterContext*) {
    uint32_t s = 0, ms = 0;
    HxDgOsTimeOfDay(&s, &ms);
    if (!g_HxDg.TickStarted) {
        g_HxDg.TickBase = s;
        g_HxDg.TickStarted = 1;
    }
    // TickBase is a whole second, so the first result can already be above 0. At 20 ticks a
    // second, a first call at 100.250 s gives 5, and one at 102.500 s gives 50.
    return (s - g_HxDg.TickBase) * kHxDgTicksPerSecond + ms * kHxDgTicksPerSecond / 1000;
}

void HxDgOsSleep(uint32_t ms) { HxDgSleep(ms); }

int32_t HxDgOsDelaySec(HxDgAdapterContext*, uint32_t seconds) {
    // One delay per second: seconds * 1000 would not fit 32 bits for long waits.
    for (uint32_t i = 0; i < seconds; ++i) {
        int32_t r = HxDgDelayMs(1000);
        // The first failed delay ends the wait early and its code goes to the caller.
        if (r != 0) return r;
    }
    return 0;
}

// Both translations use the handle that HxDgCoreInit opens and HxDgCoreDeinit sets to 0.
uint32_t HxDgOsVirt2Phys(uint32_t address) { return HxDgVirt2Phys(g_HxDg.Handle, address); }

uint32_t HxDgOsPhys2Virt(uint32_t physical) { return HxDgPhys2Virt(g_HxDg.Handle, physical); }

namespace {

// Conventional PCI configuration space ends at 0xFF; on adapters with IsT2 set, offsets from 0x100
// go through the mirror.
bool viaMirror(const HxDgAdapterContext* ctx, uint32_t offset) { return offset >= 0x100 && ctx->IsT2; }

int cfgRead(HxDgAdapterContext* ctx, uint32_t offset, unsigned width, uint32_t* value) {
    if (viaMirror(ctx, offset)) {
        *value = HxDgWinRead(ctx, hxge::cfgMirror(ctx) + offset, width);
        return 0;
    }
    uint32_t v = 0;
    // A failed read returns before this, so the caller's value stays untouched.
    if (HxDgPCIReadConfigData(ctx->PciBus, ctx->PciDevice, offset, &v, width) != 0) return 1;
    *value = v;
    return 0;
}

int cfgWrite(HxDgAdapterContext* ctx, uint32_t offset, unsigned width, uint32_t value) {
    if (viaMirror(ctx, offset)) {
        // The mirror write sits between writing 2 and 1 to kTestCtrl1. Reads through the mirror
        // need no such pair.
        HxWr8(ctx, hxge::kTestCtrl1, 2);
        HxDgWinWrite(ctx, hxge::cfgMirror(ctx) + offset, width, value);
        HxWr8(ctx, hxge::kTestCtrl1, 1);
        return 0;
    }
    return HxDgPCIWriteConfigData(ctx->PciBus, ctx->PciDevice, offset, &value, width) != 0 ? 1 : 0;
}

}  // namespace

int HxDgOsCfgReadU8(HxDgAdapterContext* ctx, uint32_t offset, uint8_t* value) {
    uint32_t v = 0;
    int r = cfgRead(ctx, offset, 1, &v);
    if (r == 0) *value = uint8_t(v);
    return r;
}

int HxDgOsCfgReadU16(HxDgAdapterContext* ctx, uint32_t offset, uint16_t* value) {
    uint32_t v = 0;
    int r = cfgRead(ctx, offset, 2, &v);
    if (r == 0) *value = uint16_t(v);
    return r;
}

int HxDgOsCfgReadU32(HxDgAdapterContext* ctx, uint32_t offset, uint32_t* value) {
    return cfgRead(ctx, offset, 4, value);
}

int HxDgOsCfgWriteU8(HxDgAdapterContext* ctx, uint32_t offset, uint8_t value) {
    return cfgWrite(ctx, offset, 1, value);
}

int HxDgOsCfgWriteU16(HxDgAdapterContext* ctx, uint32_t offset, uint16_t value) {
    return cfgWrite(ctx, offset, 2, value);
}

int HxDgOsCfgWriteU32(HxDgAdapterContext* ctx, uint32_t offset, uint32_t value) {
    return cfgWrite(ctx, offset, 4, value);
}

// Nothing is held off here: the state is always 0 and HxDgOsIntrRestore ignores it.
int HxDgOsIntrOff() { return 0; }
void HxDgOsIntrRestore(int) {}
void HxDgOsIdle() {}

// The engine selects function 0 of a device (the adapters' only function).
void HxDgOsCablingConfirmed(const HxDgAdapterContext* ctx, uint32_t prompt) {
    // Without a chosen adapter there is no bus and device to name, so the confirmation is dropped.
    if (HxDgAdapterChosen(ctx)) plat::cablingConfirmed(ctx->PciBus, ctx->PciDevice, 0, prompt);
}
int HxDgOsKbHit() { return 0; }
int HxDgOsGetChar() { return -1; }

const char* HxDgOsElapsedText(uint32_t seconds) {
    // One shared buffer of 11 characters and the terminator. The next call overwrites it, so a
    // caller that keeps the text must copy it. 90061 seconds read 01:01:01:01.
    static char text[12] = "DD:HH:MM:SS";
    // Days beyond 99 keep their last two digits, so the text keeps its width.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", (seconds / 86400) % 100, (seconds / 3600) % 24,
                  (seconds / 60) % 60, seconds % 60);
    return text;
}

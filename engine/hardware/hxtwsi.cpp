// Bit-level and controller access to the adapter's two-wire bus.
#include "engine/hardware/hxtwsi.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

namespace {

// Drives the two-wire bus in two separate ways. The bit-level routines toggle clock, data and
// output enable in one port register, and bytes and addresses are built from single bits framed by
// start and stop. The controller routines load the data and control registers, then poll bit 31
// until the chip flips it. Neither path takes a lock or checks that the other is idle.
constexpr uint8_t kClock = 0x01, kData = 0x02, kDataEnable = 0x04;
constexpr uint32_t kCtlWrite = 0x80000000u, kCtlStop = 0x01;
constexpr uint32_t kWaitTicks = 2;  // 100 ms
constexpr uint32_t kIrqTwsiRing = 1u << 25, kIrqTwsiT2 = 1u << 26;

// The lines change by read-modify-write of the port: what is not set or
// cleared keeps the level it reads.
void lines(HxDgAdapterContext* ctx, uint8_t set, uint8_t clear) {
    // Clearing comes after setting, so a bit named in both masks ends low.
    HxWr8(ctx, kTwsiSw, uint8_t((HxRd8(ctx, kTwsiSw) | set) & ~clear));
}

void delay(HxDgAdapterContext* ctx, uint32_t counts) { HxDgHwTimerWait(ctx, counts); }

uint32_t controlWord(uint8_t device, uint32_t size, uint16_t reg, uint32_t burst) {
    // Masking the register to 15 bits keeps bit 31 clear, so the bare word starts a read. Device
    // 0x28, register 0x27, size 0 and no burst give 0x00275000.
    return (uint32_t(reg) & 0x7FFF) << 16 | (uint32_t(device) & 0x7F) << 9 | (size & 0xE) | (burst & 1) << 4;
}

}  // namespace

void HxTwsiSendBit(HxDgAdapterContext* ctx, int bit) {
    lines(ctx, kDataEnable, 0);
    lines(ctx, bit ? kData : 0, bit ? 0 : kData);
    delay(ctx, 1);
    lines(ctx, kClock, 0);
    delay(ctx, 7);
    lines(ctx, 0, kClock | kDataEnable);
}

void HxTwsiStart(HxDgAdapterContext* ctx) {
    lines(ctx, kDataEnable | kData | kClock, 0);
    delay(ctx, 7);
    // Data falls while the clock is high, which marks a start; during a bit, data may change only
    // while the clock is low.
    lines(ctx, 0, kData);
    delay(ctx, 7);
    lines(ctx, 0, kClock);
    delay(ctx, 16);
}

void HxTwsiStop(HxDgAdapterContext* ctx) {
    lines(ctx, kDataEnable, 0);
    lines(ctx, 0, kData);
    delay(ctx, 11);
    lines(ctx, kClock, 0);
    delay(ctx, 7);
    // Dropping output enable with the clock still high lets the data line rise, which marks the
    // stop.
    lines(ctx, 0, kData | kDataEnable);
    delay(ctx, 16);
}

int HxTwsiReadBit(HxDgAdapterContext* ctx) {
    lines(ctx, 0, kData | kDataEnable);
    delay(ctx, 11);
    lines(ctx, kClock, 0);
    delay(ctx, 7);
    // Sampled before the clock falls, since the device may change the line afterwards.
    const uint8_t sample = HxRd8(ctx, kTwsiSw);
    lines(ctx, 0, kClock | kDataEnable);
    delay(ctx, 5);
    return (sample & kData) ? 1 : 0;
}

int HxTwsiSendByte(HxDgAdapterContext* ctx, uint8_t byte) {
    for (int i = 7; i >= 0; --i) HxTwsiSendBit(ctx, (byte >> i) & 1);
    return HxTwsiReadBit(ctx);
}

uint8_t HxTwsiReadByte(HxDgAdapterContext* ctx, int last) {
    uint8_t v = 0;
    for (int i = 0; i < 8; ++i) v = uint8_t(v << 1 | HxTwsiReadBit(ctx));
    HxTwsiSendBit(ctx, last ? 1 : 0);
    return v;
}

int HxTwsiStartAddr(HxDgAdapterContext* ctx, uint8_t device, int write) {
    HxTwsiStart(ctx);
    // Device 0x28 goes out as 0x50 to write and 0x51 to read. No stop follows a missing
    // acknowledge; that is left to the caller.
    return HxTwsiSendByte(ctx, uint8_t(device << 1 | (write ? 0 : 1)));
}

int HxTwsiWaitDone(HxDgAdapterContext* ctx, HxDgAdapterContext*, int write) {
    const uint32_t flag = write ? 1u : 0u;
    const uint32_t start = HxDgOsTicks(ctx);
    while ((HxRd32(ctx, kTwsiCtrl) >> 31) == flag) {
        // Unsigned subtraction keeps the elapsed count right when the tick counter wraps.
        if (HxDgOsTicks(ctx) - start > kWaitTicks) {
            HxWr32(ctx, kTwsiCtrl, HxRd32(ctx, kTwsiCtrl) | kCtlStop);
            return 1;
        }
    }
    return 0;
}

int HxTwsiWrite(HxDgAdapterContext* ctx, HxDgAdapterContext* io, uint32_t data, uint8_t device, uint32_t size,
                uint16_t reg, uint32_t burst) {
    HxWr32(ctx, kTwsiData, data);
    // Writing the control word starts the transfer, so the data must already be loaded.
    HxWr32(ctx, kTwsiCtrl, controlWord(device, size, reg, burst) | kCtlWrite);
    return HxTwsiWaitDone(ctx, io, 1);
}

uint32_t HxTwsiRead(HxDgAdapterContext* ctx, HxDgAdapterContext* io, uint8_t device, uint32_t size, uint16_t reg,
                    uint32_t burst) {
    HxWr32(ctx, kTwsiData, 0);
    HxWr32(ctx, kTwsiCtrl, controlWord(device, size, reg, burst));
    if (HxTwsiWaitDone(ctx, io, 0) != 0) HxDgPrint(ctx, "%s\n", "TWSI: transfer does not complete");
    return HxRd32(ctx, kTwsiData);
}

void HxTwsiStopPending(HxDgAdapterContext* ctx, HxDgAdapterContext*) {
    if (ctx->SensorIndex >= 8) return;
    HxTwsiSensor& s = ctx->Sensors[ctx->SensorIndex];
    if (s.ReadState == 0) return;
    const uint32_t bit = ctx->IsT2 ? kIrqTwsiT2 : kIrqTwsiRing;
    const uint32_t start = HxDgOsTicks(ctx);
    while (!(HxRd32(ctx, kIrqSrc) & bit)) {
        if (HxDgOsTicks(ctx) - start > kWaitTicks) {
            HxWr32(ctx, kTwsiCtrl, HxRd32(ctx, kTwsiCtrl) | kCtlStop);
            break;
        }
    }
    // Cleared after a timeout too, so the record no longer counts as in flight.
    s.ReadState = 0;
}

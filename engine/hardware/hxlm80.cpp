// Reading the LM80: bit by bit through the software port and step by step
// through the TWSI controller.
#include "engine/hardware/hxlm80.h"

#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxtwsi.h"

using namespace hxge;

namespace {

constexpr uint8_t kRegTempFraction = 0x06;
constexpr uint8_t kRegTemperature = 0x27;
constexpr int32_t kMvPerCount = 22;
constexpr int32_t kFanCountRpm = 675000;

enum : uint32_t { kIdle = 0, kValueRequested = 1, kHalfRequested = 2 };
enum : uint32_t { kTemperature = 1, kVoltage = 2, kFan = 3 };

// One byte of a register: pointer write, repeated start, read with NACK,
// stop. -1 (after a stop that frees the bus) when something is not
// acknowledged.
int32_t swReadByte(HxDgAdapterContext* ctx, uint8_t device, uint8_t reg) {
    if (HxTwsiStartAddr(ctx, device, 1) || HxTwsiSendByte(ctx, reg) || HxTwsiStartAddr(ctx, device, 0)) {
        HxTwsiStop(ctx);
        return -1;
    }
    const uint8_t b = HxTwsiReadByte(ctx, 1);
    HxTwsiStop(ctx);
    return b;
}

void startRead(HxDgAdapterContext* ctx, uint8_t device, uint8_t reg) {
    HxWr32(ctx, kTwsiCtrl, uint32_t(reg & 0x7FFF) << 16 | uint32_t(device & 0x7F) << 9);
}

}  // namespace

// A set half-degree bit moves the reading half a degree away from zero.
// The byte carries no sign of its own for readings between -1 and 0 degrees;
// they read as the positive half degree.
int32_t HxLm80Temperature(uint8_t whole, uint32_t reg6) {
    const int32_t t = int8_t(whole) * 10;
    if (!(reg6 & 0x80)) return t;
    return t < 0 ? t - 5 : t + 5;
}

int32_t HxLm80SwRead(HxDgAdapterContext* ctx, uint8_t device, uint8_t reg) {
    const int32_t b = swReadByte(ctx, device, reg);
    if (b < 0) return -1;
    if (reg >= 0x20 && reg <= 0x23) return b * kMvPerCount;
    if (reg != kRegTemperature) return b;
    const int32_t h = swReadByte(ctx, kHxLm80Device, kRegTempFraction);
    if (h < 0) return -1;
    return HxLm80Temperature(uint8_t(b), uint32_t(h));
}

// A transfer the controller did not finish leaves whatever "TWSI Data" last
// held: that is no reading, so the record keeps its value and the call
// answers 0.
int HxLm80ReadSensor(HxDgAdapterContext* ctx, HxDgAdapterContext* io, HxTwsiSensor* s) {
    if (s >= ctx->Sensors && s < ctx->Sensors + 8) ctx->SensorIndex = uint32_t(s - ctx->Sensors);
    uint8_t whole = 0;
    switch (s->ReadState) {
    case kIdle:
        startRead(ctx, s->DevAddr, uint8_t(s->Lm80Reg));
        s->ReadState = kValueRequested;
        if (HxTwsiWaitDone(ctx, io, 0) != 0) {
            s->ReadState = kIdle;
            return 0;
        }
        [[fallthrough]];
    case kValueRequested: {
        const uint8_t b = uint8_t(HxRd32(ctx, kTwsiData));
        if (s->Type != kTemperature) {
            if (s->Type == kFan)
                s->Value = b == 0 || b == 0xFF ? 0 : kFanCountRpm / b;
            else
                s->Value = b * kMvPerCount;
            s->ReadState = kIdle;
            return 1;
        }
        whole = b;
        s->Pending = b;  // the whole degrees, kept for the half-degree step
        startRead(ctx, s->DevAddr, kRegTempFraction);
        s->ReadState = kHalfRequested;
        if (HxTwsiWaitDone(ctx, io, 0) != 0) {
            s->ReadState = kIdle;
            return 0;
        }
        break;
    }
    case kHalfRequested:
        whole = s->Pending;
        break;
    default:
        std::printf("LM80 read out of state");
        return 1;
    }
    s->Value = HxLm80Temperature(whole, HxRd32(ctx, kTwsiData));
    s->ReadState = kIdle;
    return 1;
}

int HxTwsiReadSensor(HxDgAdapterContext* ctx, HxDgAdapterContext* io, HxTwsiSensor* s) {
    return s->ReadFn ? s->ReadFn(ctx, io, s) : 0;
}

// Tests 501 and 502: the LM80's readings against the limits of the board's
// sensor records, read through the chip's TWSI controller (501, which also
// checks the TWSI-ready interrupt and the LM80's own interrupt) and bit by
// bit through the software port (502, the first five sensors).
#include "engine/frame/hxdgctx.h"
#include "engine/testmodules/hxdgi2c.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgsensor.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxlm80.h"
#include "engine/hardware/hxtwsi.h"

namespace {

using namespace hxge;

// 461 and 462 judge a reading and let the remaining sensors be read; the others end the test where
// they occur.
enum {
    kSetUpFailed = 460,
    kOutOfLimits = 461,
    kAllOnes = 462,
    kNoTwsiIrq = 463,
    kReadFailed = 466,
    kNoLm80Status = 468,
    kNoLm80Irq = 469,
};
enum : uint32_t { kTemperature = 1, kVoltage = 2, kFan = 3 };

constexpr uint32_t kIrqMaskReg = 0x000C;
constexpr uint32_t kXmIrqStatus = 0x2090;
constexpr uint32_t kGmIrqSource = 0x0F08;
constexpr uint32_t kRxGmFifoCtrl = 0x0C48;
constexpr uint32_t kIrqHwError = 1u << 31;
constexpr uint32_t kIrqAsfUnit = 1u << 30;  // never taken into what the polling saw
constexpr uint32_t kIrqTimer = 1u << 24;
constexpr uint32_t kIrqExternal = 1u << 23;  // XMAC boards: the LM80's interrupt line
constexpr uint32_t kIrqMac = 1u << 21;
constexpr uint32_t kLm80IrqEnables = kIrqHwError | kIrqExternal;
// 5610 mV, what a data byte of 0xFF gives at 22 mV a step. printAndCheck compares it with voltage
// readings alone.
constexpr int32_t kAllOnesMv = 255 * 22;
constexpr unsigned kSwSensors = 5;
constexpr uint32_t kTimerSlot = 1;

// LM80 registers the interrupt check uses.
constexpr uint16_t kLm80Config = 0x00, kLm80IrqStatus1 = 0x01, kLm80IrqMask1 = 0x03, kLm80In0High = 0x2A;
constexpr uint16_t kLm80TempFraction = 0x06;
constexpr uint32_t kConfigStartAndIrq = 0x03, kConfigStartAndClear = 0x09, kConfigAfterTest = 0x90;

uint32_t twsiBit(const HxDgAdapterContext* ctx) { return ctx->IsT2 ? 1u << 26 : 1u << 25; }
uint32_t lm80HwErrorBit(const HxDgAdapterContext* ctx) { return ctx->IsT2 ? 1u << 28 : 1u << 12; }

void lm80Write(HxDgAdapterContext* ctx, uint16_t reg, uint32_t value) {
    HxTwsiWrite(ctx, ctx, value, kHxLm80Device, 0, reg, 0);
}
uint32_t lm80Read(HxDgAdapterContext* ctx, uint16_t reg) { return HxTwsiRead(ctx, ctx, kHxLm80Device, 0, reg, 0); }

// Arms the timer with 1, then polls it with 0 until it expires. The interrupt checks time their
// loops with the same slot, so a call inside such a loop would restart its timeout.
void waitOneSecond(HxDgAdapterContext* ctx) {
    HxDgTimer(ctx, kTimerSlot, 1);
    while (!HxDgTimer(ctx, kTimerSlot, 0)) HxDgOsSleep(10);
}

// One cycle of the interrupt emulation: what "IRQ source" shows with the
// line masked, each source of interest taken out of the enables once seen.
void pollStep(HxDgAdapterContext* ctx) {
    const uint32_t mask = HxRd32(ctx, kIrqMaskReg);
    HxWr32(ctx, kIrqMaskReg, 0);
    // Overwritten by each step, not accumulated, so a waiting loop must test it after every call.
    ctx->IsrcSeen = HxRd32(ctx, kIrqSrc) & ~kIrqAsfUnit;
    const uint32_t seen = ctx->IsrcSeen;
    if (seen & kIrqTimer) {
        ctx->IsrcEnable &= ~kIrqTimer;
        HxWr8(ctx, kCtrlStat, 0x40);
    }
    if (seen & twsiBit(ctx)) ctx->IsrcEnable &= ~twsiBit(ctx);
    if (seen & kIrqExternal) ctx->IsrcEnable &= ~kIrqExternal;
    // HweSeen changes only here and keeps its old value otherwise, so it means something only
    // together with the hardware error bit in IsrcSeen. That bit stays enabled here; lm80Irq takes
    // it out at its end.
    if (seen & kIrqHwError) ctx->HweSeen = HxRd32(ctx, kHwErrSrc);
    if (seen & kIrqMac) {
        ctx->MacIsrSeen = HxRd16(ctx, ctx->IsXmac ? kXmIrqStatus : kGmIrqSource);
        if (!ctx->IsXmac && (ctx->MacIsrSeen & 0x2)) HxWr8(ctx, kRxGmFifoCtrl, 0x20);
    }
    // The AND can only close sources: one that was masked on entry stays masked even when
    // IsrcEnable has its bit.
    HxWr32(ctx, kIrqMaskReg, mask & ctx->IsrcEnable);
}

// The limits of the PCI-IO rail follow its first reading: a 3.3 V slot gets
// the upper limits of 3.3 V, a 5 V slot the lower ones of 5 V.
void autoLimits(HxTwsiSensor& s) {
    // Only records marked 10 adapt. A reading of 3300 sets the upper pair (3674, 3850), one of
    // 5000 the lower pair (4686, 4444); exactly 4000 counts as the 3.3 V case. The other pair
    // keeps what the record had.
    if (s.AutoLimits != 10) return;
    if (s.Value > 4000) {
        s.LowWarn = 4686;
        s.LowErr = 4444;
    } else {
        s.HighWarn = 3674;
        s.HighErr = 3850;
    }
}

// Prints the reading and checks it: 0, 461 or 462.
int printAndCheck(HxDgAdapterContext* ctx, HxTwsiSensor& s, const char* lowText) {
    switch (s.Type) {
    case kTemperature:
        HxDgPrint(ctx, "\n%-18s  %01.01f\xF8", s.Name, s.Value / 10.0);
        // Values are tenths of a degree Celsius: 250 prints as 25.0 C and 250 * 9 / 50 + 32 = 77.0
        // F. The literal is split before F because F is a hex digit and would become part of the
        // \xF8 escape.
        HxDgPrint(ctx, "C / %01.01f\xF8" "F", s.Value * 9 / 50.0 + 32);
        break;
    case kVoltage:
        HxDgPrint(ctx, "\n%-18s  %01.02f V", s.Name, s.Value / 1000.0);
        // Must come before the comparisons below, so that the reading is judged by the limits it
        // selects.
        autoLimits(s);
        break;
    case kFan:
        HxDgPrint(ctx, "\n%-18s  %04.04d rpm", s.Name, int(s.Value));
        break;
    default:
        HxDgPrint(ctx, "\nError: Unknown Sensor Type (%d)", int(s.Type));
        break;
    }
    int error = 0;
    // A reading equal to a limit passes. Only the warning limits decide; lowText is a format that
    // takes the limit as its one int.
    if (s.Value < s.LowWarn) {
        HxDgPrint(ctx, lowText, int(s.LowWarn));
        error = kOutOfLimits;
    }
    if (s.Value > s.HighWarn) {
        HxDgPrint(ctx, "\t<=== to HIGH, exp. < %d", int(s.HighWarn));
        error = kOutOfLimits;
    }
    // Replaces a 461 set above, since this value usually breaks the upper limit too.
    if (s.Type == kVoltage && s.Value == kAllOnesMv) error = kAllOnes;
    return error;
}

bool sensorsReady(HxDgAdapterContext* ctx, const char* heading) {
    HxDgPrint(ctx, "%s", heading);
    // An empty sensor list is no error: both callers then return 0.
    if (ctx->SensorCount != 0) return true;
    HxDgPrint(ctx, "\nNo sensors found ... test skipped\n");
    return false;
}

int readAllSensors(HxDgAdapterContext* ctx) {
    int error = 0;
    for (uint32_t i = 0; i < ctx->SensorCount && i < 8; ++i) {
        HxTwsiSensor& s = ctx->Sensors[i];
        // A lower limit of 0 marks a record that is neither read nor checked.
        if (s.LowWarn == 0) continue;
        // A read the controller did not finish has no value to check.
        if (HxLm80ReadSensor(ctx, ctx, &s) == 0) {
            HxDgPrint(ctx, "Sensor %s\n", s.Name);
            return kReadFailed;
        }
        const int e = printAndCheck(ctx, s, "\t<=== to LOW, > exp. > %d");
        // The last bad sensor decides the result: a 462 followed by a 461 on a later sensor
        // returns 461.
        if (e) error = e;
    }
    return error;
}

int twsiReadyIrq(HxDgAdapterContext* ctx) {
    HxDgProgress(ctx, 40);
    HxDgPrint(ctx, "Verify generation of TWSI_READY IRQ ...");
    const uint32_t t = twsiBit(ctx);
    ctx->IsrcSeen = 0;
    // Written before the transfer starts and again on both ways out, so that a completion left by
    // the sensor reads is not taken for this one.
    HxWr32(ctx, kTwsiIrq, 1);
    ctx->IsrcEnable |= t;
    // Starts a read whose data is never used; only its completion matters. Device address 0x28
    // with register 0x06 would give 0x00065000. Bit 31 is written as 0 and has to read as 1 once
    // the transfer is done, which is checked after the loop.
    HxWr32(ctx, kTwsiCtrl, uint32_t(ctx->Sensors[0].DevAddr & 0x7F) << 9 | uint32_t(kLm80TempFraction) << 16);
    HxDgTimer(ctx, kTimerSlot, 1);
    while (!(ctx->IsrcSeen & t)) {
        if (HxDgTimer(ctx, kTimerSlot, 0)) {
            HxDgPrint(ctx, "\nTWSI Ready IRQ does not occur\n");
            // A last direct look at the source register tells a late or missed interrupt from one
            // never raised; the result is 463 either way.
            const uint32_t now = HxRd32(ctx, kIrqSrc);
            if (now & t) HxDgPrint(ctx, "TWSI Ready IRQ is set in ISRC (0x%08lx)\n", static_cast<unsigned long>(now));
            HxWr32(ctx, kTwsiIrq, 1);
            HxWr32(ctx, kIrqMaskReg, 0);
            ctx->IsrcEnable &= ~t;
            return kNoTwsiIrq;
        }
        pollStep(ctx);
    }
    HxWr32(ctx, kIrqMaskReg, 0);
    ctx->IsrcEnable &= ~t;
    HxWr32(ctx, kTwsiIrq, 1);
    if (!(HxRd32(ctx, kTwsiCtrl) & 0x80000000u)) {
        HxDgPrint(ctx, "TWSI IRQ set although TWSI transfer is not complete\n");
        return kNoTwsiIrq;
    }
    HxDgPrint(ctx, " o.k.\n");
    return 0;
}

bool lm80IrqSeen(const HxDgAdapterContext* ctx) {
    if (ctx->IsXmac) return ctx->IsrcSeen & kIrqExternal;
    // Other boards report the LM80 as a hardware error, so the summary bit alone is not enough:
    // the chip's own bit in HweSeen must be set too.
    return (ctx->IsrcSeen & kIrqHwError) && (ctx->HweSeen & lm80HwErrorBit(ctx));
}

// The LM80 is made to raise its interrupt: IN0 unmasked with a high limit of
// 0, so that any reading exceeds it.
int lm80Irq(HxDgAdapterContext* ctx) {
    HxDgProgress(ctx, 70);
    HxDgPrint(ctx, "Verify IRQ from LM80 ...");
    const uint32_t e = lm80HwErrorBit(ctx);
    ctx->IsrcSeen = 0;
    ctx->HweSeen = 0;
    lm80Read(ctx, kLm80Config);
    // Mask bits of 1 silence a source; 0xFE leaves only bit 0, IN0, able to interrupt. Mask and
    // limit are set before the monitor is started, so its first comparison already uses them.
    lm80Write(ctx, kLm80IrqMask1, 0xFE);
    ctx->IsrcEnable |= kLm80IrqEnables;
    HxWr32(ctx, kHwErrMask, e);
    lm80Write(ctx, kLm80In0High, 0);
    lm80Write(ctx, kLm80Config, kConfigStartAndIrq);
    int error = 0;
    HxDgTimer(ctx, kTimerSlot, 1);
    while (!lm80IrqSeen(ctx)) {
        if (HxDgTimer(ctx, kTimerSlot, 0)) {
            // Recorded rather than returned, so that the masking and the LM80 clean-up below run
            // after a timeout as well.
            error = kNoLm80Irq;
            break;
        }
        pollStep(ctx);
    }
    ctx->IsrcEnable &= ~kLm80IrqEnables;
    HxWr32(ctx, kHwErrMask, 0);
    HxWr32(ctx, kIrqMaskReg, 0);
    waitOneSecond(ctx);
    // Read before the two configuration writes, which clear the interrupt and then stop the
    // monitor.
    const uint32_t v = lm80Read(ctx, kLm80IrqStatus1) & 0xFF;
    lm80Write(ctx, kLm80Config, kConfigStartAndClear);
    lm80Write(ctx, kLm80Config, 0);
    if (error) {
        HxDgPrint(ctx, "ISRC 0x%08lx, LM80 ISRC 1 0x%04x\n", static_cast<unsigned long>(HxRd32(ctx, kIrqSrc)), v);
        return error;
    }
    // The interrupt arrived, but the LM80 does not name IN0 as its cause: 468, not 469.
    if (!(v & 1)) {
        HxDgPrint(ctx, "LM80_ISRC_1 = 0x%02x, exp. 0x%02x\n", v, 1u);
        return kNoLm80Status;
    }
    HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 100);
    return 0;
}

// The order matters: the sensor check returns early on an empty list, which twsiReadyIrq relies on
// when it uses Sensors[0], and lm80Irq comes last because it changes the IN0 limit and stops the
// monitor.
int hwTestParts(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    HxDgProgress(ctx, 5);
    if (HxDgInitSensors(ctx) != 0) return kSetUpFailed;
    if (!sensorsReady(ctx, "Reading sensors over TWSI HW registers ...")) return 0;
    waitOneSecond(ctx);
    HxDgProgress(ctx, 10);
    if (const int e = readAllSensors(ctx)) return e;
    HxDgPrint(ctx, "\no.k.\n");
    if (const int e = twsiReadyIrq(ctx)) return e;
    return lm80Irq(ctx);
}

int hwBody(HxDgAdapterContext* ctx, int, int) { return HxDgSensorHwTest(ctx); }
int swBody(HxDgAdapterContext* ctx, int, int) { return HxDgSensorSwTest(ctx); }

// The constructor of the static g_install enters both bodies during static initialisation, before
// any test is started.
struct Install {
    Install() {
        HxDgInstallTestBody(HXDG_BODY_SENSOR_HW, hwBody);
        HxDgInstallTestBody(HXDG_BODY_SENSOR_SW, swBody);
    }
} g_install;

}  // namespace

int HxDgSensorSwTest(HxDgAdapterContext* ctx) {
    HxDgInitIo(ctx);
    if (HxDgInitSensors(ctx) != 0) return HxDgI2cFail(ctx, kSetUpFailed);
    if (!sensorsReady(ctx, "Reading (some) sensors over TWSI SW registers ...")) return 0;
    int error = 0;
    // Skipped records still count towards the five, so fewer may be read. Progress follows the
    // index: the third sensor shows 60.
    for (unsigned i = 0; i < kSwSensors && i < ctx->SensorCount; ++i) {
        HxTwsiSensor& s = ctx->Sensors[i];
        if (s.LowWarn == 0) continue;
        HxDgProgress(ctx, int(i + 1) * 20);
        s.Value = HxLm80SwRead(ctx, kHxLm80Device, uint8_t(s.Lm80Reg));
        // -1 is the failure value here, unlike the 0 that HxLm80ReadSensor returns in the hardware
        // test.
        if (s.Value == -1) {
            HxDgPrint(ctx, "Sensor %s\n", s.Name);
            return HxDgI2cFail(ctx, kReadFailed);
        }
        if (const int e = printAndCheck(ctx, s, "\t<=== to LOW, exp. > %d")) error = e;
    }
    if (error) return HxDgI2cFail(ctx, error);
    HxDgProgress(ctx, 100);
    HxDgPrint(ctx, "\n o.k.\n");
    return 0;
}

// Whatever ended it, the LM80 is left re-initialised.
int HxDgSensorHwTest(HxDgAdapterContext* ctx) {
    const int error = hwTestParts(ctx);
    // Runs on every path, including failed set-up and no sensors; the error is kept first and
    // reported afterwards.
    lm80Write(ctx, kLm80Config, kConfigAfterTest);
    return error ? HxDgI2cFail(ctx, error) : 0;
}

int HxDgTwsiTests(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Starting TWSI tests ...\n");
    // HxDgVpdTest reads this parameter, and 0 makes it run all its parts. A failing test has
    // already traced its number, so the error is only passed on.
    HxDgParaSet("SubTest", 0);
    int error = HxDgVpdTest(ctx);
    if (error == 0) error = HxDgSensorHwTest(ctx);
    if (error == 0) error = HxDgSensorSwTest(ctx);
    if (error == 0) HxDgPrint(ctx, "Finishing TWSI tests ... o.k.\n");
    return error;
}

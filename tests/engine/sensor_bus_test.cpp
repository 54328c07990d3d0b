// The two-wire bus layers under the sensors: the LM80 formats the sensor
// read decodes, and what a stuck controller or a missing LM80 does to the
// set-up, the reads and the stop at de-initialisation, always within the
// bus layer's bounded waits on the engine clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxdgsensor.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxlm80.h"
#include "engine/hardware/hxtwsi.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "platform/mmio.h"
#include "sensortest.h"
#include "sim/sim.h"

namespace {

using sensortest::Sensors;

// ---- the formats, on a bus that answers at once ------------------------------------

// A controller whose transfers complete as soon as they start, with the
// LM80's registers as a plain table: the sensor read's decoding alone.
class InstantBus : public plat::MmioDevice {
public:
    uint8_t lm80[256] = {};
    uint32_t mmioRead(uint32_t offset, unsigned) override {
        if (offset == hxge::kTwsiCtrl) return ctl_ | 0x80000000u;  // every read is done
        if (offset == hxge::kTwsiData) return lm80[(ctl_ >> 16) & 0xFF];
        return 0;
    }
    void mmioWrite(uint32_t offset, unsigned, uint32_t value) override {
        if (offset == hxge::kTwsiCtrl) ctl_ = value;
    }

private:
    uint32_t ctl_ = 0;
};

struct DecodeCase {
    const char* what;
    uint32_t type;
    uint8_t reg, byte, reg6;
    int32_t value;
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.what; }
const DecodeCase kDecodes[] = {
    {"fan count 135 is 5000 rpm", 3, 0x29, 135, 0, 5000},
    {"fan count 0 is a stopped fan", 3, 0x29, 0, 0, 0},
    {"fan count 0xFF is a stopped fan", 3, 0x29, 0xFF, 0, 0},
    {"voltage counts of 22 mV", 2, 0x20, 150, 0, 3300},
    {"an all-ones voltage register", 2, 0x21, 0xFF, 0, 5610},
    {"negative temperature with its half degree", 1, 0x27, 0xFB, 0x80, -55},
    {"positive temperature with its half degree", 1, 0x27, 0x19, 0x80, 255},
    {"whole degrees", 1, 0x27, 0x19, 0x7F, 250},
};
class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, SensorReadDecodesTheLm80Format) {
    const DecodeCase& c = GetParam();
    InstantBus bus;
    bus.lm80[c.reg] = c.byte;
    bus.lm80[0x06] = c.reg6;
    HxDgAdapterContext* ctx = g_HxDgCtx;
    ctx->Regs = plat::mmioMapWindow(0x4000, &bus);
    ASSERT_NE(ctx->Regs, 0u);
    HxTwsiSensor s{};
    s.Type = c.type;
    s.Lm80Reg = c.reg;
    s.DevAddr = kHxLm80Device;
    s.ReadFn = HxLm80ReadSensor;
    EXPECT_EQ(HxTwsiReadSensor(ctx, ctx, &s), 1);
    EXPECT_EQ(s.Value, c.value);
    EXPECT_EQ(s.ReadState, 0u) << "a read from idle completes";
    plat::mmioUnmapWindow(ctx->Regs);
    ctx->Regs = 0;
}

INSTANTIATE_TEST_SUITE_P(Formats, Decode, ::testing::ValuesIn(kDecodes),
                         sensortest::caseName<DecodeCase>);

// ---- the bus faults on the adapter model --------------------------------------------

struct FaultCase {
    const char* what;
    const char* fault;
    uint32_t sensorState, sensorCount;
    int32_t swTemperature, swVoltage;  // bit-level reads of 0x27 and 0x22
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }
const FaultCase kFaults[] = {
    {"healthy bus", nullptr, 1, 8, 410, 3300},
    // The software port still reaches the chip, which nobody could start.
    {"stuck controller", "g0.twsi.stuck", 0, 0, 0, 0},
    {"no LM80", "g0.lm80.absent", 0, 0, -1, -1},
};
class Fault : public Sensors, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Fault, SetUpAndReadsGiveTheirStatusesWithinTheBusTimeout) {
    const FaultCase& c = GetParam();
    if (c.fault) sim::setFault(c.fault, 1);
    hold(5);
    const uint32_t before = HxDgOsTicks(ctx);
    EXPECT_EQ(HxDgInitSensors(ctx), 0) << "a missing chip is no set-up failure";
    EXPECT_LE(HxDgOsTicks(ctx) - before, 4u) << "one bounded wait of the engine clock at most";
    EXPECT_EQ(ctx->SensorState, c.sensorState);
    EXPECT_EQ(ctx->SensorCount, c.sensorCount);
    HxDgSensorInfo* infos = nullptr;
    uint8_t n = 0xEE;
    EXPECT_EQ(HxDgSetupSensors(&infos, &n), 0);
    EXPECT_EQ(n, c.sensorCount);
    EXPECT_EQ(HxLm80SwRead(ctx, kHxLm80Device, 0x27), c.swTemperature);
    EXPECT_EQ(HxLm80SwRead(ctx, kHxLm80Device, 0x22), c.swVoltage);
    EXPECT_EQ(HxRd8(ctx, hxge::kTwsiSw) & 0x2, 0x2) << "the bus is left free";
}

INSTANTIATE_TEST_SUITE_P(Faults, Fault, ::testing::ValuesIn(kFaults),
                         sensortest::caseName<FaultCase>);

TEST_F(Sensors, AControllerReadThatNeverCompletesTimesOutAndSaysSo) {
    sim::setFault("g0.twsi.stuck", 1);
    hold(5);
    ctx->Callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
    const uint32_t before = HxDgOsTicks(ctx);
    EXPECT_EQ(HxTwsiRead(ctx, ctx, kHxLm80Device, 0, 0x27, 0), 0u) << "the data word as it stands";
    EXPECT_EQ(enginetest::g_printed, "TWSI: transfer does not complete\n");
    EXPECT_EQ(HxTwsiWrite(ctx, ctx, 1, kHxLm80Device, 0, 0, 0), 1);
    const uint32_t spent = HxDgOsTicks(ctx) - before;
    EXPECT_GE(spent, 6u) << "each wait lasts more than two ticks";
    EXPECT_LE(spent, 8u);
}

// A read the controller never finishes is no reading: each kind of record
// keeps the value it had and starts again from its first step.
TEST_F(Sensors, ATimedOutSensorReadKeepsTheLastValue) {
    hold(5);
    ASSERT_EQ(HxDgInitSensors(ctx), 0);
    for (uint32_t i : {0u, 1u}) {  // the temperature (two transfers) and a voltage
        HxTwsiSensor& s = ctx->Sensors[i];
        ASSERT_EQ(HxLm80ReadSensor(ctx, ctx, &s), 1);
        const int32_t good = s.Value;
        ASSERT_NE(good, 0);
        sim::setFault("g0.twsi.stuck", 1);
        EXPECT_EQ(HxLm80ReadSensor(ctx, ctx, &s), 0) << s.Name;
        EXPECT_EQ(s.Value, good) << s.Name;
        EXPECT_EQ(s.ReadState, 0u) << s.Name;
        sim::clearFault("g0.twsi.stuck");
        EXPECT_EQ(HxLm80ReadSensor(ctx, ctx, &s), 1) << s.Name;
        EXPECT_EQ(s.Value, good) << s.Name;
    }
}

TEST_F(Sensors, SetUpRunsOnceUntilTheRecordsAreReset) {
    hold(5);
    ASSERT_EQ(ctx->SensorState, 1u) << "the selection set the sensors up";
    ctx->Sensors[0].Name = "mark";
    EXPECT_EQ(HxTwsiInit(ctx, ctx, 1), 0);
    EXPECT_STREQ(ctx->Sensors[0].Name, "mark") << "set up already: nothing rebuilt";
    EXPECT_EQ(HxTwsiInit(ctx, ctx, 0), 0);
    EXPECT_STREQ(ctx->Sensors[7].Name, "unknown");
    EXPECT_EQ(ctx->Sensors[7].Lm80Reg, 0x29);
    EXPECT_EQ(ctx->SensorCount, 0u);
    EXPECT_EQ(HxDgInitSensors(ctx), 0);
    EXPECT_STREQ(ctx->Sensors[0].Name, "Temperature");
    EXPECT_EQ(HxTwsiInit(ctx, ctx, 2), 1) << "no such level";
}

// Chip de-initialisation ends a read still in flight: the controller's
// interrupt says it is over, or the stop bit ends it.
struct PendingCase {
    const char* what;
    const char* fault;
    bool completed;
};
void PrintTo(const PendingCase& c, std::ostream* os) { *os << c.what; }
const PendingCase kPending[] = {
    {"read completes", nullptr, true},
    {"read abandoned", "g0.twsi.stuck", false},
};
class Pending : public Sensors, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(Pending, DeinitialisationEndsAPendingSensorRead) {
    const PendingCase& c = GetParam();
    hold(5);
    if (c.fault) sim::setFault(c.fault, 1);
    HxWr32(ctx, hxge::kTwsiIrq, 1);
    ctx->SensorIndex = 2;
    ctx->Sensors[2].ReadState = 1;
    HxWr32(ctx, hxge::kTwsiCtrl, uint32_t(0x21) << 16 | uint32_t(kHxLm80Device) << 9);
    const uint32_t before = HxDgOsTicks(ctx);
    HxTwsiStopPending(ctx, ctx);
    EXPECT_EQ(ctx->Sensors[2].ReadState, 0u);
    EXPECT_LE(HxDgOsTicks(ctx) - before, 4u);
    sim::clearFaults();
    EXPECT_EQ((HxRd32(ctx, hxge::kTwsiCtrl) >> 31) != 0, c.completed) << "an abandoned read stays undone";
    EXPECT_EQ((HxRd32(ctx, hxge::kIrqSrc) & (1u << 25)) != 0, c.completed);
}

TEST_F(Sensors, ChipDeinitialisationRunsThePendingReadStop) {
    hold(5);
    ctx->SensorIndex = 1;
    ctx->Sensors[1].ReadState = 2;
    HxGeDeInit(ctx, ctx);
    EXPECT_EQ(ctx->Sensors[1].ReadState, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, Pending, ::testing::ValuesIn(kPending),
                         sensortest::caseName<PendingCase>);

}  // namespace

// The adapters' two-wire bus: the LM80 answering through the software port
// (bit by bit, as a two-wire slave does) and through the TWSI controller
// (transfers with their busy and done flags and the TWSI interrupt), its
// readings converted from the description, and the bus faults.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "adaptertest.h"
#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

using simtest::Window;

// "gm": a GMAC board with a temperature, voltages (one above the chip's
// range, one at a rounding step) and a fan; "t3": a second-generation board
// with a negative temperature; "bare": a board without sensors (no LM80);
// "xm": an XMAC board with one rail.
const char* const kMachine = R"({
  "adapters": [
    {"name": "gm", "bus": 0, "device": 2, "chip": "0xB1", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 255, "errLow": -100, "errHigh": 800},
                 {"name": "Voltage PCI", "type": "voltage", "value": 5016, "errLow": 4400, "errHigh": 5600},
                 {"name": "Voltage PCI-IO", "type": "voltage", "value": 3310, "errLow": 2700, "errHigh": 5600},
                 {"name": "Voltage PHY 2V5", "type": "voltage", "value": 2508, "errLow": 2200, "errHigh": 2800},
                 {"name": "Voltage Spare", "type": "voltage", "value": 7000, "errLow": 0, "errHigh": 9000},
                 {"name": "Speed Fan", "type": "fan", "value": 5000, "errLow": 4000, "errHigh": 20000}]},
    {"name": "t3", "bus": 0, "device": 3, "chip": "0xB3", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:21"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": -55, "errLow": -100, "errHigh": 800},
                 {"name": "Voltage PCI", "type": "voltage", "value": 5016, "errLow": 4400, "errHigh": 5600}]},
    {"name": "bare", "bus": 0, "device": 4, "chip": "0xB0", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:31"}]},
    {"name": "xm", "bus": 0, "device": 5, "chip": "0x0A", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:41"}],
     "sensors": [{"name": "Voltage PCI", "type": "voltage", "value": 5016, "errLow": 4400, "errHigh": 5600}]}
  ]
})";

constexpr uint32_t kSw = regmap::kTwsiSoftware, kCtl = regmap::kTwsiControl, kData = regmap::kTwsiData;
// The 7-bit address. On the wire it is shifted left to make room for the direction bit: 0x50 to
// write, 0x51 to read.
constexpr uint8_t kLm80 = 0x28;

// A two-wire master on the software port, written from the bus protocol.
struct Master {
    Window w;
    bool clock = false, high = true;
    // Bit 0 of the port is the clock and bit 2 pulls the data line low, so drive(true, true)
    // writes 0x1 and drive(true, false) writes 0x5.
    void drive(bool c, bool h) {
        clock = c;
        high = h;
        w.wr(kSw, 1, (c ? 1u : 0u) | (h ? 0u : 0x4u));  // a high data line is released
    }
    // Bit 1 is the level really on the wire, which is low when either side pulls it. That is how
    // the slave's answers are seen.
    bool line() const { return (w.rd(kSw, 1) & 0x2) != 0; }
    // Data falling while the clock is high marks a start. Data is raised with the clock low first,
    // so that a repeated start is not taken for a stop. The clock ends low, ready for the first
    // bit.
    void start() {
        drive(false, true);
        drive(true, true);
        drive(true, false);
        drive(false, false);
    }
    // Data rising while the clock is high marks a stop, so data is first brought low under a low
    // clock. Both lines end released.
    void stop() {
        drive(false, false);
        drive(true, false);
        drive(true, true);
    }
    // Data changes only while the clock is low; a change under a high clock would be read as a
    // start or a stop.
    void sendBit(bool b) {
        drive(false, b);
        drive(true, b);
        drive(false, b);
    }
    // Releases the data line so that the slave can pull it, and samples it while the clock is
    // high.
    bool readBit() {
        drive(false, true);
        drive(true, true);
        bool b = line();
        drive(false, true);
        return b;
    }
    // Sends the most significant bit first, then reads a ninth bit. The slave acknowledges by
    // pulling that bit low, hence the negation.
    bool sendByte(uint8_t v) {  // true when acknowledged
        for (int i = 7; i >= 0; --i) sendBit((v >> i) & 1);
        return !readBit();
    }
    // Acknowledging means sending a low bit. The last byte of a read goes unacknowledged, which
    // makes the slave let go of the data line so that the master can form a stop or a new start.
    uint8_t readByte(bool ack) {
        uint8_t v = 0;
        for (int i = 0; i < 8; ++i) v = uint8_t(v << 1 | (readBit() ? 1 : 0));
        sendBit(!ack);
        return v;
    }
};

// The controller: starts a transfer and polls its flag on the platform clock.
struct Controller {
    Window w;
    // The data word goes first because writing the control word starts the transfer. That word
    // holds the register from bit 16, the device from bit 9 and the direction in bit 31: a write
    // to register 0x2C of the LM80 is 0x802C5000.
    void begin(bool write, uint8_t device, uint16_t reg, uint32_t data) {
        w.wr(kData, 4, write ? data : 0);
        w.wr(kCtl, 4, uint32_t(reg & 0x7FFF) << 16 | uint32_t(device & 0x7F) << 9 | (write ? 0x80000000u : 0));
    }
    // Bit 31 flips when the transfer is over: a write starts with it set and is done when it reads
    // 0, a read starts with it clear and is done when it reads 1.
    bool done(bool write) const { return ((w.rd(kCtl) >> 31) != 0) != write; }
    // True when the flag flipped within a tenth of a second.
    bool wait(bool write) const {
        // The limit is in platform clock time, so a transfer that never completes ends in false
        // rather than in a hang.
        uint64_t until = plat::clockNowUs() + 100000;
        while (plat::clockNowUs() < until)
            if (done(write)) return true;
        return false;
    }
    // An empty result means that the transfer timed out. Comparing with optional(0) therefore also
    // proves that the chip answered.
    std::optional<uint8_t> read(uint8_t device, uint8_t reg) {
        begin(false, device, reg, 0);
        if (!wait(false)) return std::nullopt;
        return uint8_t(w.rd(kData));
    }
    bool write(uint8_t device, uint8_t reg, uint8_t v) {
        begin(true, device, reg, v);
        return wait(true);
    }
};

class Twsi : public ::testing::Test {
protected:
    // kMachine is this file's own description, passed explicitly because boot's default is the one
    // of the same name in simtest.
    void SetUp() override {
        plat::clockSetMode(plat::ClockMode::Fast);
        simtest::boot(kMachine);
    }
    // Faults belong to the simulator, not to the fixture, so one left set could reach the next
    // test.
    void TearDown() override { sim::clearFaults(); }
};

// ---- bit-level transactions --------------------------------------------------

struct WireCase {
    const char* what;
    const char* adapter;
    // Null when the case runs without a fault; otherwise the adapter's name followed by the
    // fault's.
    const char* fault;
    uint8_t device;
    bool addressAck;
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.what; }

const WireCase kWire[] = {
    {"the LM80 acknowledges its address", "gm", nullptr, kLm80, true},
    {"another address is not acknowledged", "gm", nullptr, 0x50, false},
    {"an absent LM80 acknowledges nothing", "gm", "gm.lm80.absent", kLm80, false},
    {"a board without sensors has no LM80", "bare", nullptr, kLm80, false},
};

class Wire : public Twsi, public ::testing::WithParamInterface<WireCase> {};

// Writes a register bit by bit and reads it back with a repeated start. Cases in which nobody
// acknowledges end after the address byte, since the rest needs a slave that answers.
TEST_P(Wire, WriteThenReadBackThroughTheSoftwarePort) {
    const WireCase& c = GetParam();
    if (c.fault) sim::setFault(c.fault, 1);
    Master m{simtest::window(c.adapter)};
    m.start();
    ASSERT_EQ(m.sendByte(uint8_t(c.device << 1)), c.addressAck);
    if (!c.addressAck) {
        EXPECT_TRUE(m.line()) << "nobody holds the data line after a missing acknowledge";
        m.stop();
        return;
    }
    // The first byte after the address selects the register, the next one is stored in it.
    EXPECT_TRUE(m.sendByte(0x2A)) << "register pointer";
    EXPECT_TRUE(m.sendByte(0xA5)) << "data";
    m.stop();
    m.start();  // pointer write, repeated start, read
    ASSERT_TRUE(m.sendByte(uint8_t(c.device << 1)));
    ASSERT_TRUE(m.sendByte(0x2A));
    m.start();
    // Bit 0 set asks for a read; the slave sends from the register selected before the repeated
    // start.
    ASSERT_TRUE(m.sendByte(uint8_t(c.device << 1 | 1)));
    EXPECT_EQ(m.readByte(true), 0xA5);
    EXPECT_EQ(m.readByte(false), 0xA5) << "the pointer does not move";
    m.stop();
    EXPECT_TRUE(m.line()) << "the bus is free after the stop";
}

INSTANTIATE_TEST_SUITE_P(Cases, Wire, ::testing::ValuesIn(kWire),
                         [](const ::testing::TestParamInfo<WireCase>& i) { return simtest::caseName(i.param.what); });

// ---- controller transfers -----------------------------------------------------

TEST_F(Twsi, ControllerWritesAndReadsWithItsDoneFlagAndInterrupt) {
    Window w = simtest::window("gm");
    Controller c{w};
    // Clears a TWSI interrupt that may be pending, so that the check below sees only what this
    // transfer raises.
    w.wr(regmap::kTwsiIrq, 4, 1);
    c.begin(true, kLm80, 0x2C, 0x5A);
    EXPECT_FALSE(c.done(true)) << "a transfer takes bus time";
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqTwsi, 0u);
    ASSERT_TRUE(c.wait(true));
    EXPECT_NE(w.rd(regmap::kIrqSource) & regmap::kIrqTwsi, 0u) << "done raises the TWSI interrupt";
    w.wr(regmap::kTwsiIrq, 4, 1);
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqTwsi, 0u) << "and writing 1 acknowledges it";

    c.begin(false, kLm80, 0x2C, 0);
    EXPECT_FALSE(c.done(false));
    ASSERT_TRUE(c.wait(false));
    EXPECT_EQ(w.rd(kData), 0x5Au);
    // The mask drops the done flag in bit 31; the rest must still be 0x002C5000, as written by
    // begin.
    EXPECT_EQ(w.rd(kCtl) & 0x7FFFFFFFu, uint32_t(0x2C) << 16 | uint32_t(kLm80) << 9) << "the addresses stay";
}

// Both bits are in the mask, so the test also fails if the first generation's bit is raised as
// well.
TEST_F(Twsi, SecondGenerationRaisesItsOwnTwsiBit) {
    Window w = simtest::window("t3");
    Controller c{w};
    ASSERT_TRUE(c.read(kLm80, 0x00).has_value());
    EXPECT_EQ(w.rd(regmap::kIrqSource) & (regmap::kIrqTwsi | regmap::kIrqTwsi2), regmap::kIrqTwsi2);
}

struct StuckCase {
    const char* what;
    const char* fault;
    uint8_t device;
};
void PrintTo(const StuckCase& c, std::ostream* os) { *os << c.what; }
const StuckCase kStuck[] = {
    {"stuck controller", "gm.twsi.stuck", kLm80},
    {"absent LM80", "gm.lm80.absent", kLm80},
    {"nobody at the address", nullptr, 0x51},
};
class Stuck : public Twsi, public ::testing::WithParamInterface<StuckCase> {};

// Runs a write and a read against each fault, waits and gives up through the stop bit. The
// transfer must never finish by itself nor raise the interrupt, and giving up must leave the
// controller usable.
TEST_P(Stuck, TransferNeverCompletesUntilTheStopBitEndsIt) {
    const StuckCase& c = GetParam();
    if (c.fault) sim::setFault(c.fault, 1);
    Window w = simtest::window("gm");
    Controller ctl{w};
    for (bool write : {true, false}) {
        ctl.begin(write, c.device, 0x00, 0x01);
        // Ten times the limit of Controller::wait, so a merely slow transfer would have finished.
        plat::clockSleepUs(1000000);
        EXPECT_FALSE(ctl.done(write)) << (write ? "write" : "read");
        // Written over the value just read, so that the address fields and the direction are kept.
        w.wr(kCtl, 4, w.rd(kCtl) | 1);  // abandon
        EXPECT_EQ(w.rd(kCtl) & 1, 0u) << "the stop bit reads 0";
    }
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqTwsi, 0u);
    sim::clearFaults();
    // With the faults cleared the LM80 answers again; at 0x51 there is still nobody, so a retry
    // would prove nothing.
    if (c.device == kLm80) {
        EXPECT_TRUE(ctl.read(kLm80, 0x00).has_value()) << "a new transfer works again";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Stuck, ::testing::ValuesIn(kStuck),
                         [](const ::testing::TestParamInfo<StuckCase>& i) { return simtest::caseName(i.param.what); });

// ---- the LM80's conversions ---------------------------------------------------

struct ReadingCase {
    const char* what;
    const char* adapter;
    uint8_t reg;
    uint8_t expected;
};
void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.what; }
// Voltages are divided by 22 mV and rounded: 3310 / 22 = 150.45 gives 150, while 7000 / 22 = 318
// exceeds a byte and gives 255. Temperatures are described in tenths of a degree: 255 is 25.5,
// stored as 25 with the half-degree bit 0x80 in register 0x06. Likewise -55 is -5.5, stored as -5
// (0xFB) and the same bit.
const ReadingCase kReadings[] = {
    {"voltage in 22 mV counts", "gm", 0x20, 228},             // 5016 mV
    {"voltage rounded to the nearest count", "gm", 0x21, 150},  // 3310 mV
    {"PHY 2V5 on IN6 of a GMAC board", "gm", 0x26, 114},      // 2508 mV
    {"a rail of no board's table on the next free input", "gm", 0x22, 255},  // 7000 mV: beyond the range
    {"an input nothing is wired to", "gm", 0x23, 0},
    {"whole degrees", "gm", 0x27, 25},
    {"half-degree bit", "gm", 0x06, 0x80},
    {"negative temperature toward zero", "t3", 0x27, 0xFB},
    {"its half degree", "t3", 0x06, 0x80},
    {"fan count", "gm", 0x29, 135},
    {"no fan on the first tachometer", "gm", 0x28, 0xFF},
};
class Reading : public Twsi, public ::testing::WithParamInterface<ReadingCase> {};

// Reads the register before and after monitoring is started, so the expected value can only come
// from a conversion. The row that expects 0 stays at 0 in both reads.
TEST_P(Reading, ValueRegistersHoldTheDescribedReadingsWhileMonitoring) {
    const ReadingCase& c = GetParam();
    Controller ctl{simtest::window(c.adapter)};
    ASSERT_EQ(ctl.read(kLm80, c.reg), std::optional<uint8_t>(0)) << "nothing converted before the start";
    ASSERT_TRUE(ctl.write(kLm80, 0x00, 0x01));  // start monitoring
    EXPECT_EQ(ctl.read(kLm80, c.reg), std::optional<uint8_t>(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, Reading, ::testing::ValuesIn(kReadings),
                         [](const ::testing::TestParamInfo<ReadingCase>& i) { return simtest::caseName(i.param.what); });

TEST_F(Twsi, InitialisationBitRestoresThePowerOnRegisters) {
    Controller ctl{simtest::window("gm")};
    // A mask other than the power-on value, so that its return to 0 below shows the reset.
    ASSERT_TRUE(ctl.write(kLm80, 0x03, 0xFF));
    ASSERT_TRUE(ctl.write(kLm80, 0x00, 0x01));
    ASSERT_EQ(ctl.read(kLm80, 0x27), std::optional<uint8_t>(25));
    // Bit 7 of the configuration register restores the power-on state. Reading back 0x08 shows bit
    // 7 clear again and the start bit off.
    ASSERT_TRUE(ctl.write(kLm80, 0x00, 0x80));
    EXPECT_EQ(ctl.read(kLm80, 0x00), std::optional<uint8_t>(0x08)) << "configuration, the bit cleared itself";
    EXPECT_EQ(ctl.read(kLm80, 0x03), std::optional<uint8_t>(0x00)) << "interrupt mask";
    EXPECT_EQ(ctl.read(kLm80, 0x27), std::optional<uint8_t>(0)) << "monitoring stopped, values cleared";
    ASSERT_TRUE(ctl.write(kLm80, 0x00, 0x01));
    // The write itself completes, but while monitoring runs the register goes on showing the
    // measured 25 degrees.
    ASSERT_TRUE(ctl.write(kLm80, 0x27, 0x00));
    EXPECT_EQ(ctl.read(kLm80, 0x27), std::optional<uint8_t>(25)) << "value registers are the chip's";
}

TEST_F(Twsi, BothLinesAreReleasedHighAfterPowerOnAndEachReset) {
    Window w = simtest::window("gm");
    EXPECT_EQ(w.rd(kSw, 1), 0x3u) << "after power-on: clock released, nobody pulls the data line";
    struct Reset {
        const char* what;
        uint32_t writes[3];
    };
    // Each sequence writes the release bit, the reset bit and the release bit again, so the chip
    // is left running whichever state it was in.
    for (const Reset& r : {Reset{"a soft reset", {0x02u, 0x01u, 0x02u}}, Reset{"a master reset", {0x08u, 0x04u, 0x08u}}}) {
        // Puts both lines low, the opposite of the expected 0x3, so that only the reset can have
        // released them.
        w.wr(kSw, 1, 0x4);  // clock low, data driven low
        ASSERT_EQ(w.rd(kSw, 1), 0x4u);
        for (uint32_t v : r.writes) w.wr(regmap::kCtrlStat, 1, v);
        EXPECT_EQ(w.rd(kSw, 1), 0x3u) << "after " << r.what;
    }
}

// The LM80 is a separate chip on the bus: a limit stored in it must survive a master reset that
// clears the controller's own registers.
TEST_F(Twsi, ChipResetLeavesTheLm80Alone) {
    Window w = simtest::window("gm");
    Controller ctl{w};
    ASSERT_TRUE(ctl.write(kLm80, 0x2A, 0x33));
    for (uint32_t v : {0x08u, 0x04u, 0x08u}) w.wr(regmap::kCtrlStat, 1, v);  // master reset off, on, off
    EXPECT_EQ(w.rd(kCtl), 0u) << "the controller's registers are reset";
    EXPECT_EQ(ctl.read(kLm80, 0x2A), std::optional<uint8_t>(0x33));
}

// ---- limits and the interrupt output -------------------------------------------

// IN0 (Voltage PCI, 5016 mV: 228 counts) against its limits, with the
// output's configuration; the output drives the board's sensor source.
struct IrqCase {
    const char* what;
    const char* adapter;
    // Register and bit differ by board: the GMAC boards use bits of the hardware error source, the
    // XMAC board a bit of the main interrupt source.
    uint32_t sourceReg, bit;  // where the output shows
    const char* fault;
    // Written to the LM80's registers 0x2A, 0x2B, 0x03 and 0x00, in this order.
    uint8_t high, low, mask1, config;
    // `status` is whether bit 0 of interrupt status 1 was latched, `line` whether the output
    // reached the adapter. They differ where the output is masked, disabled, held or broken.
    bool status, line;
};
void PrintTo(const IrqCase& c, std::ostream* os) { *os << c.what; }

constexpr uint32_t kHwErr = regmap::kHwErrSource, kIrq = regmap::kIrqSource;
// The reading is 228: a high limit of 0 puts it above, a low limit of 0xF0 (240) puts it below,
// and 0 to 0xFF encloses it. Mask 0xFE lets only IN0 through. Configuration 0x03 starts monitoring
// with the output enabled, 0x01 leaves the output off, and 0x0B adds the bit that holds it
// cleared.
const IrqCase kIrqCases[] = {
    {"a reading above its high limit", "gm", kHwErr, 1u << 12, nullptr, 0, 0, 0xFE, 0x03, true, true},
    {"a reading below its low limit", "gm", kHwErr, 1u << 12, nullptr, 0xFF, 0xF0, 0xFE, 0x03, true, true},
    {"a reading within its limits", "gm", kHwErr, 1u << 12, nullptr, 0xFF, 0, 0xFE, 0x03, false, false},
    {"a masked bit latches without the output", "gm", kHwErr, 1u << 12, nullptr, 0, 0, 0xFF, 0x03, true, false},
    {"the output disabled", "gm", kHwErr, 1u << 12, nullptr, 0, 0, 0xFE, 0x01, true, false},
    {"the output held cleared", "gm", kHwErr, 1u << 12, nullptr, 0, 0, 0xFE, 0x0B, true, false},
    {"an LM80 whose interrupt never comes", "gm", kHwErr, 1u << 12, "gm.lm80.no-irq", 0, 0, 0xFE, 0x03, true, false},
    {"the second generation's sensor bit", "t3", kHwErr, 1u << 28, nullptr, 0, 0, 0xFE, 0x03, true, true},
    {"XMAC boards raise the external interrupt", "xm", kIrq, 1u << 23, nullptr, 0, 0, 0xFE, 0x03, true, true},
};

class Lm80Irq : public Twsi, public ::testing::WithParamInterface<IrqCase> {};

// Limits and masks are set before the configuration, because writing that register starts the
// comparison. In the other order a reading could be latched against the old limits.
TEST_P(Lm80Irq, OutputFollowsTheLatchedReadingsOutsideTheirLimits) {
    const IrqCase& c = GetParam();
    Window w = simtest::window(c.adapter);
    Controller ctl{w};
    if (c.fault) sim::setFault(c.fault, 1);
    ASSERT_TRUE(ctl.write(kLm80, 0x2A, c.high));
    ASSERT_TRUE(ctl.write(kLm80, 0x2B, c.low));
    ASSERT_TRUE(ctl.write(kLm80, 0x03, c.mask1));
    ASSERT_TRUE(ctl.write(kLm80, 0x04, 0xFF));  // the temperature and the fans masked
    ASSERT_TRUE(ctl.write(kLm80, 0x00, c.config));
    EXPECT_EQ((w.rd(c.sourceReg) & c.bit) != 0, c.line) << "the output's source bit";
    // Stopped, the chip no longer compares: the output is inactive, the
    // status keeps what was latched until it is read.
    ASSERT_TRUE(ctl.write(kLm80, 0x00, 0x00));
    EXPECT_EQ(w.rd(c.sourceReg) & c.bit, 0u);
    // Read only after the stop: reading clears the latch, and a running chip could set it again at
    // once. The second read must then return 0, which also fails if the transfer itself does not
    // complete.
    EXPECT_EQ((ctl.read(kLm80, 0x01).value_or(0xFF) & 1) != 0, c.status) << "interrupt status 1, IN0";
    EXPECT_EQ(ctl.read(kLm80, 0x01), std::optional<uint8_t>(0)) << "reading the status cleared it";
}

INSTANTIATE_TEST_SUITE_P(Cases, Lm80Irq, ::testing::ValuesIn(kIrqCases),
                         [](const ::testing::TestParamInfo<IrqCase>& i) { return simtest::caseName(i.param.what); });

// The fault is set while monitoring already runs, after a good reading of 228, so the drop to 0 is
// due to the fault alone. The temperature is read as well to show that only the voltage inputs are
// affected.
TEST_F(Twsi, RailsOutOfRangeReadZero) {
    Controller ctl{simtest::window("gm")};
    ASSERT_TRUE(ctl.write(kLm80, 0x00, 0x01));
    ASSERT_EQ(ctl.read(kLm80, 0x20), std::optional<uint8_t>(228));
    sim::setFault("gm.lm80.out-of-range", 1);
    EXPECT_EQ(ctl.read(kLm80, 0x20), std::optional<uint8_t>(0));
    EXPECT_EQ(ctl.read(kLm80, 0x27), std::optional<uint8_t>(25)) << "the temperature stays";
}

}  // namespace

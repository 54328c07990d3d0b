// Sensor set-up and polling through the exports: from the LM80 records
// while the engine holds the adapter (names, kinds, units and limits by
// board, readings converted from the LM80's formats), and through the
// network driver's sensor OIDs while the driver has it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/hardware/hxdgsensor.h"
#include "engine/probeengine.h"
#include "sensortest.h"
#include "sim/sim.h"

namespace {

using sensortest::Sensors;

// Limits and readings are doubles, and values such as 5.566 have no exact binary form, so they are
// compared within this margin.
constexpr double kEps = 1e-9;

// ---- set-up from the LM80 records -----------------------------------------------

struct CountCase {
    const char* what;
    uint32_t device;
    uint8_t count;
};
// Lets a failing case show its description instead of a dump of its bytes.
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.what; }
// The count depends on the board and not just on the chip family: the two copper XMAC boards
// differ by two sensors.
const CountCase kCounts[] = {
    {"XMAC fibre", 2, 5},
    {"XMAC copper with two ports", 3, 8},
    {"XMAC copper with one port", 4, 6},
    {"GMAC", 5, 8},
    {"list-element chip", 7, 8},
    {"0xB6 has no sensor set-up", 9, 0},
};
class Count : public Sensors, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Count, BoardListsItsSensors) {
    const CountCase& c = GetParam();
    hold(c.device);
    HxDgSensorInfo* infos = nullptr;
    // A preset that no row expects, so the count of 0 for device 9 passes only if the call really
    // stores it.
    uint8_t n = 0xEE;
    ASSERT_EQ(HxDgSetupSensors(&infos, &n), 0);
    EXPECT_EQ(n, c.count);
    // The list pointer is set even when the list is empty.
    EXPECT_NE(infos, nullptr);
    // A board without sensors stays in state 0, as if it had not been set up.
    EXPECT_EQ(ctx->SensorState, c.count ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Boards, Count, ::testing::ValuesIn(kCounts),
                         sensortest::caseName<CountCase>);

struct SetupCase {
    const char* what;
    uint32_t device;
    unsigned index;
    const char* name;
    // In the rows below 0 is a voltage, 1 a temperature and 2 a fan.
    int32_t kind;
    const char* unit;
    double high, low, rangeMax;
};
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.what; }
// One byte, the degree sign in Latin-1; in UTF-8 it would take two, and the unit comparison would
// fail.
const char* const kDeg = "\xB0";
// For the voltage rows rangeMax is the sum of both limits, which puts the nominal value in the
// middle of the scale: 3.63 + 2.97 is 6.6 around 3.3. Temperature and fan have ranges of their
// own, 100 and 30000. A rail that is not read on a board keeps its upper limit but has a lower
// limit of 0, so its range shrinks to the upper limit.
const SetupCase kSetups[] = {
    {"temperature in degrees", 2, 0, "Temperature", 1, kDeg, 80.0, 0.0, 100.0},
    {"PCI-IO in a 5 V slot gets the 5 V lower limits", 2, 2, "Voltage PCI-IO", 0, "V", 5.566, 4.444, 10.01},
    {"XMAC fibre ASIC rail", 2, 3, "Voltage ASIC", 0, "V", 3.63, 2.97, 6.6},
    {"XMAC fibre PMA rail", 2, 4, "Voltage PMA", 0, "V", 3.63, 2.97, 6.6},
    {"PCI-IO in a 3.3 V slot gets the 3.3 V upper limits", 3, 2, "Voltage PCI-IO", 0, "V", 3.85, 2.772, 6.622},
    {"XMAC Broadcom PHY PLL A", 3, 4, "Voltage PHY A PLL", 0, "V", 3.63, 2.97, 6.6},
    {"XMAC PHY 2V5", 3, 5, "Voltage PHY 2V5", 0, "V", 2.75, 2.25, 5.0},
    {"XMAC Broadcom PHY PLL B", 3, 6, "Voltage PHY B PLL", 0, "V", 3.63, 2.97, 6.6},
    {"fan keeps rpm", 3, 7, "Speed Fan", 2, "rpm", 20000, 4550, 30000},
    {"one-port XMAC copper ends with PHY 2V5", 4, 5, "Voltage PHY 2V5", 0, "V", 2.75, 2.25, 5.0},
    {"GMAC VMAIN", 5, 3, "Voltage VMAIN", 0, "V", 3.63, 2.97, 6.6},
    {"GMAC VAUX without auxiliary power", 5, 4, "Voltage VAUX", 0, "V", 3.63, 0.0, 3.63},
    {"GMAC core", 5, 5, "Voltage Core 1V5", 0, "V", 1.65, 1.35, 3.0},
    {"GMAC PHY 3V3", 5, 6, "Voltage PHY 3V3", 0, "V", 3.63, 2.97, 6.6},
    {"GMAC PHY 2V5", 5, 7, "Voltage PHY 2V5", 0, "V", 2.75, 2.25, 5.0},
    {"GMAC VAUX with auxiliary power", 6, 4, "Voltage VAUX", 0, "V", 3.63, 2.97, 6.6},
    {"list-element chip revision 0 core", 7, 5, "Voltage Core 1V3", 0, "V", 1.495, 1.17, 2.665},
    {"PHY 1V5 off PCI Express is not read", 7, 6, "Voltage PHY 1V5", 0, "V", 1.65, 0.0, 1.65},
    {"PCI rail on PCI Express is not read", 8, 1, "Voltage PCI", 0, "V", 5.588, 0.0, 5.588},
    {"PCI-IO on PCI Express is not read", 8, 2, "Voltage PCI-IO", 0, "V", 3.85, 0.0, 3.85},
    {"later list-element core", 8, 5, "Voltage Core 1V2", 0, "V", 1.44, 1.08, 2.52},
    {"PHY 1V5 on PCI Express", 8, 6, "Voltage PHY 1V5", 0, "V", 1.65, 1.35, 3.0},
};
class Setup : public Sensors, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(Setup, DescriptionFromTheBoardsSensorTable) {
    const SetupCase& c = GetParam();
    hold(c.device);
    HxDgSensorInfo* infos = nullptr;
    uint8_t n = 0;
    ASSERT_EQ(HxDgSetupSensors(&infos, &n), 0);
    // Stops the test before a short list is indexed past its end.
    ASSERT_LT(c.index, n);
    const HxDgSensorInfo& s = infos[c.index];
    EXPECT_STREQ(s.Name, c.name);
    EXPECT_EQ(s.Kind, c.kind);
    EXPECT_STREQ(s.Unit, c.unit);
    EXPECT_NEAR(s.HighLimit, c.high, kEps);
    EXPECT_NEAR(s.LowLimit, c.low, kEps);
    // The nominal value is the midpoint of the limits, for the fan too: (20000 + 4550) / 2 is
    // 12275.
    EXPECT_NEAR(s.Nominal, (c.high + c.low) / 2, kEps);
    EXPECT_NEAR(s.RangeMax, c.rangeMax, kEps);
    EXPECT_EQ(s.RangeMin, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Boards, Setup, ::testing::ValuesIn(kSetups),
                         sensortest::caseName<SetupCase>);

// ---- polling the LM80 -------------------------------------------------------------

struct PollCase {
    const char* what;
    uint32_t device;
    unsigned index;
    double value;
    uint32_t valid;
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.what; }
// Voltages are whole LM80 counts of 22 mV: 228 counts are 5.016 V and 68 are 1.496 V. The sensor
// records hold temperatures in tenths of a degree, so 255 there is 25.5 here. A value of 0 does
// not by itself mean an invalid reading: VAUX without auxiliary power reports valid 0, the unread
// PCI rail reports valid 1.
const PollCase kPolls[] = {
    {"half degree", 3, 0, 25.5, 1},
    {"negative half degree", 7, 0, -5.5, 1},
    {"whole degrees", 2, 0, 36.0, 1},
    {"5 V rail", 2, 1, 5.016, 1},
    {"3.3 V rail", 3, 2, 3.3, 1},
    {"fan speed", 3, 7, 5000, 1},
    {"VMAIN", 5, 3, 3.3, 1},
    {"VAUX without auxiliary power is invalid and unread", 5, 4, 0.0, 0},
    {"VAUX with auxiliary power", 6, 4, 3.52, 1},
    {"PHY 2V5 on its own input", 6, 7, 2.508, 1},
    {"a rail listed but not read stays 0", 8, 1, 0.0, 1},
    {"PHY 1V5 on PCI Express", 8, 6, 1.496, 1},
};
class Poll : public Sensors, public ::testing::WithParamInterface<PollCase> {};

TEST_P(Poll, ReadingsAreTheDescribedValuesInTheirUnits) {
    const PollCase& c = GetParam();
    hold(c.device);
    HxDgSensorValue* values = nullptr;
    uint8_t n = 0;
    // Polling works without a call to HxDgSetupSensors in the test.
    ASSERT_EQ(HxDgPollSensors(&values, &n), 0);
    ASSERT_LT(c.index, n);
    EXPECT_NEAR(values[c.index].Value, c.value, kEps);
    EXPECT_EQ(values[c.index].Valid, c.valid);
}

INSTANTIATE_TEST_SUITE_P(Boards, Poll, ::testing::ValuesIn(kPolls),
                         sensortest::caseName<PollCase>);

// ---- through the network driver ------------------------------------------------

TEST_F(Sensors, WhileTheDriverOwnsTheAdapterItsSensorOidsAreRead) {
    select(5);
    // The lock depth decides the source of the readings. At 0 the driver still has the adapter, so
    // the calls below must go through it.
    ASSERT_EQ(g_HxDg.LockDepth, 0);
    HxDgSensorInfo* infos = nullptr;
    uint8_t n = 0;
    ASSERT_EQ(HxDgSetupSensors(&infos, &n), 0);
    // The loop and the fixed indexes up to 5 rely on this count.
    ASSERT_EQ(n, 6) << "the driver's list, not the engine's table";
    const char* const names[] = {"Temperature", "Voltage PCI", "Voltage PCI-IO", "Voltage VMAIN", "Voltage VAUX",
                                 "Speed Fan"};
    for (unsigned i = 0; i < n; ++i) EXPECT_STREQ(infos[i].Name, names[i]) << i;
    EXPECT_NEAR(infos[0].HighLimit, 80.0, kEps);
    // The driver supplies its own limits: its temperature starts at -10, where the engine's table
    // has 0.
    EXPECT_NEAR(infos[0].LowLimit, -10.0, kEps);
    EXPECT_EQ(infos[0].Kind, 1);
    EXPECT_NEAR(infos[2].Nominal, 3.3, kEps);
    EXPECT_NEAR(infos[2].RangeMax, 6.6, kEps);
    EXPECT_STREQ(infos[2].Unit, "V");
    EXPECT_NEAR(infos[5].HighLimit, 20000, kEps);
    EXPECT_NEAR(infos[5].LowLimit, 4550, kEps);
    EXPECT_STREQ(infos[5].Unit, "rpm");

    HxDgSensorValue* values = nullptr;
    ASSERT_EQ(HxDgPollSensors(&values, &n), 0);
    ASSERT_EQ(n, 6);
    EXPECT_NEAR(values[0].Value, 41.0, kEps);
    EXPECT_NEAR(values[1].Value, 5.016, kEps);
    EXPECT_NEAR(values[5].Value, 6000, kEps);
    // The validity flag comes through the driver path as well, entry by entry: VAUX is marked
    // invalid while VMAIN beside it stays valid.
    EXPECT_EQ(values[4].Valid, 0u) << "copper board without auxiliary power";
    EXPECT_EQ(values[3].Valid, 1u);
}

// Same board as in the test above, but with the lock taken the list has the eight entries of the
// engine's table, including the core voltage that the driver does not list.
TEST_F(Sensors, UnderTheEngineLockTheSameAdapterIsReadDirectly) {
    select(5);
    ASSERT_EQ(HxDgLockAdapter(), 0);
    locked = true;
    HxDgSensorInfo* infos = nullptr;
    uint8_t n = 0;
    ASSERT_EQ(HxDgSetupSensors(&infos, &n), 0);
    EXPECT_EQ(n, 8);
    EXPECT_STREQ(infos[5].Name, "Voltage Core 1V5");
}

TEST_F(Sensors, ADriverRefusingItsOidsHandsOutNoDescriptions) {
    select(5);
    // The driver is still present and just refuses the query. That is reported as an error; the
    // engine does not fall back to reading the LM80 as it does when the driver is gone.
    sim::setFault("g0.netdrv.refuse-get", 1);
    HxDgSensorInfo* infos = nullptr;
    uint8_t n = 0;
    EXPECT_EQ(HxDgSetupSensors(&infos, &n), -1);
    EXPECT_EQ(infos, nullptr);
}

// The driver went away between two polls: the engine takes the adapter over
// (one driverless lock level) and reads the LM80 itself.
TEST_F(Sensors, WhenTheDriverGoesAwayPollingReadsTheLm80) {
    select(5);
    // Set after the selection, so the adapter is selected with its driver present and the loss
    // shows up only at the poll.
    sim::setFault("g0.netdrv.absent", 1);
    HxDgSensorValue* values = nullptr;
    uint8_t n = 0;
    ASSERT_EQ(HxDgPollSensors(&values, &n), 0);
    // The lock level taken by the poll is still held when it returns.
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    ASSERT_EQ(n, 8) << "the engine's table";
    EXPECT_NEAR(values[0].Value, 41.0, kEps);
    // Index 3 is VMAIN in both lists, but the count of 8 shows that these values come from the
    // engine's own table.
    EXPECT_NEAR(values[3].Value, 3.3, kEps);
}

// A driver's name list is the only length information the engine gets: a
// length that runs past the 256 bytes must end that name inside them and
// leave the rest empty, never point a name beyond the text.
struct NamesCase {
    const char* what;
    // A std::string with an explicit length, because a list may contain zero bytes; an empty name
    // is a length byte of 0.
    std::string list;  // the bytes the driver answers
    unsigned count;
    std::vector<std::string> names;
};
void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.what; }
// Each name is a length byte followed by its characters. The literals are split because a hex
// escape would otherwise swallow a following a to f as further digits. In the last row the second
// name starts at offset 4 and claims 255 bytes; byte 255 must become the NUL, which leaves offsets
// 4 to 254, or 251 characters: "cd" and 249 of the fill. The two names after it have no text left
// and come out empty.
const NamesCase kNames[] = {
    {"names one after another", std::string("\x03" "abc" "\x02" "de" "\x01" "f", 9), 3, {"abc", "de", "f"}},
    {"an empty name", std::string("\x00" "\x02" "de", 4), 2, {"", "de"}},
    {"a length past the text ends the name at its last byte", std::string("\x02" "ab" "\xFF" "cd", 6), 4,
     {"ab", "cd" + std::string(249, 'x'), "", ""}},
};
class Names : public ::testing::TestWithParam<NamesCase> {};

TEST_P(Names, DriverNamesBecomeTextsInsideTheBuffer) {
    const NamesCase& c = GetParam();
    char text[256];
    std::memset(text, 'x', sizeof text);  // a driver's answer need not end in NUL
    std::memcpy(text, c.list.data(), c.list.size());
    HxDgSensorInfo infos[8] = {};
    // The names become pointers into text, not copies, so text has to live as long as infos is
    // used.
    HxDgSplitSensorNames(text, c.count, infos);
    for (unsigned i = 0; i < c.count; ++i) {
        // The order of these checks matters. The pointer must lie inside the buffer before the
        // remaining length is computed from it, and a NUL must be found before std::string reads
        // the name, or the test itself would run past the end.
        ASSERT_GE(infos[i].Name, text) << i;
        ASSERT_LT(infos[i].Name, text + sizeof text) << i;
        const void* nul = std::memchr(infos[i].Name, 0, size_t(text + sizeof text - infos[i].Name));
        ASSERT_NE(nul, nullptr) << "name " << i << " runs past the text";
        EXPECT_EQ(std::string(infos[i].Name), c.names.at(i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, Names, ::testing::ValuesIn(kNames), sensortest::caseName<NamesCase>);

// Both calls fail with -1 when nothing is selected. Polling takes a lock level when a selected
// adapter has lost its driver, so the depth is checked to show that this step is not reached here.
TEST_F(Sensors, WithoutASelectedAdapterThereIsNothingToReadOrHold) {
    HxDgSensorInfo* infos = nullptr;
    HxDgSensorValue* values = nullptr;
    uint8_t n = 0;
    EXPECT_EQ(HxDgSetupSensors(&infos, &n), -1);
    EXPECT_EQ(HxDgPollSensors(&values, &n), -1);
    EXPECT_EQ(g_HxDg.LockDepth, 0) << "no driverless lock level for an adapter nobody holds";
}

}  // namespace

// The behaviour kinds of the adapter registers, on registers of each chip
// family: what a sequence of writes leaves readable.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "adaptertest.h"
#include "regmap/regmap.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

// One register check: the writes go out in order at one offset and width, then a single read there
// must give expected. A case without writes shows the value after boot.
struct Case {
    const char* what;
    const char* adapter;  // x1 XMAC, g1 GMAC 0xB0, p1 0xB3 PCI-X two ports, e1 0xB6 PCI Express
    uint32_t offset;
    unsigned width;
    std::vector<uint32_t> writes;
    uint32_t expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints the description in place
// of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// In a set/clear pair, writing one bit turns that bit on and its partner off, while a pair with no
// bit written keeps its state. RAM buffer control starts at 0x15; writing 0x0A switches the two
// low pairs and leaves bit 4, giving 0x1A, and writing 0x01 then turns only the lowest pair back,
// giving 0x19. Writing both bits of a pair changes nothing: 0x02 followed by 0x03 still reads
// 0x02. The BMU commands work alike, so 0x002AAA00 turns 0x01155500 into 0x012AAA00 and bit 24
// stays.
const Case kCases[] = {
    // plain: the writable bits, no more
    {"XMAC IRQ mask stores every bit", "x1", 0x00C, 4, {0xA5A5A5A5}, 0xA5A5A5A5},
    {"second-generation interrupt mask stores every bit", "p1", 0x00C, 4, {0x5A5A5A5A}, 0x5A5A5A5A},
    {"XMAC RAM address has 19 bits", "x1", 0x180, 4, {0xFFFFFFFF}, 0x0007FFFF},
    {"GMAC RAM address has 14 bits (128 KB)", "g1", 0x180, 4, {0xFFFFFFFF}, 0x00003FFF},
    {"second RAM interface address has 14 bits", "p1", 0x1C0, 4, {0xFFFFFFFF}, 0x00003FFF},
    {"receive queue flag register has 10 bits", "g1", 0x438, 4, {0xFFFFFFFF}, 0x000003FF},
    {"transmit queue 0x280 flag register", "x1", 0x6B8, 4, {0xFFFFFFFF}, 0x000003FF},
    {"GMAC RAM buffer start is a RAM address", "g1", 0x800, 4, {0xFFFFFFFF}, 0x00003FFF},
    {"XMAC RAM buffer end of queue 0x280", "x1", 0xA84, 4, {0xFFFFFFFF}, 0x0007FFFF},
    {"a byte write changes one byte of a plain register", "g1", 0x00D, 1, {0x77}, 0x77},
    // read-only
    {"XMAC chip id ignores writes", "x1", 0x11B, 1, {0xFF}, 0x0A},
    {"GMAC chip id ignores writes", "g1", 0x11B, 1, {0xFF}, 0xB0},
    {"PCI Express chip id ignores writes", "e1", 0x11B, 1, {0xFF}, 0xB6},
    {"IRQ source ignores writes", "g1", 0x008, 4, {0xFFFFFFFF}, 0},
    {"station address ignores writes", "p1", 0x100, 1, {0x00}, 0x02},
    // set/clear pairs
    {"Test Control 1 after reset is closed", "x1", 0x158, 1, {}, 0x01},
    {"Test Control 1 opens with bit 1", "x1", 0x158, 1, {0x02}, 0x02},
    {"Test Control 1 closes with bit 0", "e1", 0x158, 1, {0x02, 0x01}, 0x01},
    {"both bits of a pair leave it", "g1", 0x158, 1, {0x02, 0x03}, 0x02},
    {"XMAC LED on", "x1", 0x006, 1, {0x02}, 0x02},
    {"link control after reset holds the link in reset", "e1", 0xF10, 1, {}, 0x01},
    {"second port link out of reset", "p1", 0xF90, 1, {0x02}, 0x02},
    {"link control is a word whose upper bits read 0", "e1", 0xF10, 4, {0xFFFFFFFE}, 0x00000002},
    {"RAM buffer control after reset", "g1", 0x828, 1, {}, 0x15},
    {"RAM buffer out of reset and operating", "g1", 0x828, 1, {0x0A}, 0x1A},
    {"RAM buffer back in reset", "x1", 0xAA8, 1, {0x0A, 0x01}, 0x19},
    // strobes
    {"timer control reads 0 after a start", "x1", 0x138, 1, {0x04}, 0},
    // commands
    {"ring BMU CSR after reset: units in reset, idle", "g1", 0x4B4, 4, {}, 0x01155500},
    {"ring BMU CSR takes units out of reset", "g1", 0x434, 4, {0x002AAA00}, 0x012AAA00},
    {"ring BMU CSR puts units into reset", "x1", 0x734, 4, {0x002AAA00, 0x00155500}, 0x01155500},
    {"list-element BMU after reset", "p1", 0x434, 4, {}, 0x80005155},
    {"list-element BMU keeps its writable bits", "p1", 0x6B4, 4, {0x00000022}, 0x80000022},
    {"list-element BMU interrupt acknowledge reads 0", "e1", 0x434, 4, {0x00000422}, 0x80000022},
    {"XMAC control/status after power-on: both resets on", "x1", 0x004, 2, {}, 0x0005},
    {"XMAC control/status with both resets off", "x1", 0x004, 2, {0x000A}, 0x000A},
    {"GMAC control/status shows auxiliary power", "g1", 0x004, 2, {0x000A}, 0x040A},
    {"second-generation control/status after power-on", "p1", 0x004, 2, {}, 0x1545},
    {"second-generation pairs take one bit each, keep the others", "p1", 0x004, 2, {0x100A}, 0x154A},
    {"second-generation EPROM byte 1 refuses writes while closed", "p1", 0x11D, 1, {0x77}, 0x04},
};

class Kinds : public ::testing::TestWithParam<Case> {
protected:
    // Boots before each case, so that a case expecting reset values doesn't see what an earlier
    // one wrote.
    void SetUp() override { simtest::boot(); }
};

TEST_P(Kinds, WritesLeaveWhatTheKindSays) {
    const Case& c = GetParam();
    simtest::Window w = simtest::window(c.adapter);
    for (uint32_t v : c.writes) w.wr(c.offset, c.width, v);
    EXPECT_EQ(w.rd(c.offset, c.width), c.expected) << std::hex << "register 0x" << c.offset;
}

// GoogleTest accepts only letters, digits and underscores in a test name, so the free text of what
// goes through caseName first.
INSTANTIATE_TEST_SUITE_P(Cases, Kinds, ::testing::ValuesIn(kCases),
                         [](const auto& c) { return simtest::caseName(c.param.what); });

// Kinds no control register of the chips has (the MAC's counters and
// interrupt sources will), on a map of their own.
constexpr regmap::Row kTestRows[] = {
    {0x010, 4, 0, 0x000000FF, regmap::Kind::WriteOneClear, "events"},
    {0x014, 4, 0, 0, regmap::Kind::ClearOnRead, "counter"},
};
constexpr regmap::Map kTestMap = {"test", kTestRows, 2, nullptr, 0, 0, 0};

// Builds a model from the description of adapter g1 but with kTestMap as its registers, and calls
// it directly instead of through a window. The model belongs to the fixture and goes away with it.
class TestMap : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::boot();
        owned = std::make_unique<sim::AdapterModel>(*sim::findAdapter(sim::description(), "g1"), &kTestMap);
    }
    std::unique_ptr<sim::AdapterModel> owned;
    sim::AdapterModel& model() { return *owned; }
};

TEST_F(TestMap, WriteOneClearClearsTheOnesWrittenWithinItsMask) {
    // save() puts the value in as the device would. A write from the driver's side couldn't,
    // because in this kind of register written ones clear bits.
    model().save(0x010, 4, 0x000012F0);  // the device records events
    // 0x1030 within the mask 0xFF leaves 0x30, which clears bits 4 and 5, so 0x12F0 becomes
    // 0x12C0.
    model().mmioWrite(0x010, 4, 0x00001030);
    EXPECT_EQ(model().mmioRead(0x010, 4), 0x000012C0u) << "bit 12 lies outside the clearable bits";
    // Offset 0x011 covers bits 8 to 15, which lie outside the mask, so nothing changes. Taken as
    // the lowest byte, 0xFF would have cleared the remaining 0xC0.
    model().mmioWrite(0x011, 1, 0xFF);  // a byte write touches only its byte
    EXPECT_EQ(model().mmioRead(0x010, 4), 0x000012C0u);
}

TEST_F(TestMap, ClearOnReadReturnsTheCountOnceAndIgnoresWrites) {
    model().save(0x014, 4, 42);
    // The 7 must be dropped, which the first read proves by still giving 42. That read also
    // empties the counter, so the second gives 0, and an extra read placed between them and the
    // save would break the test.
    model().mmioWrite(0x014, 4, 7);
    EXPECT_EQ(model().mmioRead(0x014, 4), 42u);
    EXPECT_EQ(model().mmioRead(0x014, 4), 0u);
}

}  // namespace

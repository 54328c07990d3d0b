// Every loopback slot and test 708 on one adapter of every chip family, each
// run through the test table as the program runs it, on a healthy machine
// with the cabling the slot is made for: a wrap plug on every port, the two
// ports of a board cabled to each other, or a repeater station on every
// port. The per-engine tests look deep into one engine; this matrix is the
// breadth: a family whose set-up, PHY or MAC path breaks a slot shows here.
#include <string>
#include <vector>

#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "loopslots.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

using loopslots::Cabling;

struct Board {
    const char* name;
    const char* chip;
    const char* phy;
    unsigned ports;
    bool wrapLoops;  // false: the copper PHY lacks the settings to link to itself through a wrap plug
};

// One adapter per family, all with two ports so that the port-to-port slot
// has a cable to run over; device number 2 + index.
const Board kBoards[] = {
    {"xi", "0x0A", "xmac-internal", 2, true},   // XMAC, internal 1000Base-X PHY
    {"xe", "0x0A", "xmac-external", 2, false},  // XMAC, external copper PHY
    {"g0", "0xB0", "gm-copper", 2, false},  // GMAC, descriptor rings, first revision
    {"g1", "0xB1", "gm-copper", 2, true},   // GMAC, descriptor rings
    {"b3", "0xB3", "gm-copper", 2, true},   // list elements, PCI-X, with the sync queue
    {"b6", "0xB6", "gm-copper", 2, true},   // list elements, PCI Express, no sync queue
    {"b7", "0xB7", "gm-copper", 2, true},   // the same, 10/100 Mbit/s, 4 KB of RAM
};

std::string cable(const Board& b, unsigned port, Cabling cabling) {
    switch (cabling) {
    case Cabling::PortToPort:
        if (b.ports < 2) return "wrap";
        return std::string("port:") + b.name + "/" + (port ? "0" : "1");
    case Cabling::Repeater: return "repeater";
    case Cabling::None: return "none";
    case Cabling::Wrap: break;
    }
    return "wrap";
}

std::string machine(Cabling cabling) {
    std::vector<machinejson::Adapter> adapters;
    for (size_t i = 0; i < sizeof kBoards / sizeof kBoards[0]; ++i) {
        const Board& b = kBoards[i];
        machinejson::Adapter a{b.name, uint32_t(2 + i), b.chip, b.phy, {}};
        for (unsigned p = 0; p < b.ports; ++p) a.cables.push_back(cable(b, p, cabling));
        adapters.push_back(a);
    }
    return machinejson::machine(adapters);
}

using loopslots::Slot;

// The loopback slots and test 708.
std::vector<Slot> allSlots() {
    std::vector<Slot> v(std::begin(loopslots::kSlots), std::end(loopslots::kSlots));
    v.push_back({708, Cabling::Wrap});
    return v;
}

struct Cell {
    size_t board;
    Slot slot;
};
void PrintTo(const Cell& c, std::ostream* os) { *os << kBoards[c.board].name << " " << c.slot.number; }

bool isWrapSlot(int number) { return number / 100 == 16 || number / 100 == 17; }

// What a healthy adapter answers: 0, except that a wrap plug on the copper
// port of an XMAC board or of a GMAC chip without register 0x0123 (0xB0 of
// the first revisions) needs PHY settings that chip lacks, and the test asks
// for a repeater station instead.
int expected(const Cell& c) {
    const Board& b = kBoards[c.board];
    if (isWrapSlot(c.slot.number) && !b.wrapLoops) return HXDG_SB_NO_EXT_LOOP;
    return 0;
}

std::vector<Cell> allCells() {
    std::vector<Cell> cells;
    for (size_t b = 0; b < sizeof kBoards / sizeof kBoards[0]; ++b)
        for (const Slot& s : allSlots()) cells.push_back({b, s});
    return cells;
}

// The operator plugs what each question asks for (the machine is cabled so).
int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

std::string tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

class LoopMatrix : public ::testing::TestWithParam<Cell> {
protected:
    void TearDown() override {
        if (started) HxDgCoreDeinit();
    }
    void select(uint32_t device) { lifetest::selectCard(device); }
    bool started = false;
};

TEST_P(LoopMatrix, HealthyAdapterPasses) {
    const Cell& c = GetParam();
    lifetest::boot(machine(c.slot.cabling));
    ASSERT_EQ(HxDgCoreInit(), 0);
    started = true;
    ASSERT_NO_FATAL_FAILURE(select(uint32_t(2 + c.board)));
    HxDgParaSet("LoopSec", 1);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};  // customer mode skips the controller loops
    const int result = HxDgCoreDispatch(c.slot.number, &advanced, &callbacks);
    EXPECT_EQ(result, expected(c)) << tail(enginetest::g_printed);
    if (result == 0) {
        EXPECT_EQ(enginetest::g_printed.find("Error occured"), std::string::npos) << tail(enginetest::g_printed);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, LoopMatrix, ::testing::ValuesIn(allCells()),
                         [](const ::testing::TestParamInfo<Cell>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" +
                                    std::to_string(p.param.slot.number);
                         });

// RepMode 1 addresses the frames to the repeater station's group address
// FF-00-00-00-00-00 instead of the broadcast address; the station answers
// such a frame to its sender, so each port gets its frames back as unicast.
class RepeaterGroup : public LoopMatrix {};

TEST_P(RepeaterGroup, RepeaterRunToTheStationGroupPasses) {
    const Cell& c = GetParam();
    lifetest::boot(machine(Cabling::Repeater));
    ASSERT_EQ(HxDgCoreInit(), 0);
    started = true;
    ASSERT_NO_FATAL_FAILURE(select(uint32_t(2 + c.board)));
    HxDgParaSet("LoopSec", 1);
    HxDgParaSet("RepMode", 1);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    EXPECT_EQ(HxDgCoreDispatch(c.slot.number, &advanced, &callbacks), 0) << tail(enginetest::g_printed);
}

std::vector<Cell> repeaterCells() {
    std::vector<Cell> cells;
    for (size_t b = 0; b < sizeof kBoards / sizeof kBoards[0]; ++b)
        for (int slot : {2101, 2201}) cells.push_back({b, {slot, Cabling::Repeater}});
    return cells;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, RepeaterGroup, ::testing::ValuesIn(repeaterCells()),
                         [](const ::testing::TestParamInfo<Cell>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" +
                                    std::to_string(p.param.slot.number);
                         });

}  // namespace

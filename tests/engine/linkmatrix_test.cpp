// The link tests 1001-1006 (at a repeater station) and 1101-1106 (on a cable
// between the two ports) on a two-port board of every PHY kind, through the
// test table as the program runs them: healthy they pass; each link fault of
// the machine makes them answer the number that exists to find it.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "engine/testmodules/hxdglinktest.h"
#include "enginetest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

struct Board {
    const char* name;
    const char* chip;
    const char* phy;
};
// Device number 2 + index; every board has two ports.
const Board kBoards[] = {
    {"xi", "0x0A", "xmac-internal"},  // XMAC, internal 1000Base-X PHY
    {"xe", "0x0A", "xmac-external"},  // XMAC, external copper PHY
    {"g0", "0xB0", "gm-copper"},      // GMAC, descriptor rings
    {"gf", "0xB1", "gm-fibre"},       // GMAC, 1000Base-X
    {"b3", "0xB3", "gm-copper"},      // list elements, pages in the GM PHY
    {"b6", "0xB6", "gm-copper"},      // list elements, PCI Express
    {"b7", "0xB7", "gm-copper"},      // list elements, 10/100 Mbit/s
};
constexpr size_t kBoardCount = sizeof kBoards / sizeof kBoards[0];

std::string machine(bool portToPort) {
    std::vector<machinejson::Adapter> adapters;
    for (size_t i = 0; i < kBoardCount; ++i) {
        const Board& b = kBoards[i];
        machinejson::Adapter a{b.name, uint32_t(2 + i), b.chip, b.phy, {}};
        for (unsigned p = 0; p < 2; ++p)
            a.cables.push_back(portToPort ? std::string("port:") + b.name + "/" + (p ? "0" : "1") : "repeater");
        adapters.push_back(a);
    }
    return machinejson::machine(adapters);
}

int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }
std::string tail(const std::string& s) { return s.size() > 4000 ? s.substr(s.size() - 4000) : s; }

class LinkRuns : public ::testing::Test {
protected:
    void TearDown() override {
        sim::clearFaults();
        if (started) HxDgCoreDeinit();
    }
    void start(size_t board, bool portToPort) {
        lifetest::boot(machine(portToPort));
        ASSERT_EQ(HxDgCoreInit(), 0);
        started = true;
        ASSERT_NO_FATAL_FAILURE(lifetest::selectCard(uint32_t(2 + board)));
        HxDgParaSet("LinkSecs", 2);
        if (getenv("NP_LINK_TRACE")) g_HxDgCtx->AdvancedPrint = 1;
    }
    int run(int number) {
        HxDgCallbacks callbacks{};
        callbacks.Print = enginetest::CapturePrint;
        callbacks.Question = confirm;
        enginetest::g_printed.clear();
        const HxDgRunOptions advanced{1, 0};
        return HxDgCoreDispatch(number, &advanced, &callbacks);
    }
    bool started = false;
};

struct Cell {
    size_t board;
    int number;
};
void PrintTo(const Cell& c, std::ostream* os) { *os << kBoards[c.board].name << " " << c.number; }

class HealthyLink : public LinkRuns, public ::testing::WithParamInterface<Cell> {};

TEST_P(HealthyLink, EveryCasePasses) {
    const Cell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.board, c.number / 100 == 11));
    EXPECT_EQ(run(c.number), 0) << tail(enginetest::g_printed);
    EXPECT_EQ(enginetest::g_printed.find("ERROR"), std::string::npos) << tail(enginetest::g_printed);
}

// The boards whose transmitters keep the line busy (the XMAC's diagnostic
// repeat, the packet generator of the GM PHYs of chips 0xB3 and 0xB6): only
// there does a partner's receive queue fill, so only there do pause frames
// flow, as the cable runs require; the adapter models with such a board
// are those that offer the cable runs.
bool busyLine(size_t board) {
    const std::string n = kBoards[board].name;
    return n == "xi" || n == "xe" || n == "b3" || n == "b6";
}
bool cableRuns(size_t board) { return busyLine(board) && std::string(kBoards[board].name) != "xe"; }

std::vector<Cell> healthyCells() {
    std::vector<Cell> cells;
    for (size_t b = 0; b < kBoardCount; ++b) {
        for (int n : {1001, 1002, 1003, 1004, 1005, 1006}) cells.push_back({b, n});
        if (cableRuns(b))
            for (int n : {1101, 1102, 1103, 1104, 1105, 1106}) cells.push_back({b, n});
    }
    return cells;
}

INSTANTIATE_TEST_SUITE_P(EveryPhyKind, HealthyLink, ::testing::ValuesIn(healthyCells()),
                         [](const ::testing::TestParamInfo<Cell>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" + std::to_string(p.param.number);
                         });

// A link fault of the machine and the number its run must answer.
struct FaultCase {
    const char* fault;
    int number, error;
    bool (*boards)(size_t);
    uint32_t linkSecs;  // long enough for a receive queue to fill
    int64_t value = 1;  // the fault's value: -1 for every event of a counting fault
};
// A one-port run checks the duplex against the partner's 1000BASE-T
// abilities, which a GM fibre PHY does not have.
bool duplexChecked(size_t b) { return std::string(kBoards[b].phy) != "gm-fibre"; }
bool copperCable(size_t b) { return cableRuns(b) && std::string(kBoards[b].phy) == "gm-copper"; }
bool everyBoard(size_t) { return true; }
bool hasRole(size_t b) { return std::string(kBoards[b].phy) != "xmac-internal"; }
const FaultCase kFaultCases[] = {
    {"link.duplex-wrong", 1001, HXDG_LINK_DUPLEX, duplexChecked, 2},
    {"link.pause-always", 1001, HXDG_LINK_PAUSE_TX, busyLine, 10},
    {"link.no-pause-frames", 1101, HXDG_LINK_PAUSE_MISSING, cableRuns, 2},
    {"link.no-pause-resolved", 1101, HXDG_LINK_PAUSE_MISSING, cableRuns, 2},
    {"link.ms-no-fault", 1103, HXDG_LINK_MS_NO_FAULT, copperCable, 2},
    {"link.ms-role-swapped", 1103, HXDG_LINK_MS_ROLE, copperCable, 2},
    {"link.rf-not-mirrored", 1105, HXDG_LINK_RF_BITS, cableRuns, 2},
    // A cable that goes dark with every frame it carries: the link keeps
    // coming back, but no frame ever arrives (the duplex and pause cases, and
    // the master/slave cases where the PHY has a role).
    {"link.flap", 1001, HXDG_LINK_NO_LINK, everyBoard, 2, -1},
    {"link.flap", 1003, HXDG_LINK_NO_LINK, hasRole, 2, -1},
    {"link.flap", 1101, HXDG_LINK_NO_LINK, cableRuns, 2, -1},
    {"link.flap", 1103, HXDG_LINK_NO_LINK, copperCable, 2, -1},
    // The repeater far end sends a pause frame where the first case resolved none.
    {"rep.pause", 1001, HXDG_LINK_PAUSE_RX, everyBoard, 2},
};

struct FaultCell {
    size_t board;
    FaultCase c;
};
void PrintTo(const FaultCell& c, std::ostream* os) { *os << kBoards[c.board].name << " " << c.c.fault; }

class LinkFault : public LinkRuns, public ::testing::WithParamInterface<FaultCell> {};

TEST_P(LinkFault, RunAnswersTheFaultsNumber) {
    const FaultCell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.board, c.c.number / 100 == 11));
    HxDgParaSet("LinkSecs", c.c.linkSecs);
    sim::setFault(std::string(kBoards[c.board].name) + "." + c.c.fault, c.c.value);
    EXPECT_EQ(run(c.c.number), c.c.error) << tail(enginetest::g_printed);
}

std::vector<FaultCell> faultCells() {
    std::vector<FaultCell> cells;
    for (size_t b = 0; b < kBoardCount; ++b)
        for (const FaultCase& f : kFaultCases)
            if (f.boards(b)) cells.push_back({b, f});
    return cells;
}

INSTANTIATE_TEST_SUITE_P(EveryPhyKind, LinkFault, ::testing::ValuesIn(faultCells()),
                         [](const ::testing::TestParamInfo<FaultCell>& p) {
                             std::string n = std::string(kBoards[p.param.board].name) + "_" + p.param.c.fault + "_" +
                                             std::to_string(p.param.c.number);
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace

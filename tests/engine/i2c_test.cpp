// The VPD tests 601-605 and the sensor tests 501/502 on the adapters of the
// default machine: each board kind passes them healthy and, with each fault
// the tests exist to find, answers that fault's number.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frame/hxdgctx.h"
#include "engine/testmodules/hxdgi2c.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "platform/clock.h"
#include "sim/description.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace {

using enginetest::g_printed;

int firstButton(HxDgMessageCode, HxDgButtonCode b1, HxDgButtonCode, HxDgButtonCode) { return b1; }

std::string defaultMachine() {
    std::ifstream in(NP_SOURCE_DIR "/data/machine.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The boards of the default machine with an LM80 and a sensor set-up of
// their own (one of each sensor set the machine has), and the middle of each
// VPD image (the start of its read/write half).
struct Board {
    const char* adapter;
    uint32_t half;
};
const Board kBoards[] = {
    {"xmac-sx", 256},  // XMAC fibre: five sensors, a 512-byte image
    {"xmac-tx", 256},  // XMAC copper, one port: six sensors
    {"xmac-t2", 256},  // XMAC copper, two ports: eight sensors, the fan among them
    {"gmac-b0", 128},  // GMAC with descriptor rings, PCI
    {"gmac-b2", 128},  // chip 0xB2, the flash behind its loader
    {"gmac2-b3", 128}, // list-element chip on PCI-X (one protection block per pass)
    {"gmac2-b3r0", 128},  // its first revision, with the core rail of 1.3 V
};

struct Case {
    const char* what;
    const char* fault;  // without the adapter; null: healthy
    int64_t value;      // kCellRw / kCellRo: an address in the image, from the board's half
    int number;
    int expected;
    uint32_t roArea;  // VpdTstRoArea
};
constexpr int64_t kCellRw = -1000;  // the cell 3 bytes into the read/write half (block 3..5)
constexpr int64_t kCellRo = -2000;  // the cell at address 9 (block 8..12 of the read-only half)

const Case kCases[] = {
    {"healthy 501", nullptr, 0, 501, 0, 0},
    {"healthy 502", nullptr, 0, 502, 0, 0},
    {"healthy 601 with the read-only area", nullptr, 0, 601, 0, 1},
    {"rails out of range 501", ".lm80.out-of-range", 1, 501, 461, 0},
    {"rails out of range 502", ".lm80.out-of-range", 1, 502, 461, 0},
    {"no LM80 interrupt 501", ".lm80.no-irq", 1, 501, 469, 0},
    {"stuck EEPROM 601", ".vpd.stuck", 1, 601, 450, 0},
    {"stuck EEPROM 602", ".vpd.stuck", 1, 602, 450, 0},
    {"weak read write cell 601", ".vpd.cell", kCellRw, 601, 452, 0},
    {"weak read write cell 603", ".vpd.cell", kCellRw, 603, 452, 0},
    {"no write protection 601", ".vpd.no-protect", 1, 601, 453, 0},
    {"no write protection 604", ".vpd.no-protect", 1, 604, 453, 0},
    {"weak read only cell 605", ".vpd.cell", kCellRo, 605, 454, 1},
    {"weak read only cell without the read only test 605", ".vpd.cell", kCellRo, 605, 0, 0},
};

struct Param {
    Board board;
    Case c;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.board.adapter << ", " << p.c.what; }

std::vector<Param> params() {
    std::vector<Param> out;
    for (const Board& b : kBoards)
        for (const Case& c : kCases) out.push_back({b, c});
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Param>& p) {
    std::string n = std::string(p.param.board.adapter) + "_" + p.param.c.what;
    for (char& ch : n) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return n;
}

// The default machine booted, the engine started and one board selected.
class OnABoard : public ::testing::Test {
protected:
    void open(const char* adapter) {
        plat::clockSetMode(plat::ClockMode::Fast);
        sim::bootFromText(defaultMachine(), nptest::stateDir());
        ASSERT_EQ(HxDgCoreInit(), 0);
        started_ = true;
        static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
        const sim::AdapterDesc* a = nullptr;
        for (const auto& d : sim::description().adapters)
            if (d.name == adapter) a = &d;
        ASSERT_NE(a, nullptr);
        for (HxDgCardInfo* c = HxDgListCards(ours); c && c->VendorId; ++c)
            if (c->Bus == a->loc.bus && c->Device == a->loc.device) card_ = c;
        ASSERT_NE(card_, nullptr);
        ASSERT_EQ(HxDgSelectCard(card_), 0);
    }
    void TearDown() override {
        sim::clearFaults();
        if (card_) HxDgDeselectCard(card_);
        if (started_) HxDgCoreDeinit();
    }
    HxDgCardInfo* card_ = nullptr;
    bool started_ = false;
};

class I2cTests : public OnABoard, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override { open(GetParam().board.adapter); }
};

TEST_P(I2cTests, AnswersTheNumberOfTheFault) {
    const Board& b = GetParam().board;
    const Case& c = GetParam().c;
    const std::vector<uint8_t> before = sim::vpdContents(b.adapter);
    if (c.fault) {
        int64_t v = c.value == kCellRw ? b.half + 3 : c.value == kCellRo ? 9 : c.value;
        sim::setFault(std::string(b.adapter) + c.fault, v);
    }
    HxDgParaSet("VpdTstRoArea", c.roArea);
    HxDgCallbacks cb{};
    cb.Print = enginetest::CapturePrint;
    cb.Question = firstButton;
    const HxDgRunOptions options{1, 0};
    g_printed.clear();
    EXPECT_EQ(HxDgCoreDispatch(c.number, &options, &cb), c.expected) << b.adapter << "\n" << g_printed;
    // A passed VPD test leaves the EEPROM as it found it.
    if (c.expected == 0 && c.number >= 601) {
        EXPECT_EQ(sim::vpdContents(b.adapter), before) << b.adapter;
    }
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, I2cTests, ::testing::ValuesIn(params()),
                         caseName);

// All three in a row: the VPD test with SubTest 0 (left so), then the two
// sensor tests while each passes; the first failure is the answer.
TEST_F(OnABoard, TheTwsiTestsRunAllThreeUntilOneFails) {
    open("gmac-b0");
    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgCallbacks cb{};
    cb.Print = enginetest::CapturePrint;
    ctx->Callbacks = cb;
    struct Run {
        const char* fault;
        int expected;
        const char* last;  // the last heading printed
    };
    for (const Run& r : {Run{nullptr, 0, "Finishing TWSI tests ... o.k."}, Run{"gmac-b0.lm80.no-irq", 469, "Verify IRQ"},
                         Run{"gmac-b0.vpd.no-protect", 453, "VPD tests"}}) {
        HxDgParaSet("SubTest", 3);
        sim::clearFaults();
        if (r.fault) sim::setFault(r.fault, 1);
        g_printed.clear();
        EXPECT_EQ(HxDgTwsiTests(ctx), r.expected) << g_printed;
        EXPECT_EQ(HxDgParaGet("SubTest"), 0u);
        EXPECT_NE(g_printed.find(r.last), std::string::npos) << g_printed;
        if (r.expected == 453) {
            EXPECT_EQ(g_printed.find("Reading sensors"), std::string::npos) << "the sensor tests ran after a failure";
        }
    }
}

}  // namespace

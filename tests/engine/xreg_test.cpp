// Test 2, the MAC and PHY register check, on boards of every MAC and PHY
// family of the simulated machine: a healthy board passes, each broken
// register or PHY gives its number; and the lists as data.
#include <set>
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "engine/testmodules/hxdgxreg.h"
#include "enginetest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

// The position of the members matters, because the table fills them by order. The device number is
// what a test selects a card by, so it has to be unique among the boards.
struct Board {
    const char* name;
    uint32_t device;
    const char* chip;
    const char* phy;
    unsigned ports;
};
const Board kBoards[] = {
    {"xi", 2, "0x0A", "xmac-internal", 2}, {"xe", 3, "0x0A", "xmac-external", 2},
    {"b0", 4, "0xB0", "gm-copper", 1},     {"b1", 5, "0xB1", "gm-fibre", 2},
    {"b3", 6, "0xB3", "gm-copper", 2},     {"b4", 7, "0xB4", "gm-fibre", 1},
    {"b6", 8, "0xB6", "gm-copper", 1},     {"b7", 9, "0xB7", "gm-copper", 1},
};

// The faults argument is the inside of a JSON object, without its braces. The generated text must
// begin with its opening brace: substr(1) drops that brace and a new one goes in front, so
// "b0.mac.stuck-bit": 1 gives {"faults": {"b0.mac.stuck-bit": 1}, followed by the old members.
std::string machine(const std::string& faults = "") {
    std::vector<machinejson::Adapter> adapters;
    for (const Board& b : kBoards)
        adapters.push_back({b.name, b.device, b.chip, b.phy, std::vector<std::string>(b.ports, "wrap")});
    std::string json = machinejson::machine(adapters);
    if (!faults.empty()) json = "{\"faults\": {" + faults + "}, " + json.substr(1);
    return json;
}

// An unknown name throws, so a misspelt row in a test table fails at once instead of testing some
// other board. The reference points into the static table and stays valid.
const Board& board(const std::string& name) {
    for (const Board& b : kBoards)
        if (name == b.name) return b;
    throw std::invalid_argument(name);
}

struct Case {
    const char* what;
    const char* board;
    const char* fault;  // without the adapter's name; null: healthy
    int64_t value;
    int result;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. It
// makes a failure show the row's description instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class MacRegCheck : public ::testing::TestWithParam<Case> {
protected:
    // Runs even when start() stopped early. Faults are cleared in either case, but the core is
    // taken down only if its initialisation succeeded.
    void TearDown() override {
        sim::clearFaults();
        if (started) HxDgCoreDeinit();
    }
    // Boots the machine (with the fault, when one is given, from power-on)
    // and selects the board.
    void start(const Case& c) {
        std::string fault;
        // JSON has no hexadecimal numbers, so the value is written in decimal: board b0, fault
        // .mac.stuck-bit and value 0x8000 become "b0.mac.stuck-bit": 32768.
        if (c.fault) fault = "\"" + std::string(c.board) + c.fault + "\": " + std::to_string(c.value);
        lifetest::boot(machine(fault));
        // A failed ASSERT leaves this function only, not the test that called it. The flag below
        // is therefore still false, and the caller has to ask for the failure itself.
        ASSERT_EQ(HxDgCoreInit(), 0);
        started = true;
        lifetest::selectCard(board(c.board).device);
    }
    // Needs start() first, since it writes into the context of the initialised core. The captured
    // text is emptied, so a failure message shows the output of this run and not of the one
    // before.
    int run(uint32_t stopOnError = 1) {
        HxDgCallbacks callbacks{};
        callbacks.Print = enginetest::CapturePrint;
        enginetest::g_printed.clear();
        g_HxDgCtx->StopOnError = stopOnError;
        const HxDgRunOptions advanced{1, 0};
        return HxDgCoreDispatch(2, &advanced, &callbacks);
    }
    bool started = false;
};

TEST_P(MacRegCheck, TheRunReportsTheBrokenPartsNumber) {
    const Case& c = GetParam();
    start(c);
    // Without this check the test would go on to run() after a failed initialisation.
    ASSERT_FALSE(HasFatalFailure());
    const int result = run();
    EXPECT_EQ(result, c.result) << enginetest::g_printed;
    // A second run walks the same rows to the same end.
    EXPECT_EQ(run(), c.result) << enginetest::g_printed;
}

// Results fall into groups: 0 for a pass, 110 for a stuck MAC bit, 111 for a stuck PHY bit, 112
// for a PHY kind that has no register list and 113 for an unexpected PHY identity. The last two
// rows belong together: the same EPROM code 6 gives 112 on b0 and 0 on b3.
INSTANTIATE_TEST_SUITE_P(Table, MacRegCheck,
                         ::testing::Values(Case{"xmac internal PHY healthy", "xi", nullptr, 0, 0},
                                           Case{"xmac external PHY healthy", "xe", nullptr, 0, 0},
                                           Case{"gmac 0xB0 healthy", "b0", nullptr, 0, 0},
                                           Case{"gmac 0xB1 fibre healthy", "b1", nullptr, 0, 0},
                                           Case{"0xB3 healthy", "b3", nullptr, 0, 0},
                                           Case{"0xB4 fibre healthy", "b4", nullptr, 0, 0},
                                           Case{"0xB6 healthy", "b6", nullptr, 0, 0},
                                           Case{"0xB7 healthy", "b7", nullptr, 0, 0},
                                           Case{"xmac MAC bit stuck", "xi", ".mac.stuck-bit", 0x0010, 110},
                                           Case{"gmac MAC bit stuck", "b0", ".mac.stuck-bit", 0x8000, 110},
                                           Case{"0xB3 MAC bit stuck", "b3", ".mac.stuck-bit", 0x0001, 110},
                                           Case{"xmac internal PHY bit stuck", "xi", ".phy.stuck-bit", 0x0001, 111},
                                           Case{"xmac external PHY bit stuck", "xe", ".phy.stuck-bit", 0x0400, 111},
                                           Case{"gmac fibre PHY bit stuck", "b1", ".phy.stuck-bit", 0x0100, 111},
                                           Case{"0xB6 PHY bit stuck", "b6", ".phy.stuck-bit", 0x8000, 111},
                                           Case{"xmac internal PHY of another kind", "xi", ".phy.wrong-id", 0x0020, 113},
                                           Case{"xmac external PHY of another kind", "xe", ".phy.wrong-id", 0x0141, 113},
                                           Case{"gmac PHY of another kind", "b0", ".phy.wrong-id", 0xD41C, 113},
                                           Case{"0xB7 PHY of another kind", "b7", ".phy.wrong-id", 0x1234, 113},
                                           Case{"gmac PHY kind without a list", "b0", ".eprom.phy-code", 6, 112},
                                           // The second generation takes copper or fibre from the PMD type alone.
                                           Case{"0xB3 ignores the EPROM's PHY code", "b3", ".eprom.phy-code", 6, 0}));

// With StopOnError off a MAC error does not end the run: the PHY is checked
// too, and its error, found last, is the result.
TEST(MacRegCheckAll, WithoutStopOnErrorThePhyIsCheckedAfterAMacError) {
    // Both faults are needed: the first would end a run that stops on errors, and the second
    // proves that the PHY walk was reached.
    lifetest::boot(machine("\"b0.mac.stuck-bit\": 1, \"b0.phy.stuck-bit\": 1"));
    ASSERT_EQ(HxDgCoreInit(), 0);
    lifetest::selectCard(board("b0").device);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
    // Set after the initialisation and the selection, directly in the live context, because the
    // dispatch call here takes no such argument.
    g_HxDgCtx->StopOnError = 0;
    const HxDgRunOptions advanced{1, 0};
    EXPECT_EQ(HxDgCoreDispatch(2, &advanced, &callbacks), 111);
    const std::string& out = enginetest::g_printed;
    // The three texts show the order of the proof: a register name from the MAC list, the heading
    // of the PHY check, and a register name from the PHY list.
    EXPECT_NE(out.find("[Transmit Flow Control]"), std::string::npos);
    EXPECT_NE(out.find("PHY register check: "), std::string::npos);
    EXPECT_NE(out.find("[GM PHY Next Page]"), std::string::npos);
    // There is no fixture here, so the test restores the shared state itself. The EXPECT checks
    // above do not return, so these lines run even after one of them fails.
    g_HxDgCtx->StopOnError = 1;
    sim::clearFaults();
    HxDgCoreDeinit();
}

// A cancel before the MAC walk or before the PHY walk ends the test with 0.
int g_cancelAt = -1;
// Compares for equality, so a percentage that the check does not report cancels nothing.
void cancelAt(int percent) {
    if (percent == g_cancelAt) g_HxDg.CancelFlag = 1;
}

TEST(MacRegCheckAll, ACancelEndsTheCheckWithZero) {
    lifetest::boot(machine("\"b0.mac.stuck-bit\": 1"));
    ASSERT_EQ(HxDgCoreInit(), 0);
    lifetest::selectCard(board("b0").device);
    g_HxDgCtx->Callbacks = HxDgCallbacks{};
    // The check is called directly below, not through the dispatcher, so the callback is placed in
    // the context by hand.
    g_HxDgCtx->Callbacks.Progress = cancelAt;
    // With the MAC bit stuck, the check must go on past the error to reach the report of 50
    // percent.
    g_HxDgCtx->StopOnError = 0;
    for (int at : {5, 50}) {
        g_cancelAt = at;
        g_HxDg.CancelFlag = 0;
        // At 50 the MAC error has already been met, and the result must still be 0: a cancel
        // outweighs an error found earlier.
        EXPECT_EQ(HxDgMacRegCheck(g_HxDgCtx), 0) << at;
    }
    // The counter-check: with no matching percentage and the flag cleared, the same machine gives
    // 110. The zeros above therefore come from the cancel and not from a fault that failed to take
    // effect.
    g_cancelAt = -1;
    g_HxDg.CancelFlag = 0;
    EXPECT_EQ(HxDgMacRegCheck(g_HxDgCtx), 110) << "the broken MAC without a cancel";
    g_HxDgCtx->Callbacks = HxDgCallbacks{};
    g_HxDgCtx->StopOnError = 1;
    sim::clearFaults();
    HxDgCoreDeinit();
}

}  // namespace

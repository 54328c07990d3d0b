// The loopback tests on descriptor rings on the simulated XMAC and GMAC
// boards: every loopback slot passes on a healthy board, and the receive
// path's faults give the run's own numbers.
#include <string>

#include "desctest.h"
#include "engine/frame/hxdgexit.h"
#include "engine/testmodules/hxdgloop.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "loopslots.h"
#include "sim/sim.h"

namespace {

using desctest::Cabling;
using desctest::DescMachine;

int g_questions = 0;
int g_answer = HXDG_BTN_OK;
// Gives the same reply to whatever is asked, ignoring the message and the buttons offered, so a
// test sets g_answer once for the whole run.
int answer(HxDgMessageCode, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) {
    ++g_questions;
    return g_answer;
}

// The question answers are the process's own: each test starts from "OK"
// and no questions asked, whatever an earlier test left.
class LoopMachine : public DescMachine {
protected:
    void SetUp() override {
        DescMachine::SetUp();
        g_questions = 0;
        g_answer = HXDG_BTN_OK;
    }
};

// A run can print a lot; a failure message shows the last 3000 characters, where the reason for
// the end of the run is most likely to stand.
std::string tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

struct BoardSlot {
    uint32_t device;
    loopslots::Slot slot;
    // What HxDgCoreDispatch must return: 0 for a pass, otherwise the error number.
    int result;
};
void PrintTo(const BoardSlot& c, std::ostream* os) { *os << desctest::adapterName(c.device) << " " << c.slot.number; }

// Crosses the three boards with the whole slot table, so a slot added to kSlots is run on all
// three without a change here.
std::vector<BoardSlot> allBoardSlots() {
    std::vector<BoardSlot> v;
    for (uint32_t device : {desctest::kX2, desctest::kG0, desctest::kB2})
        for (const loopslots::Slot& s : loopslots::kSlots) {
            // A wrap plug on a copper 0xB0 port needs PHY support that chip
            // lacks: the test asks for a repeater station instead.
            const bool copperWrapPortA = device == desctest::kG0 && s.number / 100 == 16;
            // Integer division picks the group: 1601 / 100 is 16, so on kG0 that slot expects
            // HXDG_SB_NO_EXT_LOOP, while on kB2 it expects 0, as slot 101 does on all three
            // boards.
            v.push_back({device, s, copperWrapPortA ? HXDG_SB_NO_EXT_LOOP : 0});
        }
    return v;
}

class LoopSlot : public LoopMachine, public ::testing::WithParamInterface<BoardSlot> {};

TEST_P(LoopSlot, PassesOnAHealthyBoard) {
    const BoardSlot& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(c.slot.cabling, c.device));
    callbacks.Question = answer;
    HxDgParaSet("LoopSec", 1);
    // The first field asks for advanced mode. With 0 there, slots 101 and 102 are skipped and
    // return 0, which would look like a pass without a run.
    const HxDgRunOptions advanced{1, 0};
    EXPECT_EQ(HxDgCoreDispatch(c.slot.number, &advanced, &callbacks), c.result) << tail(enginetest::g_printed);
    if (c.result == 0) {
        // This looks for the absence of a text, so it has force only while the words are spelled
        // exactly as the engine prints them, "occured" included.
        EXPECT_EQ(enginetest::g_printed.find("Error occured"), std::string::npos) << tail(enginetest::g_printed);
    }
}

INSTANTIATE_TEST_SUITE_P(AllBoards, LoopSlot, ::testing::ValuesIn(allBoardSlots()),
                         [](const ::testing::TestParamInfo<BoardSlot>& p) {
                             // Googletest accepts letters, digits and underscores in these names
                             // and wants them unique; board plus slot number gives both.
                             return std::string(desctest::adapterName(p.param.device)) + "_" +
                                    std::to_string(p.param.slot.number);
                         });

// The faults of the receive DMA, each found by the check that exists for it.
struct FaultCase {
    // Also serves as the googletest case name: letters, digits and underscores, with no two rows
    // alike.
    const char* what;
    uint32_t device;
    int number;  // the test slot
    // Starts with a dot because the adapter's name is put in front: "x2" and ".desc.rx-drop" make
    // "x2.desc.rx-drop".
    const char* fault;
    // With -1 a counting fault strikes at every event, not just a set number of times.
    int64_t value;
    int result;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

// The expected number follows the fault and not the board or the slot: dropped frames give 303,
// truncated ones 300, corrupted ones 301 and a write past the frame 302, on whichever boards the
// rows try them.
const FaultCase kFaults[] = {
    {"x2_receives_nothing", desctest::kX2, 102, ".desc.rx-drop", -1, 303},
    {"g0_receives_nothing", desctest::kG0, 101, ".desc.rx-drop", -1, 303},
    {"x2_truncated_frame", desctest::kX2, 102, ".desc.rx-truncate", 1, 300},
    {"b2_truncated_frame", desctest::kB2, 102, ".desc.rx-truncate", 3, 300},
    {"g0_truncated_frame", desctest::kG0, 103, ".desc.rx-truncate", 1, 300},
    {"x2_corrupted_frame", desctest::kX2, 103, ".desc.rx-corrupt", -1, 301},
    {"g0_corrupted_frame", desctest::kG0, 102, ".desc.rx-corrupt", -1, 301},
    {"b2_corrupted_frame_asic", desctest::kB2, 101, ".desc.rx-corrupt", -1, 301},
    {"x2_dma_past_the_frame", desctest::kX2, 102, ".desc.rx-past-end", 1, 302},
    {"b2_dma_past_the_frame", desctest::kB2, 102, ".desc.rx-past-end", 1, 302},
    {"g0_bus_error_after_the_run", desctest::kG0, 102, ".hwerr.pci-parity", 1, 921},
};

class LoopFault : public LoopMachine, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(LoopFault, GivesItsNumber) {
    const FaultCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, c.device));
    callbacks.Question = answer;
    HxDgParaSet("LoopSec", 1);
    // Set after the boot, so the board comes up healthy and it is the run that meets the fault.
    sim::setFault(std::string(desctest::adapterName(c.device)) + c.fault, c.value);
    const HxDgRunOptions advanced{1, 0};
    EXPECT_EQ(HxDgCoreDispatch(c.number, &advanced, &callbacks), c.result) << tail(enginetest::g_printed);
}

INSTANTIATE_TEST_SUITE_P(ReceivePath, LoopFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.what); });

// Values the "p" command stores without a range check: the run keeps to the
// 15 buffers and the descriptor pool that exist and passes, where the credit
// used to wrap into a division by zero (-2) or a four-billion-round loop (-1)
// and a ring count of -1 ended the process with 956. A run of 0 seconds sends
// one round.
struct RangeCase {
    const char* what;
    uint32_t device;
    int number;
    const char* param;
    // Unsigned, so the negative values of the row names appear wrapped: 0xFFFFFFFE is -2 and
    // 0xFFFFFFFF is -1.
    uint32_t value;
    const char* printed;  // a line the run prints
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.what; }

// A credit of 14 is the first value above the limit of 13, so it tests the edge where -1 and -2
// test the wrap. The ring count rows ask for no message about the count; their text just shows
// that a run of the 1 second set by the test did start.
const RangeCase kRanges[] = {
    {"x2_credit_minus_2", desctest::kX2, 101, "LoopCredit", 0xFFFFFFFEu, "Send Credit is changed to 13\n"},
    {"g0_credit_minus_1", desctest::kG0, 101, "LoopCredit", 0xFFFFFFFFu, "Send Credit is changed to 13\n"},
    {"b2_credit_14_phy_loop", desctest::kB2, 103, "LoopCredit", 14, "Send Credit is changed to 13\n"},
    {"x2_jumbo_credit_minus_1", desctest::kX2, 301, "LoopCredit", 0xFFFFFFFFu, "(send credit = 6)"},
    {"x2_ring_count_minus_1", desctest::kX2, 102, "LoopDescCnt", 0xFFFFFFFFu, "Now start for 1 seconds"},
    {"b2_ring_count_minus_1", desctest::kB2, 101, "LoopDescCnt", 0xFFFFFFFFu, "Now start for 1 seconds"},
    {"g0_ring_count_600", desctest::kG0, 103, "LoopDescCnt", 600, "Now start for 1 seconds"},
    {"x2_zero_seconds", desctest::kX2, 101, "LoopSec", 0, "Now start for 0 seconds"},
    {"x2_one_tx_queue", desctest::kX2, 102, "LoopDualTx", 0, "Use Tx async queue"},
    {"b2_one_tx_queue", desctest::kB2, 102, "LoopDualTx", 0, "Use Tx async queue"},
    {"g0_one_tx_queue", desctest::kG0, 102, "LoopDualTx", 0, "Use Tx async queue"},
};

int g_exitCode = 0;
// Notes the exit code, so that a run which tries to end the process shows up as a failed check in
// the test.
void recordExit(int code) { g_exitCode = code; }

class LoopRange : public LoopMachine, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(LoopRange, KeepsToWhatExistsAndPasses) {
    const RangeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, c.device));
    callbacks.Question = answer;
    HxDgParaSet("LoopSec", 1);
    // Must come after the default above: the row for zero seconds sets LoopSec itself, and the
    // other order would put it back to 1.
    HxDgParaSet(c.param, c.value);
    g_exitCode = 0;
    const HxDgExitFn previous = HxDgSetExitHook(recordExit);
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(c.number, &advanced, &callbacks);
    // Restored straight after the run, before the assertion further down that can leave the test
    // early, so that later tests do not inherit this hook.
    HxDgSetExitHook(previous);
    EXPECT_EQ(g_exitCode, 0) << "the run ended the process";
    EXPECT_EQ(result, 0) << tail(enginetest::g_printed);
    EXPECT_NE(enginetest::g_printed.find(c.printed), std::string::npos) << tail(enginetest::g_printed);
    EXPECT_EQ(enginetest::g_printed.find("Use 16 buffers"), std::string::npos) << "one buffer past the 15";
    if (std::string(c.param) == "LoopSec" && c.value == 0) {
        // One round: the credit's frames and the buffers given back for them.
        const size_t at = enginetest::g_printed.find("Packets tried to transmit : ");
        // Without this stop a missing line would go unnoticed: npos + 28 wraps round to 27, and
        // the number would be read from some unrelated place in the text.
        ASSERT_NE(at, std::string::npos);
        // 28 is the length of the searched text, its last blank included, so the substring begins
        // at the digits; stoul stops at the first character that is not one.
        EXPECT_LT(std::stoul(enginetest::g_printed.substr(at + 28)), 50u) << tail(enginetest::g_printed);
    }
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, LoopRange, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.what); });

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching on from at + 1 counts overlapping matches too: "aa" is found twice in "aaa". The
    // run lines counted here cannot overlap.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Which runs a mode makes: the speeds the port has (the PHY loop and jumbo
// frames at 1000 Mbit/s only), the ports LoopPort and the mode's row admit.
struct RunsCase {
    const char* what;
    uint32_t device;
    Cabling cabling;
    int mode, jumbo;
    uint32_t loopPort;
    // Runs over all speeds and port sets together: three speeds on one port make 3, and so does
    // one speed on port A, port B and then both.
    size_t runs;
    // A speed appears once for its mode line, however many runs follow it. Two ports at one speed
    // give 3 runs but a single "1000 ", and LoopPort 3 on a one-port board still prints "10 100
    // 1000 " with 0 runs.
    const char* speeds;  // the mode lines' speeds, in order
};
void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.what; }
class LoopRuns : public LoopMachine, public ::testing::WithParamInterface<RunsCase> {};

TEST_P(LoopRuns, ModesRunAtTheSpeedsAndOnThePortsTheyAdmit) {
    const RunsCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(c.cabling, c.device));
    // The test calls the loopback function directly, without the run options that ask for advanced
    // mode in a dispatch, so it sets the mode in the context itself.
    ctx->AdvancedMode = 1;
    HxDgParaSet("LoopSec", 1);
    HxDgParaSet("LoopPort", c.loopPort);
    EXPECT_EQ(HxDgLoopbackTests(ctx, c.mode, c.jumbo), 0) << tail(enginetest::g_printed);
    EXPECT_EQ(count(enginetest::g_printed, "Now start for 1 seconds"), c.runs) << tail(enginetest::g_printed);
    std::string speeds;
    // Collects the values between "(Speed=", 7 characters long, and the next bracket. For
    // "(Speed=100)" found at 0 the bracket is at 10, and 10 - 0 - 7 = 3 characters give "100". The
    // blank added after each value is why the expected strings end in one.
    for (size_t at = enginetest::g_printed.find("(Speed="); at != std::string::npos;
         at = enginetest::g_printed.find("(Speed=", at + 1))
        speeds += enginetest::g_printed.substr(at + 7, enginetest::g_printed.find(')', at) - at - 7) + " ";
    EXPECT_EQ(speeds, c.speeds);
    EXPECT_NE(enginetest::g_printed.find("Finishing Loopback Tests"), std::string::npos);
    EXPECT_EQ(HxDgParaGet("LinkSpeed"), 0u) << "restored";
}

// The pairs of rows show one rule at a time. On kX2 with LoopPort 2, mode 2 makes 3 runs while
// mode 1 leaves out the run on both ports and makes 2; on kG0, mode 2 runs at three speeds, but
// mode 3 or jumbo frames cut that to 1000 alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, LoopRuns,
    ::testing::Values(
        RunsCase{"copper_MAC_loop_at_every_speed", desctest::kG0, Cabling::Wrap, 2, 0, 2, 3, "10 100 1000 "},
        RunsCase{"copper_PHY_loop_at_1000_only", desctest::kG0, Cabling::Wrap, 3, 0, 2, 1, "1000 "},
        RunsCase{"two_ports_each_then_both", desctest::kX2, Cabling::Wrap, 2, 0, 2, 3, "1000 "},
        RunsCase{"ASIC_loop_never_on_both_ports", desctest::kX2, Cabling::Wrap, 1, 0, 2, 2, "1000 "},
        RunsCase{"LoopPort_3_both_ports_only", desctest::kX2, Cabling::Wrap, 2, 0, 3, 1, "1000 "},
        RunsCase{"LoopPort_3_on_one_port_runs_nothing", desctest::kG0, Cabling::Wrap, 2, 0, 3, 0,
                 "10 100 1000 "},
        RunsCase{"port_to_port_on_both_ports_only", desctest::kB2, Cabling::PortToPort, 5, 0, 2, 1, "1000 "},
        RunsCase{"jumbo_frames_one_port_at_a_time", desctest::kX2, Cabling::Wrap, 3, 1, 2, 2, "1000 "},
        RunsCase{"copper_jumbo_at_1000_only", desctest::kG0, Cabling::Wrap, 2, 1, 0, 1, "1000 "}),
    [](const ::testing::TestParamInfo<RunsCase>& p) { return std::string(p.param.what); });

TEST_F(LoopMachine, CustomerModeSkipsTheControllerLoopsWithoutTouchingTheBoard) {
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, desctest::kX2));
    sim::setFault("x2.desc.rx-drop", -1);  // a run would fail with 303
    const HxDgRunOptions customer{0, 0};
    for (int number : {101, 102}) {
        // Cleared for each slot, or the skip line of 101 would satisfy the check for 102.
        enginetest::g_printed.clear();
        EXPECT_EQ(HxDgCoreDispatch(number, &customer, &callbacks), 0) << number;
        EXPECT_NE(enginetest::g_printed.find(" skip test for customer mode\n"), std::string::npos) << number;
        EXPECT_EQ(enginetest::g_printed.find("Now start"), std::string::npos) << number;
    }
}

TEST_F(LoopMachine, ACancelledRunEndsWith959) {
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, desctest::kX2));
    ctx->AdvancedMode = 1;
    HxDgParaSet("LoopSec", 600);
    HxDgParaSet("LoopPort", 0);
    // Raised before the call, so the run must respect a request that is already there and not
    // reset it on entry. The 600 seconds make sure that the time running out is not what ends it.
    g_HxDg.CancelFlag = 1;
    EXPECT_EQ(HxDgLoopbackTests(ctx, 2, 0), 959);
    EXPECT_NE(enginetest::g_printed.find("Packets *really* received"), std::string::npos) << "the counts are printed";
}

TEST_F(LoopMachine, ALinkThatNeverComesUpAskedTenTimesEndsWith950) {
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::None, desctest::kB2));
    callbacks.Question = answer;
    // With no cable, asking again never helps. The same reply also goes to the wrap plug question
    // that comes first, which is why the total is 11 and not 10.
    g_answer = HXDG_BTN_RETRY;
    const HxDgRunOptions advanced{1, 0};
    // The slot is tried on kB2 because kG0 turns the 16xx slots down with HXDG_SB_NO_EXT_LOOP.
    EXPECT_EQ(HxDgCoreDispatch(1601, &advanced, &callbacks), 950);
    EXPECT_EQ(g_questions, 1 + 10) << "the wrap plug question, then ten link questions";
}

TEST_F(LoopMachine, JumboCreditOfOneSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, desctest::kX2));
    ctx->AdvancedMode = 1;
    HxDgParaSet("LoopSec", 1);
    HxDgParaSet("LoopPort", 0);
    HxDgParaSet("LoopCredit", 1);
    // The board is healthy, yet the result is the 303 of a board that receives nothing: with no
    // frame sent, none can come back.
    EXPECT_EQ(HxDgLoopbackTests(ctx, 3, 1), 303) << tail(enginetest::g_printed);
}

// A frame size from the parameters never runs past its buffer: without jumbo
// frames a buffer slot is 2048 bytes, so 8000 bytes become 2040.
TEST_F(LoopMachine, TransmitSizeIsKeptInsideTheBuffers) {
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, desctest::kX2));
    ctx->AdvancedMode = 1;
    HxDgParaSet("LoopSec", 1);
    HxDgParaSet("LoopPort", 0);
    HxDgParaSet("LoopTxSize1", 8000);
    // 13 is the highest credit a run accepts without jumbo frames, and with it the run uses all 15
    // buffers, the count expected in the printed line.
    HxDgParaSet("LoopCredit", 13);
    EXPECT_EQ(HxDgLoopbackTests(ctx, 2, 0), 0) << tail(enginetest::g_printed);
    // 2040 is the 2048-byte slot less 8 bytes.
    EXPECT_NE(enginetest::g_printed.find("Use 15 buffers. Use packet size of 2040 bytes\n"), std::string::npos)
        << tail(enginetest::g_printed);
}

TEST_F(LoopMachine, PortToPortOnAOnePortBoardRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, desctest::kG0));
    // Any run on this board would now fail with 303, so a result of 0 together with no "Now start"
    // line shows that none was made.
    sim::setFault("g0.desc.rx-drop", -1);
    const HxDgRunOptions advanced{1, 0};
    EXPECT_EQ(HxDgCoreDispatch(1801, &advanced, &callbacks), 0);
    EXPECT_EQ(enginetest::g_printed.find("Now start"), std::string::npos) << tail(enginetest::g_printed);
}

}  // namespace

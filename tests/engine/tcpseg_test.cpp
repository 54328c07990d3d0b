// The TCP segmentation test on the three family boards: every number that
// reaches it passes through each loop on the list-element chip and skips with
// its reason on the descriptor-ring chips; the large-send engine's fault gives
// its number in every loop. The transmit blast and the MSS snooping check,
// which no number reaches, are called directly.
#include <ostream>
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/testmodules/hxdglbt2.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/sim.h"

namespace {

using framestest::Cabling;
using framestest::FrameMachine;

constexpr size_t kXmac = 0, kGmac = 1, kLe = 2;

bool has(const std::string& text) { return enginetest::g_printed.find(text) != std::string::npos; }

struct Cell {
    const char* name;
    size_t board;
    int number;
    Cabling cabling;
    const char* fault;
    int expected;
    const char* printedText;
};

const Cell kCells[] = {
    // This chip's received frames keep 4 more bytes, which its ASIC loop
    // cannot segment.
    {"asic_104_skips", kLe, 104, Cabling::Wrap, nullptr, 0, "Skipped for Tarrow-2 Rev. A0\n"},
    {"mac_105", kLe, 105, Cabling::Wrap, nullptr, 0, "o.k.\n"},
    {"phy_106", kLe, 106, Cabling::Wrap, nullptr, 0, "o.k.\n"},
    {"wrap_plug_1608", kLe, 1608, Cabling::Wrap, nullptr, 0, "o.k.\n"},
    {"wrap_plug_1708_port_b", kLe, 1708, Cabling::Wrap, nullptr, 0, "o.k.\n"},
    {"repeater_2108", kLe, 2108, Cabling::Repeater, nullptr, 0, "o.k.\n"},
    {"repeater_2208_port_b", kLe, 2208, Cabling::Repeater, nullptr, 0, "o.k.\n"},
    {"xmac_skips", kXmac, 105, Cabling::Wrap, nullptr, 0, "skipped (the feature is not supported on this adapter)\n"},
    {"gmac_skips", kGmac, 1608, Cabling::Wrap, nullptr, 0,
     "skipped (the feature is not supported on this adapter)\n"},
    {"seq_wrong_phy", kLe, 106, Cabling::Wrap, "lso.seq-wrong", 913, "Wrong sequence number in the segment"},
    {"seq_wrong_mac", kLe, 105, Cabling::Wrap, "lso.seq-wrong", 913, "Wrong sequence number in the segment"},
    {"seq_wrong_wrap_plug", kLe, 1708, Cabling::Wrap, "lso.seq-wrong", 913, "Wrong sequence number in the segment"},
    {"seq_wrong_repeater", kLe, 2108, Cabling::Repeater, "lso.seq-wrong", 913,
     "Wrong sequence number in the segment"},
};

void PrintTo(const Cell& c, std::ostream* os) { *os << c.name; }

class TcpSeg : public FrameMachine, public ::testing::WithParamInterface<Cell> {};

TEST_P(TcpSeg, RunGivesItsNumber) {
    const Cell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(c.board, c.cabling));
    ctx->AdvancedPrint = 1;
    HxDgParaSet("LoopSec", 1);
    if (c.fault) sim::setFault(adapter() + "." + c.fault, 1);
    EXPECT_EQ(run(c.number), c.expected) << printed();
    EXPECT_TRUE(has(c.printedText)) << printed();
    if (c.expected == 0 && std::string(c.printedText) == "o.k.\n") {
        // Segments of every kind were checked, not just passed over.
        EXPECT_TRUE(has("Fragments received so far: ")) << printed();
        EXPECT_TRUE(has("segment alignments tested so far")) << printed();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLoop, TcpSeg, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<Cell>& p) { return std::string(p.param.name); });

// No number sets port to port: the body runs with LoopMode 5 itself, the
// segments of port A arriving on port B and back.
TEST_F(FrameMachine, PortToPortSendsEachPortsSegmentsToTheOther) {
    ASSERT_NO_FATAL_FAILURE(boot(kLe, Cabling::PortToPort));
    ctx->AdvancedPrint = 1;
    HxDgParaSet("LoopSec", 1);
    HxDgParaSet("LoopMode", 5);
    HxDgParaSet("LoopPort", 0);
    EXPECT_EQ(HxDgTcpSegTest(ctx), 0) << printed();
    EXPECT_TRUE(has("o.k.\n")) << printed();
    sim::setFault(adapter() + ".lso.seq-wrong", 1);
    EXPECT_EQ(HxDgTcpSegTest(ctx), 913) << printed();
}

// The transmit blast: a healthy board sends and gets its frames back; a
// hardware error on the way ends it with 943.
class TxBlast : public FrameMachine {};

TEST_F(TxBlast, HealthyBoardReportsItsRateAndTheFramesBack) {
    ASSERT_NO_FATAL_FAILURE(boot(kLe));
    HxDgParaSet("LoopSec", 2);
    HxDgParaSet("LoopMode", 2);
    EXPECT_EQ(HxDgTxBlastTest(ctx), 0) << printed();
    EXPECT_TRUE(has("Testing using MAC loopback\n")) << printed();
    EXPECT_TRUE(has("Port A transmit speed: ")) << printed();
    EXPECT_TRUE(has("Port B transmit speed: ")) << printed();
    EXPECT_FALSE(has("Received packets: 0\n")) << printed();
    EXPECT_TRUE(has("o.k.\n")) << printed();
}

TEST_F(TxBlast, AFrameLimitEndsEachPortAfterThatManyFrames) {
    ASSERT_NO_FATAL_FAILURE(boot(kLe));
    HxDgParaSet("LoopMode", 2);
    HxDgParaSet("LoopPort", 1);
    HxDgParaSet("TxBlastFrames", 500);
    EXPECT_EQ(HxDgTxBlastTest(ctx), 0) << printed();
    EXPECT_TRUE(has("Sent 50")) << printed();
    EXPECT_TRUE(has(" frames on Port B\n")) << printed();
    EXPECT_FALSE(has("Port A")) << printed();
}

class TxBlastHwError : public FrameMachine, public ::testing::WithParamInterface<const char*> {};

TEST_P(TxBlastHwError, Gives943) {
    ASSERT_NO_FATAL_FAILURE(boot(kLe));
    HxDgParaSet("LoopMode", 2);
    sim::setFault(adapter() + "." + GetParam(), 1);
    EXPECT_EQ(HxDgTxBlastTest(ctx), 943) << printed();
    EXPECT_TRUE(has("HW int status: 0x")) << printed();
}

INSTANTIATE_TEST_SUITE_P(Faults, TxBlastHwError,
                         ::testing::Values("hwerr.pci-parity", "hwerr.ram-read-parity", "hwerr.rx-queue-1"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string n = p.param;
                             for (char& ch : n)
                                 if (ch == '.' || ch == '-') ch = '_';
                             return n;
                         });

TEST_F(TxBlast, DescriptorRingChipsAreNotSupported) {
    ASSERT_NO_FATAL_FAILURE(boot(kGmac));
    EXPECT_EQ(HxDgTxBlastTest(ctx), 0) << printed();
    EXPECT_TRUE(has("Test not supported for selected adapter!\n")) << printed();
}

// The MSS snooping check: the port set up as the segmentation test sets it
// up, one SYN with MSS 64 on the chosen transmit queue. A healthy transmit
// unit rewrites the MSS (1460 for a queue given no segment size) and keeps
// the TCP checksum right; each fault gives its number.
struct MssCell {
    const char* name;
    uint32_t mode;
    int port, queue;
    const char* fault;
    int expected;
    const char* printedText;
};

const MssCell kMssCells[] = {
    {"mac_port_a_async", 2, 0, 0, nullptr, 0, "New MSS: 1460(0x5b4)\n"},
    {"mac_port_b_sync", 2, 1, 1, nullptr, 0, "New MSS: 1460(0x5b4)\n"},
    {"phy_port_a_sync", 3, 0, 1, nullptr, 0, "New MSS: 1460(0x5b4)\n"},
    {"not_snooped", 2, 0, 0, "lso.no-mss-snoop", 917, "the MSS came back unchanged (64)"},
    {"not_snooped_port_b", 3, 1, 1, "lso.no-mss-snoop", 917, "the MSS came back unchanged (64)"},
    {"checksum_left_stale", 2, 0, 0, "lso.mss-sum-stale", 916, "TCP checksum of the MSS snooping packet is wrong"},
    {"checksum_left_stale_port_b", 2, 1, 1, "lso.mss-sum-stale", 916,
     "TCP checksum of the MSS snooping packet is wrong"},
    // A frame the receive DMA stores short is found by its length before
    // any of its bytes is read.
    {"short_frame", 2, 0, 0, "le.rx-truncate", 901, "MSS snooping packet size incorrect!"},
    // A frame that never comes back ends the bounded wait.
    {"frame_lost", 2, 0, 0, "le.rx-drop", 900,
     "Timeout waiting for the status burst interrupt for the MSS snooping packet!"},
};

void PrintTo(const MssCell& c, std::ostream* os) { *os << c.name; }

class MssSnoop : public FrameMachine, public ::testing::WithParamInterface<MssCell> {};

TEST_P(MssSnoop, GivesItsNumber) {
    const MssCell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(kLe));
    ctx->AdvancedPrint = 1;
    HxDgParaSet("LoopMode", c.mode);
    HxDgInitIo(ctx);
    ASSERT_EQ(HxDgStartBrd(ctx, c.mode, c.port, 1, 0, 0), 0) << printed();
    HxDgSegSetUpPort(ctx, c.port, 128, c.mode);
    if (c.fault) sim::setFault(adapter() + "." + c.fault, 1);
    EXPECT_EQ(HxDgMssSnoopTest(ctx, c.port, c.queue, HxDgPtr(ctx->PatternArea), HxDgPtr(ctx->DmaArea)),
              c.expected)
        << printed();
    EXPECT_TRUE(has(c.printedText)) << printed();
    EXPECT_EQ(has("INFORMATION: Hardware snooping of MSS successful."), c.expected == 0) << printed();
    HxDgLeReset(ctx);
}

INSTANTIATE_TEST_SUITE_P(Cases, MssSnoop, ::testing::ValuesIn(kMssCells),
                         [](const ::testing::TestParamInfo<MssCell>& p) { return std::string(p.param.name); });

// The MSS follows the queue's segment size: after a large send with segments
// of 1000 bytes the SYN comes back with 1000 - 54.
TEST_F(FrameMachine, TheNewMssFollowsTheQueuesSegmentSize) {
    ASSERT_NO_FATAL_FAILURE(boot(kLe));
    HxDgParaSet("LoopMode", 2);
    HxDgInitIo(ctx);
    ASSERT_EQ(HxDgStartBrd(ctx, 2, 0, 1, 0, 0), 0) << printed();
    HxDgSegSetUpPort(ctx, 0, 128, 2);
    uint8_t* tx = HxDgPtr(ctx->PatternArea);
    uint8_t* rx = HxDgPtr(ctx->DmaArea);
    ASSERT_EQ(HxDgSendLargeSend(ctx, 0, 0, 3000, 1000, 0x10, tx, rx, 0), 0) << printed();
    EXPECT_EQ(HxDgMssSnoopTest(ctx, 0, 0, tx, rx), 0) << printed();
    EXPECT_TRUE(has("New MSS: 946(0x3b2)\n")) << printed();
    HxDgLeReset(ctx);
}

// A cancel while the check waits for its frame ends it with 959.
TEST_F(FrameMachine, MssSnoopingHeedsCancel) {
    ASSERT_NO_FATAL_FAILURE(boot(kLe));
    HxDgParaSet("LoopMode", 2);
    HxDgInitIo(ctx);
    ASSERT_EQ(HxDgStartBrd(ctx, 2, 0, 1, 0, 0), 0) << printed();
    HxDgSegSetUpPort(ctx, 0, 128, 2);
    sim::setFault(adapter() + ".le.rx-drop", 1);
    g_HxDg.CancelFlag = 1;
    EXPECT_EQ(HxDgMssSnoopTest(ctx, 0, 0, HxDgPtr(ctx->PatternArea), HxDgPtr(ctx->DmaArea)), 959) << printed();
    g_HxDg.CancelFlag = 0;
    EXPECT_FALSE(has("INFORMATION")) << printed();
    HxDgLeReset(ctx);
}

class MssSnoopRings : public FrameMachine, public ::testing::WithParamInterface<size_t> {};

TEST_P(MssSnoopRings, IsNotSupportedOnDescriptorRingChips) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    EXPECT_EQ(HxDgMssSnoopTest(ctx, 0, 0, HxDgPtr(ctx->PatternArea), HxDgPtr(ctx->DmaArea)), 0) << printed();
    EXPECT_TRUE(has("Test not supported for selected adapter!\n")) << printed();
    EXPECT_FALSE(has("INFORMATION")) << printed();
}

INSTANTIATE_TEST_SUITE_P(Families, MssSnoopRings, ::testing::Values(kXmac, kGmac),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(p.param == kXmac ? "xmac" : "gmac");
                         });

}  // namespace

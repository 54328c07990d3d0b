// Test 5 and the queue helpers on the three family boards: healthy boards
// pass both directions; a fault in the DMA path gives the number that
// exists to find it; the end-of-frame wait and poll of a descriptor queue.
#include <cstring>

#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/testmodules/hxdgasic.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/sim.h"

namespace {

using framestest::FrameMachine;

constexpr size_t kXmac = 0, kGmac = 1, kLe = 2;

class FragTransfer : public FrameMachine, public ::testing::WithParamInterface<size_t> {};

TEST_P(FragTransfer, HealthyBoardPassesBothDirections) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    EXPECT_EQ(run(5), 0) << printed();
    EXPECT_NE(enginetest::g_printed.find(" o.k."), std::string::npos) << printed();
}

TEST_P(FragTransfer, TheSpecialLengthsPass) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    HxDgParaSet("AsicSpecial", 1);
    HxDgParaSet("AsicSpLen1", 9);
    HxDgParaSet("AsicSpLen2", 1537);
    EXPECT_EQ(run(5), 0) << printed();
}

TEST_P(FragTransfer, OtherLoopModesAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    HxDgParaSet("LoopMode", 2);
    EXPECT_EQ(run(5), 0);
    EXPECT_NE(enginetest::g_printed.find("skipped (not supported LoopMode 2)"), std::string::npos) << printed();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FragTransfer, ::testing::Values(kXmac, kGmac, kLe),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(familyboards::kBoards[p.param].name);
                         });

// Each fault of the DMA path on the boards that have the unit, and the
// number the test reports for it.
struct FaultCase {
    size_t board;
    const char* fault;
    int64_t value;
    int expected;
};
const FaultCase kFaults[] = {
    {kXmac, "dma.frag-lost", 1, 160},   {kGmac, "dma.frag-lost", 1, 160},  {kLe, "dma.frag-lost", 1, 160},
    {kXmac, "desc.rx-corrupt", -1, 160}, {kGmac, "desc.rx-drop", -1, 952},  {kLe, "le.rx-corrupt", 1, 160},
    {kLe, "le.rx-drop", -1, 162},
};

class FragFaults : public FrameMachine, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FragFaults, AFaultInTheDmaPathGivesItsNumber) {
    const FaultCase& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(f.board));
    sim::setFault(adapter() + "." + f.fault, f.value);
    EXPECT_EQ(run(5), f.expected) << printed();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, FragFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& p) {
                             std::string n = std::string(familyboards::kBoards[p.param.board].name) + "_" + p.param.fault;
                             for (char& c : n)
                                 if (c == '.' || c == '-') c = '_';
                             return n;
                         });

// The helpers on a descriptor-ring board, the queues set up as test 5 has them.
class QueueEof : public FrameMachine, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
        HxDgInitIo(ctx);
        HxDgDescInit(ctx, 0, 8, 4, 4);
        ASSERT_EQ(HxDgStartBrd(ctx, HXDG_LOOP_ASIC, 0, 0, 0, 0), 0);
        std::memset(HxDgPtr(ctx->PatternArea), 0x5A, 256);
        frag[0] = {ctx->PatternArea, 40, 0};
        frag[1] = {ctx->PatternArea + 64, 30, 0};
    }
    HxDgFrag frag[2];
};

TEST_P(QueueEof, AFrameEndsOnTheReceiveQueueAndTheTransmitBitStaysForThePoll) {
    EXPECT_EQ(HxDgFragSendDesc(ctx, 0, frag, 2, kHxDgFragRead, ctx->DmaArea, nullptr), 0) << printed();
    EXPECT_EQ(std::memcmp(HxDgPtr(ctx->DmaArea), HxDgPtr(ctx->PatternArea), 40), 0);
    // The receive bit was acknowledged by the wait; the transmit queue's is still set, once.
    EXPECT_EQ(HxDgPollQueueEof(ctx, 0, 0), 0);
    EXPECT_EQ(HxDgPollQueueEof(ctx, 0, 1), 1);
    EXPECT_EQ(HxDgPollQueueEof(ctx, 0, 1), 0);
}

TEST_P(QueueEof, NoFrameTimesOutWithTheQueueDump) {
    EXPECT_EQ(HxDgWaitQueueEof(ctx, kHxDgQueueR1), 952);
    const std::string& out = enginetest::g_printed;
    EXPECT_NE(out.find("EOF Timeout: IRQ stat=0x"), std::string::npos) << out;
    EXPECT_NE(out.find(" Current Descriptor in Queue : Q_R1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Q_CSR  : "), std::string::npos) << out;
}

TEST_P(QueueEof, AnOffsetOutsideTheTableNeverEnds) {
    // The frame's end bit is there, but no row leads to it.
    EXPECT_EQ(HxDgFragSendDesc(ctx, 0, frag, 2, kHxDgFragRead, ctx->DmaArea, nullptr), 0);
    EXPECT_EQ(HxDgWaitQueueEof(ctx, 0x100), 952);
    EXPECT_NE(enginetest::g_printed.find("Queue : Q_XS2\n"), std::string::npos) << printed();
    EXPECT_EQ(HxDgPollQueueEof(ctx, 0, 1), 1);
}

INSTANTIATE_TEST_SUITE_P(DescriptorRings, QueueEof, ::testing::Values(kXmac, kGmac),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(familyboards::kBoards[p.param].name);
                         });

}  // namespace

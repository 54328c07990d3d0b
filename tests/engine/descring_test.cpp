// The descriptor pool and rings on a selected adapter of the simulated
// machine, with the queues stopped: the tests play the adapter's part by
// clearing OWN bits in memory themselves.
#include <cstring>
#include <vector>

#include "desctest.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgexit.h"
#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgos.h"
#include "enginetest.h"

namespace {

using desctest::Cabling;
using desctest::DescMachine;

// Exit code the engine last asked for, 0 meaning it asked for none. recordExit returns to its
// caller instead of ending the process, so engine code that requests an exit carries on here and a
// test can look at the state it left behind.
int g_exitCode = 0;
void recordExit(int code) { g_exitCode = code; }

class Rings : public DescMachine {
protected:
    void SetUp() override {
        g_exitCode = 0;
        previous = HxDgSetExitHook(recordExit);
    }
    void TearDown() override {
        // The earlier hook goes back before the base teardown runs, so an exit requested during
        // shutdown is no longer swallowed by recordExit.
        HxDgSetExitHook(previous);
        DescMachine::TearDown();
    }
    // A fatal assertion in here leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well. HxDgInitIo resets the descriptor pool, which gives
    // each test an empty pool to build its rings in.
    void select(uint32_t device) {
        ASSERT_NO_FATAL_FAILURE(boot(Cabling::Wrap, device));
        HxDgInitIo(ctx);
        buf = ctx->DmaArea;
    }
    // Descriptor addresses are 32-bit engine addresses, not pointers, and must go through HxDgPtr
    // before they are read or written.
    HxDgDesc* d(uint32_t address) const { return reinterpret_cast<HxDgDesc*>(HxDgPtr(address)); }
    // What the adapter does with a receive descriptor it filled.
    void complete(HxDgDesc* desc, uint32_t length) const {
        // Keeps the upper half of the control word apart from OWN and replaces the lower 16 bits
        // with the received length. With 0xE05505F2 handed out for 1522 bytes and a length of 100,
        // the result is 0x60550064 plus the status-valid bit. The length is ORed in unmasked, so
        // it must fit in 16 bits.
        desc->Ctrl = (desc->Ctrl & ~kHxDgDescOwn & 0xFFFF0000u) | kHxDgDescStatusValid | length;
        // This chip is collected by word 0x1C rather than by the control word, so the same report
        // has to appear there too.
        if (ctx->ChipId == 0xB2) HxDgDescSetWord1C(desc, desc->Ctrl);
    }

    HxDgExitFn previous = nullptr;
    uint32_t buf = 0;
};

TEST_F(Rings, BuildLinksEachRingInACircleAndMovesThePoolOn) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    const uint32_t start = ctx->DescPoolNext;
    HxDgDescInit(ctx, 1, 3, 2, 0);
    const HxDgPortQueues& q = ctx->Queues[1];
    EXPECT_EQ(q.Initialised, 1);
    EXPECT_EQ(q.Put[0], start);
    // A descriptor takes 40 bytes and the rings lie one after another: three receive descriptors
    // put the next ring at start + 120, and two more leave the pool at start + 200.
    EXPECT_EQ(q.Put[1], start + 3 * 40);
    EXPECT_EQ(q.Put[2], 0u) << "a count of 0 builds no ring";
    EXPECT_EQ(ctx->DescPoolNext, start + 5 * 40);
    for (uint32_t i = 0; i < 3; ++i) {
        const HxDgDesc* x = d(start + i * 40);
        // The modulo closes the circle: descriptors 0 and 1 point to the one after them, and
        // descriptor 2 points back to start.
        const uint32_t next = start + ((i + 1) % 3) * 40;
        EXPECT_EQ(x->Ctrl, 0x00550000u);
        EXPECT_EQ(x->NextVirt, next);
        EXPECT_EQ(x->NextPhys, HxDgOsVirt2Phys(next));
        EXPECT_EQ(HxDgDescWord1C(x), 0x80000000u);
    }
    EXPECT_EQ(HxDgDescToBrd(ctx, 1, HXDG_Q_XS, 0, buf, 64, 0, nullptr), 0u) << "no ring, nothing handed out";
}

TEST_F(Rings, AnExhaustedPoolEndsTheProcessBeforeLayingOutTheRingThatDoesNotFit) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    // Each call takes 512 + 128 + 128 = 768 descriptors, so two calls use 1536. The third still
    // finds room for its 512 receive descriptors but not for the ring after them.
    HxDgDescInit(ctx, 0, 512, 128, 128);
    HxDgDescInit(ctx, 1, 512, 128, 128);
    ASSERT_EQ(g_exitCode, 0) << "1536 descriptors fit";
    const uint32_t afterTwo = ctx->DescPoolNext;
    // Snapshot of the pool from where the third receive ring will end up to the pool's end.
    // Comparing it afterwards shows that the ring that did not fit wrote nothing, not even the
    // descriptors there was room for.
    std::vector<uint8_t> rest(HxDgPtr(afterTwo + 512 * 40), HxDgPtr(ctx->DescPoolRaw + kHxDgDescPoolSize));
    HxDgDescInit(ctx, 0, 512, 128, 128);
    EXPECT_EQ(g_exitCode, 956);
    EXPECT_EQ(ctx->LastError, 956u);
    EXPECT_EQ(ctx->DescPoolNext, afterTwo + 512 * 40) << "the receive ring was laid out, the next one not";
    EXPECT_EQ(std::vector<uint8_t>(HxDgPtr(afterTwo + 512 * 40), HxDgPtr(ctx->DescPoolRaw + kHxDgDescPoolSize)),
              rest);
}

TEST_F(Rings, ARingMayEndExactlyAtThePoolsEnd) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    // The space left need not be a multiple of 40, so the start moves up by the remainder. With
    // 100 bytes left, room would be 2 and the start would move up by 20. The ring then ends on the
    // last byte of the pool, which a bounds check that is one too strict would refuse.
    const uint32_t room = (ctx->DescPoolRaw + kHxDgDescPoolSize - ctx->DescPoolNext) / 40;
    ctx->DescPoolNext = ctx->DescPoolRaw + kHxDgDescPoolSize - room * 40;
    HxDgDescInit(ctx, 0, room, 0, 0);
    EXPECT_EQ(g_exitCode, 0);
    EXPECT_EQ(ctx->DescPoolNext, ctx->DescPoolRaw + kHxDgDescPoolSize);
}

TEST_F(Rings, NothingHandedOutMeansNothingToCollect) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    HxDgDescInit(ctx, 0, 4, 4, 4);
    // A freshly built descriptor has OWN clear, just like one the adapter has finished, so OWN
    // alone cannot decide; the ring must also know what was handed out.
    EXPECT_EQ(HxDgDescFromBrd(ctx, 0, HXDG_Q_RX), nullptr) << "the first descriptor's OWN is clear, yet not given";
}

// Handing out writes what the queue needs; the checksum request only where
// it applies to the queue.
struct FillCase {
    // The opcode lands in bits 16 to 23 of the control word; word10, word14 and word1C are
    // compared with Status, TimeStamp and the word at 0x1C.
    const char* what;
    int queue;
    uint16_t flags;
    uint32_t opcode;
    uint32_t word10, word14, word1C;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.what; }
class Fill : public Rings, public ::testing::WithParamInterface<FillCase> {};

TEST_P(Fill, HandOutWritesTheDescriptor) {
    const FillCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    HxDgDescInit(ctx, 0, 4, 4, 4);
    const HxDgCsumReq req{c.flags, 0x0E, 0x22, {0x1111, 0x2222, 0x3333}};
    // Read before the hand-out, because handing out moves Put on to the next descriptor.
    const uint32_t at = ctx->Queues[0].Put[c.queue];
    ASSERT_EQ(HxDgDescToBrd(ctx, 0, c.queue, 0, buf + 8, 100, 0x60000000, &req), 1u);
    const HxDgDesc* x = d(at);
    // For the plain receive case this is 0x80000000 | 0x60000000 | 0x55 << 16 | 100 = 0xE0550064.
    EXPECT_EQ(x->Ctrl, 0x80000000u | 0x60000000u | c.opcode << 16 | 100);
    EXPECT_EQ(x->BufPhysLo, HxDgOsVirt2Phys(buf + 8));
    EXPECT_EQ(x->BufVirt, buf + 8);
    EXPECT_EQ(x->Status, c.word10);
    EXPECT_EQ(x->TimeStamp, c.word14);
    // The receive case with flag 2 expects 0x0022000E: the request's 0x22 in the upper half and
    // its 0x0E in the lower. The transmit cases leave this word at 0x80000000.
    EXPECT_EQ(HxDgDescWord1C(x), c.word1C);
    EXPECT_EQ(ctx->Queues[0].Put[c.queue], x->NextVirt);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Fill,
    ::testing::Values(FillCase{"receive, no checksum", HXDG_Q_RX, 0, 0x55, 0, 0, 0x80000000},
                      FillCase{"receive, transmit flag only", HXDG_Q_RX, 1, 0x55, 0, 0, 0x80000000},
                      FillCase{"receive, fields filled", HXDG_Q_RX, 2, 0x56, 0, 0, 0x0022000E},
                      FillCase{"transmit, fields filled but not applied", HXDG_Q_XA, 2, 0x55, 0x11223344, 0x1111,
                               0x80000000},
                      FillCase{"transmit, checksum", HXDG_Q_XS, 3, 0x56, 0x11223344, 0x1111, 0x80000000}),
    [](const auto& c) {
        // Test names may hold only letters, digits and underscores, so other characters are
        // replaced: "receive, no checksum" becomes receive__no_checksum.
        std::string n;
        for (const char* p = c.param.what; *p; ++p) n += isalnum(uint8_t(*p)) ? *p : '_';
        return n;
    });

// A receive ring whose every descriptor came back full is not empty: each
// frame is collected, in order, and nothing is handed out over them.
TEST_F(Rings, AFullRingOfCompletedFramesLosesNone) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    HxDgDescInit(ctx, 0, 4, 4, 0);
    std::vector<HxDgDesc*> given;
    for (uint32_t i = 0; i < 4; ++i) {
        given.push_back(d(ctx->Queues[0].Put[0]));
        ASSERT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_RX, 0, buf + i * 2048, 1522, 0x60000000, nullptr), 1u);
    }
    EXPECT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_RX, 0, buf, 1522, 0x60000000, nullptr), 0u) << "all four outstanding";
    // Put and Get are equal both in an empty ring and in a full one, so comparing them cannot tell
    // the two apart. The refusals before and after this line depend on knowing that four
    // descriptors are outstanding.
    ASSERT_EQ(ctx->Queues[0].Put[0], ctx->Queues[0].Get[0]);
    EXPECT_EQ(HxDgDescFromBrd(ctx, 0, HXDG_Q_RX), nullptr) << "none completed yet";
    // The lengths 100 to 103 mark the frames, so the collecting loop can check their order.
    for (uint32_t i = 0; i < 4; ++i) complete(given[i], 100 + i);
    EXPECT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_RX, 0, buf, 1522, 0x60000000, nullptr), 0u)
        << "a completed frame is not overwritten before it is collected";
    for (uint32_t i = 0; i < 4; ++i) {
        HxDgDesc* x = HxDgDescFromBrd(ctx, 0, HXDG_Q_RX);
        ASSERT_EQ(x, given[i]) << "frame " << i;
        EXPECT_EQ(x->Ctrl & 0xFFFF, 100 + i);
    }
    EXPECT_EQ(HxDgDescFromBrd(ctx, 0, HXDG_Q_RX), nullptr);
    EXPECT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_RX, 0, buf, 1522, 0x60000000, nullptr), 1u);
}

// Transmit descriptors carry nothing to collect once sent: a ring the
// adapter keeps finishing can be handed out again and again.
TEST_F(Rings, FinishedTransmitDescriptorsAreHandedOutAgainWithoutCollecting) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    HxDgDescInit(ctx, 0, 4, 3, 0);
    // Ten frames on a ring of three go round it more than three times, so descriptors are reused
    // although HxDgDescFromBrd is not called.
    for (uint32_t i = 0; i < 10; ++i) {
        HxDgDesc* x = d(ctx->Queues[0].Put[1]);
        ASSERT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_XA, 0, buf, 60, 0x60000000, nullptr), 1u) << "frame " << i;
        x->Ctrl &= ~kHxDgDescOwn;  // sent
    }
    // After ten frames Put stands at index 1. This frame and the two after it fill indexes 1, 2
    // and 0, so the next hand-out meets index 1 again, which still has OWN set.
    HxDgDesc* pending = d(ctx->Queues[0].Put[1]);
    ASSERT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_XA, 0, buf, 60, 0x60000000, nullptr), 1u);
    ASSERT_NE(pending->Ctrl & kHxDgDescOwn, 0u);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_XA, 0, buf, 60, 0x60000000, nullptr), 1u);
    EXPECT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_XA, 0, buf, 60, 0x60000000, nullptr), 0u)
        << "the descriptor not yet sent stops the hand-out";
}

TEST_F(Rings, OnChip0xB2ADescriptorIsCollectedOnlyWhenWord0x1CSaysSo) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kB2));
    HxDgDescInit(ctx, 0, 4, 4, 0);
    HxDgDesc* x = d(ctx->Queues[0].Put[0]);
    ASSERT_EQ(HxDgDescToBrd(ctx, 0, HXDG_Q_RX, 0, buf, 1522, 0x60000000, nullptr), 1u);
    EXPECT_NE(HxDgDescWord1C(x) & 0x80000000u, 0u) << "the second OWN bit is set on hand-out";
    // Clearing OWN in the control word would be enough on the other chips; here it must not make
    // the descriptor collectable.
    x->Ctrl &= ~kHxDgDescOwn;
    EXPECT_EQ(HxDgDescFromBrd(ctx, 0, HXDG_Q_RX), nullptr) << "word 0x1C still owned";
    HxDgDescSetWord1C(x, 0x62000000u | 77);  // the adapter's report
    EXPECT_EQ(HxDgDescFromBrd(ctx, 0, HXDG_Q_RX), x);
    EXPECT_EQ(x->Ctrl, 0x62000000u | 77) << "word 0x1C copied over the control word";
}

TEST_F(Rings, APoolResetForgetsTheRings) {
    ASSERT_NO_FATAL_FAILURE(select(desctest::kX2));
    HxDgDescInit(ctx, 0, 4, 4, 4);
    HxDgDescInit(ctx, 1, 4, 4, 4);
    HxDgDescPoolReset(ctx);
    EXPECT_EQ(ctx->DescPoolNext, ctx->DescPoolStart);
    EXPECT_EQ(ctx->DescPoolLeft, 1024u);
    EXPECT_EQ(ctx->Queues[0].Initialised, 0);
    EXPECT_EQ(ctx->Queues[1].Initialised, 0);
    // Moves the pool off its start so that the reset done by HxDgInitIo has something to undo.
    ctx->DescPoolNext += 40;
    HxDgInitIo(ctx);
    EXPECT_EQ(ctx->DescPoolNext, ctx->DescPoolStart) << "the I/O initialisation resets the pool";
}

}  // namespace

// The ASF unit's queues as the host steps them: only the three writes in
// order move a pointer (a stray or out-of-order write moves nothing), a
// pointer past the end goes back to the start, the transmit level counts
// the quad words written, and chips without the unit keep the registers as
// plain storage.
#include <gtest/gtest.h>

#include "adaptertest.h"
#include "sim/sim.h"

namespace {

constexpr uint32_t kRx = 0x0900, kTx = 0x0940;
constexpr uint32_t kStart = 0x00, kEnd = 0x04, kWritePtr = 0x08, kReadPtr = 0x0C, kLevel = 0x24, kControl = 0x28;
constexpr uint32_t kFirst = 16, kLast = 18;

class AsfQueues : public ::testing::Test {
protected:
    void SetUp() override { sim::bootFromFile(NP_SOURCE_DIR "/data/machine.json"); }
    // A queue of three quad words, out of reset, its operation on.
    void setUp(const simtest::Window& w, uint32_t q) {
        w.wr(q + kControl, 1, 0x02);
        w.wr(q + kStart, 4, kFirst);
        w.wr(q + kEnd, 4, kLast);
        w.wr(q + kWritePtr, 4, kFirst);
        w.wr(q + kReadPtr, 4, kFirst);
        w.wr(q + kControl, 1, 0x08);
    }
    static void writes(const simtest::Window& w, uint32_t q, std::initializer_list<uint32_t> values) {
        for (uint32_t v : values) w.wr(q + kControl, 4, v);
    }
};

TEST_F(AsfQueues, OnlyTheThreeWritesInOrderMoveAPointer) {
    const simtest::Window w = simtest::window("gmac2-b3");
    ASSERT_NE(w.model, nullptr);
    setUp(w, kTx);
    setUp(w, kRx);
    writes(w, kTx, {0x1000, 0x2000, 0x4000, 0x2000, 0x1000});  // a step without its arm, then out of order
    EXPECT_EQ(w.rd(kTx + kWritePtr), kFirst);
    EXPECT_EQ(w.rd(kTx + kLevel), 0u);
    writes(w, kTx, {0x4000, 0x1000, 0x2000});
    EXPECT_EQ(w.rd(kTx + kWritePtr), kFirst + 1);
    EXPECT_EQ(w.rd(kTx + kLevel), 1u);
    writes(w, kTx, {0x4000, 0x1000, 0x2000, 0x4000, 0x1000, 0x2000});
    EXPECT_EQ(w.rd(kTx + kWritePtr), kFirst) << "past the end, back to the start";
    EXPECT_EQ(w.rd(kTx + kLevel), 3u);
    // The receive side's steps are its own: the transmit bits move nothing there.
    writes(w, kRx, {0x4000, 0x1000, 0x2000, 0x400, 0x200, 0x100});
    EXPECT_EQ(w.rd(kRx + kReadPtr), kFirst);
    writes(w, kRx, {0x400, 0x100, 0x200});
    EXPECT_EQ(w.rd(kRx + kReadPtr), kFirst + 1);
    EXPECT_EQ(w.rd(kTx + kWritePtr), kFirst);
}

TEST_F(AsfQueues, ChipsWithoutTheUnitKeepTheWordsAsWritten) {
    const simtest::Window w = simtest::window("gmac2-b7");
    ASSERT_NE(w.model, nullptr);
    setUp(w, kTx);
    writes(w, kTx, {0x4000, 0x1000, 0x2000});
    EXPECT_EQ(w.rd(kTx + kWritePtr), kFirst);
    EXPECT_EQ(w.rd(kTx + kLevel), 0u);
}

}  // namespace

// HxDgWaitIrq on a recording register file: what it acknowledges as the
// expected bits arrive, when it gives up, and the uncorrectable PCI Express
// error it clears and reports on the way.
#include <cstring>
#include <vector>

#include "engine/hardware/hxdgirq.h"
#include "enginetest.h"
#include "platform/clock.h"

namespace {

using enginetest::Access;

// Runs the wait against a fake register file. A test plants the interrupt sources with show,
// passes the bits it expects in irq and hwe, and afterwards reads from the same two variables
// which bits are still missing. Reads and writes of the engine are logged, and writes picks out
// the acknowledges in the order they were made.
class WaitIrq : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        selectFakeAdapter();
        ctx->Callbacks.Print = enginetest::CapturePrint;
    }
    // Copies straight into the register bytes, past the log, so planted values never count as
    // accesses of the engine.
    void show(uint32_t offset, uint32_t value) { std::memcpy(device.bytes + offset, &value, 4); }
    std::vector<Access> writes() const {
        std::vector<Access> w;
        for (const Access& a : device.log)
            if (a.write) w.push_back(a);
        return w;
    }
};

TEST_F(WaitIrq, NothingExpectedReturnsAtOnceWithoutTouchingTheAdapter) {
    uint32_t irq = 0, hwe = 0;
    // The second argument is the time limit in seconds. With both masks empty it does not matter,
    // because there is nothing to wait for.
    EXPECT_EQ(HxDgWaitIrq(ctx, 2, &irq, &hwe), 0);
    EXPECT_TRUE(device.log.empty());
}

TEST_F(WaitIrq, NoTimeLeftReportsTheExpectedBitsWithoutPolling) {
    show(0x0008, 1u << 25);
    uint32_t irq = 1u << 25, hwe = 0;
    // Bit 25 is already showing, yet the result is 1 and the bit stays expected: with a limit of 0
    // the source register is not read even once.
    EXPECT_EQ(HxDgWaitIrq(ctx, 0, &irq, &hwe), 1);
    EXPECT_EQ(irq, 1u << 25);
    EXPECT_TRUE(device.log.empty());
}

// Each arriving bit is acknowledged at its unit: the control/status byte
// takes a command, the other registers get the acknowledge OR-ed in.
struct AckCase {
    const char* what;
    uint32_t bit;
    uint32_t reg;
    unsigned width;
    // The register's content before the wait and the value the acknowledge must write.
    uint32_t before, written;
};
void PrintTo(const AckCase& c, std::ostream* os) { *os << c.what; }

// For the ORed registers written keeps the old bits: 0x155 with 0x400 gives 0x555, and 0x08 with
// 0x20 gives 0x28. The Software row is the command byte, where 0x40 replaces 0x80 instead of
// joining it.
const AckCase kAckCases[] = {
    {"Port0TxAsync", 1u << 0, 0x06B4, 4, 0x00000155, 0x00000555},
    {"Port0TxSync", 1u << 1, 0x0634, 4, 0x80000000, 0x80000400},
    {"Port0Rx", 1u << 2, 0x0434, 4, 0, 0x400},
    {"Port1TxAsync", 1u << 8, 0x07B4, 4, 0, 0x400},
    {"Port1TxSync", 1u << 9, 0x0734, 4, 0, 0x400},
    {"Port1Rx", 1u << 10, 0x04B4, 4, 0, 0x400},
    {"TimeStamp", 1u << 24, 0x0E18, 4, 0x02, 0x03},
    {"Software", 1u << 25, 0x0004, 1, 0x80, 0x40},
    {"Twsi", 1u << 26, 0x0168, 4, 0, 0x01},
    {"SpecialAction", 1u << 27, 0x0E20, 4, 0x08, 0x28},
    {"StatusRing", 1u << 30, 0x0E80, 4, 0x0A, 0x1A},
};

class WaitIrqAck : public WaitIrq, public ::testing::WithParamInterface<AckCase> {};

TEST_P(WaitIrqAck, ArrivedBitIsAcknowledgedAtItsUnit) {
    const AckCase& c = GetParam();
    // Plants the value in the aligned word that holds the register, shifted to its byte: a
    // register at 0x011D would go into the word at 0x011C, shifted by 8. The registers in the
    // table are all aligned, so their shift is 0.
    show(c.reg & ~3u, c.before << (8 * (c.reg & 3)));
    show(0x0008, c.bit | (1u << 5));  // bit 5 arrives too, unasked and without an acknowledge
    uint32_t irq = c.bit, hwe = 0;
    EXPECT_EQ(HxDgWaitIrq(ctx, 2, &irq, &hwe), 0);
    EXPECT_EQ(irq, 0u);
    const std::vector<Access> w = writes();
    // Exactly one write also proves that bit 5 caused none, and it guards the indexing below.
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].offset, c.reg);
    EXPECT_EQ(w[0].width, c.width);
    EXPECT_EQ(w[0].value, c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitIrqAck, ::testing::ValuesIn(kAckCases),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(WaitIrq, BitsWithoutAnAcknowledgeAreTakenAndLeftAlone) {
    show(0x0008, (1u << 3) | (1u << 31));
    uint32_t irq = (1u << 3) | (1u << 31), hwe = 0;
    EXPECT_EQ(HxDgWaitIrq(ctx, 2, &irq, &hwe), 0);
    EXPECT_TRUE(writes().empty());
}

TEST_F(WaitIrq, MissingBitsStayExpectedWhenTheTimeIsUp) {
    show(0x0008, 1u << 2);
    show(0x0010, 1u << 29);  // the time stamp overflow: no report
    // One bit of each mask arrives and one does not: bit 2 and bit 29 are showing, bit 30 and bit
    // 4 never come. Only the missing ones may be left in the masks.
    uint32_t irq = (1u << 2) | (1u << 30), hwe = (1u << 29) | (1u << 4);
    const uint64_t before = plat::clockNowUs();
    EXPECT_EQ(HxDgWaitIrq(ctx, 2, &irq, &hwe), 1);
    const uint64_t waited = plat::clockNowUs() - before;
    EXPECT_EQ(irq, 1u << 30);
    EXPECT_EQ(hwe, 1u << 4);
    // The resolution is one calendar second: n seconds last n - 1 to n.
    EXPECT_GE(waited, 1000000u);
    // The full two seconds and a tenth of a second of slack.
    EXPECT_LE(waited, 2100000u);
    EXPECT_EQ(enginetest::g_printed, "");
}

TEST_F(WaitIrq, ExpectedHardwareErrorsArriveToo) {
    show(0x0010, (1u << 4) | (1u << 29));
    uint32_t irq = 0, hwe = (1u << 4) | (1u << 29);
    EXPECT_EQ(HxDgWaitIrq(ctx, 2, &irq, &hwe), 0);
    EXPECT_EQ(hwe, 0u);
}

TEST_F(WaitIrq, UncorrectableErrorIsClearedThroughTheMirrorAndReported) {
    ctx->IsT2 = 1;
    show(0x0008, 1u << 3);
    // This bit is not in the expected mask, which is 0, so the error is handled although nobody
    // waits for it.
    show(0x0010, 1u << 25);
    const uint32_t mirror = 0x1C00;
    const uint32_t log[4] = {0x11, 0x22, 0x33, 0x44};
    // The four header log words lie at 0x11C to 0x128 of the configuration space, read here
    // through the mirror at 0x1C00, so the first is at 0x1D1C.
    for (unsigned i = 0; i < 4; ++i) show(mirror + 0x11C + 4 * i, log[i]);
    show(mirror + 0x118, 0xA5);
    // The counter outlives a single test, so the expectations build on its present value and not
    // on zero.
    const uint32_t count = HxDgPexUncorrectableCount();
    uint32_t irq = 1u << 3, hwe = 0;
    EXPECT_EQ(HxDgWaitIrq(ctx, 2, &irq, &hwe), 0);
    EXPECT_EQ(HxDgPexUncorrectableCount(), count + 1);
    const std::vector<Access> w = writes();
    // Bit 3 has no acknowledge of its own, so these three writes all belong to the error.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].offset, 0x0158u);
    EXPECT_EQ(w[0].value, 2u);
    EXPECT_EQ(w[1].offset, mirror + 0x104);
    // The uncorrectable error status of PCI Express is cleared by writing ones, so all ones clears
    // every bit that is set. The writes of 2 and 1 to 0x0158 must enclose it.
    EXPECT_EQ(w[1].value, 0xFFFFFFFFu);
    EXPECT_EQ(w[2].offset, 0x0158u);
    EXPECT_EQ(w[2].value, 1u);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  "Header Log Content: 0x00000011 0x00000022 0x00000033 0x00000044 \nAdvanced Error: 0x000000A5\n"
                  "PEX Uncorrectable Errors: %u\n",
                  count + 1);
    EXPECT_EQ(enginetest::g_printed, expected);
}

}  // namespace

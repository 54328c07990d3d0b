// The interrupt and hardware-error sources of the adapter models: what a
// broken unit raises in each family's layout, where each condition is
// acknowledged, and the software interrupt of the second generation.
#include <gtest/gtest.h>

#include <string>

#include "adaptertest.h"
#include "regmap/blocks.h"
#include "simtest.h"
#include "sim/sim.h"

namespace {

using simtest::Window;

// Shared base of the interrupt tests: each starts from a freshly booted simulator. Tests go
// through a register window for what a driver would see and through w.model for what only the
// simulation can do, such as raising a source directly.
class Irq : public ::testing::Test {
protected:
    void SetUp() override { simtest::boot(); }
    // Faults are set by name in the simulator, outside the fixture. Clearing them here also covers
    // a test that ends early on a failed assertion, so its broken unit does not reach the next
    // test.
    void TearDown() override { sim::clearFaults(); }
};

// x1: XMAC, g1: GMAC 0xB0, p1: second generation 0xB3.
struct UnitCase {
    const char* what;
    const char* adapter;
    // Suffix only: the test joins it to the adapter name, so "x1" and ".hwerr.pci-system" set the
    // fault "x1.hwerr.pci-system".
    const char* fault;
    uint32_t bit;  // 0: the family has no such unit
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.what; }

// The same fault must land on different bits by family: rx-queue-2 is bit 0 on x1 and g1 but bit
// 10 on p1. The entries with bit 0 check that a fault naming a unit the family lacks raises
// nothing.
const UnitCase kUnitCases[] = {
    {"XmacPciSystem", "x1", ".hwerr.pci-system", 1u << 11},
    {"XmacPciParity", "x1", ".hwerr.pci-parity", 1u << 10},
    {"XmacRamRead", "x1", ".hwerr.ram-read-parity", 1u << 5},
    {"XmacRamWrite", "x1", ".hwerr.ram-write-parity", 1u << 4},
    {"XmacTxFifoA", "x1", ".hwerr.tx-fifo-a", 1u << 3},
    {"XmacTxFifoB", "x1", ".hwerr.tx-fifo-b", 1u << 2},
    {"XmacRxQueue1", "x1", ".hwerr.rx-queue-1", 1u << 1},
    {"XmacRxQueue2", "x1", ".hwerr.rx-queue-2", 1u << 0},
    {"XmacHasNoSecondRam", "x1", ".hwerr.ram2-read-parity", 0},
    {"GmacPciSystem", "g1", ".hwerr.pci-system", 1u << 11},
    {"GmacRxQueue2", "g1", ".hwerr.rx-queue-2", 1u << 0},
    {"GmacHasNoXmacFifo", "g1", ".hwerr.tx-fifo-a", 0},
    {"Gen2PciSystem", "p1", ".hwerr.pci-system", 1u << 27},
    {"Gen2PciParity", "p1", ".hwerr.pci-parity", 1u << 26},
    {"Gen2RamRead", "p1", ".hwerr.ram-read-parity", 1u << 5},
    {"Gen2RamWrite", "p1", ".hwerr.ram-write-parity", 1u << 4},
    {"Gen2Ram2Read", "p1", ".hwerr.ram2-read-parity", 1u << 13},
    {"Gen2Ram2Write", "p1", ".hwerr.ram2-write-parity", 1u << 12},
    {"Gen2RxQueue1", "p1", ".hwerr.rx-queue-1", 1u << 2},
    {"Gen2RxQueue2", "p1", ".hwerr.rx-queue-2", 1u << 10},
    {"Gen2HasNoXmacFifo", "p1", ".hwerr.tx-fifo-b", 0},
};

class BrokenUnit : public Irq, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(BrokenUnit, RaisesItsBitInTheFamilyLayoutUnderTheMask) {
    const UnitCase& c = GetParam();
    Window w = simtest::window(c.adapter);
    EXPECT_EQ(w.rd(regmap::kHwErrSource), 0u) << "healthy";
    sim::setFault(std::string(c.adapter) + c.fault, 1);
    // The whole register is compared, so a stray bit beside the expected one fails too.
    EXPECT_EQ(w.rd(regmap::kHwErrSource), c.bit);
    // The error is already visible in its own source register, but it may reach the summary bit
    // only through the hardware-error mask, which has not been written yet.
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqHwError, 0u) << "hardware-error mask clear";
    if (c.bit == 0) return;
    w.wr(regmap::kHwErrMask, 4, c.bit);
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqHwError, regmap::kIrqHwError);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenUnit, ::testing::ValuesIn(kUnitCases),
                         [](const auto& p) { return std::string(p.param.what); });

// The acknowledges at units without a register function of their own.
struct AckCase {
    const char* what;
    const char* adapter;
    uint32_t bit;
    uint32_t offset;
    unsigned width;
    uint32_t value;
    bool clears;
};
void PrintTo(const AckCase& c, std::ostream* os) { *os << c.what; }

// Besides the right writes, the table holds near misses that must leave the condition set: the
// other port's register, or a wrong bit in the right register. The high-byte case is the same
// acknowledge in one byte: 0x8000 at 0x0D98 equals 0x80 at 0x0D99.
const AckCase kAckCases[] = {
    {"XmacTxFifoA", "x1", 1u << 3, 0x0D18, 2, 0x8000, true},
    {"XmacTxFifoB", "x1", 1u << 2, 0x0D98, 2, 0x8000, true},
    {"XmacTxFifoBHighByte", "x1", 1u << 2, 0x0D99, 1, 0x80, true},
    {"XmacTxFifoAOtherPort", "x1", 1u << 3, 0x0D98, 2, 0x8000, false},
    {"XmacRxQueue1", "x1", 1u << 1, 0x0060, 4, 8, true},
    {"XmacRxQueue2", "x1", 1u << 0, 0x0064, 4, 8, true},
    {"XmacRxQueue1OtherBit", "x1", 1u << 1, 0x0060, 4, 4, false},
    {"GmacRxQueue1", "g1", 1u << 1, 0x0060, 4, 8, true},
    {"Gen2RxQueue1", "p1", 1u << 2, 0x0060, 4, 8, true},
    {"Gen2RxQueue2", "p1", 1u << 10, 0x0064, 4, 8, true},
    {"Gen2Ram2Write", "p1", 1u << 12, 0x01E0, 2, 0x0100, true},
    {"Gen2Ram2Read", "p1", 1u << 13, 0x01E0, 2, 0x0200, true},
};

class Acknowledge : public Irq, public ::testing::WithParamInterface<AckCase> {};

TEST_P(Acknowledge, ClearsOnlyItsOwnCondition) {
    const AckCase& c = GetParam();
    Window w = simtest::window(c.adapter);
    const uint32_t other = regmap::kHwErrRamWriteParity;
    // Raised once on the model rather than through a fault, because a fault that stays set raises
    // its condition again after the acknowledge and would hide whether the write worked.
    w.model->raiseHwError(c.bit | other);
    w.wr(c.offset, c.width, c.value);
    // The second condition must survive in both outcomes; an acknowledge that wiped the whole
    // register would fail here.
    EXPECT_EQ(w.rd(regmap::kHwErrSource), (c.clears ? 0 : c.bit) | other);
}

INSTANTIATE_TEST_SUITE_P(Cases, Acknowledge, ::testing::ValuesIn(kAckCases),
                         [](const auto& p) { return std::string(p.param.what); });

TEST_F(Irq, ABrokenUnitRaisesItsConditionAgainAfterTheAcknowledge) {
    Window w = simtest::window("p1");
    sim::setFault("p1.hwerr.ram-read-parity", 1);
    w.wr(0x01A0, 2, 0x0200);
    EXPECT_EQ(w.rd(regmap::kHwErrSource), regmap::kHwErrRamReadParity);
    sim::clearFault("p1.hwerr.ram-read-parity");
    // The write is the same as before; with the fault gone nothing raises the condition again, so
    // this time the register stays at 0.
    w.wr(0x01A0, 2, 0x0200);
    EXPECT_EQ(w.rd(regmap::kHwErrSource), 0u);
}

TEST_F(Irq, RaisedSourcesLatchUntilTheChipIsReset) {
    Window w = simtest::window("g1");
    w.wr(regmap::kCtrlStat, 2, 0x000A);  // out of soft and master reset
    // Two sources are raised but only bit 30 is unmasked below, which shows that one enabled
    // source is enough to assert the interrupt.
    const uint32_t bits = (1u << 0) | (1u << 30);
    w.model->raiseIrq(bits);
    EXPECT_EQ(w.rd(regmap::kIrqSource), bits);
    EXPECT_EQ(w.rd(regmap::kIrqSource), bits) << "reading does not acknowledge";
    EXPECT_FALSE(w.model->interruptAsserted()) << "interrupt mask clear";
    w.wr(regmap::kIrqMask, 4, 1u << 30);
    EXPECT_TRUE(w.model->interruptAsserted());
    w.wr(regmap::kCtrlStat, 2, 0x0001);  // soft reset on
    // Ends the reset pulse, so the source register is read with the chip running again and a 0
    // means the latch was emptied by the reset.
    w.wr(regmap::kCtrlStat, 2, 0x0002);
    EXPECT_EQ(w.rd(regmap::kIrqSource), 0u);
}

TEST_F(Irq, BrokenSoftwareInterruptNeverReachesTheSource) {
    Window w = simtest::window("p1");
    sim::setFault("p1.irq.no-software", 1);
    // The mask is opened before the request, so a silent interrupt line below can only come from
    // the missing source bit and not from masking.
    w.wr(regmap::kIrqMask, 4, regmap::kIrqSoftware);
    w.wr(regmap::kCtrlStat, 2, 0x0080);
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqSoftware, 0u);
    EXPECT_FALSE(w.model->interruptAsserted());
    sim::clearFault("p1.irq.no-software");
    // Repeats the identical request with the fault cleared, which proves the write itself was
    // right the first time.
    w.wr(regmap::kCtrlStat, 2, 0x0080);
    EXPECT_EQ(w.rd(regmap::kIrqSource) & regmap::kIrqSoftware, regmap::kIrqSoftware);
}

}  // namespace

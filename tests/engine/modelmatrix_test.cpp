// The chip matrix on the simulated machine's adapter models: each board of
// the description is identified through its own register window (mapped by
// hwaccess), brought to level 2, one port set up and stopped again, and the
// chip de-initialised. What the engine identifies must be what the
// description says about the board.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "enginetest.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxgeinit.h"
#include "hwaccess/hwaccess.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace {

// The device number ties an adapter here to its row in kModels. Keys left out take the model's
// defaults: g2 names no PHY and is still expected as copper, type 4.
const char* const kMachine = R"({
  "adapters": [
    {"name": "xf", "bus": 0, "device": 2, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:02:01"}, {"phy": "xmac-internal", "mac": "02:1D:5A:00:02:02"}]},
    {"name": "xc", "bus": 0, "device": 3, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-external", "mac": "02:1D:5A:00:03:01"}]},
    {"name": "g0", "bus": 0, "device": 4, "chip": "0xB0", "listed": false,
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:04:01"}]},
    {"name": "g1", "bus": 0, "device": 5, "chip": "0xB1", "chipRev": 1, "busWidth": 64, "listed": false,
     "ports": [{"phy": "gm-fibre", "mac": "02:1D:5A:00:05:01"}]},
    {"name": "g2", "bus": 0, "device": 6, "chip": "0xB2", "busClock": 66, "listed": false,
     "ports": [{"mac": "02:1D:5A:00:06:01"}, {"mac": "02:1D:5A:00:06:02"}]},
    {"name": "t3", "bus": 0, "device": 7, "chip": "0xB3", "chipRev": 2, "busKind": "pci", "busWidth": 64,
     "busClock": 66, "listed": false,
     "ports": [{"mac": "02:1D:5A:00:07:01"}, {"mac": "02:1D:5A:00:07:02"}]},
    {"name": "t3x", "bus": 0, "device": 8, "chip": "0xB3", "busKind": "pcix", "busWidth": 64, "busClock": 133,
     "listed": false, "ports": [{"phy": "gm-fibre", "mac": "02:1D:5A:00:08:01"}]},
    {"name": "t4", "bus": 0, "device": 9, "chip": "0xB4", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:09:01"}]},
    {"name": "t5", "bus": 0, "device": 10, "chip": "0xB5", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:0A:01"}]},
    {"name": "t6", "bus": 0, "device": 11, "chip": "0xB6", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:0B:01"}, {"mac": "02:1D:5A:00:0B:02"}]},
    {"name": "t7", "bus": 0, "device": 12, "chip": "0xB7", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:0C:01"}]}
  ]
})";

// One row holds what the engine must find out about the adapter at `device`, plus the queue sizes
// the test hands to it.
struct ModelCase {
    const char* name;
    uint32_t device;
    uint32_t chip, numPorts, ramSize, hostClock;
    uint8_t busType, bus64, bus66, isT2;
    int32_t phyType;
    const char* pmdText;
    const char* connectorText;
    uint8_t mac5;  // last byte of port 0's address
    int32_t q[3];  // port 0's queues
};

// The queue sizes of a row add up to ramSize, as in 80 + 0 + 48 = 128 for B0Copper. The two-port
// XMAC and B2 rows give port 0 only half, 32 + 0 + 32 = 64 of 128, while the two-port B3 and B6
// rows give it the full 128.
const ModelCase kModels[] = {
    {"XmacFibre", 2, 0x0A, 2, 1024, 85, 1, 0, 0, 0, 0, "1000Base-SX", "Duplex-SC", 0x01, {256, 0, 256}},
    {"XmacCopper", 3, 0x0A, 1, 1024, 85, 1, 0, 0, 0, 1, "1000Base-T", "UTP", 0x01, {512, 0, 512}},
    {"B0Copper", 4, 0xB0, 1, 128, 125, 1, 0, 0, 0, 4, "10/100/1000BT", "UTP", 0x01, {80, 0, 48}},
    {"B1Fibre64Bit", 5, 0xB1, 1, 128, 125, 1, 1, 0, 0, 5, "1000Base-SX", "Duplex-LC", 0x01, {64, 0, 64}},
    {"B2TwoPorts66MHz", 6, 0xB2, 2, 128, 125, 1, 0, 1, 0, 4, "10/100/1000BT", "UTP", 0x01, {32, 0, 32}},
    {"B3Pci64At66", 7, 0xB3, 2, 128, 250, 1, 1, 1, 1, 4, "10/100/1000BT", "UTP", 0x01, {64, 0, 64}},
    {"B3PcixFibre", 8, 0xB3, 1, 128, 250, 2, 1, 0, 1, 5, "1000Base-SX", "Duplex-LC", 0x01, {100, 0, 28}},
    {"B4Pcie", 9, 0xB4, 1, 128, 202, 4, 0, 0, 1, 4, "10/100/1000BT", "UTP", 0x01, {64, 0, 64}},
    {"B5Pcie", 10, 0xB5, 1, 128, 0, 4, 0, 0, 1, 4, "10/100/1000BT", "UTP", 0x01, {64, 0, 64}},
    {"B6PcieTwoPorts", 11, 0xB6, 2, 128, 202, 4, 0, 0, 1, 4, "10/100/1000BT", "UTP", 0x01, {64, 0, 64}},
    {"B7FastEthernet", 12, 0xB7, 1, 4, 161, 4, 0, 0, 1, 4, "10/100BT", "UTP", 0x01, {2, 0, 2}},
};

// Without this gtest would print a failing row as raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class ModelMachine : public enginetest::EngineTest {
protected:
    // The machine is booted before HxDgInit opens the handle, and the hooks are emptied so that
    // the init levels run without those another test may have installed.
    void SetUp() override {
        EngineTest::SetUp();
        g_HxGeLayerHooks = HxGeLayerHooks{};
        sim::bootFromText(kMachine, nptest::stateDir());
        ASSERT_EQ(HxDgInit(&handle_), 0u);
    }
    // The window is released while the handle is still open. Regs is zeroed so that the base class
    // does not meet an address that is no longer mapped.
    void TearDown() override {
        if (ctx->Regs) HxDgReleaseMMIO(handle_, ctx->Regs);
        ctx->Regs = 0;
        HxDgDeinit(handle_);
        EngineTest::TearDown();
    }
    // Reads the first base address register at 0x10 and masks off its low 14 bits, type flags
    // included: 0xF0004004 would become 0xF0004000, the start of a 16 KB window. Regs is stored
    // only after both calls succeed, so a failed mapping leaves TearDown nothing to release.
    void mapAdapter(uint32_t dev) {
        uint32_t bar = 0;
        ASSERT_EQ(HxDgPCIReadConfigData(0, dev, 0x10, &bar, 4), 0u);
        uint32_t regs = 0;
        ASSERT_EQ(HxDgInitMMIO(handle_, 0, dev, 0, bar & ~0x3FFFu, 0x4000, &regs), 0u);
        ctx->Regs = regs;
        ctx->PciBus = 0;
        ctx->PciDevice = uint16_t(dev);
    }

private:
    HxDgHandle handle_ = 0;
};

class ModelMatrix : public ModelMachine, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelMatrix, IdentifiedAndTakenThroughTheLevelsOnTheModel) {
    const ModelCase& c = GetParam();
    mapAdapter(c.device);
    testing::internal::CaptureStdout();
    ASSERT_EQ(HxGeInit(ctx, ctx, 0), 0);
    ASSERT_EQ(HxGeInit(ctx, ctx, 1), 0) << "the model holds the IRQ moderation pattern";
    const std::string said = testing::internal::GetCapturedStdout();
    // Chip 0xB5 draws a complaint but both levels still return 0; its row therefore expects a host
    // clock of 0 and everything else as usual.
    EXPECT_EQ(said, c.chip == 0xB5 ? "HxGeInit() called with illegal Chip Id" : "");
    EXPECT_EQ(ctx->ChipId, c.chip);
    EXPECT_EQ(ctx->NumPorts, c.numPorts);
    EXPECT_EQ(ctx->RamSize, c.ramSize);
    EXPECT_EQ(ctx->HostClock, c.hostClock);
    EXPECT_EQ(ctx->BusType, c.busType);
    EXPECT_EQ(ctx->Bus64Bit, c.bus64);
    EXPECT_EQ(ctx->Bus66MHz, c.bus66);
    EXPECT_EQ(ctx->IsT2, c.isT2);
    EXPECT_EQ(ctx->Port[0].PhyType, c.phyType);
    // The address is kept in 16-bit words, low byte first. For device 2 the last two bytes 02:01
    // make the word 0x0102, and the shift leaves 0x01.
    EXPECT_EQ(ctx->Port[0].MacAddr[2] >> 8, c.mac5);
    HxDgSetPmdTexts(ctx);
    EXPECT_STREQ(ctx->PmdText, c.pmdText);
    EXPECT_STREQ(ctx->ConnectorText, c.connectorText);
    if (c.isT2) {  // the older chips have no bus status word
        EXPECT_EQ(HxDgDetectBus(ctx), 0) << "the status word agrees with the bus";
        EXPECT_EQ(ctx->BusType, c.busType);
    }

    ASSERT_EQ(HxGeInit(ctx, ctx, 2), 0);
    // HxGeInitPort takes its queue sizes from the context, so they must be in place before the
    // call. Both Port entries are filled, whatever NumPorts says.
    for (int p = 0; p < 2; ++p) {
        ctx->Port[p].PRxQSize = c.q[0];
        ctx->Port[p].PXSQSize = c.q[1];
        ctx->Port[p].PXAQSize = c.q[2];
    }
    // The capture spans start and stop, since a queue that failed to stop would be reported on
    // stdout.
    testing::internal::CaptureStdout();
    EXPECT_EQ(HxGeInitPort(ctx, ctx, 0), 0);
    HxGeStopPort(ctx, ctx, 0, 3, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the queues stop when told";
    EXPECT_EQ(ctx->Port[0].PortState, 0);
    HxGeDeInit(ctx, ctx);
    EXPECT_EQ(ctx->InitLevel, 0u);
    // The chip comes back from its reset: the next test's I/O initialisation.
    testing::internal::CaptureStdout();
    // HxDgInitIo has to find the chip again from level 0 and bring it to level 1. Its output is
    // captured only to keep it out of the test's own and is not compared.
    HxDgInitIo(ctx);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ctx->InitLevel, 1u);
    EXPECT_EQ(ctx->ChipId, c.chip);
}

// The model's stuck bit in "IRQ mod init value": the basic initialisation
// cannot trust the chip and ends the process.
TEST_F(ModelMachine, StuckIrqModerationBitEndsTheProcessInInitIo) {
    // In this style gtest starts the test program anew for the child, which runs the fixture's
    // SetUp, the fault and the mapping again before it reaches the call.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fault is named after adapter g0, which sits at device 4, so that is the one to map.
    sim::setFault("g0.init.readback", 1);
    mapAdapter(4);
    // The pattern is matched against stderr as a regular expression, hence the escaped brackets.
    // The process exits only in the child; the parent's context stays as mapped and TearDown
    // releases it.
    EXPECT_EXIT(HxDgInitIo(ctx), ::testing::ExitedWithCode(1), "Error in Init I/O \\(2\\)");
}

// gtest accepts only letters, digits and underscores in these names and needs them to be unique,
// which the name column of kModels has to keep.
INSTANTIATE_TEST_SUITE_P(Models, ModelMatrix, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& row) { return row.param.name; });

}  // namespace

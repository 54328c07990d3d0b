// Test 201 on the three family boards: a healthy board measures and prints
// its figures (one line in customer mode, the cache-line walk in advanced
// mode) and leaves the PCI settings as it found them; a slow DMA engine
// gives the number of the queue that waited.
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>

#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/sim.h"

namespace {

using framestest::FrameMachine;

constexpr size_t kXmac = 0, kGmac = 1, kLe = 2;

// The MB/s figures printed, in order.
std::vector<double> rates(const std::string& out) {
    std::vector<double> r;
    static const std::regex kRate(" <-> \t([0-9.]+) MB/s");
    for (std::sregex_iterator i(out.begin(), out.end(), kRate), end; i != end; ++i) r.push_back(std::stod((*i)[1]));
    return r;
}

struct PciSettings {
    uint16_t command = 0;
    uint8_t cls = 0, latency = 0;
    bool operator==(const PciSettings& o) const { return command == o.command && cls == o.cls && latency == o.latency; }
};
PciSettings pci(HxDgAdapterContext* ctx) {
    PciSettings s;
    HxDgOsCfgReadU16(ctx, 0x04, &s.command);
    HxDgOsCfgReadU8(ctx, 0x0C, &s.cls);
    HxDgOsCfgReadU8(ctx, 0x0D, &s.latency);
    return s;
}

class DmaSpeed : public FrameMachine, public ::testing::WithParamInterface<size_t> {
protected:
    int runCustomer() {
        HxDgCallbacks callbacks{};
        callbacks.Print = enginetest::CapturePrint;
        enginetest::g_printed.clear();
        const HxDgRunOptions customer{0, 0};
        return HxDgCoreDispatch(201, &customer, &callbacks);
    }
};

TEST_P(DmaSpeed, CustomerModeMeasuresOnceAndLeavesThePciSettings) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    HxDgOsCfgWriteU8(ctx, 0x0D, 0x20);
    const PciSettings before = pci(ctx);
    HxDgParaSet("speed_lat_time", 0x80);  // written in advanced mode only
    EXPECT_EQ(runCustomer(), 0) << printed();
    const std::vector<double> r = rates(enginetest::g_printed);
    ASSERT_EQ(r.size(), 1u) << printed();
    // Both directions through the bus of the board: more than a trickle,
    // less than the bus can carry.
    EXPECT_GT(r[0], 20.0) << printed();
    EXPECT_LT(r[0], 1100.0) << printed();
    EXPECT_TRUE(pci(ctx) == before);
}

TEST_P(DmaSpeed, AdvancedModeWalksTheCacheLineSizesAndRestoresThem) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    const PciSettings before = pci(ctx);
    HxDgParaSet("speed_sec", 1);
    EXPECT_EQ(run(201), 0) << printed();
    const std::vector<double> r = rates(enginetest::g_printed);
    // 32 steps less the MWI steps below the initial cache-line size (8);
    // the list-element chip outside PCI Express leaves out sizes below 2
    // and, with its 8-byte rule, every misaligned step.
    EXPECT_GE(r.size(), GetParam() == kLe ? 12u : 26u) << printed();
    EXPECT_LE(r.size(), 32u) << printed();
    EXPECT_NE(enginetest::g_printed.find("Start MWI testing with CLS " + std::to_string(before.cls)),
              std::string::npos)
        << printed();
    EXPECT_TRUE(pci(ctx) == before);
}

TEST_P(DmaSpeed, RefusedLoopModesAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    HxDgParaSet("LoopMode", 5);
    EXPECT_EQ(run(201), 0);
    EXPECT_NE(enginetest::g_printed.find("skipped (not supported LoopMode 5)"), std::string::npos) << printed();
}

TEST_P(DmaSpeed, ASlowDmaEngineGivesTheNumberOfTheQueueThatWaited) {
    ASSERT_NO_FATAL_FAILURE(boot(GetParam()));
    sim::setFault(adapter() + ".dma.slow", 100000);
    const int expected = GetParam() == kLe ? 201 : 200;
    EXPECT_EQ(runCustomer(), expected) << printed();
    EXPECT_NE(enginetest::g_printed.find("\nPC <-> board aligned  loop 0\t"), std::string::npos) << printed();
    EXPECT_NE(enginetest::g_printed.find("Encountered error number " + std::to_string(expected)), std::string::npos)
        << printed();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, DmaSpeed, ::testing::Values(kXmac, kGmac, kLe),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                             return std::string(familyboards::kBoards[p.param].name);
                         });

}  // namespace

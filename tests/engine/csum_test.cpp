// The checksum tests on descriptor rings (401/402 and their loop-mode
// variants) on the XMAC and GMAC boards with the cabling each is made for,
// and the checksum faults of the model with the number each gives.
#include "engine/frame/hxdgpara.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/sim.h"

namespace {

using framestest::Cabling;
using framestest::FrameMachine;

constexpr size_t kXmac = 0, kGmac = 1, kLe = 2;

struct Cell {
    size_t board;
    int number;
    Cabling cabling;
};

const Cell kCells[] = {
    {kXmac, 401, Cabling::Wrap},        {kXmac, 402, Cabling::Wrap},       {kGmac, 401, Cabling::Wrap},
    {kGmac, 402, Cabling::Wrap},        {kGmac, 1604, Cabling::Wrap},      {kGmac, 1705, Cabling::Wrap},
    {kXmac, 1604, Cabling::Wrap},       {kGmac, 1802, Cabling::PortToPort}, {kGmac, 1803, Cabling::PortToPort},
    {kXmac, 1802, Cabling::PortToPort}, {kGmac, 2104, Cabling::Repeater},  {kGmac, 2205, Cabling::Repeater},
    {kLe, 401, Cabling::Wrap},
};

class CSumDesc : public FrameMachine, public ::testing::WithParamInterface<Cell> {};

TEST_P(CSumDesc, HealthyBoardPasses) {
    const Cell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(c.board, c.cabling));
    EXPECT_EQ(run(c.number), 0) << printed();
    EXPECT_EQ(enginetest::g_printed.find("Checksum Error"), std::string::npos) << printed();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CSumDesc, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<Cell>& p) {
                             return std::string(familyboards::kBoards[p.param.board].name) + "_" +
                                    std::to_string(p.param.number);
                         });

// A checksum unit that is wrong fails the GMAC board with 411; on the XMAC
// board the mismatch is printed and the test still passes (a known problem of
// that chip's checksum unit).
struct FaultCell {
    size_t board;
    int number;
    const char* fault;
    int expected;
};
const FaultCell kFaults[] = {
    {kGmac, 401, "csum.tx-wrong", 411},     {kGmac, 402, "csum.tx-wrong", 411},
    {kGmac, 401, "csum.rx-off-by-one", 411}, {kGmac, 402, "csum.rx-off-by-one", 411},
    {kXmac, 401, "csum.tx-wrong", 0},
    {kGmac, 402, "desc.rx-drop", 952},
};

class CSumDescFaults : public FrameMachine, public ::testing::WithParamInterface<FaultCell> {};

TEST_P(CSumDescFaults, FaultGivesItsNumber) {
    const FaultCell& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(f.board));
    sim::setFault(adapter() + "." + f.fault, 1);
    EXPECT_EQ(run(f.number), f.expected) << printed();
    if (f.expected == 0) {
        EXPECT_NE(enginetest::g_printed.find("Checksum Error"), std::string::npos) << printed();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, CSumDescFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCell>& p) {
                             std::string n = std::string(familyboards::kBoards[p.param.board].name) + "_" +
                                             std::to_string(p.param.number) + "_" + p.param.fault;
                             for (char& ch : n)
                                 if (ch == '.' || ch == '-') ch = '_';
                             return n;
                         });

}  // namespace

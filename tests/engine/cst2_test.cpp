// The checksum and VLAN tests on list elements (403 and its loop slots, the
// checksum procedures on list-element chips, the multi-packet variant), and
// the list-element offload faults of the model with the number each gives.
#include "engine/frame/hxdgpara.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/sim.h"

namespace {

using framestest::Cabling;
using framestest::FrameMachine;

constexpr size_t kLe = 2;

struct Cell {
    const char* name;
    int number;
    Cabling cabling;
    int multiPacket;  // the parameter MultiPacketChkSum
    int ornell;       // the parameter OrnellOrder
    const char* fault;
    int expected;
    const char* printedText;  // printed on the way (null: nothing asked)
};

const Cell kCells[] = {
    {"vlan_403", 403, Cabling::Wrap, 0, 0, nullptr, 0, "Starting checksum and VLAN test"},
    {"vlan_1607_wrap_plug", 1607, Cabling::Wrap, 0, 0, nullptr, 0, "Starting checksum and VLAN test"},
    {"vlan_401_read", 401, Cabling::Wrap, 0, 0, nullptr, 0, "Starting checksum and VLAN test"},
    {"port_to_port_1805_skips", 1805, Cabling::PortToPort, 0, 0, nullptr, 0, "not supported LoopMode 5"},
    {"multi_packet", 403, Cabling::Wrap, 1, 0, nullptr, 0, "Starting multi packet checksum test"},
    {"tx_sum_wrong", 403, Cabling::Wrap, 0, 0, "le.csum-tx-wrong", 411, "SW computed checksum"},
    {"vlan_not_inserted", 403, Cabling::Wrap, 0, 0, "le.vlan-lost", 413, "packets were looped"},
    {"multi_tx_sum_wrong", 403, Cabling::Wrap, 1, 0, "le.csum-tx-wrong", 411, "TX hardware checksum"},
};

class CSumLe : public FrameMachine, public ::testing::WithParamInterface<Cell> {};

TEST_P(CSumLe, RunGivesItsNumber) {
    const Cell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(kLe, c.cabling));
    HxDgParaSet("MultiPacketChkSum", uint32_t(c.multiPacket));
    HxDgParaSet("OrnellOrder", uint32_t(c.ornell));
    if (c.fault) sim::setFault(adapter() + "." + c.fault, 1);
    EXPECT_EQ(run(c.number), c.expected) << printed();
    if (c.printedText) {
        EXPECT_NE(enginetest::g_printed.find(c.printedText), std::string::npos) << printed();
    }
}

INSTANTIATE_TEST_SUITE_P(ListElements, CSumLe, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<Cell>& p) { return std::string(p.param.name); });

}  // namespace

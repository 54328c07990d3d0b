// The checksum and VLAN tests on list elements (403 and its loop slots, the
// checksum procedures on list-element chips, the multi-packet variant), and
// the list-element offload faults of the model with the number each gives.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/probeengine.h"
#include "engine/testmodules/hxdgcsum.h"
#include "defaultmachine.h"
#include "enginetest.h"
#include "framestest.h"
#include "sim/description.h"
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
    int readOn = 0;           // StopOnError off: the status elements are read on after an error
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
    // The receive sums of one element differ: the same number whether the
    // test stops at the element or reads on to the receive status.
    {"rx_sums_differ", 403, Cabling::Wrap, 0, 0, "le.csum-rx-off-by-one", 415, nullptr},
    {"rx_sums_differ_reading_on", 403, Cabling::Wrap, 0, 0, "le.csum-rx-off-by-one", 415, nullptr, 1},
    // With the carrier last the first frame is no carrier: its first sum is checked all the same.
    {"multi_ornell_rx_sum_wrong", 403, Cabling::Wrap, 1, 1, "le.csum-rx-off-by-one", 411, "RX hardware checksum"},
};

class CSumLe : public FrameMachine, public ::testing::WithParamInterface<Cell> {};

TEST_P(CSumLe, RunGivesItsNumber) {
    const Cell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot(kLe, c.cabling));
    HxDgParaSet("MultiPacketChkSum", uint32_t(c.multiPacket));
    HxDgParaSet("OrnellOrder", uint32_t(c.ornell));
    if (c.readOn) ctx->StopOnError = 0;
    if (c.fault) sim::setFault(adapter() + "." + c.fault, 1);
    EXPECT_EQ(run(c.number), c.expected) << printed();
    if (c.printedText) {
        EXPECT_NE(enginetest::g_printed.find(c.printedText), std::string::npos) << printed();
    }
}

INSTANTIATE_TEST_SUITE_P(ListElements, CSumLe, ::testing::ValuesIn(kCells),
                         [](const ::testing::TestParamInfo<Cell>& p) { return std::string(p.param.name); });

// One packet group put and taken back as the multi-packet test does, on
// port 0 of the list-element board (a chip that keeps the FCS).
class PacketGroup : public FrameMachine {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(boot(kLe));
        HxDgInitIo(ctx);
        ASSERT_EQ(HxDgStartBrd(ctx, 2, 0, 1, 0, 0), 0) << printed();
        HxMacPromiscMode(ctx, ctx, 0, 1);
        const uint32_t txCtrl = hxge::gmReg(0, hxge::kGmTxCtrl);
        HxWr16(ctx, txCtrl, uint16_t(HxRd16(ctx, txCtrl) | 0x2000));
        HxDgLeInitPort(ctx, 0, 128, 128, 128, 128);
        HxWr32(ctx, ctx->Port[0].RxQBase + 0x0434, 0x2000);  // receive sums on
        fcs = (ctx->ChipFlags[1] & 0x2000) ? 4 : 0;
        HxMacSetRxCmd(ctx, ctx, 0, fcs ? 2 : 1);
        tx = HxDgPtr(ctx->PatternArea);
        for (uint32_t i = 0; i < 2 * kSegment; ++i) tx[i] = uint8_t(i * 7 + 3);
    }
    // The next packet back: its length (0 when none came).
    uint32_t receive() {
        uint32_t length = 0;
        uint16_t sum1 = kStart, sum2 = kStart;
        EXPECT_EQ(HxDgRecvCSumPacket(ctx, 0, ctx->DmaArea, kSegment + fcs, &length, &sum1, &sum2), 0) << printed();
        return length;
    }
    static constexpr uint32_t kSegment = 600;
    static constexpr uint16_t kStart = 20, kWrite = 18;
    uint32_t fcs = 0;
    uint8_t* tx = nullptr;
};

// A total of one segment with the carrier last still makes two packets: the
// segment after it goes first, whole, then the carrier.
TEST_F(PacketGroup, ASinglePacketTotalWithTheCarrierLastSendsTwoWholeSegments) {
    ASSERT_EQ(HxDgMultiPktPut(ctx, 0, 1, ctx->PatternArea, kSegment, kSegment, 0x1234, kStart, kStart, kWrite, 1), 2);
    const uint8_t* rx = HxDgPtr(ctx->DmaArea);
    ASSERT_EQ(receive(), kSegment + fcs);
    EXPECT_EQ(std::memcmp(rx, tx + kSegment, kSegment), 0) << "the second segment comes first";
    ASSERT_EQ(receive(), kSegment + fcs);
    EXPECT_EQ(std::memcmp(rx + kWrite + 2, tx + kWrite + 2, kSegment - kWrite - 2), 0) << "then the carrier";
}

}  // namespace

// ---- Every list-element adapter of the default machine ----------------------

namespace {

struct MachineCell {
    const char* adapter;
    int multiPacket, ornell;
    const char* fault;  // without the adapter's name; null: healthy
    int expected;
};
void PrintTo(const MachineCell& c, std::ostream* os) {
    *os << c.adapter << (c.multiPacket ? " multi" : " vlan") << (c.ornell ? " ornell " : " ")
        << (c.fault ? c.fault : "healthy");
}

int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }

class CSumLeMachine : public defaultmachine::Test<MachineCell> {};

TEST_P(CSumLeMachine, RunGivesItsNumber) {
    const MachineCell& c = GetParam();
    startAndSelect(c.adapter);
    ASSERT_FALSE(HasFatalFailure());
    HxDgParaSet("MultiPacketChkSum", uint32_t(c.multiPacket));
    HxDgParaSet("OrnellOrder", uint32_t(c.ornell));
    if (c.fault) sim::setFault(std::string(c.adapter) + "." + c.fault, 1);
    HxDgCallbacks callbacks{};
    callbacks.Print = enginetest::CapturePrint;
    callbacks.Question = confirm;
    enginetest::g_printed.clear();
    const HxDgRunOptions advanced{1, 0};
    const int result = HxDgCoreDispatch(403, &advanced, &callbacks);
    const std::string& out = enginetest::g_printed;
    EXPECT_EQ(result, c.expected) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
}

std::vector<MachineCell> machineCells() {
    std::vector<MachineCell> out;
    for (const char* adapter : {"gmac2-b3", "gmac2-b3r0", "gmac2-b6", "gmac2-b7"}) {
        for (int multi : {0, 1})
            for (int ornell : {0, 1}) {
                if (!multi && ornell) continue;
                out.push_back({adapter, multi, ornell, nullptr, 0});
                out.push_back({adapter, multi, ornell, "le.csum-tx-wrong", 411});
                out.push_back({adapter, multi, ornell, "le.csum-rx-off-by-one", multi ? 411 : 415});
                if (!multi) out.push_back({adapter, multi, ornell, "le.vlan-lost", 413});
            }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(DefaultMachine, CSumLeMachine, ::testing::ValuesIn(machineCells()),
                         [](const ::testing::TestParamInfo<MachineCell>& i) {
                             std::string n = std::string(i.param.adapter) + (i.param.multiPacket ? "_multi" : "_vlan") +
                                             (i.param.ornell ? "_ornell_" : "_") +
                                             (i.param.fault ? i.param.fault : "healthy");
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch))) ch = '_';
                             return n;
                         });

}  // namespace

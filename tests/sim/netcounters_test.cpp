// The network driver's statistics follow the adapter's MAC counters: frames
// the MACs carry show in the per-port counters and, summed over the ports,
// in the standard ones; the engine's clearing of the counters and a chip
// reset do not make the totals go back; a driver started afresh counts from
// zero. Frames go through each MAC's loopback, as the engine's loop tests
// send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adaptertest.h"
#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"
#include "platform/clock.h"
#include "platform/devinst.h"
#include "platform/devio.h"
#include "sim/adapter.h"
#include "sim/frame.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

using namespace hxoid;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kXm = 0x2000, kGm = 0x2800, kPortStride = 0x1000;
uint32_t xm(unsigned port, uint32_t r) { return kXm + port * kPortStride + 2 * r; }
uint32_t gm(unsigned port, uint32_t g) { return kGm + port * kPortStride + g; }

const Bytes kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kMulticast = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};
const Bytes kUnicast = {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x77};

// The adapter's MACs as the engine's loop tests leave them: RAM buffers
// running, MAC out of reset, receiver and transmitter on, the MAC loopback
// closed, the FCS stripped on receive.
struct Loop {
    simtest::Window w;
    bool xmac;

    explicit Loop(const std::string& adapter) : w(simtest::window(adapter)) {
        xmac = w.model->personality().family == sim::Family::Xmac;
    }
    void open(unsigned port) {
        uint32_t rb = 0x0800 + port * 0x80, txAsync = 0x0800 + 0x280 + port * 0x100;
        w.wr(rb + 0x00, 4, 0);
        w.wr(rb + 0x04, 4, 0x0FFF);
        w.wr(txAsync + 0x00, 4, 0x1000);
        w.wr(txAsync + 0x04, 4, 0x1FFF);
        for (uint32_t q : {rb, txAsync}) {
            w.wr(q + 0x28, 1, 2);
            w.wr(q + 0x28, 1, 8);
        }
        if (xmac) {
            w.wr(0x0D18 + port * 0x80, 2, 2);
            w.wr(xm(port, 0x30), 2, 0x10);
            w.wr(xm(port, 0x00), 2, 0x0203);
        } else {
            w.wr(0x0F10 + port * 0x80, 1, 2);
            w.wr(0x0F04 + port * 0x80, 1, 2);
            w.wr(0x0F00 + port * 0x80, 1, 2);
            w.wr(gm(port, 0x0C), 2, 0x2000);
            w.wr(gm(port, 0x04), 2, 0x1A88);
        }
    }
    // Sends a frame of 100 bytes (104 on the line) and lets it come back
    // and be taken from the receive queue, as a receive DMA engine would.
    void send(unsigned port, const Bytes& dest) {
        sim::Frame f;
        f.bytes.assign(100, 0x5A);
        std::copy(dest.begin(), dest.end(), f.bytes.begin());
        ASSERT_TRUE(sim::portTransmit(*w.model, port, sim::TxQueue::Async, std::move(f)));
        plat::clockSleepUs(1000);
        w.rd(0x0008, 4);
        if (sim::portRxPeek(*w.model, port)) sim::portRxPop(*w.model, port);
    }
    // The engine's counter reset (XMAC: the clear command twice; GMAC: every
    // counter read with clear-on-read on), then a soft reset of the chip.
    void clearAndReset(unsigned ports) {
        for (unsigned p = 0; p < ports; ++p) {
            if (xmac) {
                w.wr(xm(p, 0x200), 2, 0x3);
                w.wr(xm(p, 0x200), 2, 0x3);
                continue;
            }
            uint32_t phyAddress = w.rd(gm(p, 0x88), 2);
            w.wr(gm(p, 0x88), 2, phyAddress | 0x20);
            for (uint32_t g = 0x100; g <= 0x258; g += 8) w.rd(gm(p, g), 2);
            w.wr(gm(p, 0x88), 2, phyAddress);
        }
        w.wr(0x0004, 4, 0x1);
        w.wr(0x0004, 4, 0x2);
    }
    // What the counter "Transmit Frames OK" / "Broadcast Frames Xmitted OK" shows.
    uint32_t txShown(unsigned port) {
        if (xmac) {
            w.wr(xm(port, 0x200), 2, 0x30);
            return w.rd(xm(port, 0x280), 2) | w.rd(xm(port, 0x282), 2) << 16;
        }
        return w.rd(gm(port, 0x1C8), 2) | w.rd(gm(port, 0x1CC), 2) << 16;
    }
};

// One get of the adapter's network driver; the reply, empty on an error.
Bytes get(const std::string& adapter, uint32_t oid) {
    plat::DevHandle h = simtest::openNetDriver(adapter);
    EXPECT_NE(h, plat::kInvalidDevHandle);
    Bytes area(kFullMibSize, 0xEE);
    uint32_t returned = 0;
    uint32_t e = plat::deviceRequest(h, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, area.data(), uint32_t(area.size()),
                                     &returned);
    plat::deviceClose(h);
    EXPECT_EQ(e, 0u) << std::hex << oid;
    area.resize(e ? 0 : returned);
    return area;
}

uint64_t u64At(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (size_t i = 0; i < 8 && at + i < b.size(); ++i) v |= uint64_t(b[at + i]) << 8 * i;
    return v;
}
std::vector<uint64_t> perPort(const std::string& adapter, uint32_t oid) {
    Bytes r = get(adapter, oid);
    std::vector<uint64_t> v;
    for (size_t at = 0; at + 8 <= r.size(); at += 8) v.push_back(u64At(r, at));
    return v;
}
uint32_t standard(const std::string& adapter, uint32_t oid) {
    Bytes r = get(adapter, oid);
    EXPECT_EQ(r.size(), 4u) << std::hex << oid;
    return r.size() == 4 ? simtest::u32At(r, 0) : 0;
}

struct Case {
    const char* adapter;
    unsigned ports;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.adapter; }

class NetCounters : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { simtest::boot(); }
};

// Port A sends a broadcast, a multicast and a unicast frame, port B (when
// there is one) two broadcasts; each comes back through the loop.
void traffic(Loop& loop, unsigned ports) {
    loop.send(0, kBroadcast);
    loop.send(0, kMulticast);
    loop.send(0, kUnicast);
    if (ports == 2) {
        loop.send(1, kBroadcast);
        loop.send(1, kBroadcast);
    }
}

TEST_P(NetCounters, FollowTheMacsAndSumOverThePorts) {
    const Case& c = GetParam();
    Loop loop(c.adapter);
    for (unsigned p = 0; p < c.ports; ++p) loop.open(p);
    traffic(loop, c.ports);
    const std::vector<uint64_t> a = c.ports == 2 ? std::vector<uint64_t>{3, 2} : std::vector<uint64_t>{3};
    const std::vector<uint64_t> bcast = c.ports == 2 ? std::vector<uint64_t>{1, 2} : std::vector<uint64_t>{1};
    const std::vector<uint64_t> one = c.ports == 2 ? std::vector<uint64_t>{1, 0} : std::vector<uint64_t>{1};
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX), a);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_BROADCAST), bcast);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_MULTICAST), one);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_UNICAST), one);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_127), a) << "104 bytes on the line";
    std::vector<uint64_t> octets = a;
    for (uint64_t& v : octets) v *= 104;
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_OCTETS), octets);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_RX_BROADCAST), bcast);
    const uint32_t frames = c.ports == 2 ? 5 : 3;
    EXPECT_EQ(standard(c.adapter, OID_GEN_XMIT_OK), frames);
    EXPECT_EQ(standard(c.adapter, OID_GEN_BROADCAST_FRAMES_XMIT), c.ports == 2 ? 3u : 1u);
    EXPECT_EQ(standard(c.adapter, OID_GEN_BROADCAST_FRAMES_RCV), c.ports == 2 ? 3u : 1u);
    // The whole record carries the same per-port values.
    Bytes record = get(c.adapter, OID_ALL_DATA);
    const HxOidAccessOidRow& tx = HxOidAccessOidTable[HxOidAccessFindOid(OID_STAT_TX)];
    for (unsigned p = 0; p < c.ports; ++p) EXPECT_EQ(u64At(record, tx.Offset + p * tx.Stride), a[p]);
    // No MAC counter behind it: the record's value.
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_SYNC), std::vector<uint64_t>(c.ports, 0));
}

TEST_P(NetCounters, TotalsSurviveTheEnginesClearAndAChipReset) {
    const Case& c = GetParam();
    Loop loop(c.adapter);
    for (unsigned p = 0; p < c.ports; ++p) loop.open(p);
    loop.send(0, kBroadcast);
    loop.send(0, kBroadcast);
    loop.clearAndReset(c.ports);
    EXPECT_EQ(loop.txShown(0), 0u) << "the hardware's counters are cleared";
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_BROADCAST)[0], 2u);
    for (unsigned p = 0; p < c.ports; ++p) loop.open(p);
    loop.send(0, kBroadcast);
    EXPECT_EQ(loop.txShown(0), 1u);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX_BROADCAST)[0], 3u);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_RX_OCTETS)[0], 3u * 104);
    EXPECT_EQ(standard(c.adapter, OID_GEN_XMIT_OK), 3u);
}

TEST_P(NetCounters, ADriverStartedAfreshCountsFromZero) {
    const Case& c = GetParam();
    Loop loop(c.adapter);
    loop.open(0);
    loop.send(0, kBroadcast);
    ASSERT_EQ(perPort(c.adapter, OID_STAT_TX)[0], 1u);
    const int node = sim::nodeOfAdapter(c.adapter);
    ASSERT_EQ(plat::changeDevState(node, false), 0u);
    ASSERT_EQ(plat::changeDevState(node, true), 0u);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX)[0], 0u);
    loop.send(0, kBroadcast);
    EXPECT_EQ(perPort(c.adapter, OID_STAT_TX)[0], 1u);
    EXPECT_EQ(loop.txShown(0), 2u) << "the hardware kept counting";
}

INSTANTIATE_TEST_SUITE_P(Adapters, NetCounters,
                         ::testing::Values(Case{"x1", 2}, Case{"g1", 1}, Case{"p1", 2}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.adapter); });

}  // namespace

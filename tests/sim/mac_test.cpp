// The ports' MACs and PHYs of the adapter models, through the register
// window: the PHY management protocols, auto-negotiation against the far
// end, the address filter, FCS and padding, the receive queue's overflow
// rule, the statistics counters and the cable paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adaptertest.h"
#include "platform/clock.h"
#include "platform/operator.h"
#include "sim/adapter.h"
#include "sim/frame.h"
#include "sim/mac.h"
#include "sim/sim.h"
#include "sim/wire.h"
#include "sim/wire_generator.h"
#include "simtest.h"

namespace {

using simtest::Window;

constexpr uint32_t kXm = 0x2000, kGm = 0x2800, kPortStride = 0x1000;
uint32_t xm(unsigned port, uint32_t r) { return kXm + port * kPortStride + 2 * r; }
uint32_t gm(unsigned port, uint32_t g) { return kGm + port * kPortStride + g; }

// One board of each PHY kind, and cables between boards: "xa" port A wraps,
// port B goes nowhere; "xb" (external copper PHY) and "ga" are cabled to each
// other; "gb" has its two ports cabled together; "gf" and "gc" (fibre, 0xB2
// and 0xB3) have a repeater.
const char* const kCabled = R"({
  "adapters": [
    {"name": "xa", "bus": 0, "device": 1, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:00:01", "cable": "wrap"},
               {"phy": "xmac-internal", "mac": "02:1D:5A:00:00:02", "cable": "none"}]},
    {"name": "xb", "bus": 0, "device": 2, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-external", "mac": "02:1D:5A:00:00:11", "cable": "port:ga/0"}]},
    {"name": "ga", "bus": 0, "device": 3, "chip": "0xB0", "listed": false,
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:00:21", "cable": "port:xb/0"}]},
    {"name": "gb", "bus": 0, "device": 4, "chip": "0xB3", "listed": false,
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:00:31", "cable": "port:gb/1"},
               {"phy": "gm-copper", "mac": "02:1D:5A:00:00:32", "cable": "port:gb/0"}]},
    {"name": "gf", "bus": 0, "device": 5, "chip": "0xB2", "listed": false,
     "ports": [{"phy": "gm-fibre", "mac": "02:1D:5A:00:00:41", "cable": "repeater"}]},
    {"name": "gc", "bus": 0, "device": 6, "chip": "0xB3", "listed": false,
     "ports": [{"phy": "gm-fibre", "mac": "02:1D:5A:00:00:51", "cable": "repeater"}]}
  ]
})";

class Mac : public ::testing::Test {
protected:
    void SetUp() override { simtest::boot(); }
    void TearDown() override { sim::clearFaults(); }
};

class Cabled : public ::testing::Test {
protected:
    void SetUp() override { simtest::boot(kCabled); }
    void TearDown() override { sim::clearFaults(); }
};

// A port made ready to carry frames as the engine's port start leaves it:
// the queues' RAM buffers running, the MAC and PHY out of reset, receiver
// and transmitter on, the FCS stripped on receive.
struct Port {
    Window w;
    unsigned port = 0;
    bool xmac = false;

    Port(const std::string& adapter, unsigned p) : w(simtest::window(adapter)), port(p) {
        xmac = w.model->personality().family == sim::Family::Xmac;
        rxRoom(0x1000);
        uint32_t txAsync = 0x0800 + 0x280 + port * 0x100;
        w.wr(txAsync + 0x00, 4, 0x1000);
        w.wr(txAsync + 0x04, 4, 0x1FFF);
        w.wr(txAsync + 0x28, 1, 2);
        w.wr(txAsync + 0x28, 1, 8);
        if (xmac) {
            w.wr(0x0D18 + port * 0x80, 2, 2);
            w.wr(xm(port, 0x00), 2, 0x3);
            w.wr(xm(port, 0x30), 2, 0x10);
            w.wr(0x015C, 4, 0x00050005);  // the external PHYs out of reset
        } else {
            w.wr(0x0F10 + port * 0x80, 1, 2);
            w.wr(0x0F04 + port * 0x80, 1, 2);
            w.wr(0x0F00 + port * 0x80, 1, 2);
            w.wr(gm(port, 0x04), 2, 0x1888);  // clocked at 1000 Mbit/s
            w.wr(gm(port, 0x0C), 2, 0x2000);
        }
    }
    // The receive queue's share of buffer RAM, in quad words.
    void rxRoom(uint32_t quads) {
        uint32_t rb = 0x0800 + port * 0x80;
        w.wr(rb + 0x00, 4, 0);
        w.wr(rb + 0x04, 4, quads - 1);
        w.wr(rb + 0x28, 1, 2);
        w.wr(rb + 0x28, 1, 8);
    }
    uint16_t phyRead(unsigned reg) {
        if (xmac) {
            w.wr(xm(port, 0x34), 2, reg | (externalPhy() ? 0x100 : 0));
            for (int i = 0; i < 100 && externalPhy() && !(w.rd(xm(port, 0), 2) & 0x1000); ++i) plat::clockSleepUs(5);
            return uint16_t(w.rd(xm(port, 0x38), 2));
        }
        w.wr(gm(port, 0x80), 2, reg << 6 | 0x20);
        for (int i = 0; i < 100 && !(w.rd(gm(port, 0x80), 2) & 0x10); ++i) plat::clockSleepUs(5);
        return uint16_t(w.rd(gm(port, 0x84), 2));
    }
    void phyWrite(unsigned reg, uint16_t v) {
        if (xmac) {
            w.wr(xm(port, 0x34), 2, reg | (externalPhy() ? 0x100 : 0));
            w.wr(xm(port, 0x38), 2, v);
            for (int i = 0; i < 100 && (w.rd(xm(port, 0), 2) & 0x0800); ++i) plat::clockSleepUs(5);
            return;
        }
        w.wr(gm(port, 0x84), 2, v);
        w.wr(gm(port, 0x80), 2, reg << 6);
        for (int i = 0; i < 100 && (w.rd(gm(port, 0x80), 2) & 0x08); ++i) plat::clockSleepUs(5);
    }
    bool externalPhy() const { return xmac && w.model->mac.ports[port].phy.flavour() == sim::PhyFlavour::Broadcom; }
    // Lets the line settle: the clock runs past any negotiation.
    void settle() {
        for (int i = 0; i < 40; ++i) {
            plat::clockSleepUs(100000);
            w.rd(0x0008, 4);
        }
    }
    // The test is the only thread on the model, so it calls the frame entries
    // directly, as a DMA engine would; clock readings in between let the
    // model catch up, as the host's polling does.
    bool send(std::vector<uint8_t> bytes, uint32_t flags = 0, uint32_t status = 0) {
        sim::Frame f;
        f.bytes = std::move(bytes);
        f.txFlags = flags;
        f.rxStatus = status;
        return sim::portTransmit(*w.model, port, sim::TxQueue::Async, std::move(f));
    }
    // Time passes (frames finish their line time) and the adapter catches up.
    void pump() {
        plat::clockSleepUs(1000);
        w.rd(0x0008, 4);
    }
    // The oldest frame waiting in the receive queue, taken out of it.
    bool take(sim::Frame* f) {
        pump();
        const sim::Frame* got = sim::portRxPeek(*w.model, port);
        if (!got) return false;
        if (f) *f = *got;
        sim::portRxPop(*w.model, port);
        return true;
    }
    size_t waiting() {
        pump();
        return w.model->mac.ports[port].rxQueue.size();
    }
};

// A frame to `dest` from 02:1D:5A:00:00:99 of `size` bytes without FCS.
std::vector<uint8_t> frameTo(const std::vector<uint8_t>& dest, size_t size = 100) {
    std::vector<uint8_t> f(size, 0);
    for (size_t i = 0; i < size; ++i) f[i] = uint8_t(i * 7);
    std::copy(dest.begin(), dest.end(), f.begin());
    const uint8_t src[6] = {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x99};
    std::copy(src, src + 6, f.begin() + 6);
    return f;
}
const std::vector<uint8_t> kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

uint32_t gmLength(uint32_t status) { return status >> 16; }

// ---- GMAC SMI --------------------------------------------------------------------

constexpr uint16_t kSmiRead = 0x20, kSmiValid = 0x10, kSmiBusy = 0x08;

uint16_t smiCommand(unsigned address, unsigned reg) { return uint16_t(address << 11 | reg << 6); }

// Waits (bounded) until the SMI is no longer busy; the last control value.
uint16_t smiSettle(const Window& w, unsigned port) {
    uint16_t c = 0;
    for (int i = 0; i < 1000; ++i) {
        c = uint16_t(w.rd(gm(port, 0x80), 2));
        if (!(c & kSmiBusy)) break;
        plat::clockSleepUs(5);
    }
    return c;
}

struct SmiCase {
    const char* what;
    const char* adapter;
    unsigned port, address, reg;
    const char* fault;
    bool busyAtEnd, valid;
    uint16_t data;
};
void PrintTo(const SmiCase& c, std::ostream* os) { *os << c.what; }

class Smi : public Mac, public ::testing::WithParamInterface<SmiCase> {};

TEST_P(Smi, ReadCommandEndsAsThePhyAnswers) {
    const SmiCase& c = GetParam();
    if (c.fault) sim::setFault(std::string(c.adapter) + c.fault, 1);
    Window w = simtest::window(c.adapter);
    w.wr(0x0F10 + c.port * 0x80, 1, 2);  // the link out of reset, as chip initialisation does
    uint16_t cmd = uint16_t(smiCommand(c.address, c.reg) | kSmiRead);
    w.wr(gm(c.port, 0x80), 2, cmd);
    uint16_t first = uint16_t(w.rd(gm(c.port, 0x80), 2));
    EXPECT_EQ(first, cmd | kSmiBusy) << "a started read shows busy and its command";
    uint16_t end = smiSettle(w, c.port);
    EXPECT_EQ(bool(end & kSmiBusy), c.busyAtEnd);
    EXPECT_EQ(bool(end & kSmiValid), c.valid);
    if (c.valid) {
        EXPECT_EQ(w.rd(gm(c.port, 0x84), 2), c.data);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Smi,
    ::testing::Values(SmiCase{"gmac id0", "g1", 0, 0, 2, nullptr, false, true, 0x0141},
                      SmiCase{"gmac id1", "g1", 0, 0, 3, nullptr, false, true, 0x0C91},
                      SmiCase{"b3 port B id0", "p1", 1, 0, 2, nullptr, false, true, 0x0141},
                      SmiCase{"no phy at address 1", "g1", 0, 1, 2, nullptr, false, true, 0xFFFF},
                      SmiCase{"stuck busy", "g1", 0, 0, 2, ".smi.stuck", true, false, 0}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// ---- Loop paths ------------------------------------------------------------------

enum class Path { FifoLoop, MacLoop, PhyLoop, Cable };

void closeLoop(Port& p, Path path) {
    switch (path) {
    case Path::FifoLoop:
        if (p.xmac)
            p.w.wr(0x0D18 + p.port * 0x80, 2, 0x0400);
        else
            p.w.wr(0x0F00 + p.port * 0x80, 1, 0x20);
        break;
    case Path::MacLoop:
        if (p.xmac)
            p.w.wr(xm(p.port, 0x00), 2, 0x0203);
        else
            p.w.wr(gm(p.port, 0x04), 2, 0x1A88);
        break;
    case Path::PhyLoop:
        p.phyWrite(0, 0x4140);
        break;
    case Path::Cable:
        p.settle();
        break;
    }
}

struct PathCase {
    const char* what;
    const char* adapter;
    unsigned port;
    Path path;
    bool arrives;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.what; }

class LoopPath : public Cabled, public ::testing::WithParamInterface<PathCase> {};

// The MAC FIFO loop hands back what the DMA engine gathered with the status
// the transmit side carried; the other loops go through the MAC, which
// reports the frame's length in its own status layout.
TEST_P(LoopPath, CarriesTheFrameBackOnlyWhereTheLoopCloses) {
    const PathCase& c = GetParam();
    Port p(c.adapter, c.port);
    closeLoop(p, c.path);
    std::vector<uint8_t> sent = frameTo(kBroadcast, 200);
    ASSERT_TRUE(p.send(sent, 0, 0x11223344));
    sim::Frame got;
    ASSERT_EQ(p.take(&got), c.arrives);
    if (!c.arrives) return;
    // The repeater station sends it back from its own address.
    if (c.path == Path::Cable && std::string(c.adapter) == "gf")
        std::copy(sim::wire::kRepeaterAddress, sim::wire::kRepeaterAddress + 6, sent.begin() + 6);
    EXPECT_EQ(got.bytes, sent);
    if (c.path == Path::FifoLoop)
        EXPECT_EQ(got.rxStatus, 0x11223344u);
    else if (p.xmac)
        EXPECT_EQ(got.rxStatus, 200u << 18) << std::hex << got.rxStatus;
    else
        EXPECT_EQ(got.rxStatus, 200u << 16 | 0x0300) << std::hex << got.rxStatus;  // OK, broadcast
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopPath,
    ::testing::Values(PathCase{"xmac fifo loop", "xa", 1, Path::FifoLoop, true},
                      PathCase{"xmac mac loop", "xa", 1, Path::MacLoop, true},
                      PathCase{"xmac phy loop", "xa", 1, Path::PhyLoop, true},
                      PathCase{"xmac open line", "xa", 1, Path::Cable, false},
                      PathCase{"xmac wrap plug", "xa", 0, Path::Cable, true},
                      PathCase{"gmac fifo loop", "ga", 0, Path::FifoLoop, true},
                      PathCase{"gmac mac loop", "ga", 0, Path::MacLoop, true},
                      PathCase{"gmac phy loop", "ga", 0, Path::PhyLoop, true},
                      PathCase{"fibre repeater returns it", "gf", 0, Path::Cable, true},
                      PathCase{"b3 phy loop port B", "gb", 1, Path::PhyLoop, true}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// The time a frame holds the line follows the rate the MAC is clocked at, to
// the nanosecond:
// the MAC FIFO loop runs at the controller's internal rate whatever the port
// is set to, the GMAC takes its clock from the General Purpose Control speed
// bits (7 and 3), and an XMAC without a link runs at 1000 Mbit/s.
struct RateCase {
    const char* what;
    const char* adapter;
    Path path;
    uint16_t gmSpeedBits;  // General Purpose Control bits 0-3 and 7 (GMAC only)
    unsigned mbps;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.what; }

class LineRate : public Cabled, public ::testing::WithParamInterface<RateCase> {};

TEST_P(LineRate, AFrameTakesItsTimeAtTheMacRate) {
    const RateCase& c = GetParam();
    Port p(c.adapter, 0);
    closeLoop(p, c.path);
    if (!p.xmac) p.w.wr(gm(0, 0x04), 2, (p.w.rd(gm(0, 0x04), 2) & ~0x8Fu) | c.gmSpeedBits);
    // Two large frames back to back: the second starts when the first has
    // left, so the distance between their ends is one frame's line time.
    const size_t size = 9000;
    ASSERT_TRUE(p.send(frameTo(kBroadcast, size)));
    ASSERT_TRUE(p.send(frameTo(kBroadcast, size)));
    const auto& queue = p.w.model->mac.ports[0].txQueue;
    ASSERT_EQ(queue.size(), 2u);
    // FCS (the MAC FIFO loop takes as long as the line would), preamble and gap.
    const uint64_t onLine = size + 4 + 20;
    EXPECT_EQ(queue[1].doneNs - queue[0].doneNs, onLine * 8 * 1000 / c.mbps) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineRate,
    ::testing::Values(RateCase{"gmac fifo loop set to 10", "ga", Path::FifoLoop, 0x0000, 1000},
                      RateCase{"gmac fifo loop set to 1000", "ga", Path::FifoLoop, 0x0088, 1000},
                      RateCase{"gmac mac loop at 1000", "ga", Path::MacLoop, 0x0088, 1000},
                      RateCase{"gmac mac loop at 100", "ga", Path::MacLoop, 0x0008, 100},
                      RateCase{"gmac mac loop at 10", "ga", Path::MacLoop, 0x0000, 10},
                      RateCase{"gmac mac loop forced to 100", "ga", Path::MacLoop, 0x000F, 100},
                      RateCase{"xmac fifo loop", "xa", Path::FifoLoop, 0, 1000},
                      RateCase{"xmac mac loop without a link", "xa", Path::MacLoop, 0, 1000}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

TEST_F(Cabled, AMacInResetTakesNoFrame) {
    Port p("xa", 0);
    p.w.wr(0x0D18, 2, 1);  // the XMAC back into reset
    EXPECT_FALSE(p.send(frameTo(kBroadcast))) << "the frame waits in the DMA engine";
    Port g("ga", 0);
    g.w.wr(gm(0, 0x04), 2, 0x0800);  // transmitter off
    EXPECT_FALSE(g.send(frameTo(kBroadcast)));
}

// ---- Cables ----------------------------------------------------------------------

TEST_F(Cabled, PortToPortReachesTheOtherPortOfTheSameBoard) {
    Port a("gb", 0), b("gb", 1);
    a.settle();
    ASSERT_TRUE(a.send(frameTo(kBroadcast)));
    EXPECT_FALSE(a.take(nullptr)) << "nothing comes back on the sending port";
    EXPECT_TRUE(b.take(nullptr));
}

TEST_F(Cabled, ACableToAnotherAdapterDeliversAtItsNextAccess) {
    Port x("xb", 0), g("ga", 0);
    x.settle();
    g.settle();
    ASSERT_TRUE(x.w.model->mac.ports[0].phy.linkUp());
    ASSERT_TRUE(x.send(frameTo(kBroadcast)));
    x.pump();
    EXPECT_EQ(g.w.model->mac.ports[0].rxQueue.size(), 0u) << "the frame waits for the receiving adapter";
    EXPECT_TRUE(g.take(nullptr));
    ASSERT_TRUE(g.send(frameTo(kBroadcast)));
    EXPECT_TRUE(x.take(nullptr));
}

TEST_F(Cabled, AnAttachedPeerReplacesTheCable) {
    Port p("xa", 0);
    std::vector<std::vector<uint8_t>> heard;
    sim::attachPeer("xa", 0, sim::LinkPeer{}, [&](const std::vector<uint8_t>& f) { heard.push_back(f); });
    p.settle();
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 60)));
    EXPECT_FALSE(p.take(nullptr)) << "the wrap plug is gone";
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].size(), 64u) << "the frame on the line carries its FCS";
    sim::peerSend("xa", 0, heard[0]);
    EXPECT_TRUE(p.take(nullptr));
    sim::detachPeer("xa", 0);
}

// ---- The operator's cables -----------------------------------------------------

// "oa" leaves both ports to the operator, "ob" only port A (port B wraps),
// "oc" is a one-port board; each XMAC fibre, which links through a wrap plug
// as it is. A prompt for "ob" (device 2) comes in between where a case asks.
const char* const kOperated = R"({
  "adapters": [
    {"name": "oa", "bus": 0, "device": 1, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:00:61", "cable": "operator"},
               {"phy": "xmac-internal", "mac": "02:1D:5A:00:00:62", "cable": "operator"}]},
    {"name": "ob", "bus": 0, "device": 2, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:00:71", "cable": "operator"},
               {"phy": "xmac-internal", "mac": "02:1D:5A:00:00:72", "cable": "wrap"}]},
    {"name": "oc", "bus": 0, "device": 3, "chip": "0x0A", "listed": false,
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:00:81", "cable": "operator"}]}
  ]
})";

using plat::CablingPrompt;

struct OperatorCase {
    const char* what;
    const char* adapter;
    uint32_t device;  // the adapter's, for the prompts
    std::vector<CablingPrompt> prompts;
    uint32_t otherDevice;  // prompts for another adapter in between (0: none)
    unsigned sendPort;
    int arrivesAt;  // the port the frame comes back on, -1 nowhere
    bool fromRepeater;
};
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.what; }

class OperatorCable : public ::testing::TestWithParam<OperatorCase> {
protected:
    void SetUp() override { simtest::boot(kOperated); }
};

TEST_P(OperatorCable, HoldsWhatTheLastConfirmedPromptAskedFor) {
    const OperatorCase& c = GetParam();
    for (CablingPrompt prompt : c.prompts) plat::cablingConfirmed(0, c.device, 0, uint32_t(prompt));
    if (c.otherDevice) plat::cablingConfirmed(0, c.otherDevice, 0, uint32_t(CablingPrompt::ExtRepeater));
    Port a(c.adapter, 0);
    Port b(c.adapter, 1);
    Port& from = c.sendPort ? b : a;
    from.settle();
    std::vector<uint8_t> sent = frameTo(kBroadcast, 120);
    ASSERT_TRUE(from.send(sent));
    sim::Frame got;
    const bool atA = a.take(&got);
    const bool atB = !atA && b.take(&got);
    EXPECT_EQ(atA ? 0 : atB ? 1 : -1, c.arrivesAt);
    if (c.arrivesAt < 0) return;
    if (c.fromRepeater) std::copy(sim::wire::kRepeaterAddress, sim::wire::kRepeaterAddress + 6, sent.begin() + 6);
    EXPECT_EQ(got.bytes, sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OperatorCable,
    ::testing::Values(
        OperatorCase{"the loop cable at power on on two operator ports", "oa", 1, {}, 0, 1, 0, false},
        OperatorCase{"a wrap plug at power on on a one-port board", "oc", 3, {}, 0, 0, 0, false},
        OperatorCase{"a wrap plug at power on beside a fixed cable", "ob", 2, {}, 0, 0, 0, false},
        OperatorCase{"repeater after its prompt", "oa", 1, {CablingPrompt::ExtRepeater}, 0, 0, 0, true},
        OperatorCase{"wrap plug replaces the loop cable", "oa", 1, {CablingPrompt::WrapPlug}, 0, 1, 1, false},
        OperatorCase{"loop cable joins A to B again", "oa", 1, {CablingPrompt::WrapPlug, CablingPrompt::LoopCable},
                     0, 0, 1, false},
        OperatorCase{"loop cable joins B to A again", "oa", 1,
                     {CablingPrompt::ExtRepeater, CablingPrompt::LoopCable}, 0, 1, 0, false},
        OperatorCase{"wrap plug replaces the repeater", "oa", 1,
                     {CablingPrompt::ExtRepeater, CablingPrompt::WrapPlug}, 0, 0, 0, false},
        OperatorCase{"another adapter's prompt changes nothing here", "oa", 1, {}, 2, 0, 1, false},
        OperatorCase{"no loop cable when port B is not the operator's", "ob", 2, {CablingPrompt::LoopCable}, 0, 0,
                     0, false},
        OperatorCase{"a fixed wrap plug stays at the repeater prompt", "ob", 2, {CablingPrompt::ExtRepeater}, 0, 1,
                     1, false},
        OperatorCase{"no loop cable on a one-port board", "oc", 3, {CablingPrompt::LoopCable}, 0, 0, 0, false}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

TEST_F(Cabled, LinkDownFaultKeepsEveryLineDeadButTheLoopsWork) {
    sim::setFault("xa.link.down", 1);
    Port p("xa", 0);
    p.settle();
    EXPECT_FALSE(p.w.model->mac.ports[0].phy.linkUp());
    ASSERT_TRUE(p.send(frameTo(kBroadcast)));
    EXPECT_FALSE(p.take(nullptr));
    closeLoop(p, Path::MacLoop);
    ASSERT_TRUE(p.send(frameTo(kBroadcast)));
    EXPECT_TRUE(p.take(nullptr));
}

// The repeater station's filter lets in the broadcast address, its own and
// the group address FF-00-00-00-00-00; a frame to that group goes back to its
// sender, and every frame it returns carries the station's source address.
struct RepeaterCase {
    const char* what;
    std::vector<uint8_t> dest;
    bool answered;
    std::vector<uint8_t> backTo;
};
void PrintTo(const RepeaterCase& c, std::ostream* os) { *os << c.what; }

const std::vector<uint8_t> kSender = {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x99};  // frameTo's source
const std::vector<uint8_t> kStationGroup = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kStation(sim::wire::kRepeaterAddress, sim::wire::kRepeaterAddress + 6);

class RepeaterStation : public Cabled, public ::testing::WithParamInterface<RepeaterCase> {};

TEST_P(RepeaterStation, AnswersWhatItsFilterTakesWithItsOwnSource) {
    const RepeaterCase& c = GetParam();
    Port p("gc", 0);
    p.settle();
    std::vector<uint8_t> sent = frameTo(c.dest, 120);
    ASSERT_TRUE(p.send(sent));
    sim::Frame got;
    ASSERT_EQ(p.take(&got), c.answered);
    if (!c.answered) return;
    ASSERT_EQ(got.bytes.size(), sent.size());
    EXPECT_EQ(std::vector<uint8_t>(got.bytes.begin(), got.bytes.begin() + 6), c.backTo);
    EXPECT_EQ(std::vector<uint8_t>(got.bytes.begin() + 6, got.bytes.begin() + 12), kStation);
    EXPECT_TRUE(std::equal(got.bytes.begin() + 12, got.bytes.end(), sent.begin() + 12)) << "the payload is kept";
    EXPECT_EQ(got.rxStatus & 0x2, 0u) << "the frame comes back with a good FCS";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RepeaterStation,
    ::testing::Values(RepeaterCase{"broadcast goes back as broadcast", kBroadcast, true, kBroadcast},
                      RepeaterCase{"station group goes back to the sender", kStationGroup, true, kSender},
                      RepeaterCase{"own address goes back unchanged", kStation, true, kStation},
                      RepeaterCase{"another group is dropped", {0x01, 0x00, 0x5E, 0x00, 0x00, 0x05}, false, {}},
                      RepeaterCase{"another unicast is dropped", {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x77}, false, {}}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// The generator sends its three kinds of frame once its link is up, and its
// checker tells each way a station can answer wrongly from a right answer.
TEST(Generator, ChecksWhatComesBack) {
    simtest::boot(R"({"adapters": [{"name": "gg", "bus": 0, "device": 1, "chip": "0xB3", "listed": false,
      "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:00:61", "cable": "generator"}]}]})");
    Port p("gg", 0);
    p.settle();
    sim::generatorStart("gg", 0, sim::GeneratorRun{3, 1000, 100});
    p.settle();
    std::vector<std::vector<uint8_t>> got;
    sim::Frame f;
    while (p.take(&f)) got.push_back(f.bytes);  // the port takes every address, its FCS stripped
    ASSERT_EQ(got.size(), 3u);
    const std::vector<uint8_t> gen(sim::wire::kGeneratorAddress, sim::wire::kGeneratorAddress + 6);
    EXPECT_EQ(std::vector<uint8_t>(got[0].begin(), got[0].begin() + 6), kStationGroup);
    EXPECT_EQ(std::vector<uint8_t>(got[1].begin(), got[1].begin() + 6), kBroadcast);
    EXPECT_EQ(std::vector<uint8_t>(got[2].begin(), got[2].begin() + 12),
              std::vector<uint8_t>({0x02, 0x99, 0, 0, 0, 1, 0x02, 0x47, 0x45, 0x4E, 0, 1}));
    // The station's answer: to the sender (the group frame) or as broadcast,
    // from the station's own address.
    auto answer = [&](std::vector<uint8_t> a, bool toSender) {
        if (toSender) std::copy(gen.begin(), gen.end(), a.begin());
        for (uint32_t i = 0; i < 6; ++i) a[6 + i] = uint8_t(p.w.rd(0x0108 + i, 1));
        return a;
    };
    ASSERT_TRUE(p.send(answer(got[1], false)));
    p.pump();
    EXPECT_EQ(sim::generatorReport("gg", 0).lost, 1u) << "frame 1 is missing below frame 2";
    ASSERT_TRUE(p.send(answer(got[0], true)));
    ASSERT_TRUE(p.send(got[1]));  // again, and with the generator's own source
    ASSERT_TRUE(p.send(got[2]));  // a frame the station must drop
    std::vector<uint8_t> damaged = answer(got[0], true);
    damaged[40] ^= 0x10;
    ASSERT_TRUE(p.send(damaged));
    p.pump();
    const sim::GeneratorReport r = sim::generatorReport("gg", 0);
    EXPECT_EQ(r.sent, 3u);
    EXPECT_EQ(r.returned, 2u);
    EXPECT_EQ(r.lost, 0u);
    EXPECT_EQ(r.outOfOrder, 1u);
    EXPECT_EQ(r.duplicates, 1u);
    EXPECT_EQ(r.wrongAddress, 1u);
    EXPECT_EQ(r.strays, 1u);
    EXPECT_EQ(r.corrupted, 1u);
    EXPECT_EQ(r.badFcs, 0u);
}

// ---- Address filter ----------------------------------------------------------------

const std::vector<uint8_t> kOwnA = {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x01};  // the filter's first address
const std::vector<uint8_t> kOwnB = {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x02};  // the second (GMAC) / an exact-match entry (XMAC)
const std::vector<uint8_t> kOther = {0x02, 0x1D, 0x5A, 0x00, 0x00, 0x77};
const std::vector<uint8_t> kGroup = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x05};
const std::vector<uint8_t> kOtherGroup = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x06};

void writeAddress(Port& p, uint32_t first, const std::vector<uint8_t>& a) {
    for (unsigned i = 0; i < 3; ++i) {
        uint16_t word = uint16_t(a[2 * i] | a[2 * i + 1] << 8);
        p.w.wr(p.xmac ? xm(p.port, first + 2 * i) : gm(p.port, first + 4 * i), 2, word);
    }
}

// The hash bit of a group address as a driver computes it for each family,
// with CRC-32 started at all ones and not complemented at the end. XMAC: 63
// minus the low six bits of the reflected CRC. GMAC: the low six bits of the
// CRC run most significant bit first over each byte taken in reverse bit
// order.
unsigned hashBitOf(bool xmac, const std::vector<uint8_t>& a) {
    uint32_t c = 0xFFFFFFFFu;
    if (xmac) {
        for (unsigned i = 0; i < 6; ++i) {
            c ^= a[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return 63 - (c & 0x3F);
    }
    for (unsigned i = 0; i < 6; ++i) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k) b = uint8_t(b | ((a[i] >> k) & 1) << (7 - k));
        c ^= uint32_t(b) << 24;
        for (int k = 0; k < 8; ++k) c = (c << 1) ^ (0x04C11DB7u & (0u - (c >> 31)));
    }
    return c & 0x3F;
}

void setHashBit(Port& p, const std::vector<uint8_t>& a) {
    unsigned bit = hashBitOf(p.xmac, a);
    uint32_t word = bit / 16;
    uint32_t at = p.xmac ? xm(p.port, 0x110 + 2 * word) : gm(p.port, 0x34 + 4 * word);
    p.w.wr(at, 2, p.w.rd(at, 2) | 1u << (bit % 16));
}

enum class Filter { Promiscuous, Addresses, Hash };

struct FilterCase {
    const char* what;
    const char* adapter;
    Filter filter;
    const std::vector<uint8_t>* dest;
    bool accepted;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.what; }

class AddressFilter : public Cabled, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(AddressFilter, KeepsWhatItsSettingsAccept) {
    const FilterCase& c = GetParam();
    Port p(c.adapter, 0);
    closeLoop(p, Path::MacLoop);
    if (p.xmac) {
        writeAddress(p, 0x108, kOwnA);  // station address
        writeAddress(p, 0x80 + 8 * 5, kOwnB);  // exact-match entry 5
        uint32_t mode = c.filter == Filter::Promiscuous ? 0x0008 : c.filter == Filter::Hash ? 0x8000 : 0;
        p.w.wr(xm(0, 0x124), 2, mode);
    } else {
        writeAddress(p, 0x1C, kOwnA);
        writeAddress(p, 0x28, kOwnB);
        uint16_t rx = c.filter == Filter::Promiscuous ? 0x2000 : c.filter == Filter::Hash ? 0xE000 : 0xA000;
        p.w.wr(gm(0, 0x0C), 2, rx);
    }
    setHashBit(p, kGroup);
    ASSERT_TRUE(p.send(frameTo(*c.dest)));
    EXPECT_EQ(p.take(nullptr), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressFilter,
    ::testing::Values(FilterCase{"xmac promiscuous takes any unicast", "xa", Filter::Promiscuous, &kOther, true},
                      FilterCase{"xmac station address", "xa", Filter::Addresses, &kOwnA, true},
                      FilterCase{"xmac exact match entry", "xa", Filter::Addresses, &kOwnB, true},
                      FilterCase{"xmac drops another unicast", "xa", Filter::Addresses, &kOther, false},
                      FilterCase{"xmac broadcast", "xa", Filter::Addresses, &kBroadcast, true},
                      FilterCase{"xmac group without hashing", "xa", Filter::Addresses, &kGroup, false},
                      FilterCase{"xmac group in the hash", "xa", Filter::Hash, &kGroup, true},
                      FilterCase{"xmac group outside the hash", "xa", Filter::Hash, &kOtherGroup, false},
                      FilterCase{"gmac promiscuous takes any unicast", "ga", Filter::Promiscuous, &kOther, true},
                      FilterCase{"gmac source address 1", "ga", Filter::Addresses, &kOwnA, true},
                      FilterCase{"gmac source address 2", "ga", Filter::Addresses, &kOwnB, true},
                      FilterCase{"gmac drops another unicast", "ga", Filter::Addresses, &kOther, false},
                      FilterCase{"gmac broadcast with hashing", "ga", Filter::Hash, &kBroadcast, true},
                      FilterCase{"gmac any group without hashing", "ga", Filter::Addresses, &kOtherGroup, true},
                      FilterCase{"gmac group in the hash", "ga", Filter::Hash, &kGroup, true},
                      FilterCase{"gmac group outside the hash", "ga", Filter::Hash, &kOtherGroup, false}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// A received pause frame: the XMAC keeps it to itself, the GMAC passes it on
// with receive status bit 7 (for its receive FIFO's flush or the host).
struct PauseCase {
    const char* what;
    const char* adapter;
    bool passedOn;
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.what; }

class PauseFrame : public Cabled, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseFrame, ReachesTheReceiveQueueOnlyFromTheGmac) {
    const PauseCase& c = GetParam();
    Port p(c.adapter, 0);
    closeLoop(p, Path::MacLoop);
    if (p.xmac)
        p.w.wr(xm(0, 0x124), 2, 0x0008);  // promiscuous
    else
        p.w.wr(gm(0, 0x0C), 2, 0x2000);
    std::vector<uint8_t> pause = frameTo({0x01, 0x80, 0xC2, 0x00, 0x00, 0x01}, 60);
    const uint8_t tail[] = {0x88, 0x08, 0x00, 0x01, 0x00, 0x01};  // type, pause opcode, pause time
    std::copy(tail, tail + 6, pause.begin() + 12);
    ASSERT_TRUE(p.send(pause));
    sim::Frame got;
    ASSERT_EQ(p.take(&got), c.passedOn);
    if (c.passedOn) {
        EXPECT_EQ(got.rxStatus & 0x0180, 0x0180u) << std::hex << got.rxStatus;  // OK, pause
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PauseFrame,
                         ::testing::Values(PauseCase{"xmac keeps it", "xa", false},
                                           PauseCase{"gmac passes it on", "ga", true},
                                           PauseCase{"second generation passes it on", "gb", true}),
                         [](const auto& i) { return simtest::caseName(i.param.what); });

TEST(Crc, IsTheEthernetCrc) {
    const char* check = "123456789";
    EXPECT_EQ(sim::mac::crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

// ---- FCS and padding -----------------------------------------------------------------

uint32_t fcsOf(const std::vector<uint8_t>& b, size_t n) { return sim::mac::crc32(b.data(), n); }
std::vector<uint8_t> withFcs(std::vector<uint8_t> b) {
    uint32_t fcs = fcsOf(b, b.size());
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(fcs >> (8 * i)));
    return b;
}

struct FcsCase {
    const char* what;
    size_t size;
    uint32_t flags;
    bool ownFcs;     // the host's bytes end with a good FCS
    bool macNoFcs;   // Transmit Control: no FCS
    bool strip;
    bool large;
    uint32_t storedLength;
    uint32_t statusBits;  // GMAC status bits 0-15
};
void PrintTo(const FcsCase& c, std::ostream* os) { *os << c.what; }

class FcsPadding : public Cabled, public ::testing::WithParamInterface<FcsCase> {};

// The MAC pads a short frame to 60 bytes and appends the FCS; the receiver
// checks both and keeps or strips the FCS.
TEST_P(FcsPadding, TheReceiverSeesWhatTheTransmitterMade) {
    const FcsCase& c = GetParam();
    Port p("ga", 0);
    closeLoop(p, Path::MacLoop);
    p.w.wr(gm(0, 0x08), 2, c.macNoFcs ? 0x4000 : 0);
    p.w.wr(gm(0, 0x0C), 2, c.strip ? 0x2000 : 0);
    p.w.wr(gm(0, 0x18), 2, c.large ? 0x0100 : 0);
    std::vector<uint8_t> sent = frameTo(kBroadcast, c.size);
    if (c.ownFcs) sent = withFcs(sent);
    ASSERT_TRUE(p.send(sent, c.flags));
    sim::Frame got;
    ASSERT_TRUE(p.take(&got));
    EXPECT_EQ(got.bytes.size(), c.storedLength);
    EXPECT_EQ(gmLength(got.rxStatus), c.storedLength);
    EXPECT_EQ(got.rxStatus & 0xFFFF & ~0x0200u, c.statusBits) << std::hex << got.rxStatus;
    if (!c.strip && c.statusBits == 0x0100) {
        size_t n = got.bytes.size() - 4;
        EXPECT_EQ(fcsOf(got.bytes, n), simtest::u32At(got.bytes, n)) << "the FCS the MAC appended";
        for (size_t i = std::min(c.size, n); i < n; ++i) EXPECT_EQ(got.bytes[i], 0) << "padding at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FcsPadding,
    ::testing::Values(FcsCase{"short frame padded", 20, 0, false, false, false, false, 64, 0x0100},
                      FcsCase{"short frame unpadded is a fragment", 20, sim::kTxNoPad, false, false, false, false, 24,
                              0x0008},
                      FcsCase{"host fcs kept", 100, sim::kTxNoFcs, true, false, false, false, 104, 0x0100},
                      FcsCase{"host without fcs", 100, sim::kTxNoFcs, false, false, false, false, 100, 0x0002},
                      FcsCase{"mac told no fcs", 100, 0, false, true, false, false, 100, 0x0002},
                      FcsCase{"fcs stripped", 100, 0, false, false, true, false, 100, 0x0100},
                      FcsCase{"1514 bytes fit", 1514, 0, false, false, true, false, 1514, 0x0100},
                      FcsCase{"1515 bytes too long", 1515, 0, false, false, true, false, 1515, 0x0010},
                      FcsCase{"large frames on", 9000, 0, false, false, true, true, 9000, 0x0100}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// ---- The receive queue ------------------------------------------------------------

// Each frame takes its bytes in quad words and a quad word of status; what
// does not fit is lost and counted as a FIFO overflow, nothing else is.
TEST_F(Cabled, TheReceiveQueueDropsOnlyWhatDoesNotFit) {
    Port p("ga", 0);
    closeLoop(p, Path::MacLoop);
    p.rxRoom(2 * (1520 / 8 + 1) + 10);  // two frames of 1514 bytes and a little
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.send(frameTo(kBroadcast, 1514)));
    EXPECT_EQ(p.waiting(), 2u);
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 60))) << "a small frame still fits";
    EXPECT_EQ(p.waiting(), 3u);
    EXPECT_EQ(p.w.rd(gm(0, 0x1B0), 2), 1u) << "Rx FIFO overflow Event";
    ASSERT_TRUE(p.take(nullptr));
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 1514))) << "the room a taken frame leaves";
    EXPECT_EQ(p.waiting(), 3u);
}

TEST_F(Cabled, AReceiveQueueInResetHoldsNothing) {
    Port p("xa", 0);
    closeLoop(p, Path::MacLoop);
    p.w.wr(0x0828, 1, 1);
    ASSERT_TRUE(p.send(frameTo(kBroadcast)));
    EXPECT_FALSE(p.take(nullptr));
}

// ---- Statistics counters --------------------------------------------------------------

uint32_t xmCounter(Port& p, uint32_t r) { return p.w.rd(xm(p.port, r), 2) | p.w.rd(xm(p.port, r + 2), 2) << 16; }

// The XMAC's counter registers show the snapshot of the last update command.
TEST_F(Cabled, XmacCountersShowTheLastSnapshot) {
    Port p("xa", 0);
    closeLoop(p, Path::MacLoop);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.send(frameTo(kBroadcast, 100)));
    p.pump();  // their line time passes: the frames are back
    EXPECT_EQ(xmCounter(p, 0x280), 0u) << "not updated yet";
    p.w.wr(xm(0, 0x200), 2, 0x30);
    EXPECT_EQ(p.w.rd(xm(0, 0x200), 2) & 0x30, 0u) << "the update is done";
    EXPECT_EQ(xmCounter(p, 0x280), 3u) << "Transmit Frames OK";
    EXPECT_EQ(xmCounter(p, 0x28C), 3u) << "Bcast Frames trans ok";
    EXPECT_EQ(xmCounter(p, 0x300), 3u) << "Rx ok Frame";
    EXPECT_EQ(xmCounter(p, 0x36C), 3u) << "128 Byte RX Frame Cnt (104 bytes on the line)";
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 100)));
    EXPECT_EQ(xmCounter(p, 0x280), 3u);
    p.w.wr(xm(0, 0x200), 2, 0x03);
    EXPECT_EQ(xmCounter(p, 0x280), 0u) << "cleared";
    p.w.wr(xm(0, 0x200), 2, 0x30);
    EXPECT_EQ(xmCounter(p, 0x300), 0u);
}

// A GMAC counter is read low half first, which latches the high half; with
// PHY Address bit 5 the read clears it.
TEST_F(Cabled, GmacCountersLatchTheHighHalfAndClearOnReadWhenAsked) {
    Port p("ga", 0);
    closeLoop(p, Path::MacLoop);
    auto& count = p.w.model->mac.ports[0].gmCount;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(p.send(frameTo(kBroadcast, 100)));
    p.pump();  // their line time passes: the frames are back
    EXPECT_EQ(p.w.rd(gm(0, 0x1C8), 2), 2u) << "Broadcast Frames Xmitted OK";
    EXPECT_EQ(p.w.rd(gm(0, 0x108), 2), 2u) << "Broadcast Frames Received OK";
    EXPECT_EQ(p.w.rd(gm(0, 0x108), 2), 2u) << "kept without clear-on-read";
    count[sim::mac::kGmRxOctetsLow] = 0x0001FFFF;
    EXPECT_EQ(p.w.rd(gm(0, 0x130), 2), 0xFFFFu);
    count[sim::mac::kGmRxOctetsLow] = 0x00020000;
    EXPECT_EQ(p.w.rd(gm(0, 0x134), 2), 1u) << "the high half latched by the low-half read";
    p.w.wr(gm(0, 0x88), 2, 0x20);
    EXPECT_EQ(p.w.rd(gm(0, 0x108), 2), 2u);
    EXPECT_EQ(p.w.rd(gm(0, 0x108), 2), 0u) << "cleared by the read";
}

// ---- Receive faults --------------------------------------------------------------------

struct RxFaultCase {
    const char* what;
    const char* fault;
    int64_t value;
    bool arrives;
    uint32_t length;
    bool fcsError;
};
void PrintTo(const RxFaultCase& c, std::ostream* os) { *os << c.what; }

class RxFault : public Cabled, public ::testing::WithParamInterface<RxFaultCase> {};

TEST_P(RxFault, TheFrameArrivesAsBrokenHardwareLeavesIt) {
    const RxFaultCase& c = GetParam();
    sim::setFault(std::string("ga") + c.fault, c.value);
    Port p("ga", 0);
    closeLoop(p, Path::MacLoop);
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 200)));
    sim::Frame got;
    ASSERT_EQ(p.take(&got), c.arrives);
    if (!c.arrives) return;
    EXPECT_EQ(got.bytes.size(), c.length);
    EXPECT_EQ(bool(got.rxStatus & 0x2), c.fcsError) << std::hex << got.rxStatus;
    EXPECT_EQ(bool(got.rxStatus & 0x100), !c.fcsError);
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 200)));
    EXPECT_EQ(p.take(&got), std::string(c.fault) != ".mac.rx-dead") << "a counting fault takes one frame";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RxFault,
    ::testing::Values(RxFaultCase{"dropped", ".mac.rx-drop", 1, false, 0, false},
                      RxFaultCase{"corrupted", ".mac.rx-corrupt", 1, true, 200, true},
                      RxFaultCase{"truncated", ".mac.rx-truncate", 1, true, 98, true},  // half the line, less the stripped 4
                      RxFaultCase{"port receives nothing", ".mac.rx-dead", 1, false, 0, false}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// ---- Auto-negotiation against the far end ---------------------------------------------

sim::LinkPeer peer(uint8_t abilities, bool pause = true, bool asym = true, bool autoneg = true, bool master = false) {
    sim::LinkPeer p;
    p.abilities = abilities;
    p.pause = pause;
    p.asymPause = asym;
    p.autoneg = autoneg;
    p.master = master;
    return p;
}

struct AnegCase {
    const char* what;
    const char* adapter;
    unsigned port;
    uint16_t advertise, gigabit;  // registers 4 and 9 (0: left as after reset)
    sim::LinkPeer far;
    bool up;
    unsigned reg;                 // the register with the result
    uint16_t mask, value;
};
void PrintTo(const AnegCase& c, std::ostream* os) { *os << c.what; }

class Aneg : public Cabled, public ::testing::WithParamInterface<AnegCase> {};

// Abilities: 1 10 half, 2 10 full, 4 100 half, 8 100 full, 16 1000 half, 32 1000 full.
TEST_P(Aneg, ResolvesWhatBothEndsOffer) {
    const AnegCase& c = GetParam();
    Port p(c.adapter, c.port);
    sim::attachPeer(c.adapter, c.port, c.far, nullptr);
    if (c.gigabit) p.phyWrite(9, c.gigabit);
    if (c.advertise) p.phyWrite(4, c.advertise);
    p.phyWrite(0, 0x1340);  // auto-negotiation on, restart
    p.settle();
    EXPECT_EQ(bool(p.phyRead(1) & 0x0004), c.up) << "link status";
    uint16_t v = p.phyRead(c.reg);
    EXPECT_EQ(v & c.mask, c.value) << std::hex << "register 0x" << c.reg << " = 0x" << v;
    sim::detachPeer(c.adapter, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Aneg,
    ::testing::Values(
        // GM PHY copper, specific status 0x11: speed 14-15, full 13, resolved 11, link 10, pause tx 3 / rx 2.
        AnegCase{"gm copper best common mode", "ga", 0, 0x0DE1, 0, peer(0x3F), true, 0x11, 0xEC0C, 0xAC0C},
        AnegCase{"gm copper peer only 100", "ga", 0, 0x0DE1, 0, peer(0x0C), true, 0x11, 0xEC0C, 0x6C0C},
        AnegCase{"gm copper own 10 half without pause", "ga", 0, 0x0021, 0x0000 | 0x0001, peer(0x3F), true, 0x11,
                 0xEC0C, 0x0C00},
        AnegCase{"gm copper asymmetric pause: remote sends", "ga", 0, 0x0DE1, 0, peer(0x3F, false, true), true, 0x11,
                 0x000C, 0x0004},
        AnegCase{"gm copper asymmetric pause: local sends", "ga", 0, 0x09E1, 0, peer(0x3F, true, true), true, 0x11,
                 0x000C, 0x0008},
        AnegCase{"gm copper nothing in common", "ga", 0, 0x0061, 0x0001, peer(0x0C), false, 0x11, 0x0C00, 0},
        AnegCase{"gm copper parallel detection of a forced 100", "ga", 0, 0, 0, peer(0x08, true, true, false), true,
                 0x11, 0xEC00, 0x4C00},
        AnegCase{"gm copper both manual masters fault", "ga", 0, 0, 0x1B00, peer(0x3F, true, true, true, true), false,
                 0x0A, 0x8000, 0x8000},
        AnegCase{"gm copper manual slave to a master", "ga", 0, 0, 0x1300, peer(0x3F, true, true, true, true), true,
                 0x0A, 0xCC00, 0x0C00},
        AnegCase{"gm copper automatic role to a manual master", "ga", 0, 0, 0x0300, peer(0x3F, true, true, true, true),
                 true, 0x0A, 0xC000, 0x0000},
        AnegCase{"gm copper automatic roles: the port's seed masters", "ga", 0, 0, 0x0300, peer(0x3F), true, 0x0A,
                 0xC000, 0x4000},
        AnegCase{"gm copper far end switched off", "ga", 0, 0, 0, [] {
                     sim::LinkPeer p;
                     p.present = false;
                     return p;
                 }(), false, 0x11, 0x0400, 0},
        // Chip 0xB3's GM PHY shows the pause result in bits 8-9.
        AnegCase{"b3 copper pause in bits 8-9", "gb", 0, 0x0DE1, 0, peer(0x3F), true, 0x11, 0xEF0C, 0xAF00},
        // GM PHY fibre: 1000Base-X.
        AnegCase{"gm fibre full duplex", "gf", 0, 0, 0, peer(0x3F), true, 0x11, 0xEC0C, 0xAC0C},
        AnegCase{"gm fibre half duplex only", "gf", 0, 0x01C0, 0, peer(0x3F), true, 0x11, 0xEC00, 0x8C00},
        // XMAC internal PHY, resolved ability 0x10: 0x20 full, 0x40 half; partner in register 5.
        AnegCase{"xmac internal full duplex", "xa", 0, 0, 0, peer(0x3F), true, 0x10, 0x0060, 0x0020},
        AnegCase{"xmac internal half duplex", "xa", 0, 0x0040, 0, peer(0x3F), true, 0x10, 0x0060, 0x0040},
        AnegCase{"xmac internal partner abilities", "xa", 0, 0, 0, peer(0x30, true, false), true, 0x05, 0x41E0,
                 0x40E0},
        // External copper PHY, auxiliary status summary 0x19: HCD 8-10, pause rx 1 / tx 0.
        AnegCase{"external copper 1000 full", "xb", 0, 0x0C01, 0x0700, peer(0x3F), true, 0x19, 0x0703, 0x0703},
        AnegCase{"external copper 1000 half", "xb", 0, 0x0001, 0x0500, peer(0x3F), true, 0x19, 0x0703, 0x0600}),
    [](const auto& i) { return simtest::caseName(i.param.what); });

// The link comes up a while after the line settled, not at once.
TEST_F(Cabled, ALinkNeedsTheNegotiationTime) {
    Port p("ga", 0);
    sim::attachPeer("ga", 0, peer(0x3F), nullptr);
    p.phyWrite(0, 0x1340);
    plat::clockSleepUs(100000);
    EXPECT_FALSE(p.phyRead(1) & 0x0004);
    p.settle();
    EXPECT_TRUE(p.phyRead(1) & 0x0004);
    EXPECT_EQ(p.phyRead(0x13) & 0x0C00, 0x0C00) << "negotiation done and link changed";
    EXPECT_EQ(p.phyRead(0x13), 0) << "the interrupt status clears when read";
    sim::detachPeer("ga", 0);
}

// A PHY reset clears itself and starts the line again.
TEST_F(Cabled, APhyResetClearsItselfAndDropsTheLink) {
    Port p("gb", 0), other("gb", 1);
    p.settle();
    ASSERT_TRUE(p.phyRead(0x11) & 0x0400);
    p.phyWrite(0, 0x9140);
    EXPECT_EQ(p.phyRead(0) & 0x8000, 0);
    EXPECT_FALSE(p.phyRead(0x11) & 0x0400);
    p.settle();
    EXPECT_TRUE(p.phyRead(0x11) & 0x0400);
}

// Chip 0xB3's GM PHY banks registers by the page in register 0x16.
TEST_F(Cabled, B3PagesKeepTheirOwnRegisters) {
    Port p("gb", 0);
    p.phyWrite(0x10, 0x0068);
    p.phyWrite(0x16, 3);
    p.phyWrite(0x10, 0x1777);
    EXPECT_EQ(p.phyRead(0x10), 0x1777);
    p.phyWrite(0x16, 0);
    EXPECT_EQ(p.phyRead(0x10), 0x0068);
    EXPECT_EQ(p.phyRead(2), 0x0141);
}

// ---- XMAC PHY port ------------------------------------------------------------------

TEST_F(Cabled, XmacPhyPortAnswersAtOnceForTheInternalPhyAndAfterAFrameForTheExternal) {
    Port in("xa", 0);
    in.w.wr(xm(0, 0x34), 2, 2);
    EXPECT_EQ(in.w.rd(xm(0, 0x38), 2), 0xD41Cu);
    EXPECT_EQ(in.w.rd(xm(0, 0x00), 2) & 0x1800, 0u) << "no busy, no ready for the internal PHY";

    Port ex("xb", 0);
    ex.w.wr(xm(0, 0x34), 2, 0x100 | 2);
    EXPECT_EQ(ex.w.rd(xm(0, 0x00), 2) & 0x1800, 0x0800u) << "busy while the frame runs";
    EXPECT_EQ(ex.phyRead(2), 0x0020);
    EXPECT_EQ(ex.phyRead(3), 0x6044);
    ex.phyWrite(0x1B, 0x1234);
    EXPECT_EQ(ex.phyRead(0x1B), 0x1234);
    ex.w.wr(xm(0, 0x34), 2, 0x200 | 2);
    EXPECT_EQ(ex.w.rd(xm(0, 0x38), 2), 0xFFFFu) << "no PHY at address 2";
}

TEST_F(Cabled, XmacPhyPortStuckKeepsItsBusyBit) {
    sim::setFault("xb.phy.stuck", 1);
    Port ex("xb", 0);
    ex.w.wr(xm(0, 0x34), 2, 0x100 | 2);
    plat::clockSleepUs(10000);
    EXPECT_EQ(ex.w.rd(xm(0, 0x00), 2) & 0x1800, 0x0800u);
}

TEST_F(Cabled, TheTimeStampTimerRunsOnlyOnceSwitchedOnAndHoldsWhatIsWritten) {
    Port p("ga", 0);
    p.w.wr(0x0E14, 4, 1000);
    plat::clockSleepUs(1000);
    EXPECT_EQ(p.w.rd(0x0E14, 4), 1000u);
    p.w.wr(0x0E18, 1, 5);
    plat::clockSleepUs(1000);
    EXPECT_GE(p.w.rd(0x0E14, 4), 1000u + 125u * 1000u) << "counts at the core clock";
    p.w.wr(0x0E18, 1, 3);
    uint32_t stopped = p.w.rd(0x0E14, 4);
    plat::clockSleepUs(1000);
    EXPECT_EQ(p.w.rd(0x0E14, 4), stopped);
}

// A counter that wraps shows in its event register: the XMAC's by counter
// number, the GMAC's clear when read.
TEST_F(Cabled, AWrappingCounterShowsInItsEventRegister) {
    Port x("xa", 0);
    closeLoop(x, Path::MacLoop);
    x.w.model->mac.ports[0].xmLive[0] = 0xFFFFFFFF;  // "Transmit Frames OK"
    ASSERT_TRUE(x.send(frameTo(kBroadcast)));
    EXPECT_EQ(xmCounter(x, 0x208), 1u) << "TX Counter Event bit 0";
    EXPECT_EQ(xmCounter(x, 0x204), 0u);
    x.w.wr(xm(0, 0x200), 2, 0x02);
    EXPECT_EQ(xmCounter(x, 0x208), 0u) << "cleared with the transmit counters";

    Port g("ga", 0);
    closeLoop(g, Path::MacLoop);
    g.w.model->mac.ports[0].gmCount[sim::mac::kGmRxBroadcast] = 0xFFFFFFFF;
    g.w.model->mac.ports[0].gmCount[sim::mac::kGmTxBroadcast] = 0xFFFFFFFF;
    ASSERT_TRUE(g.send(frameTo(kBroadcast)));
    g.pump();  // the frame's line time passes: it is back
    EXPECT_EQ(g.w.rd(gm(0, 0x48), 2), 1u << 1) << "Rx Overflow IRQ: broadcast frames received";
    EXPECT_EQ(g.w.rd(gm(0, 0x44), 2), 1u << 1) << "Tx Overflow IRQ: broadcast frames sent";
    EXPECT_EQ(g.w.rd(gm(0, 0x48), 2), 0u) << "clear on read";
}

TEST_F(Mac, SmiWriteReachesThePhyOnceBusyClears) {
    Window w = simtest::window("g1");
    w.wr(0x0F10, 1, 2);
    w.wr(gm(0, 0x84), 2, 0x0DE1);
    w.wr(gm(0, 0x80), 2, smiCommand(0, 4));
    EXPECT_EQ(w.rd(gm(0, 0x80), 2) & (kSmiBusy | kSmiValid), kSmiBusy);
    EXPECT_EQ(smiSettle(w, 0) & (kSmiBusy | kSmiValid), 0) << "a write ends without read data";
    w.wr(gm(0, 0x80), 2, smiCommand(0, 4) | kSmiRead);
    smiSettle(w, 0);
    EXPECT_EQ(w.rd(gm(0, 0x84), 2), 0x0DE1u);
}

// The XMAC's internal PHY locks to a signal at once (General Purpose bit 0
// clear, Interrupt Source bit 11 clear) and reports the end of a
// negotiation once in Interrupt Source bit 7.
TEST_F(Cabled, XmacInternalPhySyncsAtOnceAndReportsTheNegotiationOnce) {
    Port wrapped("xa", 0), open("xa", 1);
    wrapped.pump();
    EXPECT_EQ(wrapped.w.rd(xm(0, 0x40), 2) & 1, 0u) << "in sync";
    EXPECT_EQ(wrapped.w.rd(xm(0, 0x48), 2) & 0x0880, 0u) << "in sync, not negotiated yet";
    EXPECT_EQ(open.w.rd(xm(1, 0x40), 2) & 1, 1u) << "no signal on an open line";
    EXPECT_EQ(open.w.rd(xm(1, 0x48), 2) & 0x0800, 0x0800u);
    wrapped.settle();
    EXPECT_EQ(wrapped.w.rd(xm(0, 0x48), 2) & 0x0880, 0x0080u) << "negotiation done";
    EXPECT_EQ(wrapped.w.rd(xm(0, 0x48), 2) & 0x0080, 0u) << "cleared by the read";
}

// On chip 0xB3 a fibre PHY's line registers are those of page 1.
TEST_F(Cabled, B3FibreLineRegistersSitOnPageOne) {
    Port p("gc", 0);
    p.phyWrite(0, 0x1340);
    p.settle();
    EXPECT_EQ(p.phyRead(0x11) & 0x0400, 0) << "page 0 holds settings only";
    p.phyWrite(0x16, 1);
    p.phyWrite(0, 0x1340);
    p.settle();
    EXPECT_EQ(p.phyRead(0x11) & 0xEC00, 0xAC00) << "1000 Mbit/s full duplex, resolved, link";
}

// The MAC takes frames into its transmit queue while they fit; the DMA
// engine keeps the rest until the line has sent what the queue holds (a
// frame of 9000 bytes takes 72 us on the line).
TEST_F(Cabled, AFullTransmitQueueTakesNoMoreUntilTheLineSentItsFrames) {
    Port p("ga", 0);
    closeLoop(p, Path::MacLoop);
    p.w.wr(gm(0, 0x18), 2, 0x0100);  // large frames
    uint32_t txAsync = 0x0800 + 0x280;
    p.w.wr(txAsync + 0x04, 4, 0x1000 + 2 * (9008 / 8) - 1);  // room for two frames of 9000 bytes
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 9000)));
    ASSERT_TRUE(p.send(frameTo(kBroadcast, 9000)));
    EXPECT_FALSE(p.send(frameTo(kBroadcast, 9000)));
    EXPECT_EQ(p.waiting(), 2u) << "both frames went round the loop";
    EXPECT_TRUE(p.send(frameTo(kBroadcast, 9000)));
}

}  // namespace

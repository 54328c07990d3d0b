// The descriptor engine of the descriptor-ring chips: which descriptors a
// queue takes (OWN, start, stop, reset, the poll timer), what it writes back
// for transmitted and received frames, and DMA that leaves the arena.
//
// The port's MAC is replaced by a stand-in of this program (the frame.h
// functions), so that the frames the queues hand over and take are the test's.
#include <gtest/gtest.h>

#include <cstring>

#include "adaptertest.h"
#include "platform/clock.h"
#include "sim/arena.h"
#include "sim/desc.h"
#include "sim/frame.h"
#include "sim/sim.h"
#include "simtest.h"
#include "standinmac.h"

namespace {

using simtest::g_mac;
using simtest::StandInMac;
using simtest::Window;

// Queue slots (queue base / 0x80) and their register blocks.
constexpr unsigned kRx0 = 0, kRx1 = 1, kSync0 = 4, kAsync0 = 5, kAsync1 = 7;
uint32_t q(unsigned slot) { return 0x400 + slot * 0x80; }
constexpr uint32_t kCurrAddr = 0x20, kCsr = 0x34;
constexpr uint32_t kReleaseResets = 0x002AAA00, kHoldResets = 0x00155500;
constexpr uint32_t kStart = 0x10, kStop = 0x20, kAckEof = 0x04, kIdle = 1u << 24;
constexpr uint32_t kIrqSource = 0x0008, kHwErrSource = 0x0010;
constexpr uint32_t kOwn = 1u << 31, kStf = 1u << 30, kEof = 1u << 29, kIrqAtEof = 1u << 28, kStatusValid = 1u << 25;
constexpr uint32_t kPlain = 0x00550000;
constexpr uint32_t kPollInit = 0x0E00, kPollControl = 0x0E08;
// Offsets in the test's block: the ring, then 2 KB buffers.
constexpr uint32_t kRing = 0x0000, kBuffers = 0x2000;

class Descriptors : public ::testing::Test {
protected:
    void SetUp() override {
        g_mac = StandInMac{};
        plat::clockSetMode(plat::ClockMode::Fast);
        simtest::boot();
        ASSERT_TRUE(sim::arenaAlloc(64 * 1024, &mem));
    }
    void use(const char* adapter) { w = simtest::window(adapter); }

    uint8_t* at(uint32_t offset) const { return reinterpret_cast<uint8_t*>(uintptr_t(mem.user + offset)); }
    uint32_t phys(uint32_t offset) const { return mem.phys + offset; }
    uint32_t word(uint32_t offset) const {
        uint32_t v;
        std::memcpy(&v, at(offset), 4);
        return v;
    }
    void setWord(uint32_t offset, uint32_t v) const { std::memcpy(at(offset), &v, 4); }

    // A ring of n descriptors at ring + 40 i, buffer i at kBuffers + ring +
    // 2048 i, all with the host (OWN clear).
    void buildRing(uint32_t ring, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
            uint32_t d = ring + 40 * i;
            std::memset(at(d), 0, 40);
            setWord(d, kPlain);
            setWord(d + 0x04, phys(ring + 40 * ((i + 1) % n)));
            setWord(d + 0x08, phys(buffer(ring, i)));
            setWord(d + 0x1C, 0x80000000);
        }
    }
    void give(uint32_t ring, unsigned i, uint32_t control, uint32_t length) const {
        setWord(ring + 40 * i, kOwn | kPlain | control | length);
    }
    static uint32_t buffer(uint32_t ring, unsigned i) { return kBuffers + ring + 2048 * i; }
    // The engine's set-up of a queue: resets released, ring start written.
    void point(unsigned slot, uint32_t ring) const {
        w.wr(q(slot) + kCsr, 4, kReleaseResets);
        w.wr(q(slot) + kCurrAddr, 4, phys(ring));
        w.wr(q(slot) + kCurrAddr + 4, 4, 0);
    }
    void start(unsigned slot) const { w.wr(q(slot) + kCsr, 4, kStart); }
    uint32_t current(unsigned slot) const { return w.rd(q(slot) + kCurrAddr); }

    Window w;
    sim::ArenaBlock mem;
};

// ---- transmit: ownership, start, stop, reset --------------------------------------

TEST_F(Descriptors, ATransmitQueueSendsWhatItOwnsAndStopsAtTheFirstHostDescriptor) {
    use("x1");
    buildRing(kRing, 4);
    for (unsigned i = 0; i < 3; ++i) std::memset(at(buffer(kRing, i)), 0x10 + i, 64);
    give(kRing, 0, kStf | kEof, 64);
    give(kRing, 1, kStf | kEof | kIrqAtEof, 60);
    setWord(kRing + 0x10, 0x11223344);
    point(kAsync0, kRing);
    start(kAsync0);
    ASSERT_EQ(g_mac.sent.size(), 2u);
    EXPECT_EQ(g_mac.sent[0].bytes, std::vector<uint8_t>(64, 0x10));
    EXPECT_EQ(g_mac.sent[0].queue, sim::TxQueue::Async);
    EXPECT_EQ(g_mac.sent[0].status, 0x11223344u) << "the marker travels with the frame";
    EXPECT_EQ(g_mac.sent[1].bytes.size(), 60u);
    EXPECT_EQ(word(kRing), kPlain | kStf | kEof | 64) << "OWN cleared, the rest kept";
    EXPECT_EQ(word(kRing + 40) & kOwn, 0u);
    EXPECT_EQ(current(kAsync0), phys(kRing + 80)) << "waits at the host's descriptor";
    EXPECT_EQ(w.rd(kIrqSource) & 0x00000100, 0x100u) << "end of frame with its interrupt bit";
    w.wr(q(kAsync0) + kCsr, 4, kAckEof);
    EXPECT_EQ(w.rd(kIrqSource) & 0x00000100, 0u);
    EXPECT_EQ(w.rd(kHwErrSource), 0u);
}

TEST_F(Descriptors, AFrameOfSeveralDescriptorsGoesOutWhole) {
    use("x1");
    buildRing(kRing, 4);
    std::memset(at(buffer(kRing, 0)), 0xA1, 20);
    std::memset(at(buffer(kRing, 1)), 0xB2, 30);
    give(kRing, 0, kStf, 20);
    point(kSync0, kRing);
    start(kSync0);
    EXPECT_TRUE(g_mac.sent.empty()) << "no end of frame yet";
    EXPECT_NE(word(kRing) & kOwn, 0u);
    give(kRing, 1, kEof, 30);
    start(kSync0);
    ASSERT_EQ(g_mac.sent.size(), 1u);
    std::vector<uint8_t> expected(20, 0xA1);
    expected.insert(expected.end(), 30, 0xB2);
    EXPECT_EQ(g_mac.sent[0].bytes, expected);
    EXPECT_EQ(g_mac.sent[0].queue, sim::TxQueue::Sync);
    EXPECT_EQ(word(kRing) & kOwn, 0u);
    EXPECT_EQ(word(kRing + 40) & kOwn, 0u);
}

// An idle queue looks at its current descriptor again only when told to:
// the start command or the descriptor poll timer.
struct WakeCase {
    const char* what;
    bool pollTimer;
    uint64_t waitUs;
    bool startAgain;
    size_t sent;
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.what; }
class Wake : public Descriptors, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(Wake, AnIdleQueueTakesANewDescriptorOnlyWhenWoken) {
    const WakeCase& c = GetParam();
    use("x1");
    buildRing(kRing, 4);
    point(kAsync0, kRing);
    if (c.pollTimer) {
        w.wr(kPollInit, 4, 85 * 1000 - 1);  // 1 ms at the XMAC's 85 MHz
        w.wr(kPollControl, 1, 2);
    }
    start(kAsync0);  // nothing owned: the queue goes idle
    give(kRing, 0, kStf | kEof, 64);
    plat::clockSleepUs(c.waitUs);
    w.rd(0x0004);
    if (c.startAgain) start(kAsync0);
    EXPECT_EQ(g_mac.sent.size(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, Wake,
    ::testing::Values(WakeCase{"no poll timer, no start", false, 5000, false, 0},
                      WakeCase{"start again", false, 0, true, 1},
                      WakeCase{"poll timer expired", true, 1500, false, 1},
                      WakeCase{"poll timer not yet expired", true, 200, false, 0}),
    [](const auto& c) { return simtest::caseName(c.param.what); });

TEST_F(Descriptors, AStoppedOrResetQueueTakesNothing) {
    use("x1");
    buildRing(kRing, 4);
    point(kAsync1, kRing);
    start(kAsync1);
    w.wr(q(kAsync1) + kCsr, 4, kStop);
    give(kRing, 0, kStf | kEof, 64);
    w.wr(kPollInit, 4, 100);
    w.wr(kPollControl, 1, 2);
    plat::clockSleepUs(1000);
    w.rd(0x0004);
    EXPECT_TRUE(g_mac.sent.empty()) << "stopped";
    EXPECT_NE(w.rd(q(kAsync1) + kCsr) & kIdle, 0u);
    w.wr(q(kAsync1) + kCsr, 4, kHoldResets);
    start(kAsync1);
    EXPECT_TRUE(g_mac.sent.empty()) << "in reset";
    w.wr(q(kAsync1) + kCsr, 4, kReleaseResets);
    start(kAsync1);
    ASSERT_EQ(g_mac.sent.size(), 1u);
    EXPECT_EQ(g_mac.sent[0].port, 1u);
}

TEST_F(Descriptors, AFrameThePortHasNoRoomForWaitsInTheQueue) {
    use("x1");
    buildRing(kRing, 4);
    give(kRing, 0, kStf | kEof, 64);
    g_mac.full = true;
    point(kAsync0, kRing);
    start(kAsync0);
    EXPECT_NE(word(kRing) & kOwn, 0u);
    EXPECT_EQ(w.rd(q(kAsync0) + kCsr) & kIdle, 0u) << "a transfer is in flight";
    g_mac.full = false;
    // The stand-in has no events of its own: it tells the model that room
    // appeared, as a frame leaving a real MAC does.
    w.model->alter([](sim::AdapterModel&) {});
    w.rd(0x0004);
    EXPECT_EQ(g_mac.sent.size(), 1u);
    EXPECT_EQ(word(kRing) & kOwn, 0u);
}

// ---- receive -----------------------------------------------------------------------

sim::Frame frameOf(size_t n, uint8_t fill, uint32_t status, uint32_t stamp) {
    sim::Frame f;
    f.bytes.assign(n, fill);
    f.rxStatus = status;
    f.timeStamp = stamp;
    return f;
}

TEST_F(Descriptors, AReceivedFrameFillsItsBuffersAndItsLastDescriptorTakesTheStatus) {
    use("x1");
    buildRing(kRing, 4);
    give(kRing, 0, kStf | kEof, 100);
    give(kRing, 1, kStf | kEof | kIrqAtEof, 100);
    g_mac.waiting[0].push_back(frameOf(150, 0x5C, 0x02580000, 0x1234));
    std::memset(at(buffer(kRing, 1)), 0xEE, 120);
    point(kRx0, kRing);
    start(kRx0);
    EXPECT_TRUE(g_mac.waiting[0].empty());
    EXPECT_EQ(word(kRing), kPlain | kStf | 100) << "first buffer: start of frame, 100 bytes";
    EXPECT_EQ(word(kRing + 40), kPlain | kEof | kIrqAtEof | kStatusValid | 50) << "last buffer: end, status";
    EXPECT_EQ(word(kRing + 40 + 0x10), 0x02580000u);
    EXPECT_EQ(word(kRing + 40 + 0x14), 0x1234u);
    EXPECT_EQ(at(buffer(kRing, 1))[49], 0x5C);
    EXPECT_EQ(at(buffer(kRing, 1))[50], 0xEE) << "nothing past the frame";
    EXPECT_EQ(w.rd(kIrqSource) & (1u << 17), 1u << 17);
    w.wr(0x0060, 4, kAckEof);  // the queue's short control register
    EXPECT_EQ(w.rd(kIrqSource) & (1u << 17), 0u);
    EXPECT_EQ(current(kRx0), phys(kRing + 80));
}

TEST_F(Descriptors, AFrameWaitsInThePortUntilItsBuffersAreThere) {
    use("x1");
    buildRing(kRing, 4);
    give(kRing, 0, kStf | kEof, 100);
    g_mac.waiting[1].push_back(frameOf(150, 0x77, 0, 0));
    point(kRx1, kRing);
    start(kRx1);
    EXPECT_EQ(g_mac.waiting[1].size(), 1u) << "one buffer is not enough";
    EXPECT_NE(word(kRing) & kOwn, 0u);
    give(kRing, 1, kStf | kEof, 100);
    start(kRx1);
    EXPECT_TRUE(g_mac.waiting[1].empty());
    EXPECT_EQ(word(kRing + 40) & (kOwn | 0xFFFF), 50u);
}

// The receive DMA's faults, seen in host memory and the descriptors: two
// frames of 150 bytes (0x11, then 0x22) into four buffers of 100 bytes. A
// counting fault set to 1 takes the first frame only; past-end takes every one.
struct RxFaultCase {
    const char* what;
    const char* fault;  // nullptr: healthy
    bool firstLost;     // the first frame never reaches host memory
    uint32_t lastLength;  // the length in the first stored frame's last descriptor
    uint8_t byte12;       // byte 12 of the first stored frame
    bool pastEnd;         // 8 bytes written past each frame's end
};
void PrintTo(const RxFaultCase& c, std::ostream* os) { *os << c.what; }
class RxDmaFault : public Descriptors, public ::testing::WithParamInterface<RxFaultCase> {};

TEST_P(RxDmaFault, ShowsInTheStoredBytesAndTheReportedLength) {
    const RxFaultCase& c = GetParam();
    use("x1");
    if (c.fault) sim::setFault(c.fault, 1);
    buildRing(kRing, 4);
    for (unsigned i = 0; i < 4; ++i) {
        give(kRing, i, kStf | kEof, 100);
        std::memset(at(buffer(kRing, i)), 0xEE, 160);
    }
    g_mac.waiting[0].push_back(frameOf(150, 0x11, 0, 0));
    g_mac.waiting[0].push_back(frameOf(150, 0x22, 0, 0));
    point(kRx0, kRing);
    start(kRx0);
    EXPECT_TRUE(g_mac.waiting[0].empty());
    const uint8_t fill = c.firstLost ? 0x22 : 0x11;
    // Each frame: bytes[0, 150 or less) of the frame, then what follows its end.
    auto checkFrame = [&](unsigned first, uint8_t frameFill, uint32_t lastLength, uint8_t at12, const char* which) {
        EXPECT_EQ(word(kRing + 40 * first), kPlain | kStf | 100) << which;
        EXPECT_EQ(word(kRing + 40 * (first + 1)) & (kOwn | kEof | 0xFFFF), kEof | lastLength) << which;
        const uint8_t* a = at(buffer(kRing, first));
        const uint8_t* b = at(buffer(kRing, first + 1));
        for (uint32_t i = 0; i < 100; ++i)
            ASSERT_EQ(a[i], i == 12 ? at12 : frameFill) << which << " byte " << i;
        for (uint32_t i = 0; i < lastLength; ++i) ASSERT_EQ(b[i], frameFill) << which << " byte " << 100 + i;
        static const uint8_t kJunk[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
        for (uint32_t i = 0; i < 8; ++i)
            EXPECT_EQ(b[lastLength + i], c.pastEnd ? kJunk[i] : 0xEE) << which << ": " << i << " past the end";
    };
    checkFrame(0, fill, c.lastLength, c.byte12, "first stored frame");
    if (c.firstLost) {
        EXPECT_NE(word(kRing + 80) & kOwn, 0u) << "the lost frame took no buffers";
        EXPECT_EQ(at(buffer(kRing, 2))[0], 0xEE);
    } else {
        checkFrame(2, 0x22, 50, 0x22, "second frame");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RxDmaFault,
    ::testing::Values(RxFaultCase{"healthy", nullptr, false, 50, 0x11, false},
                      RxFaultCase{"drop", "x1.desc.rx-drop", true, 50, 0x22, false},
                      RxFaultCase{"truncate", "x1.desc.rx-truncate", false, 46, 0x11, false},
                      RxFaultCase{"corrupt", "x1.desc.rx-corrupt", false, 50, 0x51, false},
                      RxFaultCase{"past end", "x1.desc.rx-past-end", false, 50, 0x11, true}),
    [](const auto& c) { return simtest::caseName(c.param.what); });

// ---- DMA outside the arena -----------------------------------------------------------

struct DmaCase {
    const char* what;
    bool badDescriptor;  // else a bad buffer
    bool highWord;       // the address is above 4 GB
};
void PrintTo(const DmaCase& c, std::ostream* os) { *os << c.what; }
class OutsideArena : public Descriptors, public ::testing::WithParamInterface<DmaCase> {};

TEST_P(OutsideArena, RaisesTheBusErrorHaltsTheQueueAndTouchesNoHostMemory) {
    const DmaCase& c = GetParam();
    use("x1");
    buildRing(kRing, 4);
    give(kRing, 0, kStf | kEof, 64);
    const uint32_t outside = sim::kArenaPhysBase + sim::kArenaSize + 0x1000;
    if (!c.badDescriptor) setWord(kRing + (c.highWord ? 0x0C : 0x08), c.highWord ? 1 : outside);
    g_mac.waiting[0].push_back(frameOf(64, 0x42, 0, 0));
    point(kRx0, kRing);
    if (c.badDescriptor) w.wr(q(kRx0) + kCurrAddr + (c.highWord ? 4 : 0), 4, c.highWord ? 1 : outside);
    const std::vector<uint8_t> before(at(0), at(0) + 64 * 1024);
    start(kRx0);
    EXPECT_EQ(w.rd(kHwErrSource) & (1u << 11), 1u << 11);
    EXPECT_EQ(std::vector<uint8_t>(at(0), at(0) + 64 * 1024), before);
    EXPECT_EQ(simtest::configValue("x1", 0x06, 2) & (1u << 13), 1u << 13) << "received master abort";
    // Halted until its reset, whatever it is told (a frame whose transfer
    // failed is lost with it; a new one waits).
    g_mac.waiting[0].clear();
    g_mac.waiting[0].push_back(frameOf(64, 0x43, 0, 0));
    point(kRx0, kRing);
    setWord(kRing + 0x08, phys(buffer(kRing, 0)));
    setWord(kRing + 0x0C, 0);
    start(kRx0);
    EXPECT_EQ(g_mac.waiting[0].size(), 1u);
    w.wr(q(kRx0) + kCsr, 4, kHoldResets);
    point(kRx0, kRing);
    start(kRx0);
    EXPECT_TRUE(g_mac.waiting[0].empty()) << "running again after the reset";
}

INSTANTIATE_TEST_SUITE_P(Dma, OutsideArena,
                         ::testing::Values(DmaCase{"descriptor beyond the arena", true, false},
                                           DmaCase{"descriptor above 4 GB", true, true},
                                           DmaCase{"buffer beyond the arena", false, false},
                                           DmaCase{"buffer above 4 GB", false, true}),
                         [](const auto& c) { return simtest::caseName(c.param.what); });

// ---- chip 0xB2: the second OWN bit -------------------------------------------------------

TEST_F(Descriptors, Chip0xB2NeedsBothOwnBitsAndReportsInWord0x1C) {
    use("h1");
    buildRing(kRing, 4);
    give(kRing, 0, kStf | kEof, 64);
    setWord(kRing + 0x1C, 0);  // the second OWN bit still with the host
    point(kAsync0, kRing);
    start(kAsync0);
    EXPECT_TRUE(g_mac.sent.empty());
    setWord(kRing + 0x1C, 0x80000000);
    start(kAsync0);
    ASSERT_EQ(g_mac.sent.size(), 1u);
    EXPECT_EQ(word(kRing + 0x1C), kPlain | kStf | kEof | 64) << "the completed control word";
    EXPECT_EQ(word(kRing) & kOwn, 0u);
}

}  // namespace

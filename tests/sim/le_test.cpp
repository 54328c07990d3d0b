// The list-element engine of the second-generation chips: which elements a
// prefetch unit takes (put and get indices, ownership), which it refuses with
// its interrupt, what the status unit writes for received and transmitted
// frames, and DMA that leaves the arena.
//
// The port's MAC is replaced by a stand-in of this program (the frame.h
// functions), so that the frames the units hand over and take are the test's.
#include <gtest/gtest.h>

#include <cstring>

#include "adaptertest.h"
#include "regmap/blocks.h"
#include "sim/arena.h"
#include "sim/frame.h"
#include "sim/le.h"
#include "sim/sim.h"
#include "simtest.h"
#include "standinmac.h"

namespace {

using simtest::g_mac;
using simtest::StandInMac;
using simtest::Window;

// Queue slots (queue base / 0x80) and their window bases.
constexpr unsigned kRx0 = 0, kRx1 = 1, kSync0 = 4, kAsync0 = 5, kSync1 = 6, kAsync1 = 7;
// Each slot's registers are 0x80 apart from 0x400 on: slot 5 gives 0x680. The prefetch unit's
// registers are reached from the same base, at +0x50 and above.
uint32_t bmu(unsigned slot) { return 0x400 + slot * 0x80; }

// Both are bits of the queue control register at bmu(slot) + 0x34.
constexpr uint32_t kStart = 0x100, kAckQueueIrq = 0x400;
constexpr uint32_t kIrqSource = 0x0008, kHwErrSource = 0x0010;

// The fields of one 8-byte ring element. Bit 7 of the opcode is the own bit: 0xC1 belongs to the
// reader of the ring, 0x41 is the same opcode not handed over.
struct Element {
    uint32_t data;
    uint16_t length;
    uint8_t control, opcode;
};

class ListElements : public ::testing::Test {
protected:
    void SetUp() override {
        g_mac = StandInMac{};
        simtest::boot();
        w = simtest::window("p1");
        // A fatal failure in SetUp keeps the test body from running, so no test works with an
        // unset block.
        ASSERT_TRUE(sim::arenaAlloc(256 * 1024, &mem));
    }

    // The block has two addresses: at() gives the one the test reads and writes through, phys()
    // the one that goes into registers and elements. The offsets are the same for both, and
    // neither checks them against the block's length.
    uint8_t* at(uint32_t offset) const { return reinterpret_cast<uint8_t*>(uintptr_t(mem.user + offset)); }
    uint32_t phys(uint32_t offset) const { return mem.phys + offset; }

    // The set-up the engine makes: unit reset, ring, indices 0, unit running;
    // the queue's BMU started.
    void setUpQueue(unsigned slot, uint32_t ringPhys, unsigned size) {
        uint32_t b = bmu(slot);
        w.wr(b + 0x34, 4, kStart);
        // The unit's control values as used here: 1 resets, 2 takes it out of reset, 4 stops and 8
        // runs. So 6 is out of reset but stopped, and 10 at the end is out of reset and running.
        w.wr(b + 0x50, 4, 1);
        w.wr(b + 0x50, 4, 6);
        // The register takes the last valid index, not the count: a ring of 16 is written as 15.
        w.wr(b + 0x54, 2, size - 1);
        w.wr(b + 0x58, 4, ringPhys);
        w.wr(b + 0x5C, 4, 0);
        w.wr(b + 0x60, 2, 0);
        w.wr(b + 0x64, 2, 0);
        // Running comes last, when the ring address, its size and both indices are in place. With
        // get and put both 0 the ring is empty and nothing is fetched yet.
        w.wr(b + 0x50, 4, 10);
    }
    void setUpStatus(uint32_t ringPhys, unsigned size) {
        // The same steps as for a prefetch unit: reset, out of reset, stopped.
        for (uint32_t v : {1u, 2u, 4u}) w.wr(0x0E80, 4, v);
        w.wr(0x0E88, 4, ringPhys);
        w.wr(0x0E8C, 4, 0);
        w.wr(0x0E84, 2, size - 1);
        w.wr(0x0E9C, 2, 0);
        // Clears the reset bit 1 and the stop bit 4 and sets 2 and 8, which leaves the other bits
        // of the control register as they were read.
        w.wr(0x0E80, 4, (w.rd(0x0E80) & ~5u) | 0xA);
    }
    // Stores the element byte by byte in ring order: data at 0, length at 4, control at 6, opcode
    // at 7. Index 2 lands 0x10 bytes into the ring. The index is not wrapped, so the caller keeps
    // it below the ring size.
    void write(uint32_t ringOffset, unsigned index, const Element& e) {
        uint8_t* p = at(ringOffset + index * 8);
        std::memcpy(p, &e.data, 4);
        std::memcpy(p + 4, &e.length, 2);
        p[6] = e.control;
        p[7] = e.opcode;
    }
    // Copies the element out, so a later change by the chip does not alter what the test holds. It
    // does not look at the own bit; a slot never written reads as whatever the memory held.
    Element read(uint32_t ringOffset, unsigned index) const {
        Element e{};
        const uint8_t* p = at(ringOffset + index * 8);
        std::memcpy(&e.data, p, 4);
        std::memcpy(&e.length, p + 4, 2);
        e.control = p[6];
        e.opcode = p[7];
        return e;
    }
    // The arena's highest page: 4 KB blocks are taken until none is left,
    // and all but the last given back.
    static sim::ArenaBlock lastPage() {
        std::vector<sim::ArenaBlock> taken;
        sim::ArenaBlock b;
        while (sim::arenaAlloc(sim::kArenaPage, &b)) taken.push_back(b);
        // Written as i + 1 < size because size() - 1 would wrap around for an empty list. The kept
        // page stays allocated, so nobody else can be given it while the test watches its bytes.
        for (size_t i = 0; i + 1 < taken.size(); ++i) sim::arenaFree(taken[i].user);
        // An arena without a free page yields a zeroed block; the caller notices by comparing the
        // block's end with the arena's end.
        return taken.empty() ? sim::ArenaBlock{} : taken.back();
    }
    uint32_t get(unsigned slot) const { return w.rd(bmu(slot) + 0x60, 2); }
    // The index is one past the last element offered: put(slot, 2) on a fresh ring publishes
    // elements 0 and 1.
    void put(unsigned slot, uint32_t index) const { w.wr(bmu(slot) + 0x64, 2, index); }

    Window w;
    sim::ArenaBlock mem;
};

// Ring offsets inside the test's block.
constexpr uint32_t kRing = 0x0000, kStatus = 0x1000, kPortRing = 0x2000, kBuffers = 0x4000;

// ---- indices and ownership -------------------------------------------------------

TEST_F(ListElements, TheUnitTakesWhatThePutIndexPublishesAndWrapsAtTheRingSize) {
    // A ring of four, the smallest used here, reaches its wrap after a few elements.
    setUpQueue(kAsync0, phys(kRing), 4);
    for (unsigned i = 0; i < 4; ++i) write(kRing, i, {0, 0x0005, 0, 0xA2});  // VLAN tag settings
    put(kAsync0, 2);
    EXPECT_EQ(get(kAsync0), 2u);
    put(kAsync0, 3);
    EXPECT_EQ(get(kAsync0), 3u);
    // With get at 3 and put at 0 exactly one element is open, the one at index 3. Taking it moves
    // get from 3 back to 0 instead of on to 4.
    put(kAsync0, 0);  // the fourth element: the ring wraps
    EXPECT_EQ(get(kAsync0), 0u);
    // Bit 31 is left out of the comparison; no other source may have been raised by valid
    // elements.
    EXPECT_EQ(w.rd(kIrqSource) & 0x7FFFFFFF, 0u);
}

// One combination of the two gates: the queue's BMU and the control value of its prefetch unit.
// Both must run for the elements to be taken.
struct GateCase {
    const char* what;
    bool bmuStarted;
    uint32_t prefetchControl;
    uint32_t taken;
};
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.what; }

class Gates : public ListElements, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gates, NothingIsFetchedUnlessTheQueueAndItsUnitRun) {
    const GateCase& c = GetParam();
    setUpQueue(kSync1, phys(kRing), 8);
    for (unsigned i = 0; i < 3; ++i) write(kRing, i, {0, 0, 0, 0xA2});
    // The queue is set up as running first and then stopped, so the stop is the only difference
    // from the healthy case.
    if (!c.bmuStarted) w.wr(bmu(kSync1) + 0x34, 4, 0x200);  // stopped
    w.wr(bmu(kSync1) + 0x50, 4, c.prefetchControl);
    // For the reset case the unit is released again without the run bit. Its put index therefore
    // sticks, yet nothing may be fetched.
    if (c.prefetchControl & 1) w.wr(bmu(kSync1) + 0x50, 4, 2);  // out of reset, not started
    put(kSync1, 3);
    // One more register access after the index write gives a late fetch the chance to happen
    // before the get index is checked.
    w.rd(0x0004);
    EXPECT_EQ(get(kSync1), c.taken);
}

// The first case is the control: the same three elements are taken when both gates are open, so
// the zeros in the others come from the gate. GoogleTest accepts only letters, digits and
// underscores in case names, hence the caseName() call.
INSTANTIATE_TEST_SUITE_P(
    Units, Gates,
    ::testing::Values(GateCase{"running", true, 10, 3}, GateCase{"queue stopped", false, 10, 0},
                      GateCase{"unit stopped", true, 6, 0}, GateCase{"unit reset (indices cleared)", true, 1, 0}),
    [](const auto& c) { return simtest::caseName(c.param.what); });

// Both indices go back to 0 on the reset alone, so a driver that resets a unit has to start again
// at the first element of the ring.
TEST_F(ListElements, AResetUnitForgetsItsIndices) {
    setUpQueue(kAsync0, phys(kRing), 8);
    for (unsigned i = 0; i < 3; ++i) write(kRing, i, {0, 0, 0, 0xA2});
    put(kAsync0, 3);
    ASSERT_EQ(get(kAsync0), 3u);
    w.wr(bmu(kAsync0) + 0x50, 4, 1);
    EXPECT_EQ(get(kAsync0), 0u);
    EXPECT_EQ(w.rd(bmu(kAsync0) + 0x64, 2), 0u);
}

// ---- refused elements ------------------------------------------------------------

struct OpcodeCase {
    const char* what;
    unsigned slot;
    uint8_t opcode;
    // Whether the queue must raise its own interrupt for this element. The same opcode can go
    // either way: 0x80 is accepted on a receive queue and refused on an asynchronous transmit
    // queue.
    bool refused;
};
void PrintTo(const OpcodeCase& c, std::ostream* os) { *os << c.what; }

class Opcodes : public ListElements, public ::testing::WithParamInterface<OpcodeCase> {};

// Puts a single element on an otherwise empty ring, so an interrupt can only come from that opcode
// on that kind of queue. The get index moves in both outcomes, which means a bad element does not
// block those behind it.
TEST_P(Opcodes, ARefusedElementRaisesItsQueuesInterruptAndIsPassedOver) {
    const OpcodeCase& c = GetParam();
    setUpQueue(c.slot, phys(kRing), 16);
    write(kRing, 0, {0, 0, 0, c.opcode});
    put(c.slot, 1);
    EXPECT_EQ(get(c.slot), 1u) << "the unit moves past the element either way";
    uint32_t irq = w.rd(kIrqSource);
    // Compares all the bits under the mask, so a refusal reported for the wrong queue fails as
    // well.
    EXPECT_EQ(irq & 0x07FF07FF, c.refused ? sim::kIrqLeQueue[c.slot] : 0u);
    // Writes the control register back with the acknowledge bit added, so the queue keeps its
    // other settings while the interrupt is cleared.
    w.wr(bmu(c.slot) + 0x34, 4, w.rd(bmu(c.slot) + 0x34) | kAckQueueIrq);
    EXPECT_EQ(w.rd(kIrqSource) & sim::kIrqLeQueue[c.slot], 0u) << "acknowledged at the queue's BMU";
}

// The cases without own bit are valid opcodes minus bit 7: 0x41 is 0xC1 and 0x22 is 0xA2. They
// show that the unit refuses an element it was not given, even when the put index covers it.
INSTANTIATE_TEST_SUITE_P(
    Units, Opcodes,
    ::testing::Values(OpcodeCase{"rx no-op", kRx0, 0x80, false}, OpcodeCase{"rx checksum starts", kRx0, 0x92, false},
                      OpcodeCase{"rx buffer without own bit", kRx0, 0x41, true},
                      OpcodeCase{"rx large-send buffer", kRx1, 0xC3, true},
                      OpcodeCase{"rx port element", kRx1, 0xF0, true},
                      OpcodeCase{"async VLAN tag", kAsync0, 0xA2, false},
                      OpcodeCase{"async checksum", kAsync1, 0x9F, false},
                      OpcodeCase{"async no-op", kAsync0, 0x80, true},
                      OpcodeCase{"async VLAN without own bit", kAsync0, 0x22, true},
                      OpcodeCase{"sync unknown opcode", kSync0, 0xFF, true},
                      OpcodeCase{"sync receive checksum", kSync1, 0x92, false},
                      OpcodeCase{"sync status opcode", kSync1, 0xE0, true}),
    [](const auto& c) { return simtest::caseName(c.param.what); });

// The index moves past a refused element too, so the missing interrupt is the only thing that
// tells this chip from a healthy one.
TEST_F(ListElements, AChipWithTheFaultTakesWhatItMustRefuse) {
    sim::setFault("p1.le.accept-invalid", 1);
    setUpQueue(kRx0, phys(kRing), 16);
    write(kRing, 0, {0, 0, 0, 0x85});
    put(kRx0, 1);
    EXPECT_EQ(get(kRx0), 1u);
    EXPECT_EQ(w.rd(kIrqSource) & sim::kIrqLeQueue[kRx0], 0u);
}

TEST_F(ListElements, TheSpecialActionUnitChecksThePortRingWhenStartedAndWhenPolled) {
    write(kPortRing, 0, {0, 0, 0, 0xF0});
    // The control byte names the port, so the ring holds one element for port 0 and one for port
    // 1.
    write(kPortRing, 1, {0, 0, 1, 0xF0});
    for (uint32_t v : {1u, 2u, 4u}) w.wr(0x0E20, 4, v);
    w.wr(0x0E28, 4, phys(kPortRing));
    w.wr(0x0E2C, 4, 0);
    // Setting the run bit is what starts the first check of the port ring.
    w.wr(0x0E20, 4, 8);
    EXPECT_EQ(w.rd(kIrqSource) & sim::kIrqLeSpecial, 0u) << "one valid element per port";
    write(kPortRing, 1, {0, 0, 1, 0x85});
    // Writing 0x10 asks for another check; changing the element in memory raises nothing by
    // itself.
    w.wr(0x0E20, 4, 0x10);
    EXPECT_NE(w.rd(kIrqSource) & sim::kIrqLeSpecial, 0u);
    // The bad element is still in the ring here. The acknowledge writes back what was read, so the
    // poll request must not read back as set, or this write would start another check and raise
    // the interrupt again.
    w.wr(0x0E20, 4, w.rd(0x0E20) | 0x20);
    EXPECT_EQ(w.rd(kIrqSource) & sim::kIrqLeSpecial, 0u) << "acknowledged, and no new check started";
    // 0x70 is the valid opcode 0xF0 without bit 7.
    write(kPortRing, 1, {0, 0, 1, 0x70});  // own bit clear
    w.wr(0x0E20, 4, 0x10);
    EXPECT_NE(w.rd(kIrqSource) & sim::kIrqLeSpecial, 0u);
}

// ---- frames and the status ring --------------------------------------------------

TEST_F(ListElements, AReceivedFrameFillsItsBufferSetAndIsReportedWithItsTimeStamp) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kRx1, phys(kRing), 16);
    std::vector<uint8_t> bytes(300);
    // Multiplying by 7 gives 256 different values before the pattern repeats, so a piece stored in
    // the wrong buffer shows: byte 0 is 1, byte 100 is 189.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    // The upper half of the status word is the frame length: 0x012C is 300, and 0x0040 below is
    // 64. The last field is the time stamp, where 0 stands for none.
    g_mac.waiting[1].push_back({bytes, 0, 0x012C0100, 0x1234});
    g_mac.waiting[1].push_back({std::vector<uint8_t>(64, 0xAB), 0, 0x00400100, 0});
    // A set of three buffers, then a second set of one.
    write(kRing, 0, {phys(kBuffers), 100, 0, 0xC1});
    // Opcode 0xC1 begins a set and 0xC0 continues it; control 0x80 marks the set's last buffer.
    // The 300 bytes fill the first two buffers with 100 each and leave 100 for the third, which
    // has room for 1000.
    write(kRing, 1, {phys(kBuffers + 0x1000), 100, 0, 0xC0});
    write(kRing, 2, {phys(kBuffers + 0x2000), 1000, 0x80, 0xC0});
    write(kRing, 3, {phys(kBuffers + 0x3000), 1000, 0x80, 0xC1});
    // One index write offers both sets, and both waiting frames are taken during it.
    put(kRx1, 4);
    EXPECT_EQ(get(kRx1), 4u);
    EXPECT_TRUE(g_mac.waiting[1].empty());
    EXPECT_EQ(0, std::memcmp(at(kBuffers), bytes.data(), 100));
    EXPECT_EQ(0, std::memcmp(at(kBuffers + 0x1000), bytes.data() + 100, 100));
    EXPECT_EQ(0, std::memcmp(at(kBuffers + 0x2000), bytes.data() + 200, 100));
    EXPECT_EQ(at(kBuffers + 0x2000)[100], 0) << "nothing beyond the frame";
    EXPECT_EQ(at(kBuffers + 0x3000)[63], 0xAB);

    struct Want {
        uint8_t opcode;
        uint32_t data;
        uint16_t length;
    };
    // The time stamp element comes before the status element of its frame, so the first frame
    // takes slots 0 and 1 and the second, which has none, takes slot 2.
    const Want want[] = {{0xE1, 0x1234, 0}, {0xE0, 0x012C0100, 300}, {0xE0, 0x00400100, 64}};
    for (unsigned i = 0; i < 3; ++i) {
        Element e = read(kStatus, i);
        EXPECT_EQ(e.opcode, want[i].opcode) << i;
        EXPECT_EQ(e.data, want[i].data) << i;
        EXPECT_EQ(e.length, want[i].length) << i;
        EXPECT_EQ(e.control, 1) << "the port";
    }
    EXPECT_EQ(read(kStatus, 3).opcode, 0) << "a frame without time stamp has no time-stamp element";
    // The index counts elements and not frames: two frames, three elements.
    EXPECT_EQ(w.rd(0x0E9C, 2), 3u);
    EXPECT_NE(w.rd(kIrqSource) & sim::kIrqLeStatusBurst, 0u);
    // The burst interrupt is acknowledged in the status unit's own control register, again by
    // writing back what was read with one bit added.
    w.wr(0x0E80, 4, w.rd(0x0E80) | 0x10);
    EXPECT_EQ(w.rd(kIrqSource) & sim::kIrqLeStatusBurst, 0u);
}

TEST_F(ListElements, AFrameWaitsForBuffersAndForStatusSlotsTheHostHasGivenBack) {
    // Only two slots, so the third frame finds the status ring full although its buffer is ready.
    setUpStatus(phys(kStatus), 2);
    setUpQueue(kRx0, phys(kRing), 16);
    for (int i = 0; i < 3; ++i)
        g_mac.waiting[0].push_back({std::vector<uint8_t>(200, uint8_t(i + 1)), 0, 0x00C80100, 0});
    // 100 bytes are too few for a 200-byte frame, and without control 0x80 the set is still open,
    // so the unit has to wait rather than cut the frame.
    write(kRing, 0, {phys(kBuffers), 100, 0, 0xC1});
    put(kRx0, 1);
    // The get index stays on the first buffer of the set until the frame is stored, so the set is
    // not half consumed.
    EXPECT_EQ(get(kRx0), 0u) << "the set is still short and more may follow";
    EXPECT_EQ(g_mac.waiting[0].size(), 3u);
    // Completes the first set with 100 + 200 bytes and closes it.
    write(kRing, 1, {phys(kBuffers + 0x100), 200, 0x80, 0xC0});
    for (unsigned i = 2; i < 4; ++i) write(kRing, i, {phys(kBuffers + 0x1000 * i), 400, 0x80, 0xC1});
    put(kRx0, 4);
    // The status ring holds two elements: the third frame waits for a slot.
    EXPECT_EQ(g_mac.waiting[0].size(), 1u);
    // The first set used elements 0 and 1 and the second element 2. Element 3 stays untaken, since
    // storing the third frame without a slot to report it would lose it.
    EXPECT_EQ(get(kRx0), 3u);
    Element first = read(kStatus, 0);
    first.opcode &= 0x7F;  // the host takes the element
    write(kStatus, 0, first);
    // The host gave the slot back by a plain memory write, which the model cannot notice. This
    // register read is the access at which it looks again and stores the waiting frame.
    w.rd(0x0004);
    EXPECT_TRUE(g_mac.waiting[0].empty());
    // After two elements the status ring wraps, so the third report overwrites slot 0: the opcode
    // is 0xE0 again where the test had left 0x60.
    EXPECT_EQ(read(kStatus, 0).opcode, 0xE0);
    EXPECT_EQ(read(kStatus, 0).length, 200);
}

// The broken receive sum belongs to the frame that is stored: a first look
// at the frame that finds its buffer set short does not use it up.
TEST_F(ListElements, TheFirstSumFaultShowsOnTheFrameStoredAfterItWaitedForBuffers) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kRx0, phys(kRing), 16);
    w.wr(bmu(kRx0) + 0x34, 4, 0x2000);  // receive sums on (both from offset 0)
    // Set to 1, the fault is good for one frame. If the first look at the waiting frame used it
    // up, both sums below would be equal and the test would fail.
    sim::setFault("p1.le.csum-rx-off-by-one", 1);
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 5 + 3);
    g_mac.waiting[0].push_back({bytes, 0, 0x00C80100, 0});
    write(kRing, 0, {phys(kBuffers), 100, 0, 0xC1});
    // The first look: 100 bytes of room for a 200-byte frame in an open set.
    put(kRx0, 1);
    ASSERT_EQ(get(kRx0), 0u) << "the set is still short: the frame waits";
    write(kRing, 1, {phys(kBuffers + 0x100), 100, 0x80, 0xC0});
    put(kRx0, 2);
    ASSERT_TRUE(g_mac.waiting[0].empty());
    const Element sums = read(kStatus, 0);
    // With receive sums on, the element with the two sums comes before the status element of the
    // same frame.
    ASSERT_EQ(sums.opcode, 0xE4);
    // Swaps the two bytes of a half word, since each sum lies in memory with its high byte first:
    // 0x3412 as loaded becomes 0x1234.
    auto word = [](uint32_t v) { return uint16_t((v & 0xFF) << 8 | (v >> 8 & 0xFF)); };  // first byte high
    // Both sums start at the same offset and would be equal on a healthy chip. The outer cast
    // keeps the comparison right when the sum wraps from 0xFFFF to 0.
    EXPECT_EQ(word(sums.data), uint16_t(word(sums.data >> 16) + 1)) << "sum 1 one above sum 2 from the same start";
    EXPECT_EQ(read(kStatus, 1).opcode, 0xE0);
}

TEST_F(ListElements, AFrameLongerThanItsSetIsCutAndReportedWithTheStoredLength) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kRx0, phys(kRing), 16);
    g_mac.waiting[0].push_back({std::vector<uint8_t>(150, 0x5A), 0, 0x00960100, 0});
    // Control 0x80 closes the set at 100 bytes. No further buffer can join it, so the 150-byte
    // frame is cut here instead of waiting.
    write(kRing, 0, {phys(kBuffers), 100, 0x80, 0xC1});
    write(kRing, 1, {phys(kBuffers + 0x1000), 100, 0x80, 0xC1});  // the next set begins
    put(kRx0, 2);
    EXPECT_EQ(at(kBuffers)[99], 0x5A);
    EXPECT_EQ(at(kBuffers + 0x1000)[0], 0) << "the frame stays in its own set";
    Element e = read(kStatus, 0);
    // The two lengths differ on purpose: 100 bytes were stored, while 0x0096 in the status word is
    // 150. A host can tell a cut frame by comparing them.
    EXPECT_EQ(e.length, 100);
    EXPECT_EQ(e.data, 0x00960100u) << "the status word tells the frame's own length";
}

TEST_F(ListElements, TransmittedPacketsGoToTheMacAndTheirIndicesToTheStatusRing) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kAsync0, phys(kRing), 16);
    // The second ring starts 0x800 behind the first; 16 elements take only 0x80 bytes, so they do
    // not overlap.
    setUpQueue(kSync1, phys(kRing + 0x800), 16);
    for (uint32_t i = 0; i < 0x100; ++i) at(kBuffers)[i] = uint8_t(i);
    // Not part of the frame's bytes, but it takes a ring slot, so it counts in the index reported
    // below.
    write(kRing, 0, {0, 0x0800, 0, 0xA2});
    write(kRing, 1, {phys(kBuffers), 0x40, 0, 0xC1});
    // Second piece of the same packet: 0x40 + 0x20 bytes leave as one frame of 0x60.
    write(kRing, 2, {phys(kBuffers + 0x40), 0x20, 0x80, 0xC0});
    put(kAsync0, 3);
    ASSERT_EQ(g_mac.sent.size(), 1u);
    EXPECT_EQ(g_mac.sent[0].port, 0u);
    EXPECT_EQ(g_mac.sent[0].queue, sim::TxQueue::Async);
    EXPECT_EQ(g_mac.sent[0].bytes, std::vector<uint8_t>(at(kBuffers), at(kBuffers) + 0x60));
    Element e = read(kStatus, 0);
    EXPECT_EQ(e.opcode, 0xE8);
    // Bits 12 to 23 hold port 0's asynchronous get index: one tag element and two buffers make 3.
    EXPECT_EQ((e.data >> 12) & 0xFFF, 3u) << "port 0 asynchronous index";

    // Five complete packets of one buffer each: 0xC1 begins the packet and control 0x80 ends it in
    // the same element.
    for (unsigned i = 0; i < 5; ++i) write(kRing + 0x800, i, {phys(kBuffers), 60, 0x80, 0xC1});
    put(kSync1, 5);
    ASSERT_EQ(g_mac.sent.size(), 6u);
    EXPECT_EQ(g_mac.sent[5].queue, sim::TxQueue::Sync);
    EXPECT_EQ(g_mac.sent[5].port, 1u);
    // One index write moved five packets, and this single element already carries the final index.
    e = read(kStatus, 1);
    EXPECT_EQ(e.opcode, 0xE8);
    // The 12-bit index is split: its low 8 bits are bits 24 to 31 of data and its high 4 bits are
    // the low bits of length. An index of 0x123 would be 0x23 in data and 1 in length.
    EXPECT_EQ((e.data >> 24) | (uint32_t(e.length & 0xF) << 8), 5u) << "port 1 synchronous index";
    // Port 0's index is repeated although that queue did not move, so each element gives the
    // current state of both queues.
    EXPECT_EQ((e.data >> 12) & 0xFFF, 3u);
}

TEST_F(ListElements, AFrameTheMacCannotTakeWaitsInTheUnit) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kAsync1, phys(kRing), 16);
    g_mac.full = true;
    write(kRing, 0, {phys(kBuffers), 60, 0x80, 0xC1});
    write(kRing, 1, {phys(kBuffers), 70, 0x80, 0xC1});
    put(kAsync1, 2);
    // The first element was fetched and its frame is held in the unit. Going on would need a place
    // for a second frame, so the get index stops at 1 although put is 2.
    EXPECT_EQ(get(kAsync1), 1u) << "nothing fetched behind the waiting frame";
    EXPECT_FALSE(w.rd(bmu(kAsync1) + 0x34) & 0x80000000u) << "the queue is not idle";
    g_mac.full = false;
    // The stand-in has no events of its own: it tells the model that room
    // appeared, as a frame leaving a real MAC does.
    w.model->alter([](sim::AdapterModel&) {});
    // This access lets the unit retry the held frame and then fetch the second one, so the two
    // leave in ring order.
    w.rd(0x0004);
    ASSERT_EQ(g_mac.sent.size(), 2u);
    EXPECT_EQ(g_mac.sent[0].bytes.size(), 60u);
    EXPECT_EQ(g_mac.sent[1].bytes.size(), 70u);
    EXPECT_TRUE(w.rd(bmu(kAsync1) + 0x34) & 0x80000000u);
}

// The receive DMA's faults, seen in host memory and the status ring: two
// frames of 120 bytes (0x11, then 0x22), each into a set of one 200-byte
// buffer. A counting fault set to 1 takes the first frame only.
struct LeRxFaultCase {
    const char* what;
    const char* fault;  // nullptr: healthy
    bool firstLost;     // the first frame never reaches host memory
    uint16_t length;    // the first stored frame's length in its status element
    int changedAt;      // the byte of the first stored frame the fault changed, or -1
};
void PrintTo(const LeRxFaultCase& c, std::ostream* os) { *os << c.what; }
class LeRxDmaFault : public ListElements, public ::testing::WithParamInterface<LeRxFaultCase> {};

// Runs two frames of different content through a chip with at most one fault. Buffers, status
// elements and get index must agree about which frame was stored and how much of it.
TEST_P(LeRxDmaFault, ShowsInTheStoredBytesAndTheReportedLength) {
    const LeRxFaultCase& c = GetParam();
    // Set before the queue starts, so that the first frame is the one it hits.
    if (c.fault) sim::setFault(c.fault, 1);
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kRx0, phys(kRing), 16);
    // 0x0078 is 120. The words differ in the lowest bit, so a status element shows which of the
    // two frames it belongs to.
    constexpr uint32_t kStatusA = 0x00780100, kStatusB = 0x00780101;
    g_mac.waiting[0].push_back({std::vector<uint8_t>(120, 0x11), 0, kStatusA, 0});
    g_mac.waiting[0].push_back({std::vector<uint8_t>(120, 0x22), 0, kStatusB, 0});
    for (unsigned i = 0; i < 2; ++i) {
        // The filler covers the whole 200-byte buffer, so a byte written behind the stored length
        // shows as well.
        std::memset(at(kBuffers + 0x1000 * i), 0x99, 200);
        write(kRing, i, {phys(kBuffers + 0x1000 * i), 200, 0x80, 0xC1});
    }
    put(kRx0, 2);
    EXPECT_TRUE(g_mac.waiting[0].empty());
    // Checks frame n in status slot n and buffer n; this holds since each frame uses one buffer
    // and one status element.
    auto checkFrame = [&](unsigned n, uint8_t fill, uint32_t status, uint16_t length, int changedAt) {
        const Element e = read(kStatus, n);
        EXPECT_EQ(e.opcode, 0xE0) << n;
        EXPECT_EQ(e.data, status) << n << ": the frame stored";
        EXPECT_EQ(e.length, length) << n << ": the length reported is the length stored";
        const uint8_t* b = at(kBuffers + 0x1000 * n);
        for (int i = 0; i < 200; ++i) {
            // Behind the stored length the filler must remain; the corrupted byte is the inverse
            // of the fill, so 0x11 becomes 0xEE.
            const uint8_t want = i >= length ? 0x99 : i == changedAt ? uint8_t(~fill) : fill;
            ASSERT_EQ(b[i], want) << "frame " << n << " byte " << i;
        }
    };
    // When the first frame is dropped, the second takes its place completely: status slot 0,
    // buffer 0, content 0x22 and its own status word.
    checkFrame(0, c.firstLost ? 0x22 : 0x11, c.firstLost ? kStatusB : kStatusA, c.length, c.changedAt);
    if (c.firstLost) {
        EXPECT_EQ(read(kStatus, 1).opcode, 0) << "the lost frame is not reported";
        EXPECT_EQ(get(kRx0), 1u) << "the lost frame took no buffers";
        EXPECT_EQ(at(kBuffers + 0x1000)[0], 0x99);
    } else {
        // The count of 1 is used up by the first frame, so the second arrives whole in every case
        // but the drop.
        checkFrame(1, 0x22, kStatusB, 120, -1);
        EXPECT_EQ(get(kRx0), 2u);
    }
}

// The truncated frame is reported with 116 and not 120: a host sees the shortfall by comparing
// this with the length in the status word. The corrupted frame keeps its length, so only its
// content gives it away.
INSTANTIATE_TEST_SUITE_P(Faults, LeRxDmaFault,
                         ::testing::Values(LeRxFaultCase{"healthy", nullptr, false, 120, -1},
                                           LeRxFaultCase{"drop", "p1.le.rx-drop", true, 120, -1},
                                           LeRxFaultCase{"truncate", "p1.le.rx-truncate", false, 116, -1},
                                           LeRxFaultCase{"corrupt", "p1.le.rx-corrupt", false, 120, 60}),
                         [](const auto& c) { return simtest::caseName(c.param.what); });

// ---- DMA outside the arena -------------------------------------------------------

struct DmaCase {
    const char* what;
    unsigned slot;
    bool ringOutside;   // the ring itself lies beyond the arena
    bool straddles;     // the buffer starts in the arena and ends beyond it
    // The get index after the failed transfer: a transmit unit has taken the
    // element before it reads the buffer, a receive unit moves on only once
    // the frame is stored.
    uint32_t expectedGet;
};
void PrintTo(const DmaCase& c, std::ostream* os) { *os << c.what; }

class OutsideTheArena : public ListElements, public ::testing::WithParamInterface<DmaCase> {};

// A transfer that leaves the arena must raise the error in the chip and in its PCI configuration
// space, move no byte, not even the part that would fit, and stop the unit before the next
// element.
TEST_P(OutsideTheArena, RaisesTheBusErrorTouchesNothingAndHaltsTheUnit) {
    const DmaCase& c = GetParam();
    // The first physical address behind the arena.
    const uint32_t beyond = sim::kArenaPhysBase + sim::kArenaSize;
    setUpStatus(phys(kStatus), 8);
    setUpQueue(c.slot, c.ringOutside ? beyond : phys(kRing), 16);
    // Queued in every case, but only the receive cases have a unit that asks for it.
    g_mac.waiting[0].push_back({std::vector<uint8_t>(64, 0x77), 0, 0x00400100, 0});
    // The straddling buffer begins in the arena's last page, which the test
    // takes for itself to see that nothing was written there.
    uint8_t* inside = nullptr;
    // The default buffer lies wholly outside; the straddling case replaces it below.
    uint32_t buffer = beyond + 0x1000;
    if (c.straddles) {
        sim::ArenaBlock last = lastPage();
        // Checks that the page really ends where the arena ends, or the buffer would not straddle
        // the border.
        ASSERT_EQ(last.phys + last.length, beyond);
        inside = reinterpret_cast<uint8_t*>(uintptr_t(last.user + last.length - 16));
        std::memset(inside, 0x11, 16);
        // Of the 64 bytes 16 lie inside the arena and 48 beyond it.
        buffer = beyond - 16;
    }
    const uint8_t opcode = 0xC1;
    write(kRing, 0, {buffer, 64, 0x80, opcode});
    // A valid element behind the bad one. If the unit went on, this one would send a frame or fill
    // kBuffers, and the checks below would fail.
    write(kRing, 1, {phys(kBuffers), 64, 0x80, opcode});
    put(c.slot, 2);
    EXPECT_NE(w.rd(kHwErrSource) & sim::kHwErrMasterAbort, 0u);
    // Offset 0x06 is the status register of PCI configuration space, where a driver looks for the
    // cause of a bus error.
    EXPECT_NE(simtest::configValue("p1", 0x06, 2) & sim::kCfgReceivedMasterAbort, 0u);
    EXPECT_EQ(get(c.slot), c.expectedGet) << "the unit stopped at the failed transfer";
    EXPECT_TRUE(g_mac.sent.empty());
    EXPECT_EQ(at(kBuffers)[0], 0) << "no later element was served";
    if (inside) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(inside[i], 0x11) << "host memory written at " << i;
    }
}

// When the ring itself cannot be read, no element arrives and get stays 0. A bad transmit buffer
// leaves 1 and a bad receive buffer 0.
INSTANTIATE_TEST_SUITE_P(Transfers, OutsideTheArena,
                         ::testing::Values(DmaCase{"ring", kAsync0, true, false, 0},
                                           DmaCase{"transmit buffer", kAsync0, false, false, 1},
                                           DmaCase{"transmit buffer at the end", kAsync0, false, true, 1},
                                           DmaCase{"receive buffer", kRx0, false, false, 0},
                                           DmaCase{"receive buffer at the end", kRx0, false, true, 0}),
                         [](const auto& c) { return simtest::caseName(c.param.what); });

// The receive buffer is good here and only the report has nowhere to go. The frame must stay with
// the MAC, so the unit has to find the failure before it stores anything.
TEST_F(ListElements, AStatusRingBeyondTheArenaRaisesTheBusError) {
    setUpStatus(sim::kArenaPhysBase + sim::kArenaSize, 8);
    setUpQueue(kRx0, phys(kRing), 16);
    g_mac.waiting[0].push_back({std::vector<uint8_t>(64, 0x77), 0, 0x00400100, 0});
    write(kRing, 0, {phys(kBuffers), 100, 0x80, 0xC1});
    put(kRx0, 1);
    EXPECT_NE(w.rd(kHwErrSource) & sim::kHwErrMasterAbort, 0u);
    EXPECT_EQ(at(kBuffers)[0], 0) << "a frame that cannot be reported is not stored";
    EXPECT_EQ(g_mac.waiting[0].size(), 1u);
}

}  // namespace

// ---- the large-send engine -------------------------------------------------------

// The ones'-complement sum of big-endian words (an odd last byte high),
// written here from RFC 1071 so that the model's own routine is not its
// own judge.
uint32_t onesSum(const uint8_t* p, size_t n, uint32_t sum = 0) {
    // A sum can be carried on through the last argument, but only if each part before the last has
    // an even length; otherwise the following words would be paired wrongly.
    for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (n & 1) sum += uint32_t(p[n - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // The carries have been folded back in: the words of the RFC example add up to 0x2DDF0, and
    // 0xDDF0 + 2 is 0xDDF2.
    return sum;
}
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(be16(p)) << 16 | be16(p + 2); }

// Checks the helper against known values before the tests below rely on it. Data that contains its
// own correct checksum sums to 0xFFFF, which is the test used for segments and SYN frames.
TEST(OnesSum, MatchesTheRfc1071ExampleAndAKnownIpv4Header) {
    const uint8_t rfc[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    EXPECT_EQ(onesSum(rfc, sizeof rfc), 0xDDF2u);
    // A header whose checksum field holds 0xB861 sums to all ones.
    const uint8_t ip[] = {0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                          0xB8, 0x61, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7};
    EXPECT_EQ(onesSum(ip, sizeof ip), 0xFFFFu);
}

struct LsoCase {
    const char* what;
    uint32_t data;     // data bytes of the large frame
    // Counts the headers: with 62 header bytes, 162 leaves 100 data bytes per segment.
    uint16_t segment;  // segment frame length
    bool stepId;       // the queue's BMU control bit 13
    uint8_t flags;     // TCP control bits of the large frame
    // The expected cut, one entry per segment in sending order; its size is the number of frames
    // that must leave.
    std::vector<uint32_t> dataPerSegment;
};
void PrintTo(const LsoCase& c, std::ostream* os) { *os << c.what; }

class LargeSend : public ListElements, public ::testing::WithParamInterface<LsoCase> {};

// Builds one large TCP frame in memory, sends it as a large send and checks each segment as a
// receiver would: lengths, identification, sequence number, both checksums, control bits and data.
TEST_P(LargeSend, CutsTheFrameIntoSegmentsWithTheirOwnHeadersAndSums) {
    const LsoCase& c = GetParam();
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kAsync0, phys(kRing), 16);
    // Selects whether the IP identification steps from segment to segment or stays the same.
    w.wr(bmu(kAsync0) + 0x34, 4, c.stepId ? 0x2000 : 0x1000);
    // Ethernet, IPv4 (20 bytes + 4 of options), TCP (20 + 4), data.
    uint8_t* f = at(kBuffers);
    const uint32_t ipLen = 24, tcpLen = 24, headers = 14 + ipLen + tcpLen;
    // Leaves the checksum fields at 0, so right sums in the segments can only come from the
    // engine.
    std::memset(f, 0, headers);
    for (uint32_t i = 0; i < c.data; ++i) f[headers + i] = uint8_t(i * 7 + 3);
    f[12] = 0x08;
    // Version 4 and a header of 6 words, which is 24 bytes. With options in both headers, an
    // engine that assumed 20 bytes would cut at the wrong place.
    f[14] = 0x46;
    f[16] = uint8_t((ipLen + tcpLen + c.data) >> 8);
    f[17] = uint8_t(ipLen + tcpLen + c.data);
    f[18] = 0xFF, f[19] = 0xFE;  // identification 0xFFFE: the step wraps
    f[22] = 64, f[23] = 6;
    const uint8_t addresses[8] = {10, 0, 0, 1, 10, 0, 0, 2};
    std::memcpy(f + 26, addresses, 8);
    uint8_t* tcp = f + 14 + ipLen;
    tcp[0] = 0x12, tcp[1] = 0x34, tcp[2] = 0x56, tcp[3] = 0x78;
    tcp[4] = 0xFF, tcp[5] = 0xFF, tcp[6] = 0xFF, tcp[7] = 0x00;  // sequence 0xFFFFFF00: it wraps
    // The TCP header length in the upper four bits: 6 words, 24 bytes.
    tcp[12] = 0x60;
    tcp[13] = c.flags;
    // This element comes first and carries the segment frame length in its data word; the buffer
    // behind it has the large-send opcode 0xC3 instead of 0xC1.
    write(kRing, 0, {c.segment, 0, 0, 0xA4});
    write(kRing, 1, {phys(kBuffers), uint16_t(headers + c.data), 0x80, 0xC3});
    put(kAsync0, 2);

    ASSERT_EQ(g_mac.sent.size(), c.dataPerSegment.size());
    uint32_t offset = 0;
    for (size_t k = 0; k < g_mac.sent.size(); ++k) {
        SCOPED_TRACE("segment " + std::to_string(k));
        const std::vector<uint8_t>& s = g_mac.sent[k].bytes;
        const uint32_t n = c.dataPerSegment[k];
        const size_t frame = headers + n;
        ASSERT_EQ(s.size(), frame < 60 ? 60 : frame);
        for (size_t i = frame; i < s.size(); ++i) EXPECT_EQ(s[i], 0) << "padding at " << i;
        const uint8_t* sip = s.data() + 14;
        const uint8_t* stcp = sip + ipLen;
        EXPECT_EQ(0, std::memcmp(s.data(), f, 14));
        // Each segment states its own length: with 100 data bytes 24 + 24 + 100 = 148.
        EXPECT_EQ(be16(sip + 2), ipLen + tcpLen + n);
        // With stepping the three segments carry 0xFFFE, 0xFFFF and 0x0000; the cast does the
        // wrap.
        EXPECT_EQ(be16(sip + 4), uint16_t(0xFFFE + (c.stepId ? k : 0)));
        EXPECT_EQ(onesSum(sip, ipLen), 0xFFFFu) << "IP header checksum";
        // Advances by the data sent before: the third segment of the 300-byte case starts at
        // offset 200 and carries 0xFFFFFFC8.
        EXPECT_EQ(be32(stcp + 4), 0xFFFFFF00u + offset);
        // The TCP pseudo header: both addresses, a zero byte, protocol 6 and the TCP length of
        // this segment. Its 12 bytes are even, so the sum can be carried on into the segment.
        uint8_t pseudo[12] = {};
        std::memcpy(pseudo, addresses, 8);
        pseudo[9] = 6;
        pseudo[10] = uint8_t((tcpLen + n) >> 8);
        pseudo[11] = uint8_t(tcpLen + n);
        EXPECT_EQ(onesSum(stcp, tcpLen + n, onesSum(pseudo, 12)), 0xFFFFu) << "TCP checksum";
        const bool first = k == 0, last = k + 1 == g_mac.sent.size();
        // URG and SYN belong to the first segment, PSH, RST and FIN to the last, and the rest to
        // each one. Flags of 0x3D over three segments become 0x30, 0x10 and 0x1D.
        const uint8_t keepFirst = 0x20 | 0x02, keepLast = 0x08 | 0x04 | 0x01;
        const uint8_t want = uint8_t((c.flags & ~(keepFirst | keepLast)) | (first ? c.flags & keepFirst : 0) |
                                     (last ? c.flags & keepLast : 0));
        EXPECT_EQ(stcp[13], want) << "control bits";
        EXPECT_EQ(0, std::memcmp(stcp + tcpLen, f + headers + offset, n)) << "data";
        offset += n;
    }
    // Nothing of the large frame was left out or sent twice.
    EXPECT_EQ(offset, c.data);
}

// A frame that fits into one segment is first and last at once and keeps its flags whole. A large
// send without data still puts out one frame, made of the headers alone.
INSTANTIATE_TEST_SUITE_P(
    Segments, LargeSend,
    ::testing::Values(LsoCase{"three_full_segments", 300, 162, true, 0x3D, {100, 100, 100}},
                      LsoCase{"short_last_segment_padded", 205, 162, false, 0x3F, {100, 100, 5}},
                      LsoCase{"one_segment_keeps_every_bit", 7, 1514, true, 0x3D, {7}},
                      LsoCase{"no_data", 0, 1514, true, 0x19, {0}}),
    [](const ::testing::TestParamInfo<LsoCase>& p) { return std::string(p.param.what); });

// ---- MSS snooping ------------------------------------------------------------------

// A TCP SYN of 14 + 20 + 20 + options bytes with a right TCP checksum; the
// IP total length is left 0, as the engine's check sends it.
std::vector<uint8_t> synFrame(const std::vector<uint8_t>& options, uint8_t flags = 0x02, uint8_t protocol = 6) {
    std::vector<uint8_t> f(14 + 20 + 20 + options.size(), 0);
    for (size_t i = 0; i < options.size(); ++i) f[54 + i] = options[i];
    f[12] = 0x08;
    f[14] = 0x45;
    f[22] = 64, f[23] = protocol;
    const uint8_t addresses[8] = {10, 0, 0, 1, 10, 0, 0, 2};
    std::memcpy(f.data() + 26, addresses, 8);
    uint8_t* tcp = f.data() + 34;
    tcp[0] = 0x80, tcp[3] = 0x50, tcp[4] = 0x12, tcp[7] = 0x34;
    // The TCP header length in words, in the upper four bits: 4 option bytes give 24 / 4 * 16 =
    // 0x60. The options must be a multiple of 4 bytes long, or the header would claim less than it
    // has.
    tcp[12] = uint8_t((20 + options.size()) / 4 * 16);
    tcp[13] = flags;
    tcp[14] = 0x20;
    const size_t tcpLen = f.size() - 34;
    // The protocol is fixed at 6 whatever the argument says; tcpSumRight() does the same, so the
    // two agree for the UDP case too.
    const uint8_t pseudo[4] = {0, 6, uint8_t(tcpLen >> 8), uint8_t(tcpLen)};
    const uint32_t sum = onesSum(tcp, tcpLen, onesSum(pseudo, 4, onesSum(addresses, 8)));
    // The sum was taken while this field was still 0; storing its complement makes the whole add
    // up to 0xFFFF.
    tcp[16] = uint8_t(~sum >> 8), tcp[17] = uint8_t(~sum);
    return f;
}
bool tcpSumRight(const std::vector<uint8_t>& f) {
    // TCP starts at 34, behind 14 bytes of Ethernet and an IP header of 20 without options, so
    // this fits only frames laid out like synFrame().
    const size_t tcpLen = f.size() - 34;
    const uint8_t pseudo[4] = {0, 6, uint8_t(tcpLen >> 8), uint8_t(tcpLen)};
    return onesSum(f.data() + 34, tcpLen, onesSum(pseudo, 4, onesSum(f.data() + 26, 8))) == 0xFFFF;
}

// Time stamp, NOP, MSS 64 at frame offset 67, window scale, SACK permitted, end.
const std::vector<uint8_t> kBehindTimeStamp = {8,    10, 1, 2, 3, 4, 0, 0, 0, 0, 1, 2, 4, 0x00,
                                               0x40, 3,  3, 7, 4, 2, 1, 1, 1, 0};

struct SnoopCase {
    const char* what;
    std::vector<uint8_t> frame;
    // Written into the ring as a 0xA4 element before the packet, which sets the segment length the
    // queue will use.
    uint16_t segmentSize;  // 0: no large-send element before the packet
    size_t mssAt;          // the option's value in the frame
    // Equal to the value put into the frame in the cases where the engine must leave it alone.
    uint16_t mss;          // what leaves there
};
void PrintTo(const SnoopCase& c, std::ostream* os) { *os << c.what; }

class MssSnooping : public ListElements, public ::testing::WithParamInterface<SnoopCase> {};

// Sends the frame as an ordinary packet and allows two changes at most: the MSS value and the TCP
// checksum that has to follow it.
TEST_P(MssSnooping, ASynLeavesWithTheMssItsQueuesSegmentsCarryAndItsSumRight) {
    const SnoopCase& c = GetParam();
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kAsync0, phys(kRing), 16);
    std::memcpy(at(kBuffers), c.frame.data(), c.frame.size());
    unsigned n = 0;
    if (c.segmentSize) write(kRing, n++, {c.segmentSize, 0, 0, 0xA4});
    write(kRing, n++, {phys(kBuffers), uint16_t(c.frame.size()), 0x80, 0xC1});
    put(kAsync0, n);
    ASSERT_EQ(g_mac.sent.size(), 1u);
    const std::vector<uint8_t>& s = g_mac.sent[0].bytes;
    ASSERT_EQ(s.size(), c.frame.size());
    EXPECT_EQ(be16(s.data() + c.mssAt), c.mss);
    EXPECT_TRUE(tcpSumRight(s)) << "TCP checksum";
    std::vector<uint8_t> rest = s;
    // Puts the original MSS and checksum back into a copy; whatever still differs was changed
    // without reason. The checksum is at 34 + 16 = 50.
    rest[c.mssAt] = c.frame[c.mssAt], rest[c.mssAt + 1] = c.frame[c.mssAt + 1];
    rest[50] = c.frame[50], rest[51] = c.frame[51];
    EXPECT_EQ(rest, c.frame) << "only the MSS and the TCP checksum change";
}

// The expected MSS is the segment frame length less 54 bytes of headers: 1000 gives 946 and 9014
// gives 8960. With no length set it is 1460, as for a 1514-byte frame. Behind the time stamp the
// value sits at the odd offset 67 and spans two checksum words, which catches an update that
// assumes alignment.
INSTANTIATE_TEST_SUITE_P(
    Frames, MssSnooping,
    ::testing::Values(SnoopCase{"behind_a_time_stamp", synFrame(kBehindTimeStamp), 0, 67, 1460},
                      SnoopCase{"first_option", synFrame({2, 4, 0x05, 0xB4}), 0, 56, 1460},
                      SnoopCase{"segment_size_1000", synFrame({1, 1, 2, 4, 0x00, 0x40, 0, 0}), 1000, 58, 946},
                      SnoopCase{"jumbo_segments", synFrame({2, 4, 0x05, 0xB4}), 9014, 56, 8960},
                      SnoopCase{"syn_ack", synFrame({2, 4, 0x00, 0x40}, 0x12), 0, 56, 1460},
                      SnoopCase{"no_syn_left_alone", synFrame({2, 4, 0x00, 0x40}, 0x10), 0, 56, 64},
                      SnoopCase{"udp_left_alone", synFrame({2, 4, 0x00, 0x40}, 0x02, 17), 0, 56, 64},
                      // A length of 0 ends the walk before the MSS option.
                      SnoopCase{"broken_list_left_alone", synFrame({5, 0, 2, 4, 0x00, 0x40, 0, 0}), 0, 58, 64},
                      // Nothing behind the end of the list is read.
                      SnoopCase{"after_the_end_of_list", synFrame({0, 0, 0, 0, 2, 4, 0x00, 0x40}), 0, 60, 64}),
    [](const ::testing::TestParamInfo<SnoopCase>& p) { return std::string(p.param.what); });

// Sets both faults at once and sends three equal frames. The first is not snooped, so it has no
// sum to leave stale and does not use up the second fault; that one hits the second frame, and the
// third is handled correctly.
TEST_F(ListElements, MssSnoopingFaultsLeaveTheMssOrTheSum) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kAsync0, phys(kRing), 16);
    const std::vector<uint8_t> f = synFrame(kBehindTimeStamp);
    std::memcpy(at(kBuffers), f.data(), f.size());
    sim::setFault("p1.lso.no-mss-snoop", 1);
    sim::setFault("p1.lso.mss-sum-stale", 1);
    for (unsigned i = 0; i < 3; ++i) write(kRing, i, {phys(kBuffers), uint16_t(f.size()), 0x80, 0xC1});
    put(kAsync0, 3);
    // Done before the assertions, so that a failing one cannot leave the faults set.
    sim::clearFaults();
    ASSERT_EQ(g_mac.sent.size(), 3u);
    EXPECT_EQ(g_mac.sent[0].bytes, f) << "not snooped: the frame leaves as it is";
    EXPECT_EQ(be16(g_mac.sent[1].bytes.data() + 67), 1460);
    EXPECT_FALSE(tcpSumRight(g_mac.sent[1].bytes)) << "the old sum stays";
    EXPECT_EQ(be16(g_mac.sent[2].bytes.data() + 67), 1460) << "each fault counts one frame";
    EXPECT_TRUE(tcpSumRight(g_mac.sent[2].bytes));
}

// The large-send engine's segments are not snooped: a SYN cut into segments
// keeps its option.
TEST_F(ListElements, ALargeSendKeepsItsMss) {
    setUpStatus(phys(kStatus), 8);
    setUpQueue(kAsync0, phys(kRing), 16);
    // The MSS of 64 is one that snooping would change: the same frame sent with 0xC1 leaves with
    // 1460.
    std::vector<uint8_t> f = synFrame({2, 4, 0x00, 0x40});
    f.resize(f.size() + 100, 0x5A);
    // Unlike the plain SYN, a large send gets a real IP total length: 58 + 100 - 14 = 144, which
    // fits into the low byte.
    f[16] = 0, f[17] = uint8_t(f.size() - 14);
    std::memcpy(at(kBuffers), f.data(), f.size());
    write(kRing, 0, {1514, 0, 0, 0xA4});
    write(kRing, 1, {phys(kBuffers), uint16_t(f.size()), 0x80, 0xC3});
    put(kAsync0, 2);
    // The 158 bytes are below the segment length of 1514, so a single frame leaves and its option
    // is at the usual place, 54 + 2.
    ASSERT_EQ(g_mac.sent.size(), 1u);
    EXPECT_EQ(be16(g_mac.sent[0].bytes.data() + 56), 64);
}

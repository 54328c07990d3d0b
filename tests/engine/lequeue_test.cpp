// The list-element queues of the second-generation chips on the simulated
// adapter: the ring's capacity and the put and get indices, elements written
// ahead and published together, packets split into elements, a queue without
// ring, bounded waits on a full queue, and the status elements the engine
// takes back.
#include <cstring>

#include "engine/hardware/hxdglet2.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeregs.h"
#include "enginetest.h"
#include "letest.h"

namespace {

using letest::LeMachine;

constexpr uint32_t kBmuStop = 0x200;

// Queue 0 is the receive queue, 1 the one at XaQBase and any other number the one at XsQBase.
// SetUp leaves the rings to the tests, which size them with HxDgLeInitPort before they touch a
// queue.
class LeQueues : public LeMachine {
protected:
    void SetUp() override {
        LeMachine::SetUp();
        ASSERT_NO_FATAL_FAILURE(select(letest::kB3));
        HxDgLeReset(ctx);
    }
    // The unit fetches nothing while its queue is stopped, so what the engine
    // writes stays in the ring to be looked at.
    void stopQueue(int port, int queue) {
        const HxGePort& p = ctx->Port[port];
        const uint32_t base = queue == 0 ? p.RxQBase : queue == 1 ? p.XaQBase : p.XsQBase;
        HxWr32(ctx, base + hxge::kBmuCsr, kBmuStop);
        // Reading the register back is the usual way to push a posted write out to a PCI device
        // before going on.
        HxRd32(ctx, base + hxge::kBmuCsr);
    }
    // Reads the index from the chip's register, so it shows what has been published and not what
    // is merely written to the ring.
    uint32_t putIndex(int port, int queue) const {
        const HxGePort& p = ctx->Port[port];
        return HxRd16(ctx, (queue == 0 ? p.RxQBase : queue == 1 ? p.XaQBase : p.XsQBase) + hxge::kLePutIdx);
    }
    const HxDgListElem& element(int port, int queue, uint32_t i) const {
        return reinterpret_cast<const HxDgListElem*>(HxDgPtr(ctx->Queues[port].Get[queue]))[i];
    }
};

// One slot stays free, as a full ring would otherwise have equal put and get indices and look
// empty. With 8 slots and nothing fetched, 7 puts take the index from 0 to 7 and the eighth would
// bring it back to 0.
TEST_F(LeQueues, AQueueOfNHoldsNMinusOneElements) {
    HxDgLeInitPort(ctx, 1, 8, 8, 8, 8);
    stopQueue(1, 1);
    for (uint32_t i = 0; i < 7; ++i) ASSERT_EQ(HxDgLePut(ctx, 1, 1, 0xA2, 0, 0, 5, 0, 0, 0), 0) << i;
    enginetest::g_printed.clear();
    EXPECT_EQ(HxDgLePut(ctx, 1, 1, 0xA2, 0, 0, 5, 0, 0, 0), 1);
    EXPECT_NE(enginetest::g_printed.find("WARNING: List element queue 1 full!"), std::string::npos);
    EXPECT_NE(enginetest::g_printed.find("QSize=0x08"), std::string::npos) << enginetest::g_printed;
    enginetest::g_printed.clear();
    EXPECT_EQ(HxDgLePut(ctx, 1, 1, 0xA2, HXDG_LE_PUT_QUIET, 0, 5, 0, 0, 0), 1);
    EXPECT_TRUE(enginetest::g_printed.empty());
    EXPECT_EQ(putIndex(1, 1), 7u);
}

// The put index comes from the chip: one that points past the ring (a
// unit gone astray, an adapter that reads all ones) gets no element written
// outside the ring's memory.
TEST_F(LeQueues, APutIndexPastTheRingWritesNothingOutsideIt) {
    HxDgLeInitPort(ctx, 1, 8, 8, 8, 8);
    stopQueue(1, 1);
    const HxGePort& p = ctx->Port[1];
    for (uint16_t bogus : {uint16_t(8), uint16_t(0x20)}) {
        HxWr16(ctx, p.XaQBase + hxge::kLePutIdx, bogus);
        // Makes sure that the chip kept the bogus index, as the checks below prove nothing
        // otherwise.
        ASSERT_EQ(putIndex(1, 1), bogus);
        const uint32_t at = ctx->Queues[1].Get[1] + bogus * 8u;
        uint8_t before[8];
        std::memcpy(before, HxDgPtr(at), sizeof before);
        EXPECT_EQ(HxDgLePut(ctx, 1, 1, 0xA2, HXDG_LE_PUT_QUIET, 0, 5, 0, 0, 0), 1) << bogus;
        EXPECT_EQ(std::memcmp(before, HxDgPtr(at), sizeof before), 0) << "element written past the ring at " << bogus;
    }
}

TEST_F(LeQueues, ElementsWrittenAheadAppearOnlyWhenPublished) {
    HxDgLeInitPort(ctx, 0, 16, 16, 16, 16);
    stopQueue(0, 0);
    const uint32_t buf = ctx->DmaArea + 0x100;
    // The last argument picks slot 2 while the put index stays at 0. The element holds the
    // physical address of buf, not the engine's own.
    ASSERT_EQ(HxDgLePut(ctx, 0, 0, 0xC1, HXDG_LE_PUT_AHEAD, buf, 100, 0, 0, 2), 0);
    EXPECT_EQ(putIndex(0, 0), 0u);
    EXPECT_EQ(element(0, 0, 2).Opcode, 0xC1);
    EXPECT_EQ(element(0, 0, 2).Addr, HxDgOsVirt2Phys(buf));
    EXPECT_EQ(element(0, 0, 2).Length, 100);
    EXPECT_EQ(element(0, 0, 0).Opcode, 0) << "nothing at the put index";
    HxDgLeUpdatePut(ctx, 0, 0, 3);
    EXPECT_EQ(putIndex(0, 0), 3u);
}

TEST_F(LeQueues, TwoValueOpcodesCarryValueTwoInTheLowHalf) {
    HxDgLeInitPort(ctx, 0, 16, 16, 16, 16);
    stopQueue(0, 1);
    // The first of the two values goes to the high half: 0x0022 and 0x0032 give 0x00220032. The 1
    // sits where other calls pass the put flags and comes out as the control byte.
    ASSERT_EQ(HxDgLePut(ctx, 0, 1, 0x9F, 1, 0, 0x1234, 0x0022, 0x0032, 0), 0);
    const HxDgListElem& e = element(0, 1, 0);
    EXPECT_EQ(e.Addr, 0x00220032u);
    EXPECT_EQ(e.Length, 0x3412) << "this opcode's length field is in the controller's other byte order";
    EXPECT_EQ(e.Ctrl, 1);
}

TEST_F(LeQueues, ALongPacketIsSplitIntoFragmentSizedElements) {
    HxDgLeInitPort(ctx, 0, 16, 16, 16, 16);
    stopQueue(0, 1);
    const uint32_t buf = ctx->DmaArea;
    ASSERT_EQ(HxDgLePutTxPacket(ctx, 0, 1, buf, 3000, 0, 0, 0, 0, 0, 1024), 0);
    struct Want {
        uint8_t opcode, control;
        uint16_t length;
        uint32_t from;
    };
    // 3000 bytes in pieces of 1024 leave 952 for the third. Only the first element has opcode
    // 0xC1, and only the last one control 0x80.
    const Want want[] = {{0xC1, 0, 1024, 0}, {0xC0, 0, 1024, 1024}, {0xC0, 0x80, 952, 2048}};
    for (uint32_t i = 0; i < 3; ++i) {
        const HxDgListElem& e = element(0, 1, i);
        EXPECT_EQ(e.Opcode, want[i].opcode) << i;
        EXPECT_EQ(e.Ctrl, want[i].control) << i;
        EXPECT_EQ(e.Length, want[i].length) << i;
        EXPECT_EQ(e.Addr, HxDgOsVirt2Phys(buf + want[i].from)) << i;
    }
    EXPECT_EQ(putIndex(0, 1), 3u);
}

TEST_F(LeQueues, AQueueWithoutRingTakesNothingAndNeverDivides) {
    // Queue 0 gets no ring here. Wrapping an index by a size of 0 would divide by zero, so the
    // calls have to give up before that, and the retrying one must not wait for room that never
    // comes.
    HxDgLeInitPort(ctx, 0, 0, 16, 16, 0);
    EXPECT_EQ(HxDgLePut(ctx, 0, 0, 0xC1, 0, ctx->DmaArea, 64, 0, 0, 0), 1);
    HxDgLeUpdatePut(ctx, 0, 0, 5);
    EXPECT_EQ(putIndex(0, 0), 0u);
    EXPECT_EQ(HxDgLePutRxBuf(ctx, 0, ctx->DmaArea, 64, 0, 0), 1);
    EXPECT_EQ(HxDgLePutRetry(ctx, 0, 0, 0xC1, 0, ctx->DmaArea, 64, 0, 0, 0), 1);
    uint8_t control = 0;
    uint32_t flags = 0;
    EXPECT_EQ(HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags), 1);
}

struct FullCase {
    const char* what;
    bool cancel;
    int result;
};

// The packet of 300 bytes needs five elements of 60, but a ring of 4 slots holds three. The queue
// is stopped, so no slot comes free and the fourth piece waits until the time limit, giving 1, or
// until the cancel flag is seen, giving 959.
TEST_F(LeQueues, AQueueThatStaysFullEndsThePacketInTimeOrOnCancel) {
    const FullCase cases[] = {{"stays full", false, 1}, {"cancelled", true, 959}};
    for (const FullCase& c : cases) {
        SCOPED_TRACE(c.what);
        HxDgLeReset(ctx);
        HxDgLeInitPort(ctx, 0, 4, 4, 4, 4);
        stopQueue(0, 1);
        g_HxDg.CancelFlag = c.cancel ? 1 : 0;
        const uint32_t start = HxDgOsTimeSec();
        EXPECT_EQ(HxDgLePutTxPacket(ctx, 0, 1, ctx->DmaArea, 5 * 60, 0, 0, 0, 0, 0, 60), c.result);
        // The clock counts whole seconds, so a wait of just the limit can show as one second more.
        EXPECT_LE(HxDgOsTimeSec() - start, kHxDgLeFullWaitSec + 1) << "a bounded wait";
        EXPECT_EQ(putIndex(0, 1), 3u) << "three pieces fitted";
        g_HxDg.CancelFlag = 0;
    }
}

// ---- status elements -------------------------------------------------------------

struct StatusCase {
    const char* what;
    uint8_t opcode;
    // data and length go into the element as they are; flags and the fields after it are what
    // HxDgLeGetStatus should give. csum1 and csum2 are written as they stand in data and get their
    // bytes swapped for the comparison, while vlan is written already swapped.
    uint32_t data;
    uint16_t length;
    uint32_t flags;
    uint32_t status, timeStamp;
    uint16_t rxLength, vlan, csum1, csum2;
};

TEST_F(LeQueues, EachStatusElementKindFillsItsOutputs) {
    // Combined kinds combine the flags: 0x06 is time stamp 0x02 with VLAN 0x04. The hash comes out
    // through the time stamp's output, and only flag 0x20 tells the two apart.
    const StatusCase cases[] = {
        {"receive status", 0xE0, 0x05EA0100, 1514, 0x01, 0x05EA0100, 0, 1514, 0, 0, 0},
        {"time stamp", 0xE1, 0x00123456, 0, 0x02, 0, 0x00123456, 0, 0, 0, 0},
        {"VLAN tag", 0xE2, 0, 0x0A00, 0x04, 0, 0, 0, 0x000A, 0, 0},
        {"time stamp and VLAN", 0xE3, 0x777, 0x0B00, 0x06, 0, 0x777, 0, 0x000B, 0, 0},
        {"checksums", 0xE4, 0x22221111, 0, 0x08, 0, 0, 0, 0, 0x1111, 0x2222},
        {"hash", 0xE5, 0xCAFEF00D, 0, 0x20, 0, 0xCAFEF00D, 0, 0, 0, 0},
        {"VLAN and checksums", 0xE6, 0x44443333, 0x0C00, 0x0C, 0, 0, 0, 0x000C, 0x3333, 0x4444},
        {"transmit indices", 0xE8, 0x01002003, 0x0004, 0x10, 0, 0, 0, 0, 0, 0},
        {"another opcode", 0xE7, 0x1, 0x1, 0x00, 0, 0, 0, 0, 0, 0},
    };
    HxDgLeInitPort(ctx, 0, 16, 16, 16, 16);
    HxDgListElem* ring = reinterpret_cast<HxDgListElem*>(HxDgPtr(ctx->LeStatusRing));
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t at = ctx->LeStatusGet;
        // The test plays the controller: the top bit of the opcode marks the element as the
        // engine's to take, and the call clears it, as 0xE0 becomes 0x60.
        ring[at] = {c.data, c.length, 1, c.opcode};
        // flags starts as 0xFF so that the 0 expected for the other opcode has to be written by
        // the call.
        uint32_t status = 0, ts = 0, flags = 0xFF;
        uint16_t length = 0, vlan = 0, cs1 = 0, cs2 = 0;
        uint8_t control = 0;
        ASSERT_EQ(HxDgLeGetStatus(ctx, &status, &ts, &length, &vlan, &cs1, &cs2, &control, &flags), 0);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(ts, c.timeStamp);
        EXPECT_EQ(length, c.rxLength);
        EXPECT_EQ(vlan, c.vlan) << "VLAN tags come in network order";
        EXPECT_EQ(cs1, c.csum1 == 0 ? 0 : uint16_t(c.csum1 << 8 | c.csum1 >> 8));
        EXPECT_EQ(cs2, c.csum2 == 0 ? 0 : uint16_t(c.csum2 << 8 | c.csum2 >> 8));
        EXPECT_EQ(control, 1);
        EXPECT_EQ(ring[at].Opcode, c.opcode & 0x7F) << "handed back to the controller";
        EXPECT_EQ(HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags), 1)
            << "the next slot is still the controller's";
    }
}

TEST_F(LeQueues, TransmitIndicesOfBothPorts) {
    HxDgLeInitPort(ctx, 0, 16, 16, 16, 16);
    HxDgListElem* ring = reinterpret_cast<HxDgListElem*>(HxDgPtr(ctx->LeStatusRing));
    // Port 0: first 0x123, second 0x456; port 1: first 0xABC, second 0x789.
    const uint32_t w = 0x456 | 0x123u << 12 | 0x89u << 24;
    // This gives w = 0x89123456 and h = 0xABC7. Port 1's second index 0x789 is split: its low byte
    // 0x89 tops w and its upper 4 bits, 7, are the low end of h.
    const uint16_t h = uint16_t(0x7 | 0xABC << 4);
    struct Want {
        int port;
        uint16_t first, second;
    };
    for (const Want& want : {Want{0, 0x123, 0x456}, Want{1, 0xABC, 0x789}}) {
        ring[ctx->LeStatusGet] = {w, h, 0, 0xE8};
        uint16_t first = 0, second = 0;
        uint32_t flags = 0;
        ASSERT_EQ(HxDgLeGetTxIndex(ctx, want.port, &first, &second, &flags), 0);
        EXPECT_EQ(flags, 0x10u);
        EXPECT_EQ(first, want.first) << want.port;
        EXPECT_EQ(second, want.second) << want.port;
    }
}

}  // namespace

// The frame paths of the list-element engine: the transmit units gather a
// packet's buffers and hand the frame to the port's MAC; the receive unit
// stores the frames the MAC holds into the buffers the host gave and reports
// each through the status unit.
#include <algorithm>

#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/le.h"
#include "sim/le_offload.h"
#include "sim/rxfeatures.h"

namespace sim {
namespace le {
namespace {

constexpr uint8_t kOpHighAddress = 0x21, kOpBuffer = 0x40, kOpFirstBuffer = 0x41;
constexpr uint8_t kOpLargeSendBuffer = 0x43, kOpRxStarts = 0x12;

bool isBuffer(uint8_t opcode) {
    uint8_t op = opcode & 0x7F;
    return op == kOpBuffer || op == kOpFirstBuffer || op == kOpLargeSendBuffer;
}

// The upper address word comes from an element of its own; this bus reaches
// only the low 4 GB, so any other value is an address without memory.
bool reachable(AdapterModel& m, LeUnit& u) {
    if (u.highAddress == 0) return true;
    m.raiseHwErrorHeld(kHwErrMasterAbort);
    u.halted = true;
    return false;
}

bool losesFragment(AdapterModel& m) { return !faultTableEmpty() && takeCountedFault(m.name + ".dma.frag-lost"); }

// Hands the ready frames over in order; false while the MAC refuses one.
bool handOver(AdapterModel& m, unsigned slot, LeUnit& u) {
    TxQueue q = kindOf(slot) == QueueKind::TxSync ? TxQueue::Sync : TxQueue::Async;
    for (;;) {
        emitSegments(m, u);
        if (u.ready.empty()) return !u.cutting;
        if (!portTransmit(m, portOf(slot), q, std::move(u.ready.front()))) return false;  // refused: it stays
        u.ready.pop_front();
        m.le.s.txDone = true;
    }
}

}  // namespace

// Takes elements while the host has put them. A packet ends with the element
// whose control byte carries end of packet; a frame the MAC has no room for
// waits in the unit (nothing further is fetched) until the MAC takes it.
void runTx(AdapterModel& m, unsigned slot) {
    LeUnit& u = m.le.s.units[slot];
    if (!unitRunning(m, slot)) return;
    if (!handOver(m, slot, u)) return;
    LeElement e;
    uint32_t get = 0;
    for (uint32_t n = ringSize(m, slot); n > 0 && nextElement(m, slot, &e, &get); --n) {
        setGet(m, slot, get + 1);
        if (!takeOpcode(m, slot, e)) continue;
        uint8_t op = e.opcode & 0x7F;
        if (op == kOpHighAddress) {
            u.highAddress = e.data;
            continue;
        }
        if (takeTxSetting(u, e) || !isBuffer(e.opcode)) continue;
        if (!reachable(m, u)) return;
        // A packet's second buffer may be lost on the way (its bytes never reach the frame).
        if (u.gatheredBuffers++ != 1 || !losesFragment(m)) {
            size_t at = u.gather.size();
            u.gather.resize(at + e.length);
            if (!hostRead(m, e.data, u.gather.data() + at, e.length)) {
                u.halted = true;
                return;
            }
        }
        spendBusTime(m, e.length);
        u.packetControl |= e.control;
        if ((e.opcode & 0x7F) == kOpLargeSendBuffer) u.largeSend = true;
        if (!(e.control & kLeEndOfPacket)) continue;
        u.gatheredBuffers = 0;
        const uint8_t control = u.packetControl;
        const bool large = u.largeSend;
        u.packetControl = 0;
        u.largeSend = false;
        std::vector<uint8_t> bytes = std::move(u.gather);
        u.gather.clear();
        finishPacket(m, u, std::move(bytes), control, large);
        if (!handOver(m, slot, u)) return;
    }
}

namespace {

struct RxBuffer {
    uint32_t phys;
    uint32_t length;
};

// The buffers of the receive set that starts at `get`: the buffer element
// there and the continuation buffers after it, as many as the frame needs.
// False when the set is still short and the host may yet add to it; a set
// that an element of another kind ends is used as it is (the frame is cut).
bool collectBuffers(AdapterModel& m, unsigned slot, uint32_t get, const LeElement& first, size_t need,
                    std::vector<RxBuffer>* out, uint32_t* next) {
    out->assign(1, {first.data, first.length});
    size_t have = first.length;
    uint32_t size = ringSize(m, slot), at = (get + 1) % size;
    while (have < need) {
        if (at == putIndex(m, slot)) return false;
        LeElement e;
        if (!elementAt(m, slot, at, &e)) return false;
        if ((e.opcode & 0x7F) != kOpBuffer || !validOpcode(kindOf(slot), e.opcode)) break;
        out->push_back({e.data, e.length});
        have += e.length;
        at = (at + 1) % size;
    }
    *next = at;
    return true;
}

// Continuation buffers the frame did not need belong to its set: passed over.
uint32_t skipUnused(AdapterModel& m, unsigned slot, uint32_t at) {
    uint32_t size = ringSize(m, slot);
    LeElement e;
    while (at != putIndex(m, slot) && elementAt(m, slot, at, &e) && (e.opcode & 0x7F) == kOpBuffer &&
           validOpcode(kindOf(slot), e.opcode))
        at = (at + 1) % size;
    return at;
}

// The receive DMA's faults: a frame lost on the way to host memory, stored
// 4 bytes short (and reported so), or with the byte in its middle inverted.
bool dropsFrame(AdapterModel& m) { return !faultTableEmpty() && takeCountedFault(m.name + ".le.rx-drop"); }
std::vector<uint8_t> damaged(AdapterModel& m, std::vector<uint8_t> bytes) {
    if (faultTableEmpty()) return bytes;
    if (takeCountedFault(m.name + ".le.rx-truncate")) bytes.resize(bytes.size() > 4 ? bytes.size() - 4 : 0);
    if (takeCountedFault(m.name + ".le.rx-corrupt") && !bytes.empty()) bytes[bytes.size() / 2] ^= 0xFF;
    return bytes;
}

// The receive set of the frame being stored, kept between frames so that a
// frame allocates nothing for it (the model's lock is held; one per thread).
__attribute__((tls_model("initial-exec"))) thread_local std::vector<RxBuffer> t_buffers;

// Stores one frame; false when the unit must wait (no frame, no status room,
// a set still short) or stopped on a DMA error.
bool receiveOne(AdapterModel& m, unsigned slot, uint32_t get, const LeElement& first) {
    unsigned port = portOf(slot);
    const Frame* f = portRxPeek(m, port);
    if (!f) {
        m.le.s.units[slot].waitingAt = get;  // a buffer set, fetched: it waits for a frame
        return false;
    }
    if (dropsFrame(m)) {
        portRxPop(m, port);
        return true;
    }
    uint32_t hash = 0;
    const bool hashed = m.le.s.rssOn[port] && rxf::rssHash(m, port, f->bytes, &hash);
    LeUnit& u = m.le.s.units[slot];
    // The tag stripped and the sums taken over the frame as it is stored.
    std::vector<uint8_t> bytes = f->bytes;
    LeElement offload;
    const unsigned offloads = rxOffload(m, port, u, bytes, &offload);
    unsigned reports = (f->timeStamp ? 2 : 1) + (hashed ? 1 : 0) + offloads;
    if (statusRoom(m, reports) < reports) return false;
    std::vector<RxBuffer>& buffers = t_buffers;
    uint32_t next = 0;
    if (!collectBuffers(m, slot, get, first, bytes.size(), &buffers, &next)) return false;
    if (!reachable(m, u)) return false;
    bytes = damaged(m, std::move(bytes));
    size_t stored = 0;
    for (const RxBuffer& b : buffers) {
        uint32_t n = uint32_t(std::min<size_t>(b.length, bytes.size() - stored));
        if (n && !hostWrite(m, b.phys, bytes.data() + stored, n)) {
            u.halted = true;
            portRxPop(m, port);  // the frame is lost with the transfer
            return false;
        }
        stored += n;
    }
    spendBusTime(m, uint32_t(stored));
    setGet(m, slot, skipUnused(m, slot, next));
    if (offloads) {
        rxSumFault(m, &offload);
        statusWrite(m, offload);
    }
    if (hashed) statusWrite(m, {hash, 0, uint8_t(port), kLeRssHash});
    if (f->timeStamp) statusWrite(m, {f->timeStamp, 0, uint8_t(port), kLeTimeStamp});
    statusWrite(m, {f->rxStatus, uint16_t(stored), uint8_t(port), kLeRxStatus});
    portRxPop(m, port);
    return true;
}

}  // namespace

// Takes the elements at the head of the ring: settings at once, a buffer set
// when a frame is there to store in it.
void runRx(AdapterModel& m, unsigned slot) {
    if (!unitRunning(m, slot)) return;
    // The element at the head is a buffer set the unit fetched already: it
    // waits for the port's next frame without fetching it again.
    LeUnit& u = m.le.s.units[slot];
    if (u.waitingAt == getIndex(m, slot) && !portRxPeek(m, portOf(slot))) return;
    u.waitingAt = kNoIndex;
    LeElement e;
    uint32_t get = 0;
    for (uint32_t n = ringSize(m, slot); n > 0 && nextElement(m, slot, &e, &get); --n) {
        if (!takeOpcode(m, slot, e)) {
            setGet(m, slot, get + 1);
            continue;
        }
        uint8_t op = e.opcode & 0x7F;
        if (op != kOpBuffer && op != kOpFirstBuffer) {
            // No-op, the sums' start positions and the upper address word.
            if (op == kOpHighAddress) m.le.s.units[slot].highAddress = e.data;
            if (op == kOpRxStarts) takeRxStarts(m.le.s.units[slot], e);
            setGet(m, slot, get + 1);
            continue;
        }
        if (!receiveOne(m, slot, get, e)) return;
    }
}

}  // namespace le
}  // namespace sim


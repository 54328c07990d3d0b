// The frame paths of the list-element engine: the transmit units gather a
// packet's buffers and hand the frame to the port's MAC; the receive unit
// stores the frames the MAC holds into the buffers the host gave and reports
// each through the status unit.
#include <algorithm>

#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/le.h"

namespace sim {
namespace le {
namespace {

constexpr uint8_t kOpHighAddress = 0x21, kOpBuffer = 0x40, kOpFirstBuffer = 0x41;
constexpr uint8_t kOpLargeSendBuffer = 0x43;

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

bool handOver(AdapterModel& m, unsigned slot, LeUnit& u) {
    TxQueue q = kindOf(slot) == QueueKind::TxSync ? TxQueue::Sync : TxQueue::Async;
    if (!portTransmit(m, portOf(slot), q, std::move(u.held))) return false;  // refused: the frame stays
    u.holding = false;
    u.held = Frame{};
    m.le.s.txDone = true;
    return true;
}

}  // namespace

// Takes elements while the host has put them. A packet ends with the element
// whose control byte carries end of packet; a frame the MAC has no room for
// waits in the unit (nothing further is fetched) until the MAC takes it.
void runTx(AdapterModel& m, unsigned slot) {
    LeUnit& u = m.le.s.units[slot];
    if (!unitRunning(m, slot)) return;
    if (u.holding && !handOver(m, slot, u)) return;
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
        if (!isBuffer(e.opcode)) continue;  // checksum, VLAN and large-send settings: not modelled
        if (!reachable(m, u)) return;
        size_t at = u.gather.size();
        u.gather.resize(at + e.length);
        if (!hostRead(m, e.data, u.gather.data() + at, e.length)) {
            u.halted = true;
            return;
        }
        spendBusTime(m, e.length);
        if (!(e.control & kLeEndOfPacket)) continue;
        u.held.bytes = std::move(u.gather);
        u.gather.clear();
        u.holding = true;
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
// The bytes as stored: the frame's own, or a damaged copy in `copy`.
const std::vector<uint8_t>& damaged(AdapterModel& m, const std::vector<uint8_t>& bytes, std::vector<uint8_t>* copy) {
    if (faultTableEmpty()) return bytes;
    *copy = bytes;
    if (takeCountedFault(m.name + ".le.rx-truncate")) copy->resize(copy->size() > 4 ? copy->size() - 4 : 0);
    if (takeCountedFault(m.name + ".le.rx-corrupt") && !copy->empty()) (*copy)[copy->size() / 2] ^= 0xFF;
    return *copy;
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
    unsigned reports = f->timeStamp ? 2 : 1;
    if (statusRoom(m, reports) < reports) return false;
    std::vector<RxBuffer>& buffers = t_buffers;
    uint32_t next = 0;
    if (!collectBuffers(m, slot, get, first, f->bytes.size(), &buffers, &next)) return false;
    LeUnit& u = m.le.s.units[slot];
    if (!reachable(m, u)) return false;
    std::vector<uint8_t> copy;
    const std::vector<uint8_t>& bytes = damaged(m, f->bytes, &copy);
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
            // No-op, checksum start positions (not modelled) and the upper address word.
            if (op == kOpHighAddress) m.le.s.units[slot].highAddress = e.data;
            setGet(m, slot, get + 1);
            continue;
        }
        if (!receiveOne(m, slot, get, e)) return;
    }
}

}  // namespace le
}  // namespace sim


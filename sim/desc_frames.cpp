// The frame paths of the descriptor engine: a transmit queue gathers the
// buffers of a frame and hands it to its port; a receive queue stores the
// frames its port holds into the buffers the host gave.
#include <algorithm>

#include "sim/adapter.h"
#include "sim/desc.h"
#include "sim/faults.h"
#include "sim/le.h"

namespace sim {
namespace desc {

namespace {

// A frame never spans more descriptors than this (the longest ring the
// engine builds); a chain that does is a ring the host built wrong.
constexpr unsigned kMaxChain = 2048;
constexpr uint32_t kHostBits = 0x1FFF0000 & ~kDescStatusValid;  // control bits 24-28 and the opcode

struct Piece {
    uint32_t phys;  // the descriptor
    Desc d;
};

// The pieces of the frame a queue works on, kept between frames so that a
// frame allocates nothing (the model's lock is held; one list per thread).
__attribute__((tls_model("initial-exec"))) thread_local std::vector<Piece> t_pieces;

// The owned descriptors from the current one on, until end of frame
// (transmit) or until their buffers hold `need` bytes (receive). False when
// the chain ends at a descriptor the host still owns (the queue goes idle)
// or a DMA error halted the queue.
bool collect(AdapterModel& m, unsigned slot, size_t need, std::vector<Piece>* out, uint32_t* next) {
    bool reachable = false;
    uint32_t at = currentAddress(m, slot, &reachable), first = at;
    if (!reachable) return false;
    size_t have = 0;
    out->clear();
    for (unsigned n = 0; n < kMaxChain; ++n) {
        Piece p{at, {}};
        if (!readDesc(m, slot, at, &p.d)) return false;
        if (!owned(m, p.d)) {
            m.desc.q[slot].idle = true;
            return false;
        }
        out->push_back(p);
        have += p.d.w[0] & kDescLength;
        at = p.d.w[1];
        bool done = isRx(slot) ? have >= need : (p.d.w[0] & kDescEndOfFrame) != 0;
        // A receive frame longer than the whole ring is cut at the ring's end.
        if (done || (isRx(slot) && at == first)) {
            *next = at;
            return true;
        }
    }
    m.desc.q[slot].idle = true;
    return false;
}

void raiseEof(AdapterModel& m, unsigned slot, uint32_t control) {
    if (control & kDescIrqAtEof) m.raiseIrq(kIrqDescEof[slot]);
}

bool handOver(AdapterModel& m, unsigned slot) {
    DescQueue& dq = m.desc.q[slot];
    TxQueue tq = slot % 2 == 0 ? TxQueue::Sync : TxQueue::Async;
    if (!portTransmit(m, portOf(slot), tq, std::move(dq.held))) return false;  // refused: the frame stays
    dq.holding = false;
    dq.held = Frame{};
    for (size_t i = 0; i < dq.heldDescs.size(); ++i) {
        Desc d;
        if (!readDesc(m, slot, dq.heldDescs[i], &d) || !complete(m, slot, dq.heldDescs[i], d.w[0], nullptr)) return false;
        if (i + 1 == dq.heldDescs.size()) raiseEof(m, slot, d.w[0]);
    }
    dq.heldDescs.clear();
    setCurrentAddress(m, slot, dq.heldNext);
    return true;
}

// The data-path faults of the receive DMA, applied to what it stores.
enum class RxFault { None, Drop, Truncate, Corrupt };
RxFault takeRxFault(AdapterModel& m) {
    if (faultTableEmpty()) return RxFault::None;
    if (takeCountedFault(m.name + ".desc.rx-drop")) return RxFault::Drop;
    if (takeCountedFault(m.name + ".desc.rx-truncate")) return RxFault::Truncate;
    if (takeCountedFault(m.name + ".desc.rx-corrupt")) return RxFault::Corrupt;
    return RxFault::None;
}

}  // namespace

// One frame: gathered, handed to the port, its descriptors given back. A
// frame the port has no room for stays in the queue until it has.
bool runTx(AdapterModel& m, unsigned slot) {
    DescQueue& dq = m.desc.q[slot];
    if (!dq.running || dq.halted) return false;
    if (dq.holding) return handOver(m, slot);
    if (dq.idle) return false;
    std::vector<Piece>& pieces = t_pieces;
    uint32_t next = 0;
    if (!collect(m, slot, 0, &pieces, &next)) return false;
    Frame f;
    f.rxStatus = pieces.front().d.w[4];  // the MAC FIFO loop returns it
    size_t total = 0;
    for (const Piece& p : pieces) total += p.d.w[0] & kDescLength;
    f.bytes.resize(total);
    size_t at = 0;
    for (const Piece& p : pieces) {
        uint32_t len = p.d.w[0] & kDescLength;
        if (!hostRead(m, slot, p.d.w[2], f.bytes.data() + at, len)) return false;
        at += len;
        le::spendBusTime(m, len);
    }
    dq.held = std::move(f);
    dq.holding = true;
    dq.heldNext = next;
    dq.heldDescs.clear();
    for (const Piece& p : pieces) dq.heldDescs.push_back(p.phys);
    return handOver(m, slot);
}

// One frame from the port into the buffers of as many descriptors as it
// needs; the frame waits in the port's receive queue until they are there.
bool runRx(AdapterModel& m, unsigned slot) {
    DescQueue& dq = m.desc.q[slot];
    if (!dq.running || dq.halted || dq.idle) return false;
    unsigned port = portOf(slot);
    const Frame* f = portRxPeek(m, port);
    if (!f) return false;
    std::vector<Piece>& pieces = t_pieces;
    uint32_t next = 0;
    if (!collect(m, slot, f->bytes.size(), &pieces, &next)) return false;
    // The frame is stored from the port's queue and leaves it when done (a
    // faulty path stores a changed copy).
    const RxFault fault = takeRxFault(m);
    if (fault == RxFault::Drop) {
        portRxPop(m, port);
        return true;
    }
    Frame changed;
    if (fault != RxFault::None) {
        changed = *f;
        if (fault == RxFault::Truncate)
            changed.bytes.resize(changed.bytes.size() > 4 ? changed.bytes.size() - 4 : 0);
        else if (changed.bytes.size() > 12)
            changed.bytes[12] |= 0x40;  // a data line stuck at 1
    }
    const Frame& frame = fault != RxFault::None ? changed : *f;
    struct PopAtEnd {
        AdapterModel& m;
        unsigned port;
        ~PopAtEnd() { portRxPop(m, port); }
    } popAtEnd{m, port};
    size_t stored = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Desc& d = pieces[i].d;
        uint32_t n = uint32_t(std::min<size_t>(d.w[0] & kDescLength, frame.bytes.size() - stored));
        if (!hostWrite(m, slot, d.w[2], frame.bytes.data() + stored, n)) return false;  // the frame is lost
        stored += n;
        le::spendBusTime(m, n);
        bool last = i + 1 == pieces.size();
        if (last && m.faultOn(".desc.rx-past-end")) {
            // A broken byte counter: the DMA runs on past the frame's end.
            static const uint8_t kJunk[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
            hostWrite(m, slot, d.w[2] + n, kJunk, sizeof kJunk);
        }
        uint32_t control = (d.w[0] & kHostBits) | n | (i == 0 ? kDescStartOfFrame : 0);
        if (last) control |= kDescEndOfFrame | kDescStatusValid;
        if (!complete(m, slot, pieces[i].phys, control, last ? &frame : nullptr)) return false;
        if (last) raiseEof(m, slot, control);
    }
    setCurrentAddress(m, slot, next);
    return true;
}

}  // namespace desc
}  // namespace sim

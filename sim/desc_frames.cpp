// The frame paths of the descriptor engine: a transmit queue gathers the
// buffers of a frame and hands it to its port; a receive queue stores the
// frames its port holds into the buffers the host gave.
#include <algorithm>

#include "sim/adapter.h"
#include "sim/csum.h"
#include "sim/desc.h"
#include "sim/faults.h"
#include "sim/le.h"

namespace sim {
namespace desc {

namespace {

// A frame never spans more descriptors than this (the longest ring the
// engine builds); a chain that does is a ring the host built wrong.
constexpr unsigned kMaxChain = 2048;
// Control bits 26-28 and the opcode stay as the host wrote them; bits 24
// (time stamp valid) and 25 (receive status valid) are the engine's.
constexpr uint32_t kHostBits = 0x1FFF0000 & ~(kDescStatusValid | kDescTimeStampValid);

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

// The checksum opcode of a frame's first descriptor turns the checksum units
// on: transmit words 0x14 (start value), 0x18 (write position) and 0x1A
// (start position); receive start positions in word 0x1C (bits 0-15 and
// 16-30; bit 31 is chip 0xB2's second OWN bit).
constexpr uint32_t kOpcodeCsum = 0x56;
bool wantsChecksum(const Desc& d) { return (d.w[0] >> 16 & 0xFF) == kOpcodeCsum; }

void insertTxChecksum(AdapterModel& m, const Desc& first, std::vector<uint8_t>& bytes) {
    if (!wantsChecksum(first)) return;
    const uint16_t startValue = uint16_t(first.w[5]), writePos = uint16_t(first.w[6]), from = uint16_t(first.w[6] >> 16);
    csum::insert(bytes, from, writePos, startValue, csum::Order::Little);
    if (!faultTableEmpty() && takeCountedFault(m.name + ".csum.tx-wrong") && size_t(writePos) + 2 <= bytes.size())
        bytes[writePos] ^= 0x01;  // a sum bit stuck in the adder
}

// Word 0x18 of the frame's last descriptor: the sums from the two starts.
bool writeRxChecksums(AdapterModel& m, unsigned slot, const Desc& first, uint32_t lastPhys,
                      const std::vector<uint8_t>& bytes) {
    if (!wantsChecksum(first)) return true;
    uint16_t s1 = csum::sum(bytes, first.w[7] & 0xFFFF, 0, csum::Order::Little);
    const uint16_t s2 = csum::sum(bytes, first.w[7] >> 16 & 0x7FFF, 0, csum::Order::Little);
    if (!faultTableEmpty() && takeCountedFault(m.name + ".csum.rx-off-by-one")) s1 = uint16_t(s1 + 1);
    const uint8_t w[4] = {uint8_t(s1), uint8_t(s1 >> 8), uint8_t(s2), uint8_t(s2 >> 8)};
    return hostWrite(m, slot, lastPhys + 0x18, w, sizeof w);
}

// A gather that loses the frame's second buffer (its bytes never reach the frame).
bool losesFragment(AdapterModel& m) { return !faultTableEmpty() && takeCountedFault(m.name + ".dma.frag-lost"); }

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
    // Bit 25 of the frame's first descriptor: the MAC appends no FCS.
    if (pieces.front().d.w[0] & kDescTxNoCrc) f.txFlags |= kTxNoFcs;
    const size_t lost = pieces.size() > 1 && losesFragment(m) ? 1 : pieces.size();
    size_t total = 0;
    for (const Piece& p : pieces) total += p.d.w[0] & kDescLength;
    f.bytes.reserve(total);  // one allocation for the frame
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        uint32_t len = p.d.w[0] & kDescLength;
        if (i == lost) {
            le::spendBusTime(m, len);
            continue;
        }
        size_t at = f.bytes.size();
        f.bytes.resize(at + len);
        if (!hostRead(m, slot, p.d.w[2], f.bytes.data() + at, len)) return false;
        le::spendBusTime(m, len);
    }
    insertTxChecksum(m, pieces.front().d, f.bytes);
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
        // DEV_0: the fragment's share of the frame goes nowhere.
        const bool discard = (d.w[0] & kDescDev0) && !(!faultTableEmpty() && m.faultOn(".desc.dev0-ignored"));
        if (!discard && !hostWrite(m, slot, d.w[2], frame.bytes.data() + stored, n)) return false;  // the frame is lost
        stored += n;
        le::spendBusTime(m, n);
        bool last = i + 1 == pieces.size();
        if (last && m.faultOn(".desc.rx-past-end")) {
            // A broken byte counter: the DMA runs on past the frame's end.
            static const uint8_t kJunk[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xDE, 0xAD, 0xBE, 0xEF};
            hostWrite(m, slot, d.w[2] + n, kJunk, sizeof kJunk);
        }
        if (last && !writeRxChecksums(m, slot, pieces.front().d, pieces[i].phys, frame.bytes)) return false;
        uint32_t control = (d.w[0] & kHostBits) | n | (i == 0 ? kDescStartOfFrame : 0);
        if (last) control |= kDescEndOfFrame | kDescStatusValid | (frame.stamped ? kDescTimeStampValid : 0);
        if (!complete(m, slot, pieces[i].phys, control, last ? &frame : nullptr)) return false;
        if (last) raiseEof(m, slot, control);
    }
    setCurrentAddress(m, slot, next);
    return true;
}

}  // namespace desc
}  // namespace sim

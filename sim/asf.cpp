/*
 * Carries frames between per-port queues in buffer RAM, the host's register writes and the port's
 * MAC. bindRegister attaches the write handlers by register name. For transmit, the control
 * handler counts quad words in and the packet counter handler marks a frame pending; whichever
 * comes last lets trySend pass the frame on, and catchUp retries what the MAC refused. For
 * receive, divert fills the queue and the control handler drains it. Pointers and levels live in
 * the registers, while PortState keeps step progress, the pending flag and the receive fill count.
 */
#include "sim/asf.h"

#include <cstring>
#include <vector>

#include "regmap/blocks.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/frame.h"

namespace sim {
namespace asf {
namespace {

constexpr uint32_t kRxBlock = 0x0900, kTxBlock = 0x0940, kPortStride = 0x80;
constexpr uint32_t kStart = 0x00, kEnd = 0x04, kWritePtr = 0x08, kReadPtr = 0x0C, kPackets = 0x20, kLevel = 0x24,
                   kControl = 0x28;
constexpr uint32_t kPatternEnable = 0x0F2B;  // + port x 0x80: the WOL registers' ASF byte
constexpr uint32_t kUnitOn = 1u << 13;       // "Control Status" pair 12/13
constexpr uint32_t kPairs = 0x3F;
// The three-write steps: arm, step, done.
constexpr uint32_t kRxStep[3] = {0x400, 0x100, 0x200};
constexpr uint32_t kRxRelease[3] = {0x40000, 0x80000, 0x20000};
constexpr uint32_t kTxStep[3] = {0x4000, 0x1000, 0x2000};
constexpr uint32_t kTxHeaderValid = 1u;

uint32_t rxBase(unsigned port) { return kRxBlock + port * kPortStride; }
uint32_t txBase(unsigned port) { return kTxBlock + port * kPortStride; }

// The fault makes the unit count as on whatever the register holds.
bool unitOn(const AdapterModel& m) {
    if (!faultTableEmpty() && m.faultOn(".asf.stays-on")) return true;
    return m.load(regmap::kCtrlStat, 2) & kUnitOn;
}

// Out of reset with its operation on, as every RAM buffer.
bool runs(const AdapterModel& m, uint32_t base) {
    // Bit 1 is reset off and bit 3 operation on, so a control byte of 0x0A runs and 0x02 does not.
    const uint32_t c = m.load(base + kControl, 1);
    return (c & 0x2) && (c & 0x8);
}

// The end address is itself part of the queue: with start 0x10 and end 0x1F, 0x1E goes to 0x1F and
// 0x1F to 0x10.
uint32_t next(const AdapterModel& m, uint32_t base, uint32_t ptr) {
    const uint32_t start = m.load(base + kStart, 4), end = m.load(base + kEnd, 4);
    return ptr + 1 > end ? start : ptr + 1;
}
uint32_t quads(const AdapterModel& m, uint32_t base) {
    // An inverted range counts as 0 quad words, so no frame fits in it and none is sent from it.
    const uint32_t start = m.load(base + kStart, 4), end = m.load(base + kEnd, 4);
    return end < start ? 0 : end - start + 1;
}

// The RAM is allocated, zeroed, on first access. The modulo keeps a pointer the host set too high
// inside it: with 128 KB (16384 quad words), address 16384 is cell 0.
uint64_t& cell(AdapterModel& m, unsigned port, uint32_t address) {
    std::vector<uint64_t>& ram = m.s.ram[port];
    if (ram.empty()) ram.assign(size_t(m.personality().ramKb) * 1024 / 8, 0);
    return ram[address % ram.size()];
}

// A three-write step: true when `v` completes it.
bool stepDone(uint8_t& state, uint32_t v, const uint32_t (&seq)[3]) {
    // Bits of other sequences are masked out, so a write without any of these three leaves the
    // progress as it is.
    const uint32_t bits = v & (seq[0] | seq[1] | seq[2]);
    if (!bits) return false;
    if (bits == seq[state]) {
        state = uint8_t((state + 1) % 3);
        return state == 0;
    }
    // Out of turn, the arm bit starts a new sequence; another bit, or two at once, drops it. So
    // 0x400, 0x400, 0x100, 0x200 still completes, but 0x400, 0x200 does not.
    state = bits == seq[0] ? 1 : 0;
    return false;
}

// Bytes past the end read as 0: the two bytes 12 34 give 0x12340000.
uint32_t wordOf(const uint8_t* b, size_t n) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i) w = w << 8 | (i < n ? b[i] : 0);
    return w;
}

// The frame at the transmit read pointer, when the host has written all of
// it: to the MAC.
void trySend(AdapterModel& m, unsigned port) {
    PortState& st = m.s.asf[port];
    const uint32_t base = txBase(port);
    if (!st.txPending || !runs(m, base)) return;
    uint32_t rp = m.load(base + kReadPtr, 4);
    const uint64_t header = cell(m, port, rp);
    const uint32_t last = uint32_t(header) >> 16, length = uint32_t(header >> 32);
    // Counts the quad words from header to last, both included: 5 to 8 gives 4. The bound ends the
    // walk when the last address is not in the queue. A span above the level means the host is
    // still writing, so the frame stays pending.
    uint32_t span = 1;
    for (uint32_t p = rp; p != last && span <= quads(m, base); p = next(m, base, p)) ++span;
    if (!(header & kTxHeaderValid) || span > quads(m, base) || span > m.load(base + kLevel, 4)) return;
    Frame f;
    f.bytes.reserve(length);
    rp = next(m, base, next(m, base, rp));
    while (f.bytes.size() < length) {
        const uint64_t q = cell(m, port, rp);
        // Byte 5, for example, is the high word shifted right by 16.
        for (unsigned i = 0; i < 8 && f.bytes.size() < length; ++i)
            f.bytes.push_back(uint8_t((i < 4 ? uint32_t(q) : uint32_t(q >> 32)) >> (24 - 8 * (i % 4))));
        rp = next(m, base, rp);
    }
    // Nothing has been changed yet, so a refused frame stays in RAM and pending for the next try.
    if (!portTransmitAsf(m, port, std::move(f))) return;
    m.save(base + kReadPtr, 4, next(m, base, last));
    // Broken queues: a level that keeps a quad word of every frame, a
    // packet counter that never returns to 0.
    const bool faulty = !faultTableEmpty();
    const uint32_t kept = faulty && m.faultOn(".asf.tx-level") ? 1 : 0;
    m.save(base + kLevel, 4, m.load(base + kLevel, 4) - span + kept);
    if (!(faulty && m.faultOn(".asf.tx-busy"))) m.save(base + kPackets, 4, 0);
    st.txPending = false;
}

// The division drops the offset within the block: 0x09A8 - 0x0900 = 0xA8, which is port 1.
unsigned portOf(const Reg& r, uint32_t block) { return (r.offset - block) / kPortStride; }

// The control's on/off pairs; the register's value after the write.
uint32_t storePairs(AdapterModel& m, const Reg& r, uint32_t v) {
    // Only the pair bits are stored; step bits act through the written value and are not kept.
    const uint32_t c = applyPairs(m.stored(r), v, kPairs);
    m.store(r, c & kPairs);
    return c;
}

void writeRxControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    const unsigned port = portOf(r, kRxBlock);
    const uint32_t base = rxBase(port);
    const uint32_t c = storePairs(m, r, v);
    if (!hasUnit(m) || port >= m.personality().ports) return;
    PortState& st = m.s.asf[port];
    // Tests the resulting state, not the write, so steps written while reset is on do nothing.
    if (c & 1) {  // in reset: the queue is empty
        st = PortState{};
        m.save(base + kPackets, 4, 0);
        m.save(base + kLevel, 4, 0);
        return;
    }
    if (stepDone(st.rxStep, v, kRxStep)) {
        m.save(base + kReadPtr, 4, next(m, base, m.load(base + kReadPtr, 4)));
        if (st.rxUsed) --st.rxUsed;
        m.save(base + kLevel, 4, st.rxUsed);
    }
    // Separate from the read pointer steps: taking a frame lowers only the packet counter, which
    // stops at 0.
    if (stepDone(st.rxRelease, v, kRxRelease)) {
        const uint32_t n = m.load(base + kPackets, 4);
        if (n) m.save(base + kPackets, 4, n - 1);
    }
}

void writeTxControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    const unsigned port = portOf(r, kTxBlock);
    const uint32_t base = txBase(port);
    const uint32_t c = storePairs(m, r, v);
    if (!hasUnit(m) || port >= m.personality().ports) return;
    PortState& st = m.s.asf[port];
    if (c & 1) {
        st = PortState{};
        m.save(base + kPackets, 4, 0);
        m.save(base + kLevel, 4, 0);
        return;
    }
    // The level must rise before trySend, which compares it with the frame's span; this write may
    // complete a frame already pending.
    if (stepDone(st.txStep, v, kTxStep)) {
        m.save(base + kWritePtr, 4, next(m, base, m.load(base + kWritePtr, 4)));
        m.save(base + kLevel, 4, m.load(base + kLevel, 4) + 1);
        trySend(m, port);
    }
}

void writeTxPackets(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    const unsigned port = portOf(r, kTxBlock);
    if (!hasUnit(m) || port >= m.personality().ports) {
        m.store(r, (m.stored(r) & ~lanes) | (v & lanes));
        return;
    }
    // One frame at a time: a zero, or a write while a frame is pending, is ignored. Any other
    // value is stored as 1.
    if (!(v & lanes) || m.s.asf[port].txPending) return;
    m.store(r, 1);
    m.s.asf[port].txPending = true;
    trySend(m, port);
}

}  // namespace

// Chip 0xB3 has the unit at every revision and 0xB7 at none; other second-generation chips need an
// odd chipRevLow.
bool hasUnit(const AdapterModel& m) {
    const Personality& p = m.personality();
    return p.family == Family::Gmac2 && (p.chip == 0xB3 || (p.chip != 0xB7 && (p.chipRevLow & 1)));
}

void bindRegister(Reg& r) {
    if (std::strcmp(r.name, "ASF Rx Control") == 0) r.write = writeRxControl;
    if (std::strcmp(r.name, "ASF Tx Control") == 0) r.write = writeTxControl;
    if (std::strcmp(r.name, "ASF Tx Packet Counter") == 0) r.write = writeTxPackets;
}

// False leaves the frame to the normal queue; true means it was taken here, even if then lost.
bool divert(AdapterModel& m, unsigned port, uint32_t matched, const Frame& f) {
    if (!matched || port >= m.personality().ports || !hasUnit(m) || !unitOn(m)) return false;
    if (!(matched & m.load(kPatternEnable + port * kPortStride, 1))) return false;
    if (!faultTableEmpty() && m.faultOn(".asf.no-divert")) return false;
    const uint32_t base = rxBase(port);
    if (!runs(m, base)) return false;
    PortState& st = m.s.asf[port];
    // Header, time stamp and the bytes rounded up to quad words: 65 bytes need 2 + 9 = 11.
    const uint32_t need = 2 + uint32_t(f.bytes.size() + 7) / 8;
    // Full, or a broken queue: the unit has taken the frame, and it is lost.
    if (st.rxUsed + need > quads(m, base)) return true;
    if (takeCountedFault(m.name + ".asf.drop")) return true;
    uint32_t wp = m.load(base + kWritePtr, 4);
    cell(m, port, wp) = uint64_t(f.bytes.size() & 0xFFFF) << 32 | f.rxStatus;
    wp = next(m, base, wp);
    cell(m, port, wp) = f.timeStamp;
    wp = next(m, base, wp);
    for (size_t at = 0; at < f.bytes.size(); at += 8) {
        const size_t n = f.bytes.size() - at;
        // The high word is read only when more than 4 bytes remain, so no index passes the end of
        // the frame.
        const uint32_t low = wordOf(&f.bytes[at], n), high = n > 4 ? wordOf(&f.bytes[at + 4], n - 4) : 0;
        cell(m, port, wp) = uint64_t(high) << 32 | low;
        wp = next(m, base, wp);
    }
    st.rxUsed += need;
    m.save(base + kWritePtr, 4, wp);
    m.save(base + kLevel, 4, st.rxUsed);
    m.save(base + kPackets, 4, m.load(base + kPackets, 4) + 1);
    return true;
}

// The second bound keeps the index inside the fixed-size state array.
void catchUp(AdapterModel& m) {
    for (unsigned p = 0; p < m.personality().ports && p < m.s.asf.size(); ++p)
        if (m.s.asf[p].txPending) trySend(m, p);
}

}  // namespace asf
}  // namespace sim

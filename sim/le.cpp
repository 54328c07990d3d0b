// The list-element engine: its registers, the opcode sets of the units, the
// special-action unit, the status unit and the pass that runs them all.
#include "sim/le.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/sim.h"

namespace sim {
namespace le {
namespace {

// Registers of a queue's prefetch unit, from the queue's BMU block.
constexpr uint32_t kPrefetchControl = 0x50, kLastIndex = 0x54, kAddressLow = 0x58, kAddressHigh = 0x5C;
constexpr uint32_t kGetIndex = 0x60, kPutIndex = 0x64;
constexpr uint32_t kIndexBits = 0x0FFF;

// Control words of the units (prefetch, special action, status): bit pairs
// 0/1 reset on/off and 2/3 stop/start; bit 4 polls the special-action unit
// and acknowledges the status unit's interrupt, bit 5 the special-action
// unit's.
constexpr uint32_t kResetOn = 1u << 0, kStartOn = 1u << 3, kPairBits = 0xF;
constexpr uint32_t kPoll = 1u << 4, kStatusAck = 1u << 4, kSpecialAck = 1u << 5;

constexpr uint32_t kSpecialAddressLow = 0x0E28, kSpecialAddressHigh = 0x0E2C;
constexpr uint32_t kStatusControl = 0x0E80, kStatusLast = 0x0E84, kStatusAddressLow = 0x0E88;
constexpr uint32_t kStatusAddressHigh = 0x0E8C, kStatusPut = 0x0E9C;

// The opcodes (without OWN) each unit takes.
constexpr uint8_t kRxOpcodes[] = {0x41, 0x40, 0x21, 0x12, 0x00};
constexpr uint8_t kTxOpcodes[] = {0x41, 0x40, 0x21, 0x24, 0x22, 0x23, 0x26, 0x12, 0x16, 0x18, 0x1F, 0x1B, 0x19, 0x43};
constexpr uint8_t kSpecialOpcodes[] = {0x70, 0x00};

template <size_t N>
bool listed(const uint8_t (&set)[N], uint8_t op) {
    return std::find(std::begin(set), std::end(set), op) != std::end(set);
}

bool running(uint32_t control) { return (control & kStartOn) && !(control & kResetOn); }

// The faulty chip that takes whatever it is given.
bool acceptsAnything(const AdapterModel& m) { return m.faultOn(".le.accept-invalid"); }

}  // namespace

QueueKind kindOf(unsigned slot) {
    if (slot < 2) return QueueKind::Rx;
    return slot % 2 == 0 ? QueueKind::TxSync : QueueKind::TxAsync;
}
unsigned portOf(unsigned slot) { return slot < 2 ? slot : (slot - 4) / 2; }
uint32_t queueBase(unsigned slot) { return regmap::kQueueBlock + slot * regmap::kQueueStride; }

bool validOpcode(QueueKind kind, uint8_t opcode) {
    if (!(opcode & kLeOwn)) return false;
    uint8_t op = opcode & 0x7F;
    return kind == QueueKind::Rx ? listed(kRxOpcodes, op) : listed(kTxOpcodes, op);
}
bool validSpecialOpcode(uint8_t opcode) { return (opcode & kLeOwn) && listed(kSpecialOpcodes, opcode & 0x7F); }

namespace {
// Nothing answered the transfer: the bus interface's error and, in the
// configuration status word, "received master abort".
void masterAbort(AdapterModel& m) {
    m.raiseHwErrorHeld(kHwErrMasterAbort);
    configRaise(m.loc.bus, m.loc.device, m.loc.function, 0x06, 2, kCfgReceivedMasterAbort);
}
}  // namespace

bool hostRead(AdapterModel& m, uint32_t phys, void* dst, uint32_t len) {
    if (dmaRead(phys, dst, len)) return true;
    masterAbort(m);
    return false;
}
bool hostWrite(AdapterModel& m, uint32_t phys, const void* src, uint32_t len) {
    if (dmaWrite(phys, src, len)) return true;
    masterAbort(m);
    return false;
}

// A bus-master transfer's time on the adapter's bus. PCI and PCI-X move
// busWidth bits per bus clock after an address phase and the turn-around
// (kBurstSetupClocks); PCI Express moves one byte per lane per 4 ns (2.5
// GT/s, 8b/10b) with each packet's framing, header and acknowledge
// (kPacketOverheadBytes) on every lane's share.
void spendBusTime(AdapterModel& m, uint32_t bytes) {
    constexpr uint64_t kBurstSetupClocks = 3;
    constexpr uint64_t kPacketOverheadBytes = 28;
    constexpr uint64_t kLaneNsPerByte = 4;
    const Personality& p = m.personality();
    uint64_t ns = 0;
    if (p.bus == BusKind::Pcie) {
        const uint64_t lanes = p.busWidth ? p.busWidth : 1;
        ns = (bytes + kPacketOverheadBytes + lanes - 1) / lanes * kLaneNsPerByte;
    } else {
        const uint64_t perClock = p.busWidth >= 64 ? 8 : 4;
        const uint64_t mhz = p.busClock ? p.busClock : 33;
        const uint64_t clocks = kBurstSetupClocks + (bytes + perClock - 1) / perClock;
        ns = clocks * 1000 / mhz;
    }
    // A slow DMA engine (the fault): its transfers take N times their bus time.
    if (!faultTableEmpty()) {
        const int64_t slow = fault(m.name + ".dma.slow");
        if (slow > 1) ns *= uint64_t(slow);
    }
    plat::clockSpendInModelNs(ns);
}

LeElement decode(const uint8_t b[8]) {
    LeElement e;
    e.data = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    e.length = uint16_t(b[4] | b[5] << 8);
    e.control = b[6];
    e.opcode = b[7];
    return e;
}

namespace {

void encode(const LeElement& e, uint8_t b[8]) {
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(e.data >> (8 * i));
    b[4] = uint8_t(e.length);
    b[5] = uint8_t(e.length >> 8);
    b[6] = e.control;
    b[7] = e.opcode;
}

bool statusRunning(AdapterModel& m) { return !m.le.s.statusHalted && running(m.load(kStatusControl, 4)); }
uint32_t statusSize(AdapterModel& m) { return (m.load(kStatusLast, 2) & kIndexBits) + 1; }

// The status ring lies in the low 4 GB; a high address word is a slot the
// bus cannot reach.
bool statusSlot(AdapterModel& m, uint32_t index, uint32_t* phys) {
    if (m.load(kStatusAddressHigh, 4) != 0) {
        masterAbort(m);
        m.le.s.statusHalted = true;
        return false;
    }
    *phys = m.load(kStatusAddressLow, 4) + index * 8;
    return true;
}

}  // namespace

// Free slots from the status unit's put index on, up to `wanted`: a slot is
// free once the host has cleared its OWN bit.
unsigned statusRoom(AdapterModel& m, unsigned wanted) {
    if (!statusRunning(m)) return 0;
    uint32_t size = statusSize(m), put = m.load(kStatusPut, 2) % size;
    unsigned n = 0;
    for (; n < wanted && n < size; ++n) {
        uint32_t phys = 0;
        uint8_t opcode = 0;
        if (!statusSlot(m, (put + n) % size, &phys) || !hostRead(m, phys + 7, &opcode, 1)) {
            m.le.s.statusHalted = true;
            return 0;
        }
        if (opcode & kLeOwn) break;
    }
    return n;
}

bool statusWrite(AdapterModel& m, const LeElement& e) {
    if (statusRoom(m, 1) == 0) return false;
    uint32_t size = statusSize(m), put = m.load(kStatusPut, 2) % size, phys = 0;
    uint8_t b[8];
    encode(e, b);
    b[7] |= kLeOwn;
    if (!statusSlot(m, put, &phys) || !hostWrite(m, phys, b, 8)) {
        m.le.s.statusHalted = true;
        return false;
    }
    spendBusTime(m, 8);
    m.save(kStatusPut, 2, (put + 1) % size);
    m.raiseIrq(kIrqLeStatusBurst);
    return true;
}

namespace {

// The transmit indices of both ports in one element: port 0's asynchronous
// index in data bits 12-23 and its synchronous index in bits 0-11; port 1's
// synchronous index in data bits 24-31 (low byte) and length bits 0-3 (high
// nibble), its asynchronous index in length bits 4-15.
LeElement txIndexElement(AdapterModel& m) {
    auto get = [&m](unsigned slot) { return m.load(queueBase(slot) + kGetIndex, 2) & kIndexBits; };
    LeElement e;
    e.data = get(5) << 12 | get(4) | (get(6) & 0xFF) << 24;
    e.length = uint16_t((get(6) >> 8) | get(7) << 4);
    e.opcode = kLeTxIndex;
    return e;
}

// Reads the port ring (one element per port) and refuses what it must.
void specialScan(AdapterModel& m) {
    if (m.le.s.specialHalted || m.load(kSpecialAddressHigh, 4) != 0) {
        if (!m.le.s.specialHalted) masterAbort(m);
        m.le.s.specialHalted = true;
        return;
    }
    uint32_t base = m.load(kSpecialAddressLow, 4);
    for (unsigned port = 0; port < m.personality().ports; ++port) {
        uint8_t b[8];
        if (!hostRead(m, base + port * 8, b, 8)) {
            m.le.s.specialHalted = true;
            return;
        }
        spendBusTime(m, 8);
        if (!validSpecialOpcode(b[7]) && !acceptsAnything(m)) m.raiseIrq(kIrqLeSpecial);
    }
}

// ---- Register functions --------------------------------------------------------

unsigned slotOf(const Reg& r) { return ((r.offset - regmap::kQueueBlock) / regmap::kQueueStride) % 8; }


// Plain storage, as the map declares: the unit takes its state from the
// bits written (reset while bit 0 is set, running while bit 3 is).
void writePrefetchControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, (m.stored(r) & ~lanes) | (v & lanes & r.writable));
    unsigned slot = slotOf(r);
    m.le.wake(slot);
    if (!(v & lanes & kResetOn)) return;
    m.le.s.units[slot] = LeUnit{};
    m.save(queueBase(slot) + kGetIndex, 2, 0);
    m.save(queueBase(slot) + kPutIndex, 2, 0);
}

// The host's doorbell: the unit fetches at once.
void writePutIndex(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, (m.stored(r) & ~lanes) | (v & lanes & r.writable));
    m.le.wake(slotOf(r));
    m.le.catchUp(m);
}

void writeSpecialControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    uint32_t old = m.stored(r), now = applyPairs(old, v, 0xF) & kPairBits;
    m.store(r, now);
    if (v & kSpecialAck) m.s.irqSource &= ~kIrqLeSpecial;
    if ((now & kResetOn) && !(old & kResetOn)) m.le.s.specialHalted = false;
    bool started = running(now) && !running(old);
    if (started || (running(now) && (v & kPoll))) specialScan(m);
}

void writeStatusControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    uint32_t old = m.stored(r), now = applyPairs(old, v, 0xF) & kPairBits;
    m.store(r, now);
    if (v & kStatusAck) m.s.irqSource &= ~kIrqLeStatusBurst;
    if ((now & kResetOn) && !(old & kResetOn)) {
        m.le.s.statusHalted = false;
        m.save(kStatusPut, 2, 0);
    }
    if (running(now) && !running(old)) {
        m.le.wakeAll();
        m.le.catchUp(m);
    }
}

struct LeEffect {
    const char* name;
    void (*write)(AdapterModel&, const Reg&, uint32_t, uint32_t);
};

const LeEffect kLeEffects[] = {
    {"Prefetch Control", writePrefetchControl},
    {"Prefetch Put Index", writePutIndex},
    {"Special Action Control", writeSpecialControl},
    {"Status Control", writeStatusControl},
};

}  // namespace
}  // namespace le

void bindLeRegister(Reg& r) {
    for (const le::LeEffect& e : le::kLeEffects)
        if (std::strcmp(e.name, r.name) == 0) {
            r.read = readStoredBits;
            r.write = e.write;
        }
}

bool LeEngine::unitIdle(const AdapterModel& m, unsigned slot) const {
    const LeUnit& u = s.units[slot % 8];
    uint32_t base = le::queueBase(slot % 8);
    uint32_t get = m.load(base + le::kGetIndex, 2), put = m.load(base + le::kPutIndex, 2);
    return u.halted || (get == put && u.ready.empty() && u.group.empty() && !u.cutting && u.gather.empty());
}

// A pass over the units: transmit first, so that a frame looped inside the
// controller reaches the receive unit in the same pass; then the transmit
// indices when a frame went out.
void LeEngine::catchUp(AdapterModel& m) {
    if (!busy() || inPass_ || m.personality().family != Family::Gmac2) return;
    inPass_ = true;
    s.txDone = false;
    // Only the units that may have work run (an idle unit waits for the host's
    // next write to its registers).
    const auto mayWork = [this](unsigned slot) { return (busy_.load(std::memory_order_relaxed) >> slot) & 1; };
    for (unsigned slot : {5u, 4u, 7u, 6u})
        if (mayWork(slot)) le::runTx(m, slot);
    for (unsigned slot : {0u, 1u})
        if (mayWork(slot)) le::runRx(m, slot);
    if (s.txDone) le::statusWrite(m, le::txIndexElement(m));
    uint8_t units = busy_.load(std::memory_order_relaxed);
    for (unsigned slot = 0; slot < 8; ++slot)
        if (((units >> slot) & 1) && (!le::unitRunning(m, slot) || unitIdle(m, slot))) units &= uint8_t(~(1u << slot));
    setBusy(units);
    inPass_ = false;
}

uint64_t LeEngine::nextEventNs(AdapterModel& m, uint64_t nowNs) const {
    if (!busy() || m.personality().family != Family::Gmac2) return ~0ull;
    const uint8_t units = busy_.load(std::memory_order_relaxed);
    for (unsigned slot : {0u, 1u}) {
        if (!((units >> slot) & 1)) continue;
        const LeUnit& u = s.units[slot];
        if (u.waitingAt != le::getIndex(m, slot) || portRxPeek(m, le::portOf(slot))) return nowNs;
    }
    for (unsigned slot : {4u, 5u, 6u, 7u}) {
        if (!((units >> slot) & 1)) continue;
        const LeUnit& u = s.units[slot];
        if (u.ready.empty() && le::getIndex(m, slot) != le::putIndex(m, slot)) return nowNs;
    }
    return ~0ull;
}

namespace le {

// Whether the unit may fetch: its BMU started, its prefetch control running,
// its port on the board and no DMA error since its reset.
bool unitRunning(AdapterModel& m, unsigned slot) {
    const LeUnit& u = m.le.s.units[slot];
    uint32_t base = queueBase(slot);
    return !u.halted && portOf(slot) < m.personality().ports && m.s.queues[slot].running &&
           running(m.load(base + kPrefetchControl, 4));
}

uint32_t ringSize(const AdapterModel& m, unsigned slot) {
    return (m.load(queueBase(slot) + kLastIndex, 2) & kIndexBits) + 1;
}
uint32_t putIndex(const AdapterModel& m, unsigned slot) { return m.load(queueBase(slot) + kPutIndex, 2) & kIndexBits; }
uint32_t getIndex(const AdapterModel& m, unsigned slot) { return m.load(queueBase(slot) + kGetIndex, 2) & kIndexBits; }
void setGet(AdapterModel& m, unsigned slot, uint32_t index) {
    m.save(queueBase(slot) + kGetIndex, 2, index % ringSize(m, slot));
}

// The element at `index` of the unit's ring; false (the unit halted) when the
// ring is beyond the bus's reach.
bool elementAt(AdapterModel& m, unsigned slot, uint32_t index, LeElement* e) {
    uint32_t base = queueBase(slot);
    uint8_t b[8];
    bool reached = m.load(base + kAddressHigh, 4) == 0;
    if (!reached) masterAbort(m);
    if (!reached || !hostRead(m, m.load(base + kAddressLow, 4) + index * 8, b, 8)) {
        m.le.s.units[slot].halted = true;
        return false;
    }
    spendBusTime(m, 8);
    *e = decode(b);
    return true;
}

// The element at the unit's get index, when the host has put one there.
bool nextElement(AdapterModel& m, unsigned slot, LeElement* e, uint32_t* get) {
    *get = m.load(queueBase(slot) + kGetIndex, 2) & kIndexBits;
    if (*get == putIndex(m, slot) || *get >= ringSize(m, slot)) return false;
    return elementAt(m, slot, *get, e);
}

// The unit's check of an element's opcode; a refused element raises the
// queue's interrupt and is passed over.
bool takeOpcode(AdapterModel& m, unsigned slot, const LeElement& e) {
    if (validOpcode(kindOf(slot), e.opcode) || acceptsAnything(m)) return true;
    m.raiseIrq(kIrqLeQueue[slot]);
    return false;
}

}  // namespace le
}  // namespace sim

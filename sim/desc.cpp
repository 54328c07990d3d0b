// The descriptor engine: queue commands, the descriptor poll timer, the DMA
// rule and the pass that moves the frames.
#include "sim/desc.h"
#include "sim/parity.h"

#include <cstring>

#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/adapter.h"
#include "sim/irq.h"
#include "sim/le.h"
#include "sim/sim.h"

namespace sim {
namespace desc {
namespace {

constexpr uint32_t kCurrDesc = 0x00, kCurrAddrLow = 0x20, kCurrAddrHigh = 0x24, kCurrAc = 0x28;
constexpr uint32_t kCurrByteCount = 0x30;
constexpr uint32_t kCfgReceivedMasterAbort = 1u << 13;

// Nothing answered the transfer: the bus interface's error in the chip's
// layout and, in the configuration status word, "received master abort".
void masterAbort(AdapterModel& m, unsigned slot) {
    m.raiseHwErrorHeld(hwErrorBitOf(m, ".hwerr.pci-system"));
    configRaise(m.loc.bus, m.loc.device, m.loc.function, 0x06, 2, kCfgReceivedMasterAbort);
    m.desc.q[slot].halted = true;
}

void putWord(uint8_t* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool isRx(unsigned slot) { return slot < 2; }
unsigned portOf(unsigned slot) { return slot < 2 ? slot : (slot - 4) / 2; }
uint32_t queueRegs(unsigned slot) { return regmap::kQueueBlock + slot * regmap::kQueueStride; }

bool hostRead(AdapterModel& m, unsigned slot, uint32_t phys, void* dst, uint32_t len) {
    if (len == 0 || dmaRead(phys, dst, len)) return true;
    masterAbort(m, slot);
    return false;
}
bool hostWrite(AdapterModel& m, unsigned slot, uint32_t phys, const void* src, uint32_t len) {
    if (len == 0 || dmaWrite(phys, src, len)) return true;
    masterAbort(m, slot);
    return false;
}

// Reads a descriptor and shows it in the queue's current-descriptor
// registers, as the unit's copy of what it works on.
bool readDesc(AdapterModel& m, unsigned slot, uint32_t phys, Desc* d) {
    uint8_t b[32];
    if (!hostRead(m, slot, phys, b, sizeof b)) return false;
    le::spendBusTime(m, sizeof b);
    parity::masterAccess(m, false);
    // Host memory and the window are both little-endian: the words as read.
    std::memcpy(d->w, b, sizeof b);
    std::memcpy(m.s.bytes.data() + queueRegs(slot) + kCurrDesc, b, sizeof b);
    m.save(queueRegs(slot) + kCurrAc, 4, d->w[2]);
    m.save(queueRegs(slot) + kCurrByteCount, 4, d->w[0] & kDescLength);
    // A buffer above 4 GB is beyond this bus.
    if (d->w[3] != 0) {
        masterAbort(m, slot);
        return false;
    }
    return true;
}

bool owned(const AdapterModel& m, const Desc& d) {
    bool own = (d.w[0] & kDescOwn) != 0;
    if (m.personality().chip == 0xB2) own = own && (d.w[7] & kDescOwn);
    return own;
}

bool complete(AdapterModel& m, unsigned slot, uint32_t phys, uint32_t control, const Frame* last) {
    uint8_t b[4];
    if (last) {
        uint8_t st[8];
        putWord(st, last->rxStatus);
        putWord(st + 4, last->timeStamp);
        if (!hostWrite(m, slot, phys + 0x10, st, 8)) return false;
    }
    putWord(b, control & ~kDescOwn);
    parity::masterAccess(m, true);
    // Chip 0xB2 reports completion in the word of its second OWN bit as well.
    if (m.personality().chip == 0xB2 && !hostWrite(m, slot, phys + 0x1C, b, 4)) return false;
    if (!hostWrite(m, slot, phys, b, 4)) return false;
    le::spendBusTime(m, last ? 12 : 4);
    m.save(queueRegs(slot) + kCurrByteCount, 4, 0);
    return true;
}

uint32_t currentAddress(AdapterModel& m, unsigned slot, bool* reachable) {
    *reachable = m.load(queueRegs(slot) + kCurrAddrHigh, 4) == 0;
    if (!*reachable) masterAbort(m, slot);
    return m.load(queueRegs(slot) + kCurrAddrLow, 4);
}
void setCurrentAddress(AdapterModel& m, unsigned slot, uint32_t phys) {
    m.save(queueRegs(slot) + kCurrAddrLow, 4, phys);
}

}  // namespace desc

namespace {

constexpr uint32_t kPollInit = 0x0E00, kPollValue = 0x0E04;
constexpr uint32_t kPollStop = 1u << 0, kPollStart = 1u << 1;

bool inReset(const AdapterModel& m, unsigned slot) {
    return (m.load(desc::queueRegs(slot) + 0x34, 4) & kBmuResetOn) != 0;
}

bool ringChip(const AdapterModel& m) { return m.personality().family != Family::Gmac2; }

// One period of the poll timer: its init value + 1 core clocks.
uint64_t pollPeriodUs(const AdapterModel& m) {
    uint64_t mhz = m.personality().hostClockMhz ? m.personality().hostClockMhz : 1;
    uint64_t counts = uint64_t(m.load(kPollInit, 4) & 0x00FFFFFF) + 1;
    uint64_t us = counts / mhz;
    return us ? us : 1;
}

uint32_t readPollValue(AdapterModel& m, const Reg& r) {
    if (!m.desc.pollRunning) return m.stored(r);
    uint64_t mhz = m.personality().hostClockMhz ? m.personality().hostClockMhz : 1;
    uint64_t init = uint64_t(m.load(kPollInit, 4) & 0x00FFFFFF);
    uint64_t counts = (plat::clockPeekUs() - m.desc.pollStartUs) * mhz;
    return uint32_t(init - counts % (init + 1));
}

// Bit 1 starts the timer from its init value, bit 0 stops it where it is.
void writePollControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, (m.stored(r) & ~lanes) | (v & lanes & r.writable));
    v &= lanes;
    if (v & kPollStop && m.desc.pollRunning) {
        const Reg* value = m.regAt(kPollValue);
        if (value) m.store(*value, readPollValue(m, *value));
        m.desc.pollRunning = false;
    }
    if (v & kPollStart) {
        m.desc.pollRunning = true;
        m.desc.pollStartUs = plat::clockPeekUs();
    }
}

}  // namespace

void bindDescRegister(Reg& r) {
    if (std::strcmp(r.name, "Descr Poll Timer Value") == 0) r.read = readPollValue;
    if (std::strcmp(r.name, "Descr Poll Timer Control") == 0) r.write = writePollControl;
}

void DescEngine::reset() {
    q = {};
    pollRunning = false;
    pollStartUs = 0;
    busy_.set(false);
}

void DescEngine::command(AdapterModel& m, unsigned slot, uint32_t bits) {
    slot %= 8;
    if (!ringChip(m) || kIrqDescEof[slot] == 0) return;
    DescQueue& dq = q[slot];
    if (bits & kBmuAckEof) m.s.irqSource &= ~kIrqDescEof[slot];
    if (inReset(m, slot)) {
        dq = DescQueue{};
        return;
    }
    if (bits & kBmuStop) {
        dq.running = false;
        dq.idle = true;
    }
    if ((bits & kBmuStart) && !dq.halted) {
        dq.running = true;
        dq.idle = false;  // look at the current descriptor again
        // A receive queue fetches its current descriptor at once, to have
        // the buffer ready when a frame comes (a master read on the bus).
        if (desc::isRx(slot)) {
            bool reachable = false;
            const uint32_t at = desc::currentAddress(m, slot, &reachable);
            desc::Desc d;
            if (reachable) desc::readDesc(m, slot, at, &d);
        }
        busy_.set(true);
        catchUp(m);
    }
}

bool DescEngine::idle(unsigned slot) const {
    const DescQueue& dq = q[slot % 8];
    return !dq.holding && (!dq.running || dq.idle || dq.halted);
}

void DescEngine::observeWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value) {
    // The short registers in queue order R1, R2, XS1, XA1, XS2, XA2.
    static constexpr unsigned kSlots[6] = {0, 1, 4, 5, 6, 7};
    if (!ringChip(m) || offset + width <= 0x60 || offset >= 0x78) return;
    for (unsigned i = 0; i < width; ++i) {
        uint32_t at = offset + i;
        if (at < 0x60 || at >= 0x78 || at % 4 != 0) continue;
        command(m, kSlots[(at - 0x60) / 4], (value >> (8 * i)) & (kBmuAckEof | kBmuStart | kBmuStop));
    }
}

// The poll timer has expired since the queues last looked: every running
// queue that went idle reads its current descriptor again.
void DescEngine::pollIdleQueues(AdapterModel& m) {
    if (!pollRunning) return;
    bool waiting = false;
    for (const DescQueue& dq : q) waiting = waiting || (dq.running && dq.idle && !dq.halted);
    if (!waiting) return;
    uint64_t now = plat::clockPeekUs(), period = pollPeriodUs(m);
    if (now < pollStartUs + period) return;
    pollStartUs += (now - pollStartUs) / period * period;
    for (DescQueue& dq : q)
        if (dq.running && !dq.halted) dq.idle = false;
}

void DescEngine::updateBusy() {
    bool work = false;
    for (const DescQueue& dq : q) {
        if (!dq.running || dq.halted) continue;
        work = work || !dq.idle || dq.holding || pollRunning;
    }
    busy_.set(work);
}

uint64_t DescEngine::nextEventNs(AdapterModel& m, uint64_t nowNs) const {
    if (!busy() || !ringChip(m)) return ~0ull;
    bool waiting = false;
    for (unsigned slot = 0; slot < q.size(); ++slot) {
        const DescQueue& dq = q[slot];
        if (!dq.running || dq.halted) continue;
        if (dq.idle) {
            waiting = true;
        } else if (desc::isRx(slot)) {
            if (portRxPeek(m, desc::portOf(slot))) return nowNs;
        } else if (!dq.holding) {
            return nowNs;
        }
    }
    if (!waiting || !pollRunning) return ~0ull;
    return (pollStartUs + pollPeriodUs(m)) * 1000;
}

// Transmit first, so that a frame looped inside the controller reaches the
// receive queue in the same pass; bounded, as each step moves one frame.
void DescEngine::catchUp(AdapterModel& m) {
    if (!busy() || inPass_ || !ringChip(m)) return;
    inPass_ = true;
    pollIdleQueues(m);
    // A queue that is stopped, halted or idle without a held frame has
    // nothing to move: it is passed over without a call.
    const auto mayMove = [this](unsigned slot) {
        const DescQueue& dq = q[slot];
        return dq.running && !dq.halted && (!dq.idle || dq.holding);
    };
    bool any = false;
    for (unsigned slot = 0; slot < q.size(); ++slot) any = any || mayMove(slot);
    for (unsigned round = 0; any && round < 4096; ++round) {
        bool moved = false;
        for (unsigned slot : {5u, 4u, 7u, 6u})
            if (mayMove(slot)) moved = desc::runTx(m, slot) || moved;
        for (unsigned slot : {0u, 1u})
            if (mayMove(slot)) moved = desc::runRx(m, slot) || moved;
        if (!moved) break;
    }
    updateBusy();
    inPass_ = false;
}

}  // namespace sim

// The register functions of the adapter model: one per behaviour kind, and
// the small functions of the registers with side effects, bound by the
// register's name in the family maps.
#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/flash.h"
#include "sim/irq.h"
#include "sim/led.h"
#include "sim/wire.h"

namespace sim {
namespace {

using M = AdapterModel;

// ---- The kinds ---------------------------------------------------------------

uint32_t readStored(M& m, const Reg& r) { return m.stored(r); }
uint32_t readZero(M&, const Reg&) { return 0; }

uint32_t merged(uint32_t old, uint32_t v, uint32_t bits) { return (old & ~bits) | (v & bits); }

void writePlain(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, merged(m.stored(r), v, r.writable & lanes));
}
void writeNothing(M&, const Reg&, uint32_t, uint32_t) {}
void writeOneClear(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, m.stored(r) & ~(v & lanes & r.writable));
}
uint32_t readAndClear(M& m, const Reg& r) {
    uint32_t v = m.stored(r);
    m.store(r, 0);
    return v;
}


void writeSetClear(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, applyPairs(m.stored(r), v & lanes, r.writable));
}

// ---- Control and status ------------------------------------------------------

constexpr uint32_t kSoftResetOn = 1u << 0;
constexpr uint32_t kMasterResetOn = 1u << 2;
constexpr uint32_t kCsrPlain = 1u << 4;
constexpr uint32_t kBus64 = 1u << 8, kBus66 = 1u << 9, kVaux = 1u << 10;
constexpr uint32_t kSoftIrqOn = 1u << 7;
constexpr uint32_t kAsfPairRunning = 1u << 13;
constexpr uint32_t kAsfPair = 3u << 12;
constexpr uint16_t kPmcAuxPower = 0x8000;
constexpr uint32_t kFirmwareStateBits = 0xC;
constexpr uint32_t kFirmwareRunning = 0x4;

bool auxPower(const M& m) { return (m.personality().pmCaps & kPmcAuxPower) != 0; }

// The board's ASF firmware runs (a fault) and the host has not written
// the firmware state word yet: the firmware's own state shows there.
bool asfUntaken(const M& m) { return !m.s.firmwareTaken && m.faultOn(".asf.running"); }

bool asfRunning(const M& m) {
    if (!m.faultOn(".asf.running")) return false;
    const Reg* st = m.regAt(regmap::kFirmwareState);
    return !m.s.firmwareTaken || (st && (m.stored(*st) & kFirmwareStateBits) == kFirmwareRunning);
}

// A write that puts the chip into soft or master reset resets it; the
// register then holds the states written.
void writeResetPairs(M& m, const Reg& r, uint32_t v, uint32_t lanes, uint32_t pairs) {
    uint32_t old = m.stored(r);
    uint32_t now = merged(applyPairs(old, v & lanes, pairs), v, kCsrPlain & lanes);
    if ((now & kMasterResetOn) && !(old & kMasterResetOn))
        m.masterReset();
    else if ((now & kSoftResetOn) && !(old & kSoftResetOn))
        m.softReset();
    m.store(r, now);
}

uint32_t readRingCsr(M& m, const Reg& r) {
    const Personality& p = m.personality();
    uint32_t v = m.stored(r) & r.writable;
    if (p.busWidth == 64) v |= kBus64;
    if (p.busClock == 66) v |= kBus66;
    if (p.family == Family::Gmac && auxPower(m)) v |= kVaux;
    return v;
}
void writeRingCsr(M& m, const Reg& r, uint32_t v, uint32_t lanes) { writeResetPairs(m, r, v, lanes, 0x0F); }

uint32_t readCsr2(M& m, const Reg& r) {
    uint32_t v = m.stored(r) & r.writable;
    return asfRunning(m) ? (v & ~kAsfPair) | kAsfPairRunning : v;
}
void writeCsr2(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    writeResetPairs(m, r, v, lanes, r.writable & ~kCsrPlain);
    if (m.stored(r) & kSoftIrqOn)
        m.s.irqSource |= regmap::kIrqSoftware;
    else
        m.s.irqSource &= ~regmap::kIrqSoftware;
    // A broken interrupt generator: the software interrupt never reaches the source.
    if (m.faultOn(".irq.no-software")) m.s.irqSource &= ~regmap::kIrqSoftware;
}

uint32_t readPowerStatus(M& m, const Reg&) { return auxPower(m) ? 1 : 0; }

// ---- Interrupts and hardware errors -----------------------------------------

uint32_t readIrqSource(M& m, const Reg&) {
    bool hwError = (m.s.hwErrSource & m.hwErrMaskValue()) != 0;
    return m.s.irqSource | (hwError ? regmap::kIrqHwError : 0);
}
uint32_t readHwErrSource(M& m, const Reg&) { return m.s.hwErrSource; }

// Faults of the interrupt words: a source bit that latches what is
// written, a mask bit stuck at 0, two mask bits coupled.
constexpr uint32_t kStuckMaskBit = 1u << 4, kCoupledFrom = 1u << 8, kCoupledTo = 1u << 9;
void writeIrqSource(M& m, const Reg&, uint32_t v, uint32_t lanes) {
    if (!(lanes & 1) || !m.faultOn(".regs.ro-latch")) return;
    m.s.irqSource = (m.s.irqSource & ~1u) | (v & 1u);
}
void writeIrqMask(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    writePlain(m, r, v, lanes);
    uint32_t now = m.stored(r);
    if (m.faultOn(".regs.stuck-bit")) now &= ~kStuckMaskBit;
    if ((lanes & kCoupledFrom) && m.faultOn(".regs.coupled-bits")) now = (now & ~kCoupledTo) | ((v & kCoupledFrom) << 1);
    m.store(r, now);
}
uint32_t readHwErrCopy(M& m, const Reg& r) { return m.faultOn(".regs.reset-value") ? m.stored(r) | 0x100u : m.stored(r); }

// A fault: byte 0 of station address 2 is not what the EPROM holds.
uint32_t readStationByte(M& m, const Reg& r) {
    return r.instance == 1 && m.faultOn(".station.wrong") ? m.stored(r) ^ 0x04u : m.stored(r);
}

// ---- The timer ---------------------------------------------------------------

constexpr uint32_t kTimerClearIrq = 1u << 0, kTimerStop = 1u << 1, kTimerStart = 1u << 2;

void writeTimerControl(M& m, const Reg&, uint32_t v, uint32_t lanes) {
    v &= lanes;
    if (v & kTimerClearIrq) m.s.irqSource &= ~regmap::kIrqTimer;
    if (v & kTimerStop) m.s.timerRunning = false;
    if (v & kTimerStart) {
        m.save(regmap::kTimerValue, 4, m.load(regmap::kTimerInit, 4));
        m.s.timerRunning = true;
        m.s.clockUs = plat::clockPeekUs();
    }
}

// Counts down at the core clock; a count at zero raises the interrupt and
// loads the init value again.
void advanceTimer(M& m, uint64_t us);

// Brings a running timer up to the clock's time.
void timerCatchUp(M& m) {
    if (!m.s.timerRunning) return;
    const uint64_t now = plat::clockPeekUs();
    if (now > m.s.clockUs) advanceTimer(m, now - m.s.clockUs);
    m.s.clockUs = now;
}

// The value counts between catch-ups, which run only when an event is due.
uint32_t readTimerValue(M& m, const Reg& r) {
    timerCatchUp(m);
    return m.stored(r);
}

// The clock time at which the running timer passes zero (the interrupt).
uint64_t timerDueNs(const M& m) {
    const uint64_t mhz = m.personality().hostClockMhz ? m.personality().hostClockMhz : 1;
    return (m.s.clockUs + m.load(regmap::kTimerValue, 4) / mhz + 1) * 1000;
}

void advanceTimer(M& m, uint64_t us) {
    uint64_t counts = us * m.personality().hostClockMhz;
    uint64_t value = m.load(regmap::kTimerValue, 4);
    if (counts <= value) {
        m.save(regmap::kTimerValue, 4, uint32_t(value - counts));
        return;
    }
    uint64_t init = m.load(regmap::kTimerInit, 4);
    counts = (counts - value - 1) % (init + 1);
    m.save(regmap::kTimerValue, 4, uint32_t(init - counts));
    m.s.irqSource |= regmap::kIrqTimer;
}

// A fault: bit 0 of "IRQ mod init value" stuck at 0.
uint32_t readIrqModInit(M& m, const Reg& r) {
    uint32_t v = m.stored(r);
    return m.faultOn(".init.readback") ? v & ~1u : v;
}

// ---- RAM interface -----------------------------------------------------------

// The addressed quad word of the interface's RAM (null when the board has
// no RAM behind it); an address beyond the RAM wraps, as the unused upper
// address lines do. The RAM is allocated when it is first used, so that
// machines that never touch it stay small.
uint64_t* ramCell(M& m, unsigned iface) {
    size_t quads = size_t(m.personality().ramKb) * 1024 / 8;
    if (iface >= m.s.ram.size() || quads == 0) return nullptr;
    std::vector<uint64_t>& ram = m.s.ram[iface];
    if (ram.empty()) ram.assign(quads, 0);
    uint32_t address = m.load(regmap::kRamAddress + iface * regmap::kRamInterfaceStride, 4);
    return &ram[address % ram.size()];
}

uint32_t readRamLow(M& m, const Reg& r) {
    const uint64_t* cell = ramCell(m, r.instance);
    uint64_t q = cell ? *cell : 0;
    m.s.ramLatchLow[r.instance] = uint32_t(q);
    m.s.ramLatchHigh[r.instance] = uint32_t(q >> 32);
    return uint32_t(q);
}
void writeRamLow(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.s.ramLatchLow[r.instance] = merged(m.s.ramLatchLow[r.instance], v, lanes);
}
uint32_t readRamHigh(M& m, const Reg& r) { return m.s.ramLatchHigh[r.instance]; }
// The broken cells of the ram.* faults: a data bit of quad word 0 that
// never holds a one, and a quad word whose write also lands in the one below.
void storeRam(M& m, unsigned iface, uint64_t* cell, uint64_t q) {
    *cell = q;
    if (sim::faultTableEmpty()) return;
    const std::vector<uint64_t>& ram = m.s.ram[iface];
    const uint64_t at = uint64_t(cell - ram.data());
    const int64_t stuck = sim::fault(m.name + ".ram.stuck-bit");
    if (stuck >= 1 && stuck <= 64 && at == 0) *cell &= ~(1ull << (stuck - 1));
    const int64_t coupled = sim::fault(m.name + ".ram.coupled");
    if (coupled > 0 && at == uint64_t(coupled) % ram.size()) m.s.ram[iface][(at + ram.size() - 1) % ram.size()] = q;
}

void writeRamHigh(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    uint32_t high = merged(m.s.ramLatchHigh[r.instance], v, lanes);
    m.s.ramLatchHigh[r.instance] = high;
    if (uint64_t* cell = ramCell(m, r.instance))
        storeRam(m, r.instance, cell, uint64_t(high) << 32 | m.s.ramLatchLow[r.instance]);
}

constexpr uint32_t kAckWriteParity = 1u << 8, kAckReadParity = 1u << 9;

void writeRamIfaceControl(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    m.store(r, applyPairs(m.stored(r), v & lanes, 0x3));
    unsigned shift = r.instance * regmap::kHwErrRamParityStep;
    if (v & lanes & kAckWriteParity) m.s.hwErrSource &= ~(regmap::kHwErrRamWriteParity << shift);
    if (v & lanes & kAckReadParity) m.s.hwErrSource &= ~(regmap::kHwErrRamReadParity << shift);
}
uint32_t readRamIfaceControl(M& m, const Reg& r) { return m.stored(r) & 0x3; }

// ---- Queues ------------------------------------------------------------------

QueueState& queueOf(M& m, const Reg& r) {
    return m.s.queues[((r.offset - regmap::kQueueBlock) / regmap::kQueueStride) % m.s.queues.size()];
}

// The queue has no transfer in flight beyond what its engine reports
// (DescEngine::idle, LeEngine::unitIdle): a stop completes at the next access.
bool queueIdle(const QueueState&) { return true; }

constexpr uint32_t kRingStart = 1u << 4, kRingStop = 1u << 5, kRingPairs = 0x003FFF00;
constexpr uint32_t kRingIdle = 1u << 24;

uint32_t readRingBmu(M& m, const Reg& r) {
    const QueueState& q = queueOf(m, r);
    bool idle = queueIdle(q) && m.desc.idle((r.offset - regmap::kQueueBlock) / regmap::kQueueStride);
    return (m.stored(r) & kRingPairs) | (q.stopPending ? kRingStop : 0) | (idle ? kRingIdle : 0);
}
void writeRingBmu(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    QueueState& q = queueOf(m, r);
    m.store(r, applyPairs(m.stored(r), v & lanes, kRingPairs));
    if (v & lanes & kRingStart) q.running = true;
    if (v & lanes & kRingStop) q.stopPending = m.s.stopsPending = true;
    // The descriptor engine takes the commands (sim/desc.h).
    m.desc.command(m, (r.offset - regmap::kQueueBlock) / regmap::kQueueStride, v & lanes);
}

constexpr uint32_t kLeStart = 1u << 8, kLeStop = 1u << 9, kLeIdle = 1u << 31;

constexpr uint32_t kLeAckIrq = 1u << 10;
constexpr uint32_t kLeRssOn = 1u << 15, kLeRssOff = 1u << 14;
constexpr uint32_t kLeBit13On = 1u << 13, kLeBit13Off = 1u << 12;

unsigned leSlotOf(const Reg& r) { return ((r.offset - regmap::kQueueBlock) / regmap::kQueueStride) % 8; }

// Idle: no transfer in flight and the queue's list-element unit has taken
// everything the host put (sim/le.h).
uint32_t readLeBmu(M& m, const Reg& r) {
    bool idle = queueIdle(queueOf(m, r)) && m.le.unitIdle(m, leSlotOf(r));
    return (m.stored(r) & r.writable) | (idle ? kLeIdle : 0);
}
void writeLeBmu(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    QueueState& q = queueOf(m, r);
    writePlain(m, r, v, lanes);
    if (v & lanes & kLeAckIrq) m.s.irqSource &= ~kIrqLeQueue[leSlotOf(r)];
    // Receive queues (slots 0 and 1): bits 15/14 switch the hash unit on and off.
    const unsigned slot = leSlotOf(r);
    if (slot < 2 && (v & lanes & kLeRssOn)) m.le.s.rssOn[slot] = true;
    if (slot < 2 && (v & lanes & kLeRssOff)) m.le.s.rssOn[slot] = false;
    // Bits 13/12: receive queues report their sums, transmit queues step the
    // large send's IP identification.
    bool& on = slot < 2 ? m.le.s.rxSumsOn[slot] : m.le.s.ipIdStep[slot];
    if (v & lanes & kLeBit13On) on = true;
    if (v & lanes & kLeBit13Off) on = false;
    m.le.wake(leSlotOf(r));
    if (v & lanes & kLeStart) q.running = true;
    if (v & lanes & kLeStop) q.stopPending = m.s.stopsPending = true;
}

// ---- Identity and firmware (second generation) -------------------------------

// The PHY code in bits 0-3 as the board's EPROM gives it; the fault puts
// a code of a PHY kind no board has there.
uint32_t readEpromPhyCode(M& m, const Reg& r) {
    const uint32_t v = m.stored(r);
    const int64_t code = fault(m.name + ".eprom.phy-code");
    return code ? (v & 0xF0u) | (uint32_t(code) & 0x0Fu) : v;
}

void writeWhenOpen(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    if (m.configWritesOpen()) writePlain(m, r, v, lanes);
}

uint32_t readFirmwareState(M& m, const Reg& r) {
    uint32_t v = m.stored(r);
    return asfUntaken(m) ? (v & ~kFirmwareStateBits) | kFirmwareRunning : v;
}
void writeFirmwareState(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    if (asfUntaken(m)) m.store(r, (m.stored(r) & ~kFirmwareStateBits) | kFirmwareRunning);
    writePlain(m, r, v, lanes);
    m.s.firmwareTaken = true;
}

// ---- The PCI Express PHY window (second generation) -------------------------

// Bit 31 with a register number in bits 16-29 reads that register of the
// PHY into bits 0-15; bit 31 clear writes bits 0-15 to it. Chips on a
// parallel bus have no such PHY: the word reads 0.
constexpr uint32_t kPexPhyRead = 1u << 31;
constexpr uint32_t kPexPhyRegisters = 0x4000;

void writePexPhy(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    if (m.personality().bus != BusKind::Pcie) return;
    v = merged(m.stored(r), v, lanes);
    const uint32_t reg = (v >> 16) & (kPexPhyRegisters - 1);
    std::vector<uint16_t>& phy = m.s.pexPhy;
    if (v & kPexPhyRead) {
        m.store(r, (v & 0xFFFF0000u) | (phy.empty() ? 0 : phy[reg]));
        return;
    }
    if (phy.empty()) phy.assign(kPexPhyRegisters, 0);
    phy[reg] = uint16_t(v);
    m.store(r, v);
}

// ---- General-purpose pins (XMAC boards) -------------------------------------

// Bits 0-9 are the pins' levels, bits 16-25 drive them: a driven pin reads
// what was written, an undriven one its line, pulled up except the reset
// line of an external PHY (pin 2p for port p), which a resistor pulls low.
constexpr uint32_t kGpioPins = 0x3FF;

uint32_t readGpio(M& m, const Reg& r) {
    const uint32_t v = m.stored(r), driven = (v >> 16) & kGpioPins;
    uint32_t line = kGpioPins;
    const Personality& p = m.personality();
    for (unsigned port = 0; port < p.phys.size(); ++port)
        if (p.phys[port] == PhyKind::XmacExternal) line &= ~(1u << (2 * port));
    return (v & ~kGpioPins) | (v & driven) | (line & ~driven);
}

// ---- The tables ----------------------------------------------------------------

struct KindFunctions {
    regmap::Kind kind;
    uint32_t (*read)(M&, const Reg&);
    void (*write)(M&, const Reg&, uint32_t, uint32_t);
};

const KindFunctions kKinds[] = {
    {regmap::Kind::Plain, readStored, writePlain},
    {regmap::Kind::ReadOnly, readStored, writeNothing},
    {regmap::Kind::WriteOneClear, readStored, writeOneClear},
    {regmap::Kind::ClearOnRead, readAndClear, writeNothing},
    {regmap::Kind::Strobe, readZero, writeNothing},
    {regmap::Kind::SetClear, readStored, writeSetClear},
    {regmap::Kind::Counter, readStored, writePlain},
    {regmap::Kind::Command, readStored, writePlain},
};

// Registers with functions of their own; a null entry keeps the kind's.
struct Effect {
    const char* name;
    uint32_t (*read)(M&, const Reg&);
    void (*write)(M&, const Reg&, uint32_t, uint32_t);
};

const Effect kEffects[] = {
    {"Ctrl/Stat Register", readRingCsr, writeRingCsr},
    {"Control Status", readCsr2, writeCsr2},
    {"Power Status", readPowerStatus, nullptr},
    {"IRQ source", readIrqSource, writeIrqSource},
    {"Interrupt Source", readIrqSource, writeIrqSource},
    {"IRQ mask", nullptr, writeIrqMask},
    {"Interrupt Mask", nullptr, writeIrqMask},
    {"Interrupt Hardware Error Source Copy", readHwErrCopy, nullptr},
    {"MAC(0)", readStationByte, nullptr},
    {"HW error IRQ source", readHwErrSource, nullptr},
    {"Interrupt Hardware Error Source", readHwErrSource, nullptr},
    {"Timer control", nullptr, writeTimerControl},
    {"Timer value", readTimerValue, nullptr},
    {"IRQ mod init value", readIrqModInit, nullptr},
    {"RAM data (low)", readRamLow, writeRamLow},
    {"RAM data (high)", readRamHigh, writeRamHigh},
    {"RAM iface control", readRamIfaceControl, writeRamIfaceControl},
    {"BMU CSR", readRingBmu, writeRingBmu},
    {"BMU Control/Status", readLeBmu, writeLeBmu},
    {"EPROM Byte 1", readEpromPhyCode, writeWhenOpen},
    {"ASF firmware state", readFirmwareState, writeFirmwareState},
    {"LED Count Control", readLedCountControl, writeLedCountControl},
    {"LED Count Test", nullptr, writeLedCountTest},
    {"PEX PHY Access", nullptr, writePexPhy},
    {"General Purpose IO", readGpio, nullptr},
};

}  // namespace

// Registers whose hardware function is not modelled yet: they store and
// return their bits as the map declares, nothing more.
const PartlyModelled kPartlyModelled[] = {
    {"Power Ctrl", "clock gating and power states"},
    {"Power Control", "clock gating and power states"},
    {"LED", "the status lamp of the GMAC boards (the XMAC boards' lamps: sim/led.cpp)"},
    {"LED Count Value", "counting down after traffic (no frames pass yet; test mode holds it)"},
    {"Link LED", "the sync wire input (bits 2/3)"},
    {"Special IRQ source", "no source raises it yet"},
    {"IRQ mod init value", "interrupt moderation"},
    {"IRQ mod value", "interrupt moderation"},
    {"WR TO R1", "RAM time-outs (also the other eleven time-out registers)"},
    {"RAM Buffer control", "frame storage and thresholds in the RAM buffer"},
    {"Flag reg", "the queue's FIFO watermark (the descriptor engine moves whole frames at once)"},
    {"curr descr 6", "receive checksums (words 0x18/0x1C of a descriptor are not computed)"},
    {"Queue register 0x40", "the list-element engine"},
    {"GMAC IRQ Source", "the GMAC's interrupt sources"},
    {"General Purpose Status", "the GMAC's display of link, speed, duplex and pause (reads 0)"},
    {"Mode", "the XMAC's mode bits other than promiscuous (3) and multicast hash (15)"},
    {"Rec MAC FIFO Ctrl 1", "the receive MAC FIFO's flush and pause-frame settings"},
    {"Transmit Parameter", "collisions, jam and back-off (the lines are full duplex)"},
    {"Serial Mode", "inter-frame gap and data blinder (bit 8, large frames, is modelled)"},
    {"Time Stamp Timer Ctrl", "the overflow interrupt of the descriptor-ring chips"},
    {"Link Control", "link reset of the MAC and PHY"},
    {"ASF firmware command", "the ASF firmware's commands"},
    {"Trans arb int Timer Init", "the synchronous queue's rate control (also the limit and the status)"},
    {"Blink Src Count Init", "the LED blink counter (also its value, control and status)"},
    {"MAC arb TO ini r1", "the MAC arbiter (also its other time-out and recovery registers)"},
    {"Pack arb TO ini r1", "the packet arbiter (also its other time-outs and its control)"},
};
const size_t kPartlyModelledCount = sizeof kPartlyModelled / sizeof kPartlyModelled[0];

void bindRegister(Reg& r) {
    for (const KindFunctions& k : kKinds)
        if (k.kind == r.kind) {
            r.read = k.read;
            r.write = k.write;
        }
    for (const Effect& e : kEffects) {
        if (std::strcmp(e.name, r.name) != 0) continue;
        if (e.read) r.read = e.read;
        if (e.write) r.write = e.write;
    }
    bindTwsiRegister(r);
    bindFlashRegister(r);
    bindLeRegister(r);
    bindDescRegister(r);
    bindMacRegister(r);
    bindTxArbRegister(r);
    asf::bindRegister(r);
    // Reads that only look: the stored bits, the latched sources.
    r.readIsStored = r.read == readStored || r.read == readStoredBits;
    r.readOnlyLooks = r.readIsStored || r.read == readIrqSource || r.read == readHwErrSource;
    r.writeOnlyStores = r.write == writePlain || r.write == writeNothing;
}

uint32_t readStoredBits(AdapterModel& m, const Reg& r) { return m.stored(r); }

// What outside the board the units depend on: the cables and far ends, and
// the fault table. Both counts only grow, so their sum changes with either.
uint64_t AdapterModel::world() { return wire::generation() + faultTableVersion(); }

bool AdapterModel::quiet(uint64_t nowNs) const {
    return nowNs < horizonNs_.load(std::memory_order_relaxed) && world() == worldSeen_ && !wire::framesWaiting() &&
           !mac.linkPending();
}

// The units' next events; `nowNs` for a unit that may have work now.
uint64_t AdapterModel::nextEventNs(uint64_t nowNs) {
    uint64_t due = ~0ull;
    if (s.stopsPending) due = nowNs;
    if (twsi.transfer.active && twsi.transfer.acknowledged) due = std::min(due, twsi.transfer.dueUs * 1000);
    if (s.timerRunning) due = std::min(due, timerDueNs(*this));
    // An engine that is not busy has no event (and is not asked).
    if (le.busy()) due = std::min(due, le.nextEventNs(*this, nowNs));
    if (desc.busy()) due = std::min(due, desc.nextEventNs(*this, nowNs));
    due = std::min(due, mac.nextEventNs(nowNs));
    if (mac.repeating())
        for (unsigned p = 0; p < mac.portCount; ++p) due = std::min(due, mac::repeatNextNs(*this, p));
    return due;
}

// Does at once what has become due since the last access. Before the event
// horizon nothing can be due, and an access costs little more than its
// dispatch. The model's own sense of time costs no simulated time
// (clockPeekUs); a pass that spent bus time or in which frames left the MAC
// moved something, and the next catch-up looks again at what that made due
// (a transmit queue waiting for room runs before the MAC in a pass).
void AdapterModel::catchUp() {
    if (busHwErr.load(std::memory_order_relaxed)) s.hwErrSource |= busHwErr.exchange(0, std::memory_order_relaxed);
    const uint64_t start = plat::clockPeekNs();
    if (quiet(start)) return;
    const uint64_t epoch = plat::mmioDirectEpoch();
    const uint64_t sent = mac.framesSent();
    worldSeen_ = world();
    if (s.stopsPending) {
        s.stopsPending = false;
        for (QueueState& q : s.queues) {
            if (q.stopPending && queueIdle(q)) {
                q.stopPending = false;
                q.running = false;
            }
            s.stopsPending = s.stopsPending || q.stopPending;
        }
    }
    twsi.catchUp(*this);
    le.catchUp(*this);
    desc.catchUp(*this);
    asf::catchUp(*this);
    mac.catchUp(*this);
    irqCatchUp(*this);
    timerCatchUp(*this);
    const uint64_t end = plat::clockPeekNs();
    const bool moved = end != start || mac.framesSent() != sent;
    horizonNs_.store(moved ? 0 : nextEventNs(end), std::memory_order_relaxed);
    publishDirect(epoch);
    tellClock();
}

// Before the horizon a read of stored bits is what the model would answer;
// frames waiting in an inbox or a link to settle keep the reads with the
// model. A change outside (cables, fault table, inboxes) moves the epoch on.
void AdapterModel::publishDirect(uint64_t epoch) {
    const uint64_t horizon = horizonNs_.load(std::memory_order_relaxed);
    // Asleep the window reads all ones; forced parity counts every target
    // access: the model answers both.
    const bool open = horizon != 0 && !noOpening_ && !asleep_.load(std::memory_order_relaxed) &&
                      parityForce.load(std::memory_order_relaxed) == 0 && !wire::framesWaiting() &&
                      !mac.linkPending() && world() == worldSeen_;
    if (open)
        for (const Reg* r : shadowed_) store(*r, r->read(*this, *r));
    plat::mmioDirectOpen(direct_, epoch, open ? horizon : 0);
}

}  // namespace sim

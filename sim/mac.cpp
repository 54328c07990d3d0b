// The MAC model's record, its catch-up, and the register functions of the
// XMAC and GMAC blocks: the PHY port and the SMI, the statistics counters,
// the interrupt and overflow sources.
#include "sim/mac.h"
#include "sim/wol.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/wire.h"

namespace sim {
namespace {
// A PHY's master/slave seed: fixed per port of the machine, so that runs repeat.
uint16_t seedOf(const std::string& adapter, unsigned port) {
    uint32_t h = 2166136261u;
    for (char c : adapter) h = (h ^ uint8_t(c)) * 16777619u;
    h = (h ^ port) * 16777619u;
    return uint16_t(h ^ (h >> 16)) | 1;  // never the seed of a station on the line
}
}  // namespace

MacModel::MacModel(const AdapterDesc& a) : adapter(a.name), portCount(unsigned(a.ports.size())) {
    if (portCount > kMacPorts) portCount = kMacPorts;
    for (unsigned p = 0; p < portCount; ++p) {
        ports[p].cable = a.ports[p].cable;
        ports[p].phy.setup(a.ports[p].phy, uint8_t(a.chip), seedOf(a.name, p));
    }
    wire::attach(*this);
}

MacModel::~MacModel() { wire::detach(*this); }

bool MacModel::touchesLink(uint32_t offset, unsigned width) {
    struct Range {
        uint32_t first, end;
    };
    static constexpr Range kLinkRegisters[] = {
        {0x0004, 0x0008},                  // control/status: the chip's resets
        {0x015C, 0x0160},                  // general-purpose pins: the external PHYs' reset lines
        {0x0D18, 0x0D1A}, {0x0D98, 0x0D9A},  // XMAC: "Trans MAC FIFO Ctrl 1", the MAC's reset
        {0x0F00, 0x0F20}, {0x0F80, 0x0FA0},  // GMAC, PHY and link control of each port
        {kXmacBlock, kXmacBlock + kMacPorts * kMacPortStride},  // the MAC blocks: PHY port, SMI
    };
    for (const Range& r : kLinkRegisters)
        if (offset < r.end && offset + width > r.first) return true;
    return false;
}

void MacModel::powerOn(AdapterModel& m) {
    chipReset(m);
    for (unsigned p = 0; p < portCount; ++p) ports[p].phy.powerOn();
}

// A chip reset empties the MAC FIFOs and clears the counters; the PHYs keep
// their registers (their own reset or reset line decides).
void MacModel::chipReset(AdapterModel&) {
    for (MacPort& p : ports) {
        p.rxQueue.clear();
        p.rxUsed = 0;
        framesInFlight(-int(p.txQueue.size()));
        p.txQueue.clear();
        p.txUsed = {};
        p.arbHeld.clear();
        p.arbStopped = p.forceSync = false;
        for (unsigned i = 0; i < kXmCounters; ++i) p.xmCleared[i] += p.xmLive[i];
        for (unsigned i = 0; i < kGmCounters; ++i) p.gmCleared[i] += p.gmCount[i];
        p.xmLive.fill(0);
        p.gmCount.fill(0);
        p.gmHighLatch.fill(0);
    }
    timeStampRunning = false;
    linkChanged();
}

namespace mac {

uint32_t xmOffset(unsigned port, uint32_t r) { return kXmacBlock + port * kMacPortStride + 2 * r; }
uint32_t gmOffset(unsigned port, uint32_t g) { return kGmacBlock + port * kMacPortStride + g; }
uint16_t xm16(const AdapterModel& m, unsigned port, uint32_t r) { return uint16_t(m.load(xmOffset(port, r), 2)); }
uint32_t xm32(const AdapterModel& m, unsigned port, uint32_t r) {
    return uint32_t(xm16(m, port, r)) | uint32_t(xm16(m, port, r + 2)) << 16;
}
uint16_t gm16(const AdapterModel& m, unsigned port, uint32_t g) { return uint16_t(m.load(gmOffset(port, g), 2)); }
unsigned portOfXm(const Reg& r) { return (r.offset - kXmacBlock) / kMacPortStride; }
unsigned portOfGm(const Reg& r) { return (r.offset - kGmacBlock) / kMacPortStride; }

namespace {
constexpr uint32_t kTimeStampVal = 0x0E14;  // "Time Stamp Timer Val"
}

// Counts at the core clock from what was written, while switched on.
uint32_t timeStampNow(AdapterModel& m) {
    MacModel& mac = m.mac;
    if (!mac.timeStampRunning) return 0;
    const uint64_t now = plat::clockPeekNs();
    const uint64_t counts = (now - mac.timeStampNs) * m.personality().hostClockMhz / 1000;
    const uint64_t v = uint64_t(mac.timeStampBase) + counts;
    if (v > 0xFFFFFFFFull) {
        // An overflow is a hardware-error source on the second generation.
        if (m.personality().family == Family::Gmac2) m.raiseHwErrorHeld(1u << 29);
        mac.timeStampBase = uint32_t(v);
        mac.timeStampNs = now;
    }
    m.save(kTimeStampVal, 4, uint32_t(v));
    return uint32_t(v);
}

uint32_t timeStampAt(const AdapterModel& m, uint64_t ns) {
    const MacModel& mac = m.mac;
    if (!mac.timeStampRunning) return 0;
    const uint64_t since = ns > mac.timeStampNs ? ns - mac.timeStampNs : 0;
    return uint32_t(uint64_t(mac.timeStampBase) + since * m.personality().hostClockMhz / 1000);
}

// Counting starts again from the register's value now.
void restartTimeStamp(AdapterModel& m) {
    m.mac.timeStampBase = m.load(kTimeStampVal, 4);
    m.mac.timeStampNs = plat::clockPeekNs();
}

}  // namespace mac

const MacModel::Faults& MacModel::faults(const AdapterModel& m) {
    if (faultTableVersion() == faultVersion_) return faults_;
    faultVersion_ = faultTableVersion();
    faults_.linkDead = m.faultOn(".link.down");
    faults_.phy.noPauseResolved = m.faultOn(".link.no-pause-resolved");
    faults_.phy.msNoFault = m.faultOn(".link.ms-no-fault");
    faults_.phy.msRoleSwapped = m.faultOn(".link.ms-role-swapped");
    faults_.phy.rfNotMirrored = m.faultOn(".link.rf-not-mirrored");
    faults_.phy.duplexWrong = m.faultOn(".link.duplex-wrong");
    faults_.noPause = m.faultOn(".link.no-pause-frames");
    faults_.pauseAlways = m.faultOn(".link.pause-always");
    faults_.rxDead = fault(m.name + ".mac.rx-dead");
    faults_.rxCounting = m.faultOn(".mac.rx-drop") || m.faultOn(".mac.rx-corrupt") ||
                         m.faultOn(".mac.rx-truncate");
    return faults_;
}

// PHYs settle against their far ends; frames other adapters sent arrive.
void MacModel::catchUp(AdapterModel& m) {
    if (portCount == 0) return;
    const uint64_t now = plat::clockPeekUs();
    const uint64_t world = wire::generation() + faultTableVersion();
    if (linkGen_ != settledGen_ || world != settledWorld_ || now >= linkDueUs_) settleLinks(m, now, world);
    // A port repeats while it holds a frame to repeat or its PHY's
    // generator is on (a generator switched on starts from here).
    const auto repeats = [this](unsigned p) { return !ports[p].repeatFrame.empty() || ports[p].phy.generating(); };
    // Frames in flight: their line time runs on the clock.
    if (busy()) {
        const uint64_t clock = plat::clockPeekNs();
        for (unsigned p = 0; p < portCount; ++p) {
            mac::sendDue(m, p, clock);
            if (repeats(p)) mac::repeatDue(m, p, clock);
        }
    } else {
        for (unsigned p = 0; p < portCount; ++p)
            if (repeats(p)) mac::repeatDue(m, p, plat::clockPeekNs());
    }
    wire::takeInbox(m);
}

uint64_t MacModel::nextEventNs(uint64_t nowNs) const {
    if (portCount == 0) return ~0ull;
    if (linkPending()) return nowNs;
    uint64_t due = linkDueUs_ >= ~0ull / 1000 ? ~0ull : linkDueUs_ * 1000;
    // Each port's frames leave in order, one line time after the other.
    if (busy())
        for (unsigned p = 0; p < portCount; ++p)
            if (!ports[p].txQueue.empty()) due = std::min(due, ports[p].txQueue.front().doneNs);
    return due;
}

void MacModel::settleLinks(AdapterModel& m, uint64_t now, uint64_t world) {
    settledGen_ = linkGen_;
    bool dead = faults(m).linkDead;
    uint64_t due = ~0ull;
    uint64_t published = 0;
    for (unsigned p = 0; p < portCount; ++p) {
        wire::FarEnd far = wire::farEnd(m, p);
        MacPort& port = ports[p];
        const bool wasUp = port.phy.linkUp();
        port.phy.setHeld(mac::phyHeld(m, p), now);
        port.phy.settle(far.offer, far.wrapped, dead, now, faults(m).phy);
        if (m.wolActive && port.phy.linkUp() != wasUp) wol::linkChanged(m, p);
        // A dark cable shows the far ends on other boards no signal.
        const bool dark = port.darkUntilUs != 0 && wire::lineDark(m, p, now);
        if (wire::publish(*this, p, dark ? LineOffer{} : port.phy.offer())) ++published;
        due = std::min(due, port.phy.linkDueUs());
        if (dark) due = std::min(due, port.darkUntilUs);  // the line comes back then
    }
    linkDueUs_ = due;
    // What this pass published counts as seen; a change from elsewhere in the
    // meantime leaves the count different, and the links settle again.
    settledWorld_ = world + published;
}

namespace {

using M = AdapterModel;
using namespace mac;

uint32_t merged(uint32_t old, uint32_t v, uint32_t bits) { return (old & ~bits) | (v & bits); }
void storeMasked(M& m, const Reg& r, uint32_t v, uint32_t lanes) { m.store(r, merged(m.stored(r), v, r.writable & lanes)); }

// ---- faults of registers and PHYs -----------------------------------------------

// A PHY register as the management frame brings it: a PHY of another kind
// answers with its own identifier; bits of port A's "Next Page" that are
// stuck read 0.
uint16_t phyAnswer(M& m, unsigned port, PhyModel& phy, unsigned reg) {
    uint16_t v = phy.read(reg);
    if ((reg & 0x1F) == 2)
        if (int64_t id = fault(m.name + ".phy.wrong-id")) v = uint16_t(id);
    if ((reg & 0x1F) == 7 && port == 0) v = uint16_t(v & ~uint16_t(fault(m.name + ".phy.stuck-bit")));
    return v;
}

// Port A's bits of the register that are stuck keep 0 whatever is written.
void writeStuckMac(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    storeMasked(m, r, v, lanes);
    const bool portA = r.offset < kXmacBlock + kMacPortStride || (r.offset >= kGmacBlock && r.offset < kGmacBlock + kMacPortStride);
    if (portA) m.store(r, m.stored(r) & ~uint32_t(fault(m.name + ".mac.stuck-bit")));
}

// ---- XMAC: the PHY port ------------------------------------------------------

constexpr uint16_t kMmuPhyBusy = 1u << 11, kMmuPhyReady = 1u << 12;
constexpr uint64_t kPhyPortUs = 20;  // one management frame at the MAC's MDC rate

// The PHY at this address: the XMAC's own PHY at 0, the board's external PHY at 1.
PhyModel* xmPhyAt(M& m, unsigned port, unsigned address) {
    PhyModel& phy = m.mac.ports[port].phy;
    bool internal = phy.flavour() == PhyFlavour::XmInternal;
    return address == (internal ? 0u : 1u) ? &phy : nullptr;
}

void xmPhyCatchUp(M& m, unsigned port) {
    MacPort& p = m.mac.ports[port];
    if (p.mgmtBusy && plat::clockPeekUs() >= p.mgmtDoneUs && !m.faultOn(".phy.stuck")) {
        p.mgmtBusy = false;
        p.phyReady = true;
    }
}

uint32_t readMmu(M& m, const Reg& r) {
    unsigned port = portOfXm(r);
    xmPhyCatchUp(m, port);
    const MacPort& p = m.mac.ports[port];
    return (m.stored(r) & r.writable) | (p.mgmtBusy ? kMmuPhyBusy : 0) | (p.phyReady ? kMmuPhyReady : 0);
}

void startPhyFrame(M& m, unsigned port) {
    MacPort& p = m.mac.ports[port];
    p.mgmtBusy = true;
    p.phyReady = false;
    p.mgmtDoneUs = plat::clockPeekUs() + kPhyPortUs;
}

// Writing the address starts a read of that PHY register: the internal PHY
// answers at once, the external one when its management frame is through
// (busy bit 11 until then, data ready bit 12 after).
void writeXmPhyAddress(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    storeMasked(m, r, v, lanes);
    unsigned port = portOfXm(r);
    uint16_t a = uint16_t(m.stored(r));
    PhyModel* phy = xmPhyAt(m, port, (a >> 8) & 0x1F);
    uint16_t value = phy ? phyAnswer(m, port, *phy, a & 0x1F) : 0xFFFF;
    m.mac.ports[port].phyReady = false;
    if (phy && phy->flavour() == PhyFlavour::Broadcom) {
        m.mac.ports[port].phyValue = value;
        startPhyFrame(m, port);
    } else {
        m.save(xmOffset(port, 0x38), 2, value);
    }
}

uint32_t readXmPhyData(M& m, const Reg& r) {
    unsigned port = portOfXm(r);
    xmPhyCatchUp(m, port);
    MacPort& p = m.mac.ports[port];
    if (p.phyReady) m.store(r, p.phyValue);
    return m.stored(r);
}

void writeXmPhyData(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    storeMasked(m, r, v, lanes);
    unsigned port = portOfXm(r);
    uint16_t a = uint16_t(m.load(xmOffset(port, 0x34), 2));
    PhyModel* phy = xmPhyAt(m, port, (a >> 8) & 0x1F);
    if (phy) phy->write(a & 0x1F, uint16_t(m.stored(r)), plat::clockPeekUs());
    if (phy && phy->flavour() == PhyFlavour::Broadcom) startPhyFrame(m, port);
}

// General Purpose bit 0: the internal PHY has no signal in sync.
uint32_t readXmGp(M& m, const Reg& r) {
    unsigned port = portOfXm(r);
    bool noSync = !m.mac.ports[port].phy.inSync();
    return (m.stored(r) & r.writable) | (noSync ? 1u : 0u);
}

// Interrupt Source, cleared by reading: bit 7 a negotiation completed,
// bit 11 the receiver is out of sync (set again while it stays so).
uint32_t readXmIrqSource(M& m, const Reg& r) {
    unsigned port = portOfXm(r);
    PhyModel& phy = m.mac.ports[port].phy;
    uint32_t v = m.stored(r);
    if (phy.anDoneLatch) v |= 0x0080;
    phy.anDoneLatch = false;
    if (phy.flavour() == PhyFlavour::XmInternal && !phy.inSync()) v |= 0x0800;
    m.store(r, 0);
    return v;
}

// ---- XMAC: statistics ----------------------------------------------------------

void showXmCounters(M& m, unsigned port, bool rx, bool tx) {
    const MacPort& p = m.mac.ports[port];
    for (unsigned i = 0; i < kXmCounters; ++i) {
        if ((i < 32 && !tx) || (i >= 32 && !rx)) continue;
        uint32_t at = xmOffset(port, 0x280 + 4 * i);
        m.save(at, 2, p.xmLive[i] & 0xFFFF);
        m.save(at + 4, 2, p.xmLive[i] >> 16);
    }
}

// Bits 4/5 take a snapshot of the receive/transmit counters into their
// registers; bits 0/1 clear them. Both are done within the access.
void writeXmStatCommand(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    v &= lanes;
    unsigned port = portOfXm(r);
    MacPort& p = m.mac.ports[port];
    auto clear = [&p](unsigned i) {
        p.xmCleared[i] += p.xmLive[i];
        p.xmLive[i] = 0;
    };
    if (v & 0x1)
        for (unsigned i = 32; i < kXmCounters; ++i) clear(i);
    if (v & 0x2)
        for (unsigned i = 0; i < 32; ++i) clear(i);
    // Clearing a side also clears its counters' events.
    for (unsigned side = 0; side < 2; ++side) {
        if (!(v & (1u << side))) continue;
        uint32_t event = side == 0 ? 0x204 : 0x208;  // "RX Counter Event", "TX Counter Event"
        m.save(xmOffset(port, event), 2, 0);
        m.save(xmOffset(port, event + 2), 2, 0);
    }
    if (v & 0x3) showXmCounters(m, port, v & 0x1, v & 0x2);
    if (v & 0x30) showXmCounters(m, port, v & 0x10, v & 0x20);
    m.store(r, v & 0xC);
}

// ---- GMAC: the SMI -------------------------------------------------------------

constexpr uint16_t kSmiRead = 1u << 5, kSmiValid = 1u << 4, kSmiBusy = 1u << 3;
constexpr uint64_t kSmiUs = 26;  // preamble and frame at 2.5 MHz

// The GM PHY answers at address 0 while it is out of reset.
PhyModel* gmPhyAt(M& m, unsigned port, unsigned address) {
    bool held = (m.load(0x0F04 + port * 0x80, 1) & 1) || (m.load(0x0F10 + port * 0x80, 1) & 1);
    return address == 0 && !held ? &m.mac.ports[port].phy : nullptr;
}

void smiCatchUp(M& m, unsigned port) {
    MacPort& s = m.mac.ports[port];
    if (!s.mgmtBusy || plat::clockPeekUs() < s.mgmtDoneUs || m.faultOn(".smi.stuck")) return;
    s.mgmtBusy = false;
    uint32_t ctrlAt = gmOffset(port, 0x80), dataAt = gmOffset(port, 0x84);
    uint16_t ctrl = uint16_t(m.load(ctrlAt, 2));
    PhyModel* phy = gmPhyAt(m, port, ctrl >> 11);
    unsigned reg = (ctrl >> 6) & 0x1F;
    if (ctrl & kSmiRead) {
        m.save(dataAt, 2, phy ? phyAnswer(m, port, *phy, reg) : 0xFFFF);
        m.save(ctrlAt, 2, ctrl | kSmiValid);
    } else if (phy) {
        phy->write(reg, uint16_t(m.load(dataAt, 2)), plat::clockPeekUs());
        m.mac.linkChanged();
    }
}

uint32_t readSmiControl(M& m, const Reg& r) {
    unsigned port = portOfGm(r);
    smiCatchUp(m, port);
    return (m.stored(r) & (r.writable | kSmiValid)) | (m.mac.ports[port].mgmtBusy ? kSmiBusy : 0);
}

// A write starts a management frame: a read (bit 5) or a write of the data register.
void writeSmiControl(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    unsigned port = portOfGm(r);
    m.store(r, merged(m.stored(r), v, r.writable & lanes) & ~kSmiValid);
    MacPort& s = m.mac.ports[port];
    s.mgmtBusy = true;
    s.mgmtDoneUs = plat::clockPeekUs() + kSmiUs;
}

// ---- GMAC: counters and overflow sources -----------------------------------------

// Reading the low half latches the high half; with PHY Address bit 5 the
// read also clears the counter.
uint32_t readGmCounter(M& m, const Reg& r) {
    unsigned port = portOfGm(r);
    uint32_t rel = r.offset - gmOffset(port, 0x100);
    unsigned slot = rel / 8;
    MacPort& p = m.mac.ports[port];
    if (slot >= kGmCounters) return 0;
    if (rel % 8 == 4) return p.gmHighLatch[slot];
    uint32_t v = p.gmCount[slot];
    p.gmHighLatch[slot] = uint16_t(v >> 16);
    if (gm16(m, port, 0x88) & 0x20) {
        p.gmCleared[slot] += v;
        p.gmCount[slot] = 0;
    }
    return v & 0xFFFF;
}

uint32_t readOverflow(M& m, const Reg& r) {
    uint32_t v = m.stored(r);
    m.store(r, 0);
    return v;
}

// ---- GMAC control, PHY control and the time stamp timer -------------------------

// GMAC control: 1/2 reset on/off, 4/8 pause off/on, 0x10/0x20 FIFO
// loopback off/on. PHY control: 1/2 the PHY's reset on/off.
void writePairByte(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    if (lanes & 0xFF) m.store(r, applyPairs(m.stored(r), v & 0xFF, 0xFF));
}

void writeTimeStampCtrl(M& m, const Reg&, uint32_t v, uint32_t lanes) {
    v &= lanes;
    timeStampNow(m);
    if (v & 0x1) m.s.hwErrSource &= ~(1u << 29);
    if (v & 0x2) m.mac.timeStampRunning = false;
    if (v & 0x4 && !m.mac.timeStampRunning) {
        m.mac.timeStampRunning = true;
        restartTimeStamp(m);
    }
}
uint32_t readTimeStampVal(M& m, const Reg& r) {
    timeStampNow(m);
    return m.stored(r);
}
void writeTimeStampVal(M& m, const Reg& r, uint32_t v, uint32_t lanes) {
    timeStampNow(m);
    m.store(r, merged(m.stored(r), v, lanes & r.writable));
    restartTimeStamp(m);
}

struct MacEffect {
    bool xmacOnly;  // names the GMAC blocks use too
    const char* name;
    uint32_t (*read)(M&, const Reg&);
    void (*write)(M&, const Reg&, uint32_t, uint32_t);
};

const MacEffect kMacEffects[] = {
    {true, "MMU control", readMmu, nullptr},
    {true, "PHY Address", nullptr, writeXmPhyAddress},
    {true, "PHY Data", readXmPhyData, writeXmPhyData},
    {true, "General Pupose", readXmGp, nullptr},
    {true, "Interrupt Source", readXmIrqSource, nullptr},
    {true, "Statistic Command", nullptr, writeXmStatCommand},
    {false, "SMI Control", readSmiControl, writeSmiControl},
    {true, "Packet Offset", nullptr, writeStuckMac},
    {false, "Transmit Flow Control", nullptr, writeStuckMac},
    {false, "GMAC counter (low)", readGmCounter, nullptr},
    {false, "GMAC counter (high)", readGmCounter, nullptr},
    {false, "Tx Overflow IRQ", readOverflow, nullptr},
    {false, "Rx Overflow IRQ", readOverflow, nullptr},
    {false, "Tx/Rx Overflow IRQ", readOverflow, nullptr},
    {false, "GMAC Control", nullptr, writePairByte},
    {false, "PHY Control", nullptr, writePairByte},
    {false, "Time Stamp Timer Val", readTimeStampVal, writeTimeStampVal},
    {false, "Time Stamp Timer Ctrl", nullptr, writeTimeStampCtrl},
};

}  // namespace

void bindMacRegister(Reg& r) {
    // The XMAC's and the second generation's "Interrupt Source" share a name:
    // only the one inside a MAC block is the MAC's.
    bool inXmac = r.offset >= kXmacBlock && r.offset < kXmacBlock + 2 * kMacPortStride && (r.offset & 0x800) == 0;
    for (const MacEffect& e : kMacEffects) {
        if (std::strcmp(e.name, r.name) != 0) continue;
        if (e.xmacOnly && !inXmac) continue;
        if (e.read) r.read = e.read;
        if (e.write) r.write = e.write;
    }
}

}  // namespace sim

#include "sim/phy.h"

#include <tuple>

namespace sim {
namespace {

// One register of a PHY kind: value after reset, the bits software may
// write; bits 15 and 9 of the control register clear themselves.
struct PhyRegRow {
    uint8_t reg;
    uint16_t reset, writable;
};

constexpr unsigned kBcFalseCarrier = 0x13;
constexpr uint16_t kBcFalseCarrierMax = 0x00FF;  // 8 bits that stop at their top

const PhyRegRow kXmInternalRows[] = {
    {0x00, 0x1000, 0xD300}, {0x01, 0x0109, 0}, {0x02, 0xD41C, 0}, {0x03, 0x0002, 0},
    {0x04, 0x01E0, 0xB1E0}, {0x05, 0, 0},      {0x06, 0, 0},      {0x07, 0, 0x9FFF},
    {0x08, 0, 0},           {0x0F, 0xC000, 0}, {0x10, 0, 0},
};
const PhyRegRow kBroadcomRows[] = {
    {0x00, 0x1140, 0xFFC0}, {0x01, 0x7949, 0},      {0x02, 0x0020, 0},      {0x03, 0x6044, 0},
    {0x04, 0x0001, 0xAC1F}, {0x05, 0, 0},           {0x06, 0, 0},           {0x07, 0, 0x97FF},
    {0x08, 0, 0},           {0x09, 0x0300, 0xFF00}, {0x0A, 0, 0},           {0x0F, 0x3000, 0},
    {0x10, 0x0002, 0xFFFF}, {0x11, 0, 0},           {0x12, 0, 0xFFFF},      {0x13, 0, 0x00FF},
    {0x14, 0, 0xFFFF},      {0x15, 0, 0xFFFF},      {0x17, 0, 0xFFFF},      {0x18, 0x0400, 0xFFFF},
    {0x19, 0, 0},           {0x1A, 0, 0},           {0x1B, 0, 0x7FFF},
};
const PhyRegRow kGmCopperRows[] = {
    {0x00, 0x1140, 0xFFC0}, {0x01, 0x7949, 0},      {0x02, 0x0141, 0},      {0x03, 0x0C91, 0},
    {0x04, 0x01E1, 0x2DFF}, {0x05, 0, 0},           {0x06, 0, 0},           {0x07, 0, 0xB7FF},
    {0x08, 0, 0},           {0x09, 0x0300, 0xFF00}, {0x0A, 0, 0},           {0x0F, 0x3000, 0},
    {0x10, 0x0068, 0xFFFF}, {0x11, 0, 0},           {0x12, 0, 0xFFF3},      {0x13, 0, 0},
    {0x14, 0x0C60, 0xFFFF}, {0x15, 0, 0},           {0x16, 0, 0x00FF},      {0x18, 0x4100, 0xFF1F},
    {0x19, 0, 0xFFFF},      {0x1A, 0, 0xFFFF},      {0x1B, 0, 0xD40F},      {0x1C, 0, 0},
    {0x1D, 0, 0x003F},      {0x1E, 0, 0xFFFF},
};

// Registers whose reads clear them: the GM PHY's interrupt status, the
// external PHY's, and the external PHY's false-carrier counter (the link
// error monitor adds each reading to its count, so a reading takes the
// events it returns; a written value reads back once, as a register check
// walks it).
bool clearOnRead(PhyFlavour f, unsigned reg) {
    if (f == PhyFlavour::GmCopper || f == PhyFlavour::GmFibre) return reg == 0x13;
    return f == PhyFlavour::Broadcom && (reg == 0x1A || reg == kBcFalseCarrier);
}

template <size_t N>
const PhyRegRow* find(const PhyRegRow (&rows)[N], unsigned reg) {
    for (const PhyRegRow& r : rows)
        if (r.reg == reg) return &r;
    return nullptr;
}

const PhyRegRow* rowOf(PhyFlavour f, unsigned reg) {
    switch (f) {
    case PhyFlavour::XmInternal:
        return find(kXmInternalRows, reg);
    case PhyFlavour::Broadcom:
        return find(kBroadcomRows, reg);
    default:
        return find(kGmCopperRows, reg);
    }
}

bool isGm(PhyFlavour f) { return f == PhyFlavour::GmCopper || f == PhyFlavour::GmFibre; }
bool isFibre(PhyFlavour f) { return f == PhyFlavour::XmInternal || f == PhyFlavour::GmFibre; }

constexpr uint16_t kCtrlReset = 0x8000, kCtrlLoop = 0x4000, kCtrlSpeedLsb = 0x2000, kCtrlAnEnable = 0x1000;
constexpr uint16_t kCtrlRestart = 0x0200, kCtrlFull = 0x0100, kCtrlSpeedMsb = 0x0040;

// The GM PHY's interrupt status bits.
constexpr uint16_t kIrqAnError = 0x8000, kIrqSpeed = 0x4000, kIrqDuplex = 0x2000, kIrqAnDone = 0x0800,
                   kIrqLink = 0x0400;

// Time from a settled line to a link: a copper negotiation takes its link
// pulses, a fibre negotiation and a forced link far less.
uint64_t settleUs(const LineOffer& o) {
    if (!o.autoneg) return 200000;
    return o.fibre ? 300000 : 1500000;
}

uint8_t best(uint8_t abilities) {
    for (uint8_t b = kAb1000Full; b; b >>= 1)
        if (abilities & b) return b;
    return 0;
}

bool isGigabit(uint8_t mode) { return mode & (kAb1000Full | kAb1000Half); }
unsigned speedOf(uint8_t mode) {
    if (isGigabit(mode)) return 1000;
    return (mode & (kAb100Full | kAb100Half)) ? 100 : 10;
}
// The half- and full-duplex abilities of the speed of `mode`.
uint8_t sameSpeed(uint8_t mode) {
    if (isGigabit(mode)) return kAb1000Full | kAb1000Half;
    return (mode & (kAb100Full | kAb100Half)) ? kAb100Full | kAb100Half : kAb10Full | kAb10Half;
}
bool isFull(uint8_t mode) { return mode & (kAb10Full | kAb100Full | kAb1000Full); }

}  // namespace

bool LineOffer::operator==(const LineOffer& o) const {
    return std::tie(signal, fibre, autoneg, abilities, pause, asymPause, manualRole, role, remoteFault, seed) ==
           std::tie(o.signal, o.fibre, o.autoneg, o.abilities, o.pause, o.asymPause, o.manualRole, o.role,
                    o.remoteFault, o.seed);
}

// Auto-negotiation takes the best mode both ends advertise, pause as the
// pause resolution rules give it, and for 1000BASE-T the master/slave roles
// (two ends of the same manual role, or one line seen from itself without a
// manual master, fail). A forced end links with an end that runs its mode.
LinkResult resolveLink(const LineOffer& self, const LineOffer& far, bool wrapped) {
    LinkResult r;
    r.partner = far;
    if (!self.signal || !far.signal || self.fibre != far.fibre) return r;
    if (self.autoneg && far.autoneg) {
        // A remote fault travels in the code words; it does not stop the
        // link (the far end's software judges it).
        r.mode = best(self.abilities & far.abilities);
        if (!r.mode) return r;
        if (self.pause && far.pause)
            r.txPause = r.rxPause = true;
        else if (!self.pause && self.asymPause && far.pause && far.asymPause)
            r.txPause = true;
        else if (self.pause && self.asymPause && !far.pause && far.asymPause)
            r.rxPause = true;
    } else if (self.autoneg || far.autoneg) {
        // Parallel detection: the negotiating end recognises a forced 10 or
        // 100 Mbit/s copper line it could run (never 1000BASE-T), and then
        // runs it half duplex; a fibre line has one speed.
        const LineOffer& forced = self.autoneg ? far : self;
        const LineOffer& neg = self.autoneg ? self : far;
        unsigned speed = speedOf(forced.abilities);
        if (!self.fibre && (speed == 1000 || !(neg.abilities & sameSpeed(forced.abilities)))) return r;
        r.mode = self.autoneg ? uint8_t(sameSpeed(forced.abilities) & (kAb10Half | kAb100Half | kAb1000Half))
                              : self.abilities;
    } else {
        if (!self.fibre && speedOf(self.abilities) != speedOf(far.abilities)) return r;
        r.mode = self.abilities;
    }
    if (isGigabit(r.mode) && !self.fibre) {
        // 1000BASE-T: a manual role is kept; two ends of the same manual
        // role fault, and so do two automatic ends with the same seed (a
        // line seen from itself); otherwise the higher seed masters.
        bool selfMaster = self.manualRole && self.role == MsRole::Master;
        bool farMaster = far.manualRole && far.role == MsRole::Master;
        bool fault = false;
        if (wrapped)
            fault = !selfMaster;
        else if (self.manualRole && far.manualRole)
            fault = selfMaster == farMaster;
        else if (!self.manualRole && !far.manualRole) {
            fault = self.seed == far.seed;
            selfMaster = self.seed > far.seed;
        } else if (!self.manualRole) {
            selfMaster = !farMaster;
        }
        if (fault) {
            r.msFault = true;
            return r;
        }
        r.master = selfMaster;
    }
    r.up = true;
    return r;
}

void PhyModel::setup(PhyKind kind, uint8_t chip, uint16_t seed) {
    chip_ = chip;
    seed_ = seed;
    switch (kind) {
    case PhyKind::XmacInternal:
        flavour_ = PhyFlavour::XmInternal;
        break;
    case PhyKind::XmacExternal:
        flavour_ = PhyFlavour::Broadcom;
        break;
    case PhyKind::GmCopper:
        flavour_ = PhyFlavour::GmCopper;
        break;
    case PhyKind::GmFibre:
        flavour_ = PhyFlavour::GmFibre;
        break;
    }
    powerOn();
}

void PhyModel::powerOn() {
    for (auto& page : regs_) page.fill(0);
    for (unsigned reg = 0; reg < 32; ++reg)
        if (const PhyRegRow* row = rowOf(flavour_, reg))
            for (auto& page : regs_) page[reg] = row->reset;
    if (flavour_ == PhyFlavour::GmFibre) {
        for (auto& page : regs_) {
            page[1] = 0x0149;   // 1000Base-X: extended status, no 10/100 abilities
            page[4] = 0x01E0;   // full, half, pause, asymmetric pause
            page[0x0F] = 0xC000;
        }
    }
    if (chip_ == 0xB7 && flavour_ == PhyFlavour::GmCopper)
        for (auto& page : regs_) {
            page[0] = 0x3100;   // a Fast Ethernet PHY: 100 Mbit/s, auto-negotiation
            page[1] = 0x7809;
        }
    // Chip 0xB3's page 6 holds the packet generator, off at power-on.
    if (chip_ == 0xB3) regs_[6][0x10] = 0;
    ext_.fill(0);
    extAddr_ = 0;
    anDoneLatch = false;  // a reset leaves no event pending
    link_ = LinkResult{};
    pending_ = true;
}

// Chip 0xB3's GM PHY banks its registers by the page in register 0x16; the
// line's registers sit on page 0 for copper and page 1 for fibre, the other
// pages hold settings only.
unsigned PhyModel::pageOf(unsigned reg) const {
    if (chip_ != 0xB3 || !isGm(flavour_) || reg == 0x16) return mediaPage();
    return regs_[mediaPage()][0x16] & 7;
}

unsigned PhyModel::mediaPage() const { return (chip_ == 0xB3 && flavour_ == PhyFlavour::GmFibre) ? 1 : 0; }

uint16_t& PhyModel::live(unsigned reg) { return regs_[mediaPage()][reg]; }

void PhyModel::raise(uint16_t bits) {
    if (isGm(flavour_)) live(0x13) |= bits;
    if (flavour_ == PhyFlavour::Broadcom) live(0x1A) |= uint16_t(bits & kIrqLink ? 0x0002 : 0);
}

void PhyModel::falseCarrier() {
    if (flavour_ != PhyFlavour::Broadcom) return;
    uint16_t& cell = live(kBcFalseCarrier);
    if ((cell & kBcFalseCarrierMax) != kBcFalseCarrierMax) cell = uint16_t(cell + 1);
}

LineOffer PhyModel::offer() const {
    LineOffer o;
    const auto& r = regs_[mediaPage()];
    uint16_t ctrl = r[0];
    o.signal = !held_ && !(ctrl & kCtrlLoop);
    o.fibre = isFibre(flavour_);
    o.seed = seed_;
    o.autoneg = ctrl & kCtrlAnEnable;
    uint16_t adv = r[4], gig = r[9];
    if (o.fibre) {
        if (o.autoneg) {
            o.abilities = uint8_t((adv & 0x20 ? kAb1000Full : 0) | (adv & 0x40 ? kAb1000Half : 0));
            o.pause = adv & 0x80;
            o.asymPause = adv & 0x100;
            o.remoteFault = uint8_t((adv >> 12) & 3);
        } else {
            o.abilities = (ctrl & kCtrlFull) ? kAb1000Full : kAb1000Half;
        }
        return o;
    }
    bool fastOnly = chip_ == 0xB7;
    // 1000BASE-T cannot run without negotiation (it settles the roles and
    // the line's timing): a PHY forced to 1000 Mbit/s negotiates with that
    // one mode advertised and the role of its 1000BASE-T control.
    if (!o.autoneg && (ctrl & kCtrlSpeedMsb) && !(ctrl & kCtrlSpeedLsb) && !fastOnly) {
        o.autoneg = true;
        o.abilities = (ctrl & kCtrlFull) ? kAb1000Full : kAb1000Half;
        o.remoteFault = uint8_t(adv & 0x2000 ? 2 : 0);
        o.manualRole = gig & 0x1000;
        o.role = (gig & 0x0800) ? MsRole::Master : MsRole::Slave;
        return o;
    }
    if (o.autoneg) {
        o.abilities = uint8_t((adv & 0x20 ? kAb10Half : 0) | (adv & 0x40 ? kAb10Full : 0) | (adv & 0x80 ? kAb100Half : 0) |
                              (adv & 0x100 ? kAb100Full : 0));
        if (!fastOnly) o.abilities |= uint8_t((gig & 0x100 ? kAb1000Half : 0) | (gig & 0x200 ? kAb1000Full : 0));
        o.pause = adv & 0x400;
        o.asymPause = adv & 0x800;
        o.remoteFault = uint8_t(adv & 0x2000 ? 2 : 0);
    } else {
        bool full = ctrl & kCtrlFull;
        if ((ctrl & kCtrlSpeedMsb) && !fastOnly)
            o.abilities = full ? kAb1000Full : kAb1000Half;
        else if (ctrl & kCtrlSpeedLsb)
            o.abilities = full ? kAb100Full : kAb100Half;
        else
            o.abilities = full ? kAb10Full : kAb10Half;
    }
    o.manualRole = gig & 0x1000;
    o.role = (gig & 0x0800) ? MsRole::Master : MsRole::Slave;
    return o;
}

// A PHY held in reset comes out of it with its power-on registers.
void PhyModel::setHeld(bool held, uint64_t nowUs) {
    if (held == held_) return;
    held_ = held;
    if (held) powerOn();
    restart(nowUs);
}

void PhyModel::restart(uint64_t nowUs) {
    changedUs_ = nowUs;
    if (link_.up) raise(kIrqLink);
    link_ = LinkResult{};
    pending_ = true;
}

unsigned PhyModel::speedMbps() const { return link_.up ? speedOf(link_.mode) : 0; }
bool PhyModel::fullDuplex() const { return link_.up && isFull(link_.mode); }

bool PhyModel::generating() const {
    if (!isGm(flavour_) || held_) return false;
    if (chip_ == 0xB3) return regs_[6][0x10] & 0x0008;
    if (chip_ == 0xB6) return ext_[0x12] & 0x0008;
    return false;
}

// The line settles: a change of either end's offer (or of the cable) drops
// the link and starts again; the link comes up once the line has been steady
// for the negotiation's time. A PHY looping inside links with itself at once.
void PhyModel::settle(const LineOffer& far, bool wrapped, bool dead, uint64_t nowUs, const PhyFaults& faults) {
    LineOffer self = offer();
    bool changed = far != lastFar_ || self != lastSelf_ || wrapped != lastWrapped_ || dead != lastDead_;
    lastFar_ = far;
    lastSelf_ = self;
    lastWrapped_ = wrapped;
    lastDead_ = dead;
    if (changed) restart(nowUs);
    if (held_) return;
    if (loopback()) {
        if (link_.up) return;
        LineOffer me = self;
        me.signal = true;
        me.manualRole = true;
        me.role = MsRole::Master;
        LinkResult r = resolveLink(me, me, true);
        if (r.up) applyLink(r, faults);
        return;
    }
    if (link_.up || !pending_ || dead) return;
    if (nowUs < changedUs_ + settleUs(self)) return;
    LinkResult r = resolveLink(self, far, wrapped);
    if (r.msFault && faults.msNoFault) {
        // The broken PHY does not see the clash and takes the role it asked for.
        r.msFault = false;
        r.up = true;
        r.master = self.manualRole && self.role == MsRole::Master;
    }
    if (faults.noPauseResolved) r.txPause = r.rxPause = false;
    if (faults.msRoleSwapped && r.up) r.master = !r.master;
    if (faults.duplexWrong && r.up) {
        const uint8_t other = isFull(r.mode) ? uint8_t(r.mode >> 1) : uint8_t(r.mode << 1);
        r.mode = other;
    }
    if (faults.rfNotMirrored) r.partner.remoteFault = 0;
    if (r.up) {
        applyLink(r, faults);
        return;
    }
    if (r.msFault) {
        if (isGm(flavour_)) raise(kIrqAnError);
        live(0x0A) = uint16_t(live(0x0A) | 0x8000);
    }
    pending_ = false;  // nothing resolves until either end changes
}

uint64_t PhyModel::linkDueUs() const {
    if (held_ || link_.up || !pending_ || lastDead_ || loopback()) return ~0ull;
    return changedUs_ + settleUs(lastSelf_);
}

// The result shows in the status registers of the PHY's kind.
void PhyModel::applyLink(const LinkResult& r, const PhyFaults&) {
    link_ = r;
    pending_ = false;
    const LineOffer& p = r.partner;
    bool full = isFull(r.mode);
    bool gig = isGigabit(r.mode);
    uint16_t lp = 0;
    if (isFibre(flavour_)) {
        lp = uint16_t((p.abilities & kAb1000Full ? 0x20 : 0) | (p.abilities & kAb1000Half ? 0x40 : 0) |
                      (p.pause ? 0x80 : 0) | (p.asymPause ? 0x100 : 0) | (p.remoteFault & 3) << 12);
    } else {
        lp = uint16_t(0x0001 | (p.abilities & kAb10Half ? 0x20 : 0) | (p.abilities & kAb10Full ? 0x40 : 0) |
                      (p.abilities & kAb100Half ? 0x80 : 0) | (p.abilities & kAb100Full ? 0x100 : 0) |
                      (p.pause ? 0x400 : 0) | (p.asymPause ? 0x800 : 0) | (p.remoteFault ? 0x2000 : 0));
    }
    if (!p.autoneg) lp = 0;
    else lp |= 0x4000;  // acknowledge
    live(5) = lp;
    live(6) = p.autoneg ? 0x0001 : 0;
    // Status bit 4: the partner reports a remote fault.
    live(1) = uint16_t((live(1) & ~0x0010) | 0x0004 | (offer().autoneg || loopback() ? 0x0020 : 0) |
                       (lp & (isFibre(flavour_) ? 0x3000 : 0x2000) ? 0x0010 : 0));
    if (!isFibre(flavour_))
        live(0x0A) = uint16_t((r.master ? 0x4000 : 0) | (gig ? 0x3000 : 0) | (p.abilities & kAb1000Full ? 0x0800 : 0) |
                              (p.abilities & kAb1000Half ? 0x0400 : 0));
    switch (flavour_) {
    case PhyFlavour::XmInternal:
        live(0x10) = full ? 0x20 : 0x40;
        anDoneLatch = true;
        break;
    case PhyFlavour::Broadcom: {
        uint16_t hcd = gig ? (full ? 0x700 : 0x600) : (r.mode & kAb100Full) ? 0x500 : (r.mode & kAb100Half) ? 0x300
                                                                                : full ? 0x200 : 0x100;
        live(0x19) = uint16_t(0x8000 | hcd | 0x0004 | (r.txPause ? 1 : 0) | (r.rxPause ? 2 : 0));
        live(0x11) = uint16_t(live(0x11) | 0x0100);
        raise(kIrqLink);
        break;
    }
    case PhyFlavour::GmCopper:
    case PhyFlavour::GmFibre: {
        uint16_t speed = gig ? 0x8000 : (r.mode & (kAb100Full | kAb100Half)) ? 0x4000 : 0;
        unsigned pauseShift = chip_ == 0xB3 ? 8 : 2;
        uint16_t pause = uint16_t((r.rxPause ? 1u : 0u) << pauseShift | (r.txPause ? 2u : 0u) << pauseShift);
        live(0x11) = uint16_t(speed | (full ? 0x2000 : 0) | 0x0800 | 0x0400 | pause);
        raise(uint16_t(kIrqLink | kIrqSpeed | kIrqDuplex | (offer().autoneg ? kIrqAnDone : 0)));
        break;
    }
    }
}

// Chip 0xB7's Fast Ethernet PHY has its extended control fixed and no
// 1000 Mbit/s bit in its specific control.
uint16_t PhyModel::writableBits(unsigned reg) const {
    const PhyRegRow* row = rowOf(flavour_, reg);
    uint16_t writable = row ? row->writable : 0;
    if (chip_ == 0xB7 && isGm(flavour_)) {
        if (reg == 0x14) writable = 0;
        if (reg == 0x10) writable = uint16_t(writable & ~0x0100);
    }
    return writable;
}

// Status bits that show the link read 0 while there is none.
uint16_t PhyModel::read(unsigned reg) {
    reg &= 0x1F;
    if (isGm(flavour_) && reg == 0x1E) return ext_[extAddr_ & 0x1F];
    unsigned page = pageOf(reg);
    if (page != mediaPage()) return regs_[page][reg];
    uint16_t& cell = live(reg);
    uint16_t v = cell;
    if (!link_.up) {
        if (reg == 1) v = uint16_t(v & ~0x0024);
        if (reg == 0x11) v = uint16_t(v & (isGm(flavour_) ? ~0x0C00 : ~0x0100));
        if (reg == 0x19 && flavour_ == PhyFlavour::Broadcom) v = uint16_t(v & ~0x0004);
    }
    if (clearOnRead(flavour_, reg)) cell = 0;
    return v;
}

// Control bits 15 (reset) and 9 (restart negotiation) clear themselves;
// either starts the line again with the settings the registers hold, and
// the partner's abilities are gone until the next negotiation.
void PhyModel::write(unsigned reg, uint16_t value, uint64_t nowUs) {
    reg &= 0x1F;
    if (isGm(flavour_) && reg == 0x1D) extAddr_ = value & 0x3F;
    if (isGm(flavour_) && reg == 0x1E) {
        ext_[extAddr_ & 0x1F] = value;
        return;
    }
    unsigned page = pageOf(reg);
    if (page != mediaPage()) {
        regs_[page][reg] = value;
        return;
    }
    uint16_t writable = writableBits(reg);
    uint16_t& cell = live(reg);
    cell = uint16_t((cell & ~writable) | (value & writable));
    if (reg != 0) return;
    cell = uint16_t(cell & ~(kCtrlReset | kCtrlRestart));
    if (value & (kCtrlReset | kCtrlRestart)) {
        live(5) = 0;
        restart(nowUs);
    }
}

}  // namespace sim

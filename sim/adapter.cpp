#include "sim/adapter.h"
#include "sim/parity.h"
#include "sim/wol.h"

#include <algorithm>
#include <cstring>

#include "regmap/gmac.h"
#include "regmap/gmac2.h"
#include "regmap/xmac.h"
#include "sim/cfglayout.h"
#include "sim/faults.h"
#include "platform/clock.h"
#include "sim/irq.h"
#include "sim/sim.h"

namespace sim {
namespace {

constexpr uint32_t kIdentityFirst = regmap::kStationAddress;
constexpr uint32_t kIdentityEnd = regmap::kStationAddress + kIdentityBytes;

bool isIdentity(uint32_t offset) { return offset >= kIdentityFirst && offset < kIdentityEnd; }

// Registers a reset leaves alone: the identity bytes (loaded from the
// EPROM at power-on only), the ASF firmware's words (the firmware runs on
// its own), the control/status register (its own write decides); a soft
// reset also keeps the power control and the mirror's write enable.
bool keptByReset(uint32_t offset, bool soft) {
    if (isIdentity(offset) || offset == regmap::kCtrlStat) return true;
    if (offset == regmap::kFirmwareCommand || offset == regmap::kFirmwareState) return true;
    return soft && (offset == regmap::kPowerCtrl || offset == regmap::kTestControl1);
}

uint32_t widthMask(unsigned width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

}  // namespace

const regmap::Map& familyMap(Family f) {
    switch (f) {
    case Family::Xmac:
        return regmap::kXmacMap;
    case Family::Gmac:
        return regmap::kGmacMap;
    case Family::Gmac2:
        break;
    }
    return regmap::kGmac2Map;
}

AdapterModel::AdapterModel(const AdapterDesc& a, const regmap::Map* map)
    : name(a.name), loc(a.loc), twsi(a), flash(a), mac(a), p_(personalityOf(a)), map_(map ? map : &familyMap(a.family)) {
    build();
    powerOn();
    plat::clockAddListener(&AdapterModel::onClock, this);
}

AdapterModel::~AdapterModel() { plat::clockRemoveListener(&AdapterModel::onClock, this); }

namespace {
// The model whose lock this thread holds: a clock reading made inside the
// model's own work (a timer, bus time) must not take the lock again.
// The library is linked at load time, never opened later: initial-exec
// thread variables cost no call to find.
__attribute__((tls_model("initial-exec"))) thread_local const AdapterModel* t_holder = nullptr;
struct Holding {
    const AdapterModel* before;
    explicit Holding(const AdapterModel* m) : before(t_holder) { t_holder = m; }
    ~Holding() { t_holder = before; }
};
}  // namespace

// Runs on whatever thread reads the clock, only once the clock has reached
// the earliest horizon a model told it (plat::clockDueAt); skips when the
// model is busy (its next access catches up instead) and tells the clock its
// horizon again, which the clock forgot before calling.
void AdapterModel::onClock(void* self, uint64_t) {
    auto* m = static_cast<AdapterModel*>(self);
    if (!m->le.busy() && !m->desc.busy() && !m->mac.busy()) return;
    std::unique_lock<ModelLock> lock(m->mutex_, std::defer_lock);
    if (t_holder == m || !lock.try_lock()) {
        plat::clockDueAt(m->horizonNs_.load(std::memory_order_relaxed));
        return;
    }
    Holding held(m);
    m->catchUp();
}

// While a DMA engine has work, the clock's readings must drive it from the
// horizon on (the host may only poll memory).
void AdapterModel::tellClock() {
    if (le.busy() || desc.busy() || mac.busy()) plat::clockDueAt(horizonNs_.load(std::memory_order_relaxed));
}

// The dispatch table: every row of the map, every group placed at each of
// its instances, each with the functions of its kind or its own.
void AdapterModel::build() {
    regmap::forEachPlacedRow(*map_, [this](const regmap::Row& row, uint32_t offset, unsigned instance, uint32_t limit) {
        Reg r{offset, row.width, row.reset, row.writable & limit, row.kind, row.name, instance, nullptr, nullptr};
        // "Power Ctrl" comes up at the chip's own value, after power-on and
        // after a master reset alike.
        if (offset == regmap::kPowerCtrl) r.reset = p_.powerCtrlReset;
        bindRegister(r);
        regs_.push_back(r);
    });
    rowOf_.assign(kAdapterRegisterSize, -1);
    for (size_t i = 0; i < regs_.size(); ++i)
        for (unsigned b = 0; b < regs_[i].width; ++b) rowOf_[regs_[i].offset + b] = int16_t(i);
    plainRead_.assign(kAdapterRegisterSize, 0);
    readLooks_.assign(kAdapterRegisterSize, 0);
    directWidths_.assign(kAdapterRegisterSize, 0);
    for (uint32_t at = 0; at < kAdapterRegisterSize; ++at)
        for (unsigned w : {1u, 2u, 4u}) {
            if (at + w > kAdapterRegisterSize || inMirror(at, w)) continue;
            bool plain = true;
            for (unsigned b = 0; b < w; ++b) plain = plain && rowOf_[at + b] < 0;
            const Reg* r = regAt(at);
            const bool whole = r && r->width == w;
            if (plain || (whole && r->readOnlyLooks)) plainRead_[at] |= uint8_t(w);
            bool looks = true;  // every register the access covers only looks
            for (unsigned b = 0; b < w; ++b)
                looks = looks && (rowOf_[at + b] < 0 || regs_[size_t(rowOf_[at + b])].readOnlyLooks);
            if (looks) readLooks_[at] |= uint8_t(w);
            if (plain || (whole && r->readIsStored)) directWidths_[at] |= uint8_t(w);
        }
    // The interrupt source, which the model computes, is kept in the
    // window's bytes as well, so that a poll on it is a direct read too.
    for (const char* regName : {"IRQ source", "Interrupt Source"})
        for (const Reg& r : regs_)
            if (std::strcmp(r.name, regName) == 0 && r.readOnlyLooks && !inMirror(r.offset, r.width)) {
                shadowed_.push_back(&r);
                directWidths_[r.offset] |= r.width;
            }
    direct_.widths = directWidths_.data();
    direct_.size = kAdapterRegisterSize;
    // Per offset, who looks at a write of up to four bytes from there.
    writeWatch_.assign(kAdapterRegisterSize, 0);
    for (uint32_t at = 0; at < kAdapterRegisterSize; ++at) {
        const unsigned w = std::min<uint32_t>(4, kAdapterRegisterSize - at);
        if (irqWatchesWrite(at, w)) writeWatch_[at] |= kWatchIrq;
        if (at < 0x78 && at + w > 0x60) writeWatch_[at] |= kWatchDesc;
        if (MacModel::touchesLink(at, w)) writeWatch_[at] |= kWatchLink;
    }
    // Writes that only store the bits of one whole register nobody watches:
    // not the parity strobes' bytes, not the wake-up units' registers (both
    // look at writes outside the register functions), not the ASF unit's
    // queues (a frame waiting to be sent looks at their control again at
    // every catch-up).
    storeOnly_.assign(kAdapterRegisterSize, 0);
    for (const Reg& r : regs_) {
        const bool strobes = r.offset <= 0x0159 && r.offset + r.width > 0x0158;
        const bool wakeUp = r.offset >= 0x0F00 && r.offset < 0x1000;
        const bool asfQueues = r.offset >= 0x0900 && r.offset < 0x0A00;
        if (r.writeOnlyStores && writeWatch_[r.offset] == 0 && !strobes && !wakeUp && !asfQueues &&
            !inMirror(r.offset, r.width))
            storeOnly_[r.offset] |= r.width;
    }
}

void AdapterModel::powerOn() {
    stir();
    // The window's bytes keep their place (direct reads look there).
    std::vector<uint8_t> bytes = std::move(s.bytes);
    s = AdapterState{};
    bytes.assign(kAdapterRegisterSize, 0);
    s.bytes = std::move(bytes);
    direct_.bytes = s.bytes.data();
    s.ram.assign(p_.ramInterfaces, {});  // allocated at the first access
    for (const Reg& r : regs_) store(r, r.reset);
    for (unsigned i = 0; i < kIdentityBytes; ++i) s.bytes[kIdentityFirst + i] = p_.identity[i];
    twsi.powerOn();
    le.reset();
    mac.powerOn(*this);
    desc.reset();
}

void AdapterModel::resetRegisters(bool soft) {
    stir();
    for (uint32_t at = 0; at < kAdapterRegisterSize; ++at)
        if (rowOf_[at] < 0 && !isIdentity(at) && !inMirror(at, 1)) s.bytes[at] = 0;
    for (const Reg& r : regs_)
        if (!keptByReset(r.offset, soft)) store(r, r.reset);
    s.irqSource = 0;
    s.hwErrSource = 0;
    s.timerRunning = false;
    s.queues = {};
    s.ramLatchLow = {};
    s.ramLatchHigh = {};
    s.asf = {};
    twsi.chipReset();
    le.reset();
    mac.chipReset(*this);
    desc.reset();
}

// The buffer RAM keeps its contents through both resets, as static RAM does.
void AdapterModel::masterReset() { resetRegisters(false); }
void AdapterModel::softReset() { resetRegisters(true); }

const Reg* AdapterModel::regAt(uint32_t offset) const {
    if (offset >= rowOf_.size() || rowOf_[offset] < 0) return nullptr;
    const Reg& r = regs_[size_t(rowOf_[offset])];
    return r.offset == offset ? &r : nullptr;
}

// The window's bytes are little-endian, as the host is.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the register window is stored in host order");

bool AdapterModel::faultOn(const char* suffix) const {
    if (faultTableEmpty()) return false;  // a healthy machine asks at every frame
    const uint64_t version = faultTableVersion();
    if (version != faultCacheVersion_) {
        faultCache_.clear();
        faultCacheVersion_ = version;
    }
    for (const CachedFault& f : faultCache_)
        if (f.suffix == suffix) return f.on;
    const bool on = sim::faultOn(name + suffix);
    faultCache_.push_back({suffix, on});
    return on;
}

bool AdapterModel::configWritesOpen() const {
    const Reg* tc1 = regAt(regmap::kTestControl1);
    return tc1 && (stored(*tc1) & 0x2);
}

uint32_t AdapterModel::hwErrMaskValue() const { return load(regmap::kHwErrMask, 4); }

bool AdapterModel::inMirror(uint32_t offset, unsigned width) const {
    return map_->mirrorSize && offset >= map_->mirrorBase && offset + width <= uint32_t(map_->mirrorBase) + map_->mirrorSize;
}

void AdapterModel::refreshShadows() {
    // Closed direct reads need no shadow: the catch-up that opens them
    // refreshes it first.
    if (direct_.openUntilNs.load(std::memory_order_relaxed) == 0) return;
    for (const Reg* r : shadowed_) store(*r, r->read(*this, *r));
}

void AdapterModel::raiseHwError(uint32_t bits) {
    std::lock_guard<ModelLock> lock(mutex_);
    Holding held(this);
    catchUp();
    s.hwErrSource |= bits;
    refreshShadows();
}

AdapterModel::LinkNow AdapterModel::linkNow(unsigned port) {
    std::lock_guard<ModelLock> lock(mutex_);
    Holding held(this);
    catchUp();
    if (port >= mac.portCount) return LinkNow::Down;
    const PhyModel& phy = mac.ports[port].phy;
    if (phy.linkUp()) return LinkNow::Up;
    return phy.linkDueUs() != ~0ull ? LinkNow::Coming : LinkNow::Down;
}

bool AdapterModel::interruptAsserted() {
    std::lock_guard<ModelLock> lock(mutex_);
    Holding held(this);
    catchUp();
    const Reg* src = regAt(regmap::kIrqSource);
    return src && (src->read(*this, *src) & load(regmap::kIrqMask, 4)) != 0;
}

bool AdapterModel::keepsSetupOverD3() const {
    return p_.keepsSetupOverD3 ? !sim::faultOn(name + ".pm.loses-setup") : sim::faultOn(name + ".pm.keeps-setup");
}

void AdapterModel::powerStateChanged(unsigned state) {
    asleep_.store(state == 3, std::memory_order_relaxed);
    stir();
    plat::mmioDirectCloseAll();  // a look at the state begun before the change opens nothing
}

uint32_t AdapterModel::mmioRead(uint32_t offset, unsigned width) {
    if (asleep_.load(std::memory_order_relaxed)) return widthMask(width);
    std::lock_guard<ModelLock> lock(mutex_);
    if (parityForce.load(std::memory_order_relaxed)) parity::targetAccess(*this, false);
    // A read that only looks, with nothing due: no catch-up, no dispatch by byte.
    if (offset < kAdapterRegisterSize && (plainRead_[offset] & width) && quiet(plat::clockPeekNs())) {
        const int16_t row = rowOf_[offset];
        if (row < 0) return load(offset, width);
        const Reg& r = regs_[size_t(row)];
        return r.read(*this, r) & widthMask(width);
    }
    Holding held(this);
    catchUp();
    const uint32_t v = readLocked(offset, width);
    // A read with side effects may have cleared what the shadows show.
    if (offset >= kAdapterRegisterSize || !(readLooks_[offset] & width)) refreshShadows();
    return v;
}

// Registers no unit looks at between the host's accesses: the two interrupt
// masks are read only when the host asks (the interrupt line, the source
// registers), so a write there leaves the horizon where it is.
bool AdapterModel::writeMovesNothing(uint32_t offset, unsigned width) const {
    static constexpr uint32_t kHostOnly[] = {regmap::kIrqMask, regmap::kHwErrMask};
    for (uint32_t r : kHostOnly)
        if (offset >= r && offset + width <= r + 4) return writeWatch_[offset] == 0 && rowOf_[offset] >= 0;
    return false;
}

void AdapterModel::mmioWrite(uint32_t offset, unsigned width, uint32_t value) {
    if (asleep_.load(std::memory_order_relaxed)) return;
    std::lock_guard<ModelLock> lock(mutex_);
    if (parityForce.load(std::memory_order_relaxed)) parity::targetAccess(*this, true);
    Holding held(this);
    // A write that closes the direct reads needs no opening before it.
    const bool storesOnly = offset < kAdapterRegisterSize && (storeOnly_[offset] & width);
    const bool stirs = !storesOnly && !writeMovesNothing(offset, width);
    noOpening_ = stirs;
    catchUp();
    noOpening_ = false;
    if (storesOnly) {
        // One whole register nobody watches: its own function, nothing else.
        const Reg& r = regs_[size_t(rowOf_[offset])];
        r.write(*this, r, value & widthMask(width), widthMask(width));
        horizonAfterStore();
        // The interrupt source shows the hardware-error mask's effect.
        if (offset == regmap::kHwErrMask) refreshShadows();
        tellClock();
        return;
    }
    writeLocked(offset, width, value);
    if (stirs) stir();
    refreshShadows();
    tellClock();
}

// A write that only stored bits told no unit anything: what the units do
// next is what their own next events say, now with the new bits (a timer
// or poll period read from a register). Nothing can become due earlier
// than they say; when they say earlier than the horizon, the next access
// looks in full.
void AdapterModel::horizonAfterStore() {
    const uint64_t horizon = horizonNs_.load(std::memory_order_relaxed);
    if (horizon == 0) return;
    if (nextEventNs(plat::clockPeekNs()) < horizon) stir();
}

// An access may cover several registers (a 32-bit read of 0x0004 takes
// the control/status word and the two bytes after it) or part of one; each
// register sees the bits of it the access covers.
uint32_t AdapterModel::readLocked(uint32_t offset, unsigned width) {
    if (inMirror(offset, width)) {
        uint8_t b[4] = {};
        if (!configRead(loc.bus, loc.device, loc.function, offset - map_->mirrorBase, b, width)) return 0;
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    if (offset + width <= kAdapterRegisterSize) {
        // The common cases at once: one whole register, or plain storage.
        const int16_t row = rowOf_[offset];
        if (row >= 0) {
            const Reg& r = regs_[size_t(row)];
            if (r.offset == offset && r.width == width) return r.read(*this, r) & widthMask(width);
        } else {
            bool plain = true;
            for (unsigned i = 1; i < width; ++i) plain = plain && rowOf_[offset + i] < 0;
            if (plain) return load(offset, width);
        }
    }
    uint32_t v = 0;
    for (uint32_t i = 0; i < width && offset + i < kAdapterRegisterSize;) {
        uint32_t at = offset + i;
        if (rowOf_[at] < 0) {
            v |= uint32_t(s.bytes[at]) << (8 * i++);
            continue;
        }
        const Reg& r = regs_[size_t(rowOf_[at])];
        uint32_t rv = r.read(*this, r);
        for (uint32_t end = std::min(r.offset + r.width, offset + width); at < end; ++at, ++i)
            v |= ((rv >> (8 * (at - r.offset))) & 0xFF) << (8 * i);
    }
    return v & widthMask(width);
}

void AdapterModel::writeLocked(uint32_t offset, unsigned width, uint32_t value) {
    if (wol::controlWrite(*this, offset, width, value)) return;
    if (inMirror(offset, width)) {
        // Configuration writes through the window need the write enable.
        if (!configWritesOpen()) return;
        uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        configWrite(loc.bus, loc.device, loc.function, offset - map_->mirrorBase, b, width);
        return;
    }
    const int16_t row = offset + width <= kAdapterRegisterSize ? rowOf_[offset] : -1;
    if (row >= 0 && regs_[size_t(row)].offset == offset && regs_[size_t(row)].width == width) {
        // The common case at once: one whole register.
        const Reg& r = regs_[size_t(row)];
        r.write(*this, r, value & widthMask(width), widthMask(width));
    } else {
        for (uint32_t i = 0; i < width && offset + i < kAdapterRegisterSize;) {
            uint32_t at = offset + i;
            if (rowOf_[at] < 0) {
                s.bytes[at] = uint8_t(value >> (8 * i++));
                continue;
            }
            const Reg& r = regs_[size_t(rowOf_[at])];
            uint32_t part = 0, lanes = 0;
            for (uint32_t end = std::min(r.offset + r.width, offset + width); at < end; ++at, ++i) {
                part |= ((value >> (8 * i)) & 0xFF) << (8 * (at - r.offset));
                lanes |= 0xFFu << (8 * (at - r.offset));
            }
            r.write(*this, r, part, lanes);
        }
    }
    const uint8_t watch = offset < kAdapterRegisterSize ? writeWatch_[offset] : uint8_t(kWatchIrq | kWatchDesc | kWatchLink);
    if (watch & kWatchIrq) irqObserveWrite(*this, offset, width, value);
    parity::observeWrite(*this, offset, width, value);  // returns at once outside its strobes
    if (watch & kWatchDesc) desc.observeWrite(*this, offset, width, value);
    if ((watch & kWatchLink) && MacModel::touchesLink(offset, width)) mac.linkChanged();
}

}  // namespace sim

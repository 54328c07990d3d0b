// The adapter model behind BAR0: one state record per adapter and a
// dispatch table by register, built from the family's register map
// (regmap/). Most registers take the function of their kind (store it,
// return it, clear on read, ...); the few with side effects name small
// functions of their own (adapter_effects.cpp). Bytes no row declares are
// plain storage; kPartlyModelled in adapter_effects.cpp lists the declared
// registers whose hardware function is not modelled yet.
//
// The model is synchronous: every access first lets it catch up (pending
// queue stops complete, a running timer counts down by the platform clock's
// time since the last access). Each unit knows the clock time of its next
// event (a frame's line time ends, a poll or link timer expires, a transfer
// completes); before the earliest of them, with no register written and
// nothing changed outside (cables, fault table, frames from other adapters),
// a catch-up returns at once: there is nothing it could do.
#pragma once
#include <sched.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/mmio.h"
#include "regmap/regmap.h"
#include "sim/asf.h"
#include "sim/cfgspace.h"
#include "sim/desc.h"
#include "sim/description.h"
#include "sim/flash.h"
#include "sim/irq.h"
#include "sim/le.h"
#include "sim/mac.h"
#include "sim/personality.h"
#include "sim/twsi.h"

namespace sim {

// Bit pairs 2k/2k+1 within `pairs`: a write of exactly one bit of a pair
// selects that bit's state; writing both or neither leaves the pair.
inline uint32_t applyPairs(uint32_t old, uint32_t v, uint32_t pairs) {
    for (unsigned k = 0; k < 32; k += 2) {
        uint32_t pair = 3u << k;
        if ((pairs & pair) != pair) continue;
        uint32_t w = (v >> k) & 3;
        if (w == 1 || w == 2) old = (old & ~pair) | (w << k);
    }
    return old;
}

class AdapterModel;

// The model's lock. One thread drives a board in practice, so the lock is a
// sequence word taken with one compare-exchange (odd while held); a second
// thread waits, yielding. The word is the one the model publishes for direct
// reads (plat::MmioDirect::seq): a reader outside the lock sees by it whether
// the state changed under its reads.
class ModelLock {
public:
    explicit ModelLock(std::atomic<uint32_t>& seq) : seq_(seq) {}
    void lock() {
        for (;;) {
            uint32_t s = seq_.load(std::memory_order_relaxed);
            if (!(s & 1) && seq_.compare_exchange_weak(s, s + 1, std::memory_order_acquire)) break;
            if (s & 1) sched_yield();
        }
        std::atomic_thread_fence(std::memory_order_release);  // the odd word before any change
    }
    bool try_lock() {
        uint32_t s = seq_.load(std::memory_order_relaxed);
        if ((s & 1) || !seq_.compare_exchange_strong(s, s + 1, std::memory_order_acquire)) return false;
        std::atomic_thread_fence(std::memory_order_release);
        return true;
    }
    void unlock() { seq_.fetch_add(1, std::memory_order_release); }

private:
    std::atomic<uint32_t>& seq_;
};

// One declared register: a map row placed at its window offset.
struct Reg {
    uint32_t offset;
    uint8_t width;
    uint32_t reset, writable;
    regmap::Kind kind;
    const char* name;
    unsigned instance;  // within its group (queue, port, RAM interface)
    uint32_t (*read)(AdapterModel&, const Reg&);
    // `lanes`: the bits of the register the access covers.
    void (*write)(AdapterModel&, const Reg&, uint32_t value, uint32_t lanes);
    bool readOnlyLooks = false;  // its read changes nothing and needs nothing due (stored bits, latched sources)
    bool readIsStored = false;   // its read returns the stored bits as they are
    bool writeOnlyStores = false;  // its write only stores bits (or drops them): no unit is told
};

struct QueueState {
    bool running = false;
    bool stopPending = false;  // completes when the queue has no transfer left
};

struct AdapterState {
    std::vector<uint8_t> bytes;  // the window's stored bits
    uint32_t irqSource = 0;      // latched interrupt sources
    uint32_t hwErrSource = 0;    // latched hardware-error sources
    bool timerRunning = false;
    uint64_t clockUs = 0;        // clock time the running timer was last brought up to
    std::array<QueueState, 8> queues{};  // by queue base / 0x80
    bool stopsPending = false;           // some queue has a stop to complete
    std::array<uint32_t, 2> ramLatchLow{}, ramLatchHigh{};
    std::vector<std::vector<uint64_t>> ram;  // per RAM interface, quad words
    bool firmwareTaken = false;  // the host wrote the firmware state word
    std::vector<uint16_t> pexPhy;  // the PCI Express PHY's registers (allocated when first written)
    asf::State asf{};              // the ASF unit's queues (sim/asf.h)
};

class AdapterModel : public plat::MmioDevice, public FunctionUnit {
public:
    // The map is the family's unless one is given (tests of the kinds).
    explicit AdapterModel(const AdapterDesc& a, const regmap::Map* map = nullptr);
    ~AdapterModel() override;

    uint32_t mmioRead(uint32_t offset, unsigned width) override;
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;
    plat::MmioDirect* mmioDirect() override { return &direct_; }

    // The device's side: sub-models record events here.
    void raiseHwError(uint32_t bits);
    // A unit latches interrupt or hardware-error source bits (sim/irq.h);
    // called with the model's lock held, from a register function or a
    // catchUp. Each bit stays until its unit is acknowledged or the chip reset.
    void raiseIrq(uint32_t bits) { s.irqSource |= bits; }
    void raiseHwErrorHeld(uint32_t bits) { s.hwErrSource |= bits; }
    // The interrupt line: a source bit under the interrupt mask.
    bool interruptAsserted();
    // The port's link as the board stands now (the person at the bench
    // looking at its link lamp), what is due done first: up, down while a
    // negotiation is under way, or down.
    enum class LinkNow { Down, Coming, Up };
    LinkNow linkNow(unsigned port);
    const Personality& personality() const { return p_; }
    // The declared register at `offset`, null when none starts there.
    const Reg* regAt(uint32_t offset) const;

    // For the register functions (adapter_effects.cpp), called with the
    // model's lock held.
    uint32_t stored(const Reg& r) const { return load(r.offset, r.width); }
    void store(const Reg& r, uint32_t v) { save(r.offset, r.width, v); }
    // The window's bytes are little-endian, as the host is (inline: the
    // units' every step reads and writes their registers).
    uint32_t load(uint32_t offset, unsigned width) const {
        const uint8_t* at = s.bytes.data() + offset;
        uint32_t v = 0;
        if (width >= 4) {
            std::memcpy(&v, at, 4);
        } else if (width == 2) {
            uint16_t h;
            std::memcpy(&h, at, 2);
            v = h;
        } else if (width == 1) {
            v = *at;
        } else {
            std::memcpy(&v, at, width);
        }
        return v;
    }
    void save(uint32_t offset, unsigned width, uint32_t v) {
        uint8_t* at = s.bytes.data() + offset;
        if (width >= 4) {
            std::memcpy(at, &v, 4);
        } else if (width == 2) {
            const uint16_t h = uint16_t(v);
            std::memcpy(at, &h, 2);
        } else if (width == 1) {
            *at = uint8_t(v);
        } else {
            std::memcpy(at, &v, width);
        }
    }
    void powerOn();
    void masterReset();
    void softReset();
    bool configWritesOpen() const;
    uint32_t hwErrMaskValue() const;
    void catchUp();
    // Something the units must see happened outside the catch-up (a register
    // written, the board changed from outside): the next catch-up looks, and
    // the next clock reading calls the listeners.
    void stir() {
        horizonNs_.store(0, std::memory_order_relaxed);
        direct_.openUntilNs.store(0, std::memory_order_relaxed);
        plat::clockDueAt(0);
    }
    // This adapter's fault named `suffix` (".asf.running"), looked up in the
    // fault table again only when the table has changed (a register read
    // asks at every access). Not for counting faults, which change as taken.
    bool faultOn(const char* suffix) const;
    // Runs `look` on the model under its lock, without any register's side
    // effect (the tests' view of the device, sim/led.cpp).
    void peek(const std::function<void(const AdapterModel&)>& look) {
        std::lock_guard<ModelLock> lock(mutex_);
        look(*this);
    }
    // Runs `change` on the model under its lock, outside any register
    // access: what happens to the board from outside (the operator re-plugs
    // a cable, sim/wire.h).
    void alter(const std::function<void(AdapterModel&)>& change) {
        std::lock_guard<ModelLock> lock(mutex_);
        change(*this);
        stir();
    }

    // Power management (sim/cfgspace.h): the window does not answer in D3
    // (reads all ones, writes lost).
    bool keepsSetupOverD3() const override;
    void powerStateChanged(unsigned state) override;
    uint16_t targetCycle(uint16_t command) override;  // sim/parity.cpp
    // Parity errors forced on the next bus transaction of a kind (sim/parity.h),
    // and hardware-error bits raised by configuration cycles, merged at the next catch-up.
    std::atomic<uint32_t> parityForce{0};
    std::atomic<uint32_t> busHwErr{0};
    bool wolActive = false;  // a wake-up unit was switched on (sim/wol.h): frames are looked at

    AdapterState s;
    const std::string name;
    const Location loc;
    TwsiBus twsi;  // the two-wire bus and its LM80 (sim/twsi.h)
    FlashModel flash;  // the flash PROM (sim/flash.h)
    LeEngine le;       // the list-element engine (sim/le.h)
    MacModel mac;      // the ports' MACs, PHYs and cables (sim/mac.h)
    DescEngine desc;   // the descriptor engine (sim/desc.h)
    IrqFaults irqFaults;  // the broken units' bits as the fault table stood (sim/irq.h)

private:
    void build();
    void resetRegisters(bool keepControl);
    uint32_t readLocked(uint32_t offset, unsigned width);
    void writeLocked(uint32_t offset, unsigned width, uint32_t value);
    bool inMirror(uint32_t offset, unsigned width) const;
    bool writeMovesNothing(uint32_t offset, unsigned width) const;
    // After a write that only stored bits: the horizon the units give now.
    void horizonAfterStore();
    // Whether a catch-up at clock time `nowNs` has nothing to do.
    bool quiet(uint64_t nowNs) const;
    // The clock time of the earliest event any unit waits for.
    uint64_t nextEventNs(uint64_t nowNs);
    static uint64_t world();

    Personality p_;
    const regmap::Map* map_;
    std::vector<Reg> regs_;
    std::vector<int16_t> rowOf_;  // declared register per byte, -1 for plain storage
    // Direct reads (plat::MmioDirect): the window's bytes, per offset the
    // widths whose read is the stored bits (plain storage, or one register
    // that reads as stored), open up to the horizon while nothing else is
    // pending; its sequence word is the model's lock.
    plat::MmioDirect direct_;
    std::vector<uint8_t> directWidths_;
    // Computed registers kept current in the bytes for direct reads (the
    // interrupt source): refreshed after every change under the lock that
    // does not close the direct reads.
    std::vector<const Reg*> shadowed_;
    void refreshShadows();
    bool noOpening_ = false;  // a catch-up before a write that closes them opens no direct reads
    // Per window offset, who looks at a write from there (the interrupt
    // acknowledges, the descriptor queues' short registers, the links).
    enum : uint8_t { kWatchIrq = 1, kWatchDesc = 2, kWatchLink = 4 };
    std::vector<uint8_t> writeWatch_;
    // Per window offset, the widths whose write is one whole register that
    // only stores bits, and that no unit watches (see mmioWrite).
    std::vector<uint8_t> storeOnly_;
    ModelLock mutex_{direct_.seq};
    std::atomic<bool> asleep_{false};  // in D3: set under the bus lock, read at every access
    // Per window offset, the widths (bit 0: 1 byte, 1: 2, 2: 4) whose read
    // there only looks: bytes no register declares, or one register whose
    // read only looks. Before the horizon such a read needs no catch-up.
    std::vector<uint8_t> plainRead_;
    // Per window offset, the widths whose read changes nothing in any register
    // it covers (outside the mirror).
    std::vector<uint8_t> readLooks_;
    // The catch-up's event horizon (0: look at the next catch-up) and the
    // state of the world outside the board it last looked at.
    std::atomic<uint64_t> horizonNs_{0};
    uint64_t worldSeen_ = ~0ull;
    struct CachedFault {
        const char* suffix;
        bool on;
    };
    mutable std::vector<CachedFault> faultCache_;
    mutable uint64_t faultCacheVersion_ = ~0ull;
    // Clock readings let the model catch up (the DMA engines move frames
    // while the host only polls memory); see onClock in adapter.cpp.
    static void onClock(void* self, uint64_t nowUs);
    void tellClock();
    // Opens the direct reads up to the horizon a catch-up found, for the
    // epoch it began at, when nothing else can be pending.
    void publishDirect(uint64_t epoch);
};

const regmap::Map& familyMap(Family f);

// Gives a register the functions of its kind, or its own
// (adapter_effects.cpp).
void bindRegister(Reg& r);
// The read of a register that reads as stored, for units that give a
// register a write function of their own (a direct read serves it too).
uint32_t readStoredBits(AdapterModel& m, const Reg& r);

// A register whose hardware function is not modelled yet, and what is missing.
struct PartlyModelled {
    const char* name;
    const char* missing;
};
extern const PartlyModelled kPartlyModelled[];
extern const size_t kPartlyModelledCount;

}  // namespace sim

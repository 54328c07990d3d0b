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
// time since the last access).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mmio.h"
#include "regmap/regmap.h"
#include "sim/desc.h"
#include "sim/description.h"
#include "sim/flash.h"
#include "sim/irq.h"
#include "sim/le.h"
#include "sim/mac.h"
#include "sim/personality.h"
#include "sim/twsi.h"

namespace sim {

class AdapterModel;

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
};

class AdapterModel : public plat::MmioDevice {
public:
    // The map is the family's unless one is given (tests of the kinds).
    explicit AdapterModel(const AdapterDesc& a, const regmap::Map* map = nullptr);
    ~AdapterModel() override;

    uint32_t mmioRead(uint32_t offset, unsigned width) override;
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;

    // The device's side: sub-models record events here.
    void raiseHwError(uint32_t bits);
    // A unit latches interrupt or hardware-error source bits (sim/irq.h);
    // called with the model's lock held, from a register function or a
    // catchUp. Each bit stays until its unit is acknowledged or the chip reset.
    void raiseIrq(uint32_t bits) { s.irqSource |= bits; }
    void raiseHwErrorHeld(uint32_t bits) { s.hwErrSource |= bits; }
    // The interrupt line: a source bit under the interrupt mask.
    bool interruptAsserted();
    const Personality& personality() const { return p_; }
    // The declared register at `offset`, null when none starts there.
    const Reg* regAt(uint32_t offset) const;

    // For the register functions (adapter_effects.cpp), called with the
    // model's lock held.
    uint32_t stored(const Reg& r) const { return load(r.offset, r.width); }
    void store(const Reg& r, uint32_t v) { save(r.offset, r.width, v); }
    uint32_t load(uint32_t offset, unsigned width) const;
    void save(uint32_t offset, unsigned width, uint32_t v);
    void powerOn();
    void masterReset();
    void softReset();
    bool configWritesOpen() const;
    uint32_t hwErrMaskValue() const;
    void catchUp();
    // This adapter's fault named `suffix` (".asf.running"), looked up in the
    // fault table again only when the table has changed (a register read
    // asks at every access). Not for counting faults, which change as taken.
    bool faultOn(const char* suffix) const;
    // Runs `look` on the model under its lock, without any register's side
    // effect (the tests' view of the device, sim/led.cpp).
    void peek(const std::function<void(const AdapterModel&)>& look) {
        std::lock_guard<std::mutex> lock(mutex_);
        look(*this);
    }
    // Runs `change` on the model under its lock, outside any register
    // access: what happens to the board from outside (the operator re-plugs
    // a cable, sim/wire.h).
    void alter(const std::function<void(AdapterModel&)>& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(*this);
    }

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

    Personality p_;
    const regmap::Map* map_;
    std::vector<Reg> regs_;
    std::vector<int16_t> rowOf_;  // declared register per byte, -1 for plain storage
    std::mutex mutex_;
    struct CachedFault {
        const char* suffix;
        bool on;
    };
    mutable std::vector<CachedFault> faultCache_;
    mutable uint64_t faultCacheVersion_ = ~0ull;
    // Clock readings let the model catch up (the DMA engines move frames
    // while the host only polls memory); see onClock in adapter.cpp.
    static void onClock(void* self, uint64_t nowUs);
};

const regmap::Map& familyMap(Family f);

// Gives a register the functions of its kind, or its own
// (adapter_effects.cpp).
void bindRegister(Reg& r);

// A register whose hardware function is not modelled yet, and what is missing.
struct PartlyModelled {
    const char* name;
    const char* missing;
};
extern const PartlyModelled kPartlyModelled[];
extern const size_t kPartlyModelledCount;

}  // namespace sim

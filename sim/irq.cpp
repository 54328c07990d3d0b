#include "sim/irq.h"

#include <cstring>

#include "sim/adapter.h"
#include "sim/faults.h"

namespace sim {
namespace {

constexpr uint8_t kNone = 0xFF;

// A unit that reports to the hardware-error source: its bit in the
// descriptor-ring chips' layout and in the second generation's, and whether
// only XMAC boards have it. The fault of the same name breaks the unit.
struct HwErrUnit {
    const char* fault;
    uint8_t bitRing, bitT2;
    bool xmacOnly;
};

const HwErrUnit kUnits[] = {
    {".hwerr.pci-system", 11, 27, false},       // the bus interface signalled a system error
    {".hwerr.pci-parity", 10, 26, false},       // the bus interface saw a data parity error
    {".hwerr.ram-read-parity", 5, 5, false},    // buffer RAM interface 1
    {".hwerr.ram-write-parity", 4, 4, false},
    {".hwerr.ram2-read-parity", kNone, 13, false},  // interface 2 (one per port on the second generation)
    {".hwerr.ram2-write-parity", kNone, 12, false},
    {".hwerr.tx-fifo-a", 3, kNone, true},       // XMAC transmit MAC FIFO parity, port A
    {".hwerr.tx-fifo-b", 2, kNone, true},
    {".hwerr.rx-queue-1", 1, 2, false},         // receive queue 1's buffer unit
    {".hwerr.rx-queue-2", 0, 10, false},
};

uint32_t bitOf(const AdapterModel& m, const HwErrUnit& u) {
    const Personality& p = m.personality();
    if (u.xmacOnly && p.family != Family::Xmac) return 0;
    uint8_t bit = p.family == Family::Gmac2 ? u.bitT2 : u.bitRing;
    return bit == kNone ? 0 : 1u << bit;
}

// Writes that acknowledge a hardware-error condition at a unit the model has
// no register function for: a write with `value` bits set at `offset`
// clears the unit's source bit. (The RAM interfaces acknowledge through
// their own "RAM iface control" function.)
struct Ack {
    uint32_t offset;
    uint32_t value;  // bits of the register
    const char* unit;
};

const Ack kAcks[] = {
    {0x0060, 0x0008, ".hwerr.rx-queue-1"},  // "BMU CSR (r1)"
    {0x0064, 0x0008, ".hwerr.rx-queue-2"},  // "BMU CSR (r2)"
    {0x0D18, 0x8000, ".hwerr.tx-fifo-a"},   // "Trans MAC FIFO Ctrl 1", port A
    {0x0D98, 0x8000, ".hwerr.tx-fifo-b"},
};

const HwErrUnit* unitNamed(const char* name) {
    for (const HwErrUnit& u : kUnits)
        if (std::strcmp(u.fault, name) == 0) return &u;
    return nullptr;
}

// The bits of `value` (an access of `width` bytes at `offset`) that land in
// the 16 bits of the register at `reg`.
uint32_t bitsAt(uint32_t offset, unsigned width, uint32_t value, uint32_t reg) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        uint32_t at = offset + i;
        if (at >= reg && at < reg + 2) v |= ((value >> (8 * i)) & 0xFF) << (8 * (at - reg));
    }
    return v;
}

}  // namespace

uint32_t hwErrorBitOf(const AdapterModel& m, const char* condition) {
    const HwErrUnit* u = unitNamed(condition);
    return u ? bitOf(m, *u) : 0;
}

namespace {

uint32_t brokenBits(AdapterModel& m) {
    IrqFaults& b = m.irqFaults;
    const uint64_t version = faultTableVersion();
    if (b.version != version) {
        b.bits = 0;
        for (const HwErrUnit& u : kUnits)
            if (faultOn(m.name + u.fault)) b.bits |= bitOf(m, u);
        b.version = version;
    }
    return b.bits;
}

}  // namespace

void irqCatchUp(AdapterModel& m) {
    if (uint32_t bits = brokenBits(m)) m.raiseHwErrorHeld(bits);
}

bool irqWatchesWrite(uint32_t offset, unsigned width) {
    for (const Ack& a : kAcks)
        if (offset + width > a.offset && offset < a.offset + 2) return true;
    return false;
}

void irqObserveWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value) {
    for (const Ack& a : kAcks) {
        if (offset + width <= a.offset || offset >= a.offset + 2) continue;
        if (bitsAt(offset, width, value, a.offset) & a.value) m.s.hwErrSource &= ~hwErrorBitOf(m, a.unit);
    }
}

}  // namespace sim

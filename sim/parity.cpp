/*
 * Carries out forced parity errors, each used up by the transaction that meets it. observeWrite
 * collects strobes in the adapter's parityForce, where they wait until masterAccess, targetAccess
 * or targetCycle finds one that suits its access. A taken force is cleared and turned into status
 * and hardware-error bits by statusBits and hwErrBits, which depend on the command register.
 */
#include "sim/parity.h"

#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/sim.h"

namespace sim {
namespace parity {
namespace {

constexpr uint32_t kStrobes0158 = 0xFC, kStrobes0159 = 0x0F;
constexpr uint32_t kStrobeByte = 0x0158;
constexpr uint16_t kParityResponse = 0x0040, kSerrEnable = 0x0100;
constexpr uint16_t kDetected = 0x8000, kSignalledSerr = 0x4000, kMasterDataPerr = 0x0100;
constexpr uint32_t kHweParity = 1u << 10, kHweMaster = 1u << 11;
constexpr uint32_t kMasterData = kMasterRead | kMasterWrite | kMasterRead64 | kMasterWrite64;
constexpr uint32_t kAddress = kTargetAddr | kMasterAddr | kMasterAddr64First | kMasterAddr64Second;

// Read afresh for each error, so the enable bits in force at that moment decide what is reported.
uint16_t commandOf(const AdapterModel& m) {
    uint8_t b[2] = {};
    configRead(m.loc.bus, m.loc.device, m.loc.function, 0x04, b, 2);
    return uint16_t(b[0] | b[1] << 8);
}

// One forced error taken: reported unless the bus misses it (a fault).
void signal(AdapterModel& m, uint32_t kind) {
    // Cleared before the fault check, so a missed error uses up its force too.
    m.parityForce.fetch_and(~kind, std::memory_order_relaxed);
    if (m.faultOn(".pci.parity-missed")) return;
    const uint16_t command = commandOf(m);
    if (uint16_t bits = statusBits(kind, command)) configRaise(m.loc.bus, m.loc.device, m.loc.function, 0x06, 2, bits);
    m.raiseHwErrorHeld(hwErrBits(kind, command));
}

}  // namespace

// For example, kMasterRead gives 0x8100 when command is 0x0040 and 0x8000 when it is 0; an address
// error needs both enables, 0x0140, to give 0xC000.
uint16_t statusBits(uint32_t kind, uint16_t command) {
    if (kind & kTargetRead) return 0;
    uint16_t bits = kDetected;
    if ((kind & kMasterData) && (command & kParityResponse)) bits |= kMasterDataPerr;
    if ((kind & kAddress) && (command & kParityResponse) && (command & kSerrEnable)) bits |= kSignalledSerr;
    return bits;
}

uint32_t hwErrBits(uint32_t kind, uint16_t command) {
    if (kind & kTargetRead) return 0;
    return kHweParity | ((kind & kMasterData) && (command & kParityResponse) ? kHweMaster : 0);
}

void observeWrite(AdapterModel& m, uint32_t offset, unsigned width, uint32_t value) {
    // Writes that miss both strobe bytes end here: four bytes at 0x0154 stop short of 0x0158,
    // while four at 0x0155 reach it.
    if (offset > kStrobeByte + 1 || offset + width <= kStrobeByte) return;
    uint32_t strobes = 0;
    // Works byte by byte so that any width or alignment is decoded alike. Writing 0x0110 at 0x0158
    // yields strobes 0x110: 0x10 from the first byte, and 0x01 moved up to 0x100 from the second.
    for (unsigned i = 0; i < width; ++i) {
        const uint32_t at = offset + i, byte = (value >> (8 * i)) & 0xFF;
        if (at == kStrobeByte) strobes |= byte & kStrobes0158;
        if (at == kStrobeByte + 1) {
            strobes |= (byte & kStrobes0159) << 8;
            m.save(at, 1, 0);  // strobes: the byte reads 0
        }
    }
    if (!strobes) return;
    m.parityForce.fetch_or(strobes, std::memory_order_relaxed);
    m.stir();  // direct reads would skip the target accesses the force counts
    // The write that sets this strobe is also the one it spoils. targetAccess does not look for
    // kTargetWrite, so it has to be taken here.
    if (strobes & kTargetWrite) signal(m, kTargetWrite);
}

void masterAccess(AdapterModel& m, bool write) {
    const uint32_t force = m.parityForce.load(std::memory_order_relaxed);
    if (!force) return;
    // A force for the other direction stays pending: with 0xC0 set, a write takes 0x40 and leaves
    // 0x80. Address forces are taken by either direction, together with the data ones in a single
    // signal.
    const uint32_t data = force & (write ? kMasterWrite | kMasterWrite64 : kMasterRead | kMasterRead64);
    const uint32_t address = force & (kMasterAddr | kMasterAddr64First | kMasterAddr64Second);
    if (data | address) signal(m, data | address);
}

void targetAccess(AdapterModel& m, bool write) {
    const uint32_t force = m.parityForce.load(std::memory_order_relaxed);
    const uint32_t kind = force & (kTargetAddr | (write ? 0 : kTargetRead));
    if (kind) signal(m, kind);
}

}  // namespace parity

// A configuration cycle is a target access too; the bus lock is held here,
// so the bits go to the adapter's sources through the atomic hand-over.
uint16_t AdapterModel::targetCycle(uint16_t command) {
    const uint32_t force = parityForce.load(std::memory_order_relaxed);
    const uint32_t kind = force & parity::kTargetAddr;
    if (!kind) return 0;
    parityForce.fetch_and(~kind, std::memory_order_relaxed);
    if (sim::faultOn(name + ".pci.parity-missed")) return 0;
    // The hardware-error bits are left in busHwErr, while the status bits go back to the caller as
    // the return value.
    busHwErr.fetch_or(parity::hwErrBits(kind, command), std::memory_order_relaxed);
    stir();
    return parity::statusBits(kind, command);
}

}  // namespace sim

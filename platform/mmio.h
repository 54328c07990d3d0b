// Memory-mapped register windows of simulated devices. A window is a range of
// reserved address space in the low 2 GB with no access rights, so a stray
// direct load faults at once; every access goes through mmioRead/mmioWrite,
// which hand it to the window's device model.
//
// Direct reads: a device that keeps the current values of its registers
// without read side effects in memory may publish them (MmioDirect). While it
// says nothing is due before a clock time, a read of such a register is
// served inline from that memory (mmioReadDirect), with the same bus time,
// without calling the device.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"

namespace plat {

// What a device publishes for direct reads. The device changes its state only
// with `seq` odd (its lock: taken odd, released even again), so a reader that
// sees the same even `seq` before and after its reads saw a consistent state.
struct MmioDirect {
    std::atomic<uint32_t> seq{0};
    // Direct reads are served while the fast clock is below this time; 0
    // closes them. mmioDirectCloseAll closes every window's; a device opens
    // them only in fast mode and closes them again when the epoch it began
    // its look at has moved on by then (see mmioDirectOpen).
    std::atomic<uint64_t> openUntilNs{0};
    const uint8_t* bytes = nullptr;   // the current values by window offset, little-endian
    // Per offset the widths (bit values 1, 2, 4) readable from `bytes`; none
    // that would reach past `size`.
    const uint8_t* widths = nullptr;
    uint32_t size = 0;  // bytes and widths cover [0, size); only a window of this size reads directly
};

class MmioDevice {
public:
    virtual ~MmioDevice() = default;
    // `offset` is relative to the window start, `width` is 1, 2 or 4 bytes.
    virtual uint32_t mmioRead(uint32_t offset, unsigned width) = 0;
    virtual void mmioWrite(uint32_t offset, unsigned width, uint32_t value) = 0;
    // The device's direct-read record, or null (every read calls mmioRead).
    // Asked once, when a window is mapped; it must outlive the window.
    virtual MmioDirect* mmioDirect() { return nullptr; }
};

// Reserves `size` bytes (rounded up to pages) and attaches `dev`, which must
// outlive the window. Returns the window's address, or 0 on failure.
uint32_t mmioMapWindow(uint32_t size, MmioDevice* dev);
// Releases the window that starts at `address`; false when none starts there.
bool mmioUnmapWindow(uint32_t address);

// Dispatches one access of `width` bytes at process address `address`. False
// (and nothing done) when the access is not wholly inside a mapped window.
// Each access accounts kBusAccessNs of clock time.
bool mmioRead(uint32_t address, unsigned width, uint32_t* value);
bool mmioWrite(uint32_t address, unsigned width, uint32_t value);

// Something outside every device changed that each must look at before it
// serves a direct read again (the cables, the fault table, frames between
// adapters, the clock's mode): moves the epoch on and closes every mapped
// device's direct reads until it opens them again.
void mmioDirectCloseAll();
uint64_t mmioDirectEpoch();
// A device opens its direct reads up to `untilNs` after a look at its state
// that began at `epoch` (mmioDirectEpoch, read before the look); they stay
// closed when the epoch moved on since or the clock is not in fast mode.
void mmioDirectOpen(MmioDirect& d, uint64_t epoch, uint64_t untilNs);

// ---- The inline direct read ---------------------------------------------------
// A mapped window of a device with a direct-read record.
struct MmioDirectWindow {
    uint32_t base;
    uint32_t limit;  // the window's size, the record's
    MmioDirect* direct;
};

namespace detail {
// The direct window the last dispatched read went to (any thread).
extern std::atomic<const MmioDirectWindow*> g_mmioLastDirect;
}  // namespace detail

// Serves the read from `w`'s record when it may (fast clock, nothing due, a
// register without read side effects), accounting kBusAccessNs as mmioRead
// does; false when the device must be asked.
inline bool mmioReadDirectAt(const MmioDirectWindow* w, uint32_t address, unsigned width, uint32_t* value) {
    // Below the base the offset wraps above the limit; the widths keep the
    // access inside.
    const uint32_t off = address - w->base;
    if (off >= w->limit) return false;
    const MmioDirect& d = *w->direct;
    const uint32_t seq = d.seq.load(std::memory_order_acquire);
    // Open only in fast mode (a switch to real time closes every window).
    if ((seq & 1) || detail::g_clockFastNs.load(std::memory_order_relaxed) >= d.openUntilNs.load(std::memory_order_relaxed) ||
        !(d.widths[off] & width))
        return false;
    uint32_t v = 0;
    switch (width) {
    case 4:
        std::memcpy(&v, d.bytes + off, 4);
        break;
    case 2: {
        uint16_t h;
        std::memcpy(&h, d.bytes + off, 2);
        v = h;
        break;
    }
    default:
        v = d.bytes[off];
        break;
    }
    // The values read belong to the state the first look at `seq` saw only if
    // the device did not take its lock since.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (d.seq.load(std::memory_order_relaxed) != seq) return false;
    detail::g_clockFastNs.fetch_add(kBusAccessNs, std::memory_order_relaxed);
    *value = v;
    return true;
}

// The direct read on the window the last read went to; false when the
// address lies elsewhere or the device must be asked (then mmioRead).
inline bool mmioReadDirect(uint32_t address, unsigned width, uint32_t* value) {
    const MmioDirectWindow* w = detail::g_mmioLastDirect.load(std::memory_order_acquire);
    return w && mmioReadDirectAt(w, address, width, value);
}

}  // namespace plat

// Memory-mapped register windows of simulated devices. A window is a range of
// reserved address space in the low 2 GB with no access rights, so a stray
// direct load faults at once; every access goes through mmioRead/mmioWrite,
// which hand it to the window's device model.
#pragma once
#include <cstdint>

namespace plat {

class MmioDevice {
public:
    virtual ~MmioDevice() = default;
    // `offset` is relative to the window start, `width` is 1, 2 or 4 bytes.
    virtual uint32_t mmioRead(uint32_t offset, unsigned width) = 0;
    virtual void mmioWrite(uint32_t offset, unsigned width, uint32_t value) = 0;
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

}  // namespace plat

// The DMA arena: the machine's physically contiguous memory. One region of
// the process mapped in the low 2 GB (so process addresses fit 32 bits),
// handed out in 4 KB-aligned blocks, first fit. Its simulated physical
// addresses start at kArenaPhysBase: 32-bit, different from the process
// addresses, equal to them modulo 4096. Device models reach it only through
// sim::dmaRead / sim::dmaWrite (sim.h), which refuse anything outside it.
#pragma once
#include <cstdint>

namespace sim {

constexpr uint32_t kArenaSize = 32u << 20;
constexpr uint32_t kArenaPhysBase = 0x20000000;
constexpr uint32_t kArenaPage = 4096;

struct ArenaBlock {
    uint32_t user = 0;  // process address
    uint32_t phys = 0;
    uint32_t length = 0;  // the size asked, rounded up to 4 KB
};

// False when `size` is 0 or no gap is large enough. The block is zeroed.
bool arenaAlloc(uint32_t size, ArenaBlock* out);
// Frees the block that starts at this process address; false when none does.
bool arenaFree(uint32_t user);
// Whether exactly this block is allocated.
bool arenaHolds(const ArenaBlock& b);
// Frees every block (the machine was replaced). The region stays mapped, so
// an address a caller still holds never points at unmapped memory.
void arenaReset();

}  // namespace sim

// Test 3, the buffer RAM check through the RAM interface registers (no DMA,
// no frames): a walking one through the quad-word data path at address 0,
// then every checked quad word written with pseudo-random values and read
// back. Descriptor-ring chips have one RAM interface, list-element chips one
// per port; each is checked. The RAM operations below serve the command
// line too.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

enum HxDgRamError {
    HXDG_RAM_DATA_PATH = 140,  // the walking bit read back wrong at address 0
    HXDG_RAM_CHECK = 141,      // a random quad word read back wrong
};

// Test 3: 0 passed (or cancelled), 140, 141 or a hardware error number.
int HxDgBufRamTest(HxDgAdapterContext* ctx);

// Quad words checked on each interface: the RAM less the top RamNotChecked KB.
uint32_t HxDgRamCheckedQw(const HxDgAdapterContext* ctx);
// The RAM interfaces of the chip (one, or one per port on list-element chips).
uint32_t HxDgRamInterfaces(const HxDgAdapterContext* ctx);

// Writes low/high to `count` quad words from `qw` on interface `ram`;
// returns the address after them.
uint32_t HxDgRamFill(HxDgAdapterContext* ctx, uint32_t qw, uint32_t count, uint32_t low, uint32_t high, uint32_t ram);
// Zeroes the checked quad words of every interface.
void HxDgRamClear(HxDgAdapterContext* ctx);
// Prints sixteen quad words from `qw` (eight lines of two); returns the
// address after them.
uint32_t HxDgRamDump(HxDgAdapterContext* ctx, uint32_t qw, uint32_t ram);
// Reads every eighth checked quad word of interface 0 and prints those that
// are not zero; 0 when all were zero, else how many were not.
uint32_t HxDgRamCheckZero(HxDgAdapterContext* ctx);

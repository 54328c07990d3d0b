// The register reset-value and access check of the list-element chips
// (0xB3, 0xB6, 0xB7), which test 1 runs on them: for every register of the
// table that exists on the chip and bus in use, the value after reset, every
// writable bit set and cleared on its own, every read-only bit unmoved by a
// write; then the station-address check of test 1.
//
// The table is taken from the chips' register maps (regmap/gmac2.h for the
// window, regmap/config.h for configuration space), so the check and the
// adapter model read the same reset values and masks.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

struct HxDgAdapterContext;

// Address bits of a table row.
constexpr uint32_t kHxDgRgWindow = 1u << 30;  // register-window offset in the low 14 bits
constexpr uint32_t kHxDgRgConfig = 1u << 28;  // configuration offset in the low 16 bits

// Chip bits of a row: 0xB3, 0xB3's second link, 0xB6, 0xB7, a chip outside
// this system.
constexpr uint32_t kHxDgRgB3 = 1, kHxDgRgB3Link2 = 2, kHxDgRgB6 = 4, kHxDgRgB7 = 8, kHxDgRgOther = 16;
constexpr uint32_t kHxDgRgAll = 0xFFFFFFFF;

struct HxDgRgEntry {
    uint32_t Writable;
    uint32_t ReadOnly;
    uint32_t Restore;  // 0: the value read before the bit tests
    uint32_t Reset;
    uint32_t Width;    // bits: 8, 16 or 32
    uint32_t Address;
    uint32_t ChipMask;
    uint32_t BusMask;  // BusType bits: 1 PCI, 2 PCI-X, 4 PCI Express
    std::string Name;
};

// The 674 rows: the window's registers in window order, each per-link
// register once per link, then the configuration registers.
const std::vector<HxDgRgEntry>& HxDgRgTable();

// The chip bits of the selected adapter (0 for a chip without rows).
uint32_t HxDgRgChipBits(const HxDgAdapterContext* ctx);

// 0, 1 (bus detection failed), 700, 701, 702, or the station-address check's error.
int HxDgRegResetCheck(HxDgAdapterContext* ctx);

void HxDgRgRead(HxDgAdapterContext* ctx, uint32_t address, uint32_t width, uint32_t* value);
void HxDgRgWrite(HxDgAdapterContext* ctx, uint32_t address, uint32_t width, uint32_t value);
// 1 good, 0 bad.
int HxDgRgCheckReset(HxDgAdapterContext* ctx, const HxDgRgEntry& row, int check);
int HxDgRgCheckBit(HxDgAdapterContext* ctx, const HxDgRgEntry& row, int bit, int expected);

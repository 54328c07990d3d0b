// Facts of each chip that the registers show and the personality of an
// adapter is built from (sim/personality.h): the core clock that drives the
// timers, the low nibble of "MAC config" on second-generation chips (1 on
// 0xB6: the ASF-capable part) and the value of "Power Ctrl" after reset.
#pragma once
#include <cstdint>

#include "regmap/regmap.h"

namespace regmap {

struct Chip {
    uint8_t id;
    uint16_t hostClockMhz;
    uint8_t macConfigLow;
    uint8_t powerCtrlReset;
};

inline constexpr Chip kChips[] = {
    {0x0A, 85, 0, 0x00},   // XMAC
    {0xB0, 125, 0, 0x00},  // GMAC
    {0xB1, 125, 0, 0x00},
    {0xB2, 125, 0, 0x00},
    {0xB3, 250, 0, 0x55},  // second generation, PCI / PCI-X
    {0xB4, 202, 0, 0x55},
    {0xB5, 202, 0, 0x55},
    {0xB6, 202, 1, 0xA9},  // second generation, PCI Express
    {0xB7, 161, 0, 0xA9},
};

// Whether a chip id is one of the second generation (list elements, the
// mirror at 0x1C00): the whole range 0xB3-0xB7.
constexpr bool isSecondGeneration(uint8_t chip) { return chip >= 0xB3 && chip <= 0xB7; }

}  // namespace regmap

// The chip personality of an adapter: what its registers and its
// configuration space show about the board, made from the machine
// description's adapter record and the chip facts of regmap/chips.h. The
// adapter model takes its identity bytes and clock from it, the
// configuration space its board values, and tests their expectations.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/description.h"

namespace sim {

constexpr unsigned kStationCount = 3;
constexpr unsigned kIdentityBytes = 32;  // window 0x100-0x11F

struct Personality {
    uint8_t chip = 0, chipRev = 0, chipRevLow = 0;
    Family family = Family::Gmac;
    BusKind bus = BusKind::Pci;
    uint32_t busWidth = 32, busClock = 33;  // bits and MHz on PCI and PCI-X
    unsigned ports = 1;
    unsigned ramInterfaces = 1;  // one per port on second-generation chips
    uint32_t ramKb = 0;          // buffer RAM behind each RAM interface
    std::vector<PhyKind> phys;   // per port
    // Station address a is port a's MAC address; the addresses of ports the
    // board lacks continue from the last one, one up in the low three bytes.
    std::array<std::array<uint8_t, 6>, kStationCount> stations{};
    std::array<uint8_t, kIdentityBytes> identity{};
    uint16_t hostClockMhz = 0;
    uint8_t powerCtrlReset = 0;
    // Configuration space.
    uint16_t pmCaps = 0;        // 0x4A
    std::array<uint8_t, 8> powerData{};  // 0x4F by data select 0-7, tenths of a watt
    bool keepsSetupOverD3 = false;
    uint8_t minGnt = 0, maxLat = 0;
    uint32_t ourReg2 = 0;       // 0x44 without the VPD size bits
    bool hasOurStatus = false;  // 0x7C, second-generation chips
    uint32_t ourStatus = 0;
};

Personality personalityOf(const AdapterDesc& a);

}  // namespace sim

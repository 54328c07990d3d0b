// The configuration registers of the machine's PCI functions, as tables of
// declared registers (cfgspace.h): the type 0 header of the adapters and of
// other devices, the type 1 header of PCI-to-PCI bridges, and the adapters'
// capabilities: power management at 0x48, VPD at 0x50, then PCI-X at 0x58 on
// PCI-X adapters, or PCI Express at 0xE0 with advanced error reporting at
// 0x100 of the extended space on PCI Express adapters.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/cfgspace.h"
#include "sim/description.h"

namespace sim {

// Offsets of the adapter registers other modules name.
constexpr uint16_t kCfgCommand = 0x04;
constexpr uint16_t kCfgBar0 = 0x10;
constexpr uint16_t kCfgCacheLine = 0x0C;
constexpr uint16_t kCfgLatency = 0x0D;
constexpr uint16_t kCfgIrqLine = 0x3C;
constexpr uint16_t kCfgPmCsr = 0x4C;
constexpr uint16_t kCfgVpdAddress = 0x52;
constexpr uint16_t kCfgVpdData = 0x54;
constexpr uint16_t kCfgBusNumbers = 0x18;  // type 1: primary, secondary, subordinate
constexpr uint16_t kCfgMemWindow = 0x20;   // type 1: memory base, limit

constexpr uint32_t kAdapterRegisterSize = 16384;  // BAR0, the register window
constexpr uint32_t kAdapterIoSize = 256;

// A base address register, for the firmware's address assignment.
struct BarInfo {
    uint16_t offset;
    bool io;
    bool is64;
    uint32_t size;
};

uint32_t configSize(const AdapterDesc& a);  // 4096 on PCI Express, else 256
std::vector<BarInfo> adapterBars(const AdapterDesc& a);
std::vector<CfgReg> adapterRegisters(const AdapterDesc& a, bool multiFunction);
std::vector<CfgReg> foreignRegisters(const ForeignDesc& d, bool multiFunction);

}  // namespace sim

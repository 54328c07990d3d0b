// The PCI configuration registers of the second-generation chips as data:
// the type 0 header, the chip's own words, the power-management and VPD
// capabilities, the PCI-X capability on PCI-X boards, the PCI Express
// capability and the extended space on PCI Express boards. The adapter
// model declares its configuration space from these rows (sim/cfglayout.cpp,
// which fills in what the board decides: identities, the VPD size, the bus
// in use), and the engine's register reset check is taken from the same rows.
#pragma once
#include <cstdint>

#include "regmap/regmap.h"

namespace regmap {

// The buses a row exists on (the engine's BusType bits).
constexpr uint8_t kBusPci = 1, kBusPcix = 2, kBusPcie = 4;
constexpr uint8_t kBusParallel = kBusPci | kBusPcix, kBusAll = 7;

struct CfgRow {
    uint16_t offset;
    uint8_t width;  // bytes
    uint32_t reset;
    uint32_t writable;
    uint32_t clearOnOne;  // status bits a written 1 clears
    uint8_t buses;
    const char* name;
    uint32_t untested = 0;  // as Row::untested
    uint32_t restore = 0;
};

// The VPD address register's bits start EEPROM transfers, the power state
// field changes the function's state, the base address registers move the
// function's windows: the checks leave them alone.
inline constexpr CfgRow kGmac2ConfigRows[] = {
    {0x00, 2, 0x1D5A, 0, 0, kBusAll, "Vendor ID"},
    {0x02, 2, 0x4360, 0, 0, kBusAll, "Device ID"},
    {0x04, 2, 0x0002, 0x0757, 0, kBusParallel, "Command"},
    {0x04, 2, 0x0000, 0x0547, 0, kBusPcie, "Command"},
    {0x06, 2, 0x02B0, 0, 0xF900, kBusParallel, "Status"},
    {0x06, 2, 0x0010, 0, 0xF900, kBusPcie, "Status"},
    {0x08, 1, 0x10, 0, 0, kBusAll, "Revision ID"},
    {0x09, 1, 0x00, 0, 0, kBusAll, "Programming Interface"},
    {0x0A, 1, 0x00, 0, 0, kBusAll, "Sub Class Code"},
    {0x0B, 1, 0x02, 0, 0, kBusAll, "Base Class Code"},
    // Kept for software on PCI Express, where it has no effect.
    {0x0C, 1, 0x00, 0xFF, 0, kBusParallel, "Cache Line Size"},
    {0x0C, 1, 0x00, 0xFF, 0, kBusPcie, "Cache Line Size"},
    // Writable on the parallel buses, held at 0 on PCI Express (the model
    // declares it per bus): one row for both, which the checks leave alone.
    {0x0D, 1, 0x00, 0xFF, 0, kBusAll, "Latency Timer", 0xFF},
    {0x0E, 1, 0x00, 0, 0, kBusAll, "Header Type"},
    {0x0F, 1, 0x00, 0, 0, kBusAll, "BIST"},
    {0x10, 4, 0x80000004, 0xFFFFC000, 0, kBusAll, "Base Address 1 Low 32bits"},
    {0x14, 4, 0x00000000, 0xFFFFFFFF, 0, kBusAll, "Base Address 1 High 32bits"},
    {0x18, 4, 0x00000001, 0xFFFFFF00, 0, kBusAll, "Base Address 2"},
    {0x1C, 4, 0, 0, 0, kBusAll, "Base Address 3"},
    {0x20, 4, 0, 0, 0, kBusAll, "Base Address 4"},
    {0x24, 4, 0, 0, 0, kBusAll, "Base Address 5"},
    {0x28, 4, 0, 0, 0, kBusAll, "CardBus CIS Pointer"},
    {0x2C, 2, 0x1D5A, 0, 0, kBusAll, "Subsystem Vendor ID"},
    {0x2E, 2, 0x4360, 0, 0, kBusAll, "Subsystem ID"},
    // The flash PROM's 128 KB window, off until software enables it (bit 0).
    {0x30, 4, 0x00000000, 0xFFFE0001, 0, kBusAll, "Expansion ROM Base Address"},
    {0x34, 1, 0x48, 0, 0, kBusAll, "New Capabilities Pointer"},
    {0x3C, 1, 0x00, 0xFF, 0, kBusAll, "Interrupt Line"},
    {0x3D, 1, 0x01, 0, 0, kBusAll, "Interrupt Pin"},
    {0x3E, 1, 0x17, 0, 0, kBusParallel, "Min_Gnt"},
    {0x3E, 1, 0x00, 0, 0, kBusPcie, "Min_Gnt"},
    {0x3F, 1, 0x1F, 0, 0, kBusParallel, "Max_Lat"},
    {0x3F, 1, 0x00, 0, 0, kBusPcie, "Max_Lat"},
    {0x40, 4, 0x00000000, 0xFFFFFFFF, 0, kBusAll, "Our Register 1"},
    // Bits 14-16 tell the VPD EEPROM's size (the board's); 24-31 its write
    // protection.
    {0x44, 4, 0x01A20001, 0xFFFE3FFF, 0, kBusAll, "Our Register 2"},
    {0x48, 1, 0x01, 0, 0, kBusAll, "Power Management Capability ID"},
    {0x49, 1, 0x50, 0, 0, kBusAll, "Power Management Next Item Pointer"},
    {0x4A, 2, 0xFE02, 0, 0, kBusAll, "Power Management Capabilities"},
    {0x4C, 2, 0x0000, 0x1F03, 0x8000, kBusAll, "Power Management Control/Status", 0x0003},
    {0x4E, 1, 0x00, 0, 0, kBusAll, "Power Management Bridge Support"},
    {0x4F, 1, 0x00, 0, 0, kBusAll, "Power Management Data"},
    {0x50, 1, 0x03, 0, 0, kBusAll, "VPD Capability ID"},
    {0x51, 1, 0x00, 0, 0, kBusAll, "VPD Next Item Pointer"},
    {0x52, 2, 0x0000, 0xFFFF, 0, kBusAll, "VPD Address", 0xFFFF},
    {0x54, 4, 0x00000000, 0xFFFFFFFF, 0, kBusAll, "VPD Data"},
    {0x58, 1, 0x07, 0, 0, kBusPcix, "PCI-X Capability ID"},
    {0x59, 1, 0x00, 0, 0, kBusPcix, "PCI-X Next Item Pointer"},
    {0x5A, 2, 0x0000, 0x007F, 0, kBusPcix, "PCI-X Command"},
    {0x5C, 4, 0x00000000, 0, 0x200C0000, kBusPcix, "PCI-X Status", 0xFFFFFFFF},
    {0x7C, 4, 0x00000000, 0, 0, kBusAll, "Our Status"},
    {0x80, 4, 0x00000000, 0xFFFFFFFF, 0, kBusAll, "Our Register 3"},
    {0x84, 4, 0x00000000, 0xFFFFFFFF, 0, kBusAll, "Our Register 4"},
    {0xE0, 1, 0x10, 0, 0, kBusPcie, "PEX Capability ID"},
    {0xE1, 1, 0x00, 0, 0, kBusPcie, "PEX Next Item Pointer"},
    {0xE2, 2, 0x0001, 0, 0, kBusPcie, "PEX Capabilities"},
    {0xE4, 4, 0x00000000, 0, 0, kBusPcie, "PEX Device Capabilities"},
    {0xE8, 2, 0x2010, 0x7CFF, 0, kBusPcie, "PEX Device Control"},
    {0xEA, 2, 0x0000, 0, 0x000F, kBusPcie, "PEX Device Status"},
    {0xEC, 4, 0x00000C11, 0, 0, kBusPcie, "PEX Link Capabilities"},
    {0xF0, 2, 0x0000, 0x00CB, 0, kBusPcie, "PEX Link Control"},
    {0xF2, 2, 0x1011, 0, 0, kBusPcie, "PEX Link Status"},
    {0x100, 4, 0x00010001, 0, 0, kBusPcie, "PEX Advanced Error Reporting Header"},
    {0x104, 4, 0x00000000, 0, 0x001FF010, kBusPcie, "PEX Uncorrectable Error Status"},
    {0x108, 4, 0x00000000, 0x001FF010, 0, kBusPcie, "PEX Uncorrectable Error Mask"},
    {0x10C, 4, 0x00062030, 0x001FF010, 0, kBusPcie, "PEX Uncorrectable Error Severity"},
    {0x110, 4, 0x00000000, 0, 0x000011C1, kBusPcie, "PEX Correctable Error Status"},
    {0x114, 4, 0x00000000, 0x000011C1, 0, kBusPcie, "PEX Correctable Error Mask"},
    {0x118, 4, 0x00000000, 0x00000140, 0, kBusPcie, "PEX Advanced Error Capabilities and Control"},
    {0x11C, 4, 0, 0, 0, kBusPcie, "PEX Header Log 1"},
    {0x120, 4, 0, 0, 0, kBusPcie, "PEX Header Log 2"},
    {0x124, 4, 0, 0, 0, kBusPcie, "PEX Header Log 3"},
    {0x128, 4, 0, 0, 0, kBusPcie, "PEX Header Log 4"},
    // The chip's own PCI Express words.
    {0x200, 4, 0x00000000, 0x0000FFFF, 0, kBusPcie, "PEX Unit Control"},
    {0x204, 4, 0x00000000, 0, 0, kBusPcie, "PEX Unit Status"},
    {0x208, 4, 0x00000000, 0x0000FFFF, 0, kBusPcie, "PEX Ack Latency Timer"},
    {0x20C, 4, 0x00000000, 0x0000FFFF, 0, kBusPcie, "PEX Replay Timer"},
    {0x210, 4, 0x00000000, 0x000000FF, 0, kBusPcie, "PEX Replay Buffer Threshold"},
    {0x214, 4, 0x00000000, 0, 0, kBusPcie, "PEX Replay Counter"},
    {0x218, 4, 0x00000000, 0x0000FFFF, 0, kBusPcie, "PEX Power Management Timer"},
    {0x21C, 4, 0x00000000, 0x0000FFFF, 0, kBusPcie, "PEX L1 Entry Timer"},
    {0x220, 4, 0x00002710, 0x0000FFFF, 0, kBusPcie, "PEX Completion Timeout"},
    {0x224, 4, 0x00000000, 0x00FFFFFF, 0, kBusPcie, "PEX Flow Control"},
};

}  // namespace regmap

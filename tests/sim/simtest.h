// The small machine most tests of the simulated machine boot, and helpers to
// reach its drivers the way the libraries do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/devio.h"

namespace simtest {

// Bus 0: host bridge 0:0, XMAC fibre adapter "x1" at 0:1 (two ports, slot 1),
// GMAC 0xB0 revision 2 copper adapter "g1" at 0:2 (slot 2; a part with the
// D1, D2 and PME power management), PCI-to-PCI bridge 0:3 to
// bus 1, a two-function device 0:4.0/0:4.1, an adapter "h1" at 0:5 the device
// installer does not list, a PCI-X 0xB3 adapter "p1" at 0:6 (no slot, a
// network driver without DIAG_STATE). Bus 1: PCI Express 0xB6 adapter "e1"
// at 1:0 (slot 3).
extern const char* const kMachine;

// Boots kMachine (or `json`) with the process's state directory
// (nptest::stateDir).
void boot(const std::string& json = kMachine);

// Starts the hwaccdrv service (as the installer of hwaccess would) and opens
// its device; kInvalidDevHandle and a test failure when that fails.
plat::DevHandle openDriver();
// Opens the adapter's network driver by its device name.
plat::DevHandle openNetDriver(const std::string& adapter);

// A test case name made of the case's description.
std::string caseName(const char* what);

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b);
uint32_t u32At(const std::vector<uint8_t>& b, size_t at);

}  // namespace simtest

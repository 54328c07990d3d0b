// The adapter's register device behind BAR0: its chip model (sim/adapter.h).
// The PCI function only holds the plat::MmioDevice it is given.
#pragma once
#include <memory>
#include <string>

#include "platform/mmio.h"
#include "sim/description.h"

namespace sim {

// The register device of an adapter; its flash PROM keeps its contents in
// "flash-<adapter>.bin" of the state directory.
std::unique_ptr<plat::MmioDevice> makeAdapterRegisters(const AdapterDesc& a, const std::string& stateDir);

}  // namespace sim

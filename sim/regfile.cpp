/*
 * Builds an adapter's chip model and ties its flash to a per-adapter state file before handing
 * over ownership.
 */
#include "sim/regfile.h"

#include "sim/adapter.h"
#include "sim/persist.h"

namespace sim {

std::unique_ptr<plat::MmioDevice> makeAdapterRegisters(const AdapterDesc& a, const std::string& stateDir) {
    auto model = std::make_unique<AdapterModel>(a);
    model->flash.attachState(statePath(stateDir, "flash-" + a.name + ".bin"));
    return model;
}

}  // namespace sim

#include "sim/regfile.h"

#include "sim/adapter.h"

namespace sim {

std::unique_ptr<plat::MmioDevice> makeAdapterRegisters(const AdapterDesc& a) {
    return std::make_unique<AdapterModel>(a);
}

}  // namespace sim

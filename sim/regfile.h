// The adapter's register device behind BAR0. For now a plain register file:
// what is written reads back, everything is zero at reset. The chip models
// replace it; the PCI function only holds the plat::MmioDevice it is given.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/mmio.h"
#include "sim/description.h"

namespace sim {

class RegisterFile : public plat::MmioDevice {
public:
    explicit RegisterFile(uint32_t size);
    uint32_t mmioRead(uint32_t offset, unsigned width) override;
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;

private:
    std::mutex mutex_;
    std::vector<uint8_t> bytes_;
};

// The register device of an adapter.
std::unique_ptr<plat::MmioDevice> makeAdapterRegisters(const AdapterDesc& a);

}  // namespace sim

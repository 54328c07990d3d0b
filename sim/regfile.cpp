#include "sim/regfile.h"

#include "sim/cfglayout.h"

namespace sim {

RegisterFile::RegisterFile(uint32_t size) : bytes_(size, 0) {}

uint32_t RegisterFile::mmioRead(uint32_t offset, unsigned width) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t v = 0;
    for (unsigned i = 0; i < width && offset + i < bytes_.size(); ++i) v |= uint32_t(bytes_[offset + i]) << (8 * i);
    return v;
}

void RegisterFile::mmioWrite(uint32_t offset, unsigned width, uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (unsigned i = 0; i < width && offset + i < bytes_.size(); ++i) bytes_[offset + i] = uint8_t(value >> (8 * i));
}

std::unique_ptr<plat::MmioDevice> makeAdapterRegisters(const AdapterDesc&) {
    return std::make_unique<RegisterFile>(kAdapterRegisterSize);
}

}  // namespace sim

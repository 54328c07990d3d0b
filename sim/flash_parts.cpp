// The flash parts the adapters carry, as their data sheets give them. The
// parallel parts take the JEDEC command set and are erased in 16 KB
// sectors, except the 28F010 family, erased whole by pulses; the SPI parts
// answer their own read-id and erase opcodes.
#include <cctype>

#include "sim/flash.h"

namespace sim {
namespace {

constexpr FlashBus P = FlashBus::Parallel, Q = FlashBus::Pulsed, S = FlashBus::Spi;
// The 28F010 family's cells erase in about a second of 10 ms pulses; a
// byte programs in one 10 us pulse.
constexpr uint64_t kPulsedEraseUs = 1000000, kPulsedProgramUs = 10;

const FlashPart kParts[] = {
    // name, bus, maker, device, sector size, sectors, read id, sector erase, chip erase, id with address, SST,
    // 28F010 erase and program times
    {"Am29F010", P, 0x01, 0x20, 0x4000, 8, 0, 0, 0, false, false},
    {"Am29LV010B", P, 0x01, 0x6E, 0x4000, 8, 0, 0, 0, false, false},
    {"Am29LV040", P, 0x01, 0x4F, 0x4000, 32, 0, 0, 0, false, false},
    {"Am29F040", P, 0x01, 0xA4, 0x4000, 32, 0, 0, 0, false, false},
    {"M29W010B90N1", P, 0x20, 0x23, 0x4000, 8, 0, 0, 0, false, false},
    {"SST39VF010", P, 0xBF, 0xD5, 0x4000, 8, 0, 0, 0, false, false},
    {"AT49BV001N", P, 0x1F, 0x05, 0x4000, 8, 0, 0, 0, false, false},
    {"Am28F010", Q, 0x01, 0xA7, 0x20000, 1, 0, 0, 0, false, false, kPulsedEraseUs, kPulsedProgramUs},
    {"iN28F010", Q, 0x89, 0xB4, 0x20000, 1, 0, 0, 0, false, false, kPulsedEraseUs, kPulsedProgramUs},
    {"CAT28F010", Q, 0x31, 0xB4, 0x20000, 1, 0, 0, 0, false, false, kPulsedEraseUs, kPulsedProgramUs},
    {"AT25F2048", S, 0x1F, 0x63, 0x10000, 4, 0x15, 0x52, 0x62, false, false},
    {"AT25F1024", S, 0x1F, 0x60, 0x8000, 4, 0x15, 0x52, 0x62, false, false},
    {"SST25VF512", S, 0xBF, 0x48, 0x1000, 16, 0x90, 0x20, 0x60, true, true},
    {"SST25VF010", S, 0xBF, 0x49, 0x1000, 32, 0x90, 0x20, 0x60, true, true},
    {"SST25VF020", S, 0xBF, 0x43, 0x1000, 64, 0x90, 0x20, 0x60, true, true},
    {"SST25VF040", S, 0xBF, 0x44, 0x1000, 128, 0x90, 0x20, 0x60, true, true},
    // The M25P parts answer 0xAB with their one-byte signature, which the
    // controller reads into both identifier bytes.
    {"M25P20", S, 0x11, 0x11, 0x10000, 4, 0xAB, 0xD8, 0xC7, true, false},
    {"M25P10", S, 0x10, 0x10, 0x8000, 4, 0xAB, 0xD8, 0xC7, true, false},
};

bool sameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

}  // namespace

const FlashPart* flashPartNamed(const std::string& name) {
    for (const FlashPart& p : kParts)
        if (sameName(name, p.name)) return &p;
    return nullptr;
}

}  // namespace sim

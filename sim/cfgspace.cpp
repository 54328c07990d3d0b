#include "sim/cfgspace.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint32_t kPmcD1 = 1u << 9;  // capabilities word: D1 supported
constexpr uint32_t kPmcD2 = 1u << 10;
constexpr uint32_t kPmcVersionMask = 0x7;
constexpr uint32_t kPowerStateMask = 0x3;
constexpr uint32_t kDataSelectMask = 0x1E00, kDataSelectShift = 9;
constexpr uint32_t kDataScaleMask = 0x6000, kDataScaleTenths = 0x2000;
constexpr uint32_t kPowerDataDistance = 3;  // 0x4F after control/status at 0x4C
constexpr uint32_t kHeaderEnd = 0x40;
constexpr uint32_t kVpdFlag = 0x8000;
constexpr uint32_t kVpdAddressMask = 0x7FFF;
// The data register follows the address register.
constexpr uint32_t kVpdDataDistance = 2;
constexpr uint32_t kCfgOurReg2 = 0x44;
constexpr uint32_t kProtectShift = 24;
constexpr uint32_t kProtectUnit = 128;

}  // namespace

ConfigSpace::ConfigSpace(uint32_t size) : bytes_(size), writable_(size), clearOnOne_(size), regAt_(size, -1) {}

void ConfigSpace::declare(const CfgReg& reg) {
    regs_.push_back(reg);
    for (unsigned i = 0; i < reg.width; ++i) {
        uint32_t at = reg.offset + i;
        bytes_[at] = uint8_t(reg.reset >> (8 * i));
        writable_[at] = uint8_t(reg.writable >> (8 * i));
        clearOnOne_[at] = uint8_t(reg.clearOnOne >> (8 * i));
        regAt_[at] = int16_t(regs_.size() - 1);
    }
}

void ConfigSpace::declare(const std::vector<CfgReg>& regs) {
    for (const CfgReg& r : regs) declare(r);
}

bool ConfigSpace::read(uint32_t offset, uint8_t* dst, uint32_t len) const {
    if (uint64_t(offset) + len > bytes_.size()) return false;
    std::copy(bytes_.begin() + offset, bytes_.begin() + offset + len, dst);
    return true;
}

bool ConfigSpace::write(uint32_t offset, const uint8_t* src, uint32_t len) {
    if (uint64_t(offset) + len > bytes_.size()) return false;
    // Values of the touched registers before the write, for their actions.
    std::vector<std::pair<int16_t, uint32_t>> touched;
    for (uint32_t i = 0; i < len; ++i) {
        int16_t r = regAt_[offset + i];
        if (r >= 0 && std::none_of(touched.begin(), touched.end(), [r](const auto& t) { return t.first == r; }))
            touched.emplace_back(r, value(regs_[size_t(r)].offset, regs_[size_t(r)].width));
    }
    for (uint32_t i = 0; i < len; ++i) {
        uint32_t at = offset + i;
        uint8_t b = uint8_t((bytes_[at] & ~writable_[at]) | (src[i] & writable_[at]));
        bytes_[at] = uint8_t(b & ~(src[i] & clearOnOne_[at]));
    }
    for (const auto& [r, before] : touched) {
        const CfgReg& reg = regs_[size_t(r)];
        // The VPD transfer starts with the write of the flag byte.
        uint32_t last = reg.offset + reg.width - 1u;
        if (reg.action == CfgAction::VpdAddress && !(offset <= last && last < offset + len)) continue;
        runAction(reg, before);
    }
    return true;
}

uint32_t ConfigSpace::value(uint32_t offset, unsigned width) const {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= uint32_t(bytes_[offset + i]) << (8 * i);
    return v;
}

void ConfigSpace::setValue(uint32_t offset, unsigned width, uint32_t v) {
    for (unsigned i = 0; i < width; ++i) bytes_[offset + i] = uint8_t(v >> (8 * i));
}

// Bits 24-31 of configuration dword 0x44 protect the EEPROM's first
// (bits x 128) bytes: a write keeps their bytes as they are and completes.
uint32_t ConfigSpace::protectedWrite(uint32_t address, uint32_t v) const {
    const uint32_t size = (value(kCfgOurReg2, 4) >> kProtectShift) * kProtectUnit;
    if (size == 0 || vpd_->ignoresProtection()) return v;
    const uint32_t now = vpd_->read32(address);
    for (uint32_t i = 0; i < 4; ++i) {
        if (address + i >= size) break;
        const uint32_t lane = 0xFFu << (8 * i);
        v = (v & ~lane) | (now & lane);
    }
    return v;
}

void ConfigSpace::targetCycle() {
    if (!power_) return;
    if (const uint16_t bits = power_->targetCycle(uint16_t(value(0x04, 2)))) setValue(0x06, 2, value(0x06, 2) | bits);
}

// D3hot -> D0 without "no soft reset": the header's registers return to their
// reset values (the power-management registers keep PME enable and status).
// The command register and the base address registers lose what the system
// gave them at boot (a row's reset value may hold it): only their fixed bits
// stay.
void ConfigSpace::resetHeader() {
    constexpr uint32_t kCommand = 0x04, kBarsBegin = 0x10, kBarsEnd = 0x28;
    for (const CfgReg& r : regs_) {
        if (r.offset >= kHeaderEnd || !(r.writable || r.clearOnOne)) continue;
        const bool given = r.offset == kCommand || (r.offset >= kBarsBegin && r.offset < kBarsEnd);
        setValue(r.offset, r.width, given ? r.reset & ~r.writable : r.reset);
    }
}

void ConfigSpace::runAction(const CfgReg& reg, uint32_t before) {
    switch (reg.action) {
    case CfgAction::None:
        break;
    case CfgAction::PowerState: {
        uint32_t now = value(reg.offset, reg.width);
        uint32_t caps = value(reg.offset - 2u, 2);
        uint32_t state = now & kPowerStateMask;
        // Version 1.0 (the XMAC chips) has no D1 and D2; later chips enter
        // them whatever their board advertises (sim/cfglayout.cpp).
        const bool version10 = (caps & kPmcVersionMask) < 2;
        if (version10 && ((state == 1 && !(caps & kPmcD1)) || (state == 2 && !(caps & kPmcD2)))) {
            state = before & kPowerStateMask;
            now = (now & ~kPowerStateMask) | state;
        }
        // The data register shows the selected power figure, the scale field its unit.
        const uint32_t select = (now & kDataSelectMask) >> kDataSelectShift;
        const uint8_t data = select < powerData_.size() ? powerData_[select] : 0;
        now = (now & ~kDataScaleMask) | (data ? kDataScaleTenths : 0);
        setValue(reg.offset, reg.width, now);
        setValue(reg.offset + kPowerDataDistance, 1, data);
        const uint32_t from = before & kPowerStateMask;
        if (from == 3 && state == 0 && power_ && !power_->keepsSetupOverD3()) resetHeader();
        if (from != state && power_) power_->powerStateChanged(state);
        break;
    }
    case CfgAction::VpdAddress: {
        if (!vpd_ || vpd_->hung()) break;
        uint32_t now = value(reg.offset, 2);
        uint32_t address = now & kVpdAddressMask;
        uint32_t data = reg.offset + kVpdDataDistance;
        // The transfer is done at once; software sees the flag flip on its
        // next read, as it would after the EEPROM's own delay. A write the
        // EEPROM could not keep never completes: the flag stays set.
        if (now & kVpdFlag) {
            if (vpd_->write32(address, protectedWrite(address, value(data, 4)))) setValue(reg.offset, 2, address);
        } else {
            setValue(data, 4, vpd_->read32(address));
            setValue(reg.offset, 2, address | kVpdFlag);
        }
        break;
    }
    }
}

}  // namespace sim

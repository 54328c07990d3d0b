// The built-in loader of chips 0xB1/0xB2 (sim/flash.h): "loader control"
// and the VPD data window it takes over for the SPI flash.
#include "platform/clock.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/flash.h"

namespace sim {
namespace {

constexpr uint32_t kWindowRouted = 1u << 19;
constexpr uint32_t kEraseStart = 1u << 15;
constexpr uint32_t kBusy = 1u << 0;
constexpr uint32_t kBlockShift = 22, kBlockMask = 0x3u << kBlockShift;
constexpr uint32_t kStoredBits = kWindowRouted | kBlockMask;
constexpr uint32_t kBlockSize = 0x8000;
// The loader erases a 32 KB block in the part's time for it.
constexpr uint64_t kBlockEraseUs = 500000;
constexpr uint64_t kDwordProgramUs = 50;

// Window address w: the two low bits choose the 32 KB block, the rest the
// dword in it.
uint32_t byteAddressOf(uint32_t w) { return (w & 0x3u) * kBlockSize + (w & 0x7FFCu); }

class LoaderWindow : public VpdStore {
public:
    LoaderWindow(FlashModel& flash, VpdStore* eeprom) : flash_(flash), eeprom_(eeprom) {}
    uint32_t read32(uint32_t address) override {
        if (flash_.chip.loaderWindow) return flash_.loaderRead32(address);
        return eeprom_ ? eeprom_->read32(address) : 0xFFFFFFFFu;
    }
    bool write32(uint32_t address, uint32_t value) override {
        if (flash_.chip.loaderWindow) {
            flash_.loaderWrite32(address, value);
            return true;
        }
        return eeprom_ && eeprom_->write32(address, value);
    }
    bool hung() const override {
        if (flash_.chip.loaderWindow) return faultOn(flash_.chip.faultPrefix + "loader-stuck");
        return !eeprom_ || eeprom_->hung();
    }
    // The EEPROM's write protection guards the EEPROM's cells; while the
    // loader routes the window to the flash it does not apply.
    bool ignoresProtection() const override {
        if (flash_.chip.loaderWindow) return true;
        return eeprom_ && eeprom_->ignoresProtection();
    }

private:
    FlashModel& flash_;
    VpdStore* eeprom_;
};

}  // namespace

VpdStore* FlashModel::window(VpdStore* eeprom) {
    if (!chip.loader) return eeprom;
    window_ = std::make_unique<LoaderWindow>(*this, eeprom);
    return window_.get();
}

// A board whose part is not on the SPI bus: nothing answers the loader.
bool FlashModel::loaderHasPart() const { return chip.part && chip.part->bus == FlashBus::Spi; }

uint32_t FlashModel::loaderRead32(uint32_t windowAddress) {
    if (!loaderHasPart()) return 0xFFFFFFFFu;
    catchUp();
    uint32_t a = byteAddressOf(windowAddress) % uint32_t(chip.bytes.size());
    flushBeforeRead(a);
    uint32_t v = 0;
    for (unsigned k = 0; k < 4; ++k) v |= uint32_t(chip.bytes[a + k]) << (8 * k);
    return v;
}

void FlashModel::loaderWrite32(uint32_t windowAddress, uint32_t value) {
    if (!loaderHasPart()) return;
    catchUp();
    uint32_t a = byteAddressOf(windowAddress) % uint32_t(chip.bytes.size());
    for (unsigned k = 0; k < 4; ++k) program(a + k, uint8_t(value >> (8 * k)), kDwordProgramUs);
}

uint32_t FlashModel::readLoaderControl(AdapterModel& m, const Reg& r) {
    catchUp();
    return (m.stored(r) & kStoredBits) | (chip.loader && chip.busy ? kBusy : 0);
}

void FlashModel::writeLoaderControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    catchUp();
    m.store(r, (m.stored(r) & ~(kStoredBits & lanes)) | (v & kStoredBits & lanes));
    if (!chip.loader) return;
    chip.loaderWindow = (m.stored(r) & kWindowRouted) != 0;
    if ((lanes & kEraseStart) && (v & kEraseStart) && loaderHasPart()) {
        // The loader starts the erase once the part has finished what it
        // was doing.
        const uint64_t now = plat::clockPeekUs();
        const uint64_t wait = chip.busy && chip.doneUs > now ? chip.doneUs - now : 0;
        uint32_t block = (m.stored(r) & kBlockMask) >> kBlockShift;
        eraseRange(block * kBlockSize, kBlockSize, wait + kBlockEraseUs);
    }
}

}  // namespace sim

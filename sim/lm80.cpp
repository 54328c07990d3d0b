#include "sim/lm80.h"

#include <cstdlib>
#include <cstring>

#include "sim/faults.h"

namespace sim {
namespace {

constexpr uint8_t kConfig = 0x00, kIrqStatus1 = 0x01, kIrqStatus2 = 0x02, kIrqMask1 = 0x03, kIrqMask2 = 0x04;
constexpr uint8_t kFanDivisor = 0x05, kTempConfig = 0x06;
constexpr uint8_t kInLimits = 0x2A, kHotLimit = 0x38, kFan1Limit = 0x3C, kFan2Limit = 0x3D;
constexpr uint8_t kIrqEnable = 0x02, kIrqClear = 0x08;
constexpr uint8_t kStatusHot = 0x01, kStatusFan1 = 0x04, kStatusFan2 = 0x08;
constexpr uint8_t kFirstValue = 0x20, kTemperature = 0x27, kFan1 = 0x28, kFan2 = 0x29;
constexpr uint8_t kStart = 0x01, kInitialise = 0x80;
constexpr uint8_t kConfigAtPowerOn = 0x08;      // interrupt clear set
constexpr uint8_t kFanDivisorAtPowerOn = 0x14;  // both fans divided by 2
constexpr uint8_t kTempHalf = 0x80, kTempFine = 0x08;
constexpr unsigned kTempInput = 7, kFan1Input = 8, kFan2Input = 9;
constexpr int32_t kMvPerCount = 22;
constexpr int32_t kFanCountRpm = 675000;

// How the boards wire their monitored rails to the chip's inputs.
struct Wire {
    const char* name;
    unsigned input;
    bool xmacOnly, gmacOnly;
};
const Wire kBoardWiring[] = {
    {"Temperature", kTempInput, false, false},
    {"Voltage PCI", 0, false, false},
    {"Voltage PCI-IO", 1, false, false},
    {"Voltage VMAIN", 2, false, true},
    {"Voltage ASIC", 2, true, false},
    {"Voltage VAUX", 3, false, true},
    {"Voltage PHY A PLL", 3, true, false},
    {"Voltage PMA", 3, true, false},
    {"Voltage Core 1V5", 4, false, true},
    {"Voltage Core 1V3", 4, false, true},
    {"Voltage Core 1V2", 4, false, true},
    {"Voltage PHY 2V5", 4, true, false},
    {"Voltage PHY 3V3", 5, false, true},
    {"Voltage PHY 1V5", 5, false, true},
    {"Voltage PHY B PLL", 5, true, false},
    {"Voltage PHY 2V5", 6, false, true},
    {"Speed Fan", kFan2Input, true, false},
};

bool inputOfKind(unsigned input, SensorType t) {
    if (t == SensorType::Temperature) return input == kTempInput;
    if (t == SensorType::Fan) return input == kFan1Input || input == kFan2Input;
    return input < kTempInput;
}

int namedInput(const SensorDesc& s, Family family) {
    const bool xmac = family == Family::Xmac;
    for (const Wire& w : kBoardWiring) {
        if (std::strcmp(w.name, s.name.c_str()) != 0 || (w.xmacOnly && !xmac) || (w.gmacOnly && xmac)) continue;
        if (inputOfKind(w.input, s.type)) return int(w.input);
    }
    return -1;
}

uint8_t clampByte(int32_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

Lm80::Lm80(const std::vector<SensorDesc>& sensors, Family family, std::string faultPrefix)
    : sensors_(sensors), faultPrefix_(std::move(faultPrefix)) {
    wiring_.fill(-1);
    std::vector<bool> placed(sensors.size(), false);
    for (size_t i = 0; i < sensors.size(); ++i) {
        int input = namedInput(sensors[i], family);
        if (input >= 0 && wiring_[size_t(input)] < 0) {
            wiring_[size_t(input)] = int(i);
            placed[i] = true;
        }
    }
    // Rails the boards' table does not name: the next free input of the
    // kind (fans from the second tachometer input, which the boards use).
    static const unsigned kOrder[] = {0, 1, 2, 3, 4, 5, 6, kTempInput, kFan2Input, kFan1Input};
    for (size_t i = 0; i < sensors.size(); ++i) {
        if (placed[i]) continue;
        for (unsigned input : kOrder)
            if (wiring_[input] < 0 && inputOfKind(input, sensors[i].type)) {
                wiring_[input] = int(i);
                break;
            }
    }
    powerOn();
}

void Lm80::powerOn() {
    regs_.fill(0);
    regs_[kConfig] = kConfigAtPowerOn;
    regs_[kFanDivisor] = kFanDivisorAtPowerOn;
    pointer_ = 0;
}

// The value register as a conversion of its input's present reading.
uint8_t Lm80::converted(uint8_t reg) const {
    unsigned input = reg - kFirstValue;
    int s = wiring_[input];
    int32_t v = s < 0 ? 0 : sensors_[size_t(s)].value;
    if (reg < kTemperature && fault(".lm80.out-of-range")) v = 0;  // the rails read dead
    if (reg == kTemperature) {
        int32_t whole = v / 10;  // toward zero; the fraction's size goes to 0x06
        return uint8_t(int8_t(whole < -128 ? -128 : whole > 127 ? 127 : whole));
    }
    if (reg == kFan1 || reg == kFan2) {
        if (v <= 0) return 0xFF;
        int32_t count = (kFanCountRpm + v / 2) / v;
        return count > 0xFE ? 0xFF : uint8_t(count);
    }
    return clampByte((v + kMvPerCount / 2) / kMvPerCount);
}

// One conversion cycle: every value register and the temperature's
// fraction bits in 0x06 (the configuration bits 0-3 stay).
void Lm80::convert() {
    for (uint8_t reg = kFirstValue; reg <= kFan2; ++reg) regs_[reg] = converted(reg);
    int t = wiring_[kTempInput];
    int32_t tenths = t < 0 ? 0 : std::abs(sensors_[size_t(t)].value % 10);
    uint8_t fraction = regs_[kTempConfig] & kTempFine ? uint8_t(((tenths * 16 / 10) & 0xF) << 4)
                                                      : (tenths >= 5 ? kTempHalf : 0);
    regs_[kTempConfig] = uint8_t((regs_[kTempConfig] & 0x0F) | fraction);
}

bool Lm80::fault(const char* name) const { return !faultPrefix_.empty() && faultOn(faultPrefix_ + name); }

// Latches the bits of the readings outside their limits.
void Lm80::compare() {
    uint8_t in = 0;
    for (unsigned i = 0; i < 7; ++i) {
        const uint8_t v = regs_[kFirstValue + i];
        if (v > regs_[kInLimits + 2 * i] || v < regs_[kInLimits + 2 * i + 1]) in = uint8_t(in | 1u << i);
    }
    uint8_t other = 0;
    if (int8_t(regs_[kTemperature]) > int8_t(regs_[kHotLimit])) other |= kStatusHot;
    if (regs_[kFan1] > regs_[kFan1Limit]) other |= kStatusFan1;
    if (regs_[kFan2] > regs_[kFan2Limit]) other |= kStatusFan2;
    regs_[kIrqStatus1] |= in;
    regs_[kIrqStatus2] |= other;
}

bool Lm80::interruptLine() {
    const uint8_t config = regs_[kConfig];
    if (!(config & kStart)) return false;
    convert();
    compare();
    if (!(config & kIrqEnable) || (config & kIrqClear) || fault(".lm80.no-irq")) return false;
    return (regs_[kIrqStatus1] & ~regs_[kIrqMask1]) || (regs_[kIrqStatus2] & ~regs_[kIrqMask2]);
}

uint8_t Lm80::readByte() {
    if (regs_[kConfig] & kStart) {
        convert();
        compare();
    }
    const uint8_t v = regs_[pointer_];
    if (pointer_ == kIrqStatus1 || pointer_ == kIrqStatus2) regs_[pointer_] = 0;
    return v;
}

void Lm80::writeByte(uint8_t value) {
    if (pointer_ == kConfig && (value & kInitialise)) {
        powerOn();  // the initialisation bit clears itself with the rest
        return;
    }
    // The chip compares all the time it monitors; the model compares when
    // someone can see it (a status read, the output) and once more as
    // monitoring stops, which comes to the same while readings hold still.
    if (pointer_ == kConfig && (regs_[kConfig] & kStart) && !(value & kStart)) {
        convert();
        compare();
    }
    if (pointer_ >= kFirstValue && pointer_ <= kFan2) return;  // the chip's own results
    if (pointer_ == kIrqStatus1 || pointer_ == kIrqStatus2) return;
    if (pointer_ == kTempConfig) value = uint8_t((regs_[kTempConfig] & 0xF0) | (value & 0x0F));
    regs_[pointer_] = value;
}

}  // namespace sim

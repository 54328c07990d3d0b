// The LM80 hardware monitor on the adapter's two-wire bus (device address
// 0x28). It converts the board's monitored inputs (the description's sensor
// readings) into its value registers while monitoring runs, in the formats
// the boards' software decodes:
//   - voltages 0x20-0x26 (IN0-IN6): one count per 22 mV after the board's
//     dividers, 0-255 (an input above 5.6 V reads all ones);
//   - temperature 0x27: whole degrees Celsius, signed, rounded toward zero;
//     the half degree is bit 7 of register 0x06 (with bit 3 of 0x06 set,
//     bits 4-7 hold sixteenths of a degree instead);
//   - fans 0x28/0x29: the tachometer count, 675000 / rpm (a stopped or too
//     slow fan reads 0xFF).
// Register 0x00 configures the chip: bit 0 starts monitoring, bit 1 enables
// the interrupt output, bit 3 holds the output cleared, bit 7 re-initialises
// every register to its power-on value (and clears itself). Fan divisor 0x05
// is storage.
//
// Limits and interrupts: while monitoring runs, each reading is compared with
// its limits (IN0-IN6: high 0x2A + 2i, low 0x2B + 2i; the temperature's hot
// limit 0x38; the fans' count limits 0x3C/0x3D) and a reading outside them
// latches its bit in interrupt status 1 (0x01: bits 0-6 IN0-IN6) or 2 (0x02:
// bit 0 hot, bits 2/3 the fans). Reading a status register clears it (the
// next comparison latches again what is still outside). The interrupt output
// is active while the output is enabled and not held cleared and a latched
// bit is not masked (masks 0x03/0x04, 1 = masked). The conversion cycle time
// is not modelled: a reading is there as soon as monitoring runs.
//
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/description.h"

namespace sim {

constexpr uint8_t kLm80Address = 0x28;

class Lm80 {
public:
    // Wires the described sensors to the chip's inputs (by name as the
    // boards of the family wire them, else the next free input of the kind).
    // Faults are looked up under `faultPrefix` ("<adapter>").
    Lm80(const std::vector<SensorDesc>& sensors, Family family, std::string faultPrefix = "");

    void powerOn();
    void setPointer(uint8_t reg) { pointer_ = reg; }
    uint8_t pointer() const { return pointer_; }
    uint8_t readByte();  // the register at the pointer
    void writeByte(uint8_t value);
    // The interrupt output (comparing the readings first when it is enabled).
    bool interruptLine();
    // Monitoring runs with the output enabled: only then can it be active
    // (cheap enough for every register access).
    bool outputEnabled() const { return (regs_[0] & 0x03) == 0x03; }

    // Where each input took its reading from: the index of the described
    // sensor, -1 when nothing is wired to it (for tests). Inputs 0-6 IN0-IN6,
    // 7 temperature, 8 and 9 the fans.
    static constexpr unsigned kInputs = 10;
    const std::array<int, kInputs>& wiring() const { return wiring_; }

private:
    uint8_t converted(uint8_t reg) const;
    void convert();
    void compare();
    bool fault(const char* name) const;

    std::vector<SensorDesc> sensors_;
    std::array<int, kInputs> wiring_{};
    std::array<uint8_t, 256> regs_{};
    uint8_t pointer_ = 0;
    std::string faultPrefix_;
};

}  // namespace sim

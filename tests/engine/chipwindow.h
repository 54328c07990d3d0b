// A register window for the chip-initialisation tests: the recording
// register file of the engine tests, with the bytes a board fixes (identity
// bytes, a stuck register) kept as they are whatever is written, as a chip's
// read-only registers behave. Board contents are loaded from a ChipBoard row.
#pragma once
#include <cstdint>
#include <map>

#include "enginetest.h"

namespace inittest {

// What a board shows in its registers and configuration mirror before the
// engine touches it.
struct ChipBoard {
    uint8_t chip;
    uint8_t macConfig;   // 0x11A: revision in bits 4-7; one-port bit or low revision in 0-3
    uint8_t ramCode;     // 0x11C "EPROM Byte 0"
    uint8_t phyCode;     // 0x11D "EPROM Byte 1"
    uint8_t eprom2;      // 0x11E
    uint8_t pmd;         // 0x119
    uint8_t connector;   // 0x118
    uint32_t ctrlStat;   // 0x0004 as first read
    uint32_t ourStatus;  // configuration 0x7C (second generation)
    uint16_t our44;      // configuration 0x44, low half
};

class ChipWindow : public enginetest::RecordingDevice {
public:
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override;
    // Byte `offset` keeps `value` whatever is written.
    void fix(uint32_t offset, uint8_t value);
    void load(const ChipBoard& b);
    void clearLog() { log.clear(); }
    // Back to all zeros, nothing fixed, nothing recorded.
    void reset();
    // The value of the last write to (offset, width), or -1 when none.
    int64_t lastWrite(uint32_t offset, unsigned width) const;
    int writes(uint32_t offset) const;

private:
    std::map<uint32_t, uint8_t> fixed_;
};

// The engine-test fixture with a ChipWindow mapped as the selected adapter.
class ChipTest : public enginetest::EngineTest {
protected:
    void mapBoard(const ChipBoard& b);
    // A fresh chip showing `b` in place of any window mapped before.
    void remapBoard(const ChipBoard& b);
    // A fresh chip showing `b`, taken through init levels 0 and 1.
    void startChip(const ChipBoard& b);
    ChipWindow chip;
};

}  // namespace inittest

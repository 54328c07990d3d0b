// The 28F010-family parts (sim/flash.h): a command register behind the data
// port and erase and program pulses the host times itself, checked with the
// erase and program verify commands.
#include "platform/clock.h"
#include "sim/flash.h"

namespace sim {
namespace {

enum : uint8_t {
    kRead = 0x00,
    kIdentify = 0x90,
    kEraseSetup = 0x20,
    kErase = 0x21,  // the second 0x20: the pulse runs (a state of its own)
    kEraseVerify = 0xA0,
    kProgramSetup = 0x40,
    kProgram = 0x41,  // the byte after 0x40: the pulse runs
    kProgramVerify = 0xC0,
};

}  // namespace

// A pulse ends with the next command written; it counts for what it lasted.
void FlashModel::endPulse() {
    const uint64_t lasted = plat::clockPeekUs() - chip.pulseStartUs;
    if (chip.pulsedCommand == kErase) {
        if (faultOnChip("erase-fail")) return;
        chip.erasedForUs += lasted;
        if (chip.erasedForUs >= chip.part->eraseUs) {
            std::fill(chip.bytes.begin(), chip.bytes.end(), 0xFF);
            chip.lastProgrammed = 0;
            chip.dirty = true;
        }
    } else if (chip.pulsedCommand == kProgram) {
        if (lasted < chip.part->programUs || faultOnChip("program-fail")) return;
        uint32_t a = chip.pulsedAddress % uint32_t(chip.bytes.size());
        chip.bytes[a] &= chip.programValue;
        chip.lastProgrammed = a & ~3u;
        chip.erasedForUs = 0;  // the cells programmed want a whole erase again
        chip.dirty = true;
    }
}

void FlashModel::writePulsed(uint32_t address, uint8_t v) {
    const uint8_t before = chip.pulsedCommand;
    if (before == kErase || before == kProgram) endPulse();
    chip.pulsedAddress = address;
    if (before == kProgramSetup) {
        chip.programValue = v;
        chip.pulsedCommand = kProgram;
        chip.pulseStartUs = plat::clockPeekUs();
        return;
    }
    if (before == kEraseSetup && v == kEraseSetup) {
        chip.pulsedCommand = kErase;
        chip.pulseStartUs = plat::clockPeekUs();
        return;
    }
    // Reset (0xFF, written twice) and read leave the part reading the array.
    switch (v) {
        case kIdentify:
        case kEraseSetup:
        case kEraseVerify:
        case kProgramSetup:
        case kProgramVerify: chip.pulsedCommand = v; break;
        default: chip.pulsedCommand = kRead; break;
    }
}

uint32_t FlashModel::readPulsed(uint32_t address) {
    if (chip.pulsedCommand == kErase || chip.pulsedCommand == kProgram) endPulse();
    switch (chip.pulsedCommand) {
        case kIdentify:
            return (address & 1) ? chip.part->device : chip.part->maker;
        case kEraseVerify:
        case kProgramVerify:
            // The cell the verify command was written to, read with margin.
            return chip.bytes[chip.pulsedAddress % uint32_t(chip.bytes.size())];
        case kErase:
        case kProgram:
            chip.pulsedCommand = kRead;
            [[fallthrough]];
        default: {
            uint32_t a = address % uint32_t(chip.bytes.size());
            flushBeforeRead(a);
            return chip.bytes[a];
        }
    }
}

}  // namespace sim

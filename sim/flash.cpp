// The flash PROM model: the chip's contents and state, its parallel JEDEC
// commands behind the flash window and its persistence (sim/flash.h).
#include "sim/flash.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/clock.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/persist.h"

namespace sim {
namespace {

constexpr uint32_t kFlashAddress = 0x0120;
constexpr uint32_t kUnlock1 = 0x5555, kUnlock2 = 0x2AAA;
// Data-sheet times of the parallel parts: a byte program, and a sector
// erase (the sectors named within one erase command are erased together).
constexpr uint64_t kParallelProgramUs = 20;
constexpr uint64_t kParallelEraseUs = 1000000;

// Every flash model of the process, for the write-out of what no read has
// written yet (never destroyed: models of replaced machines stay too).
std::mutex& modelsMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
std::vector<FlashModel*>& models() {
    static auto* v = new std::vector<FlashModel*>;
    return *v;
}
void flushAtExit() { flushAllFlash(); }

}  // namespace

void flushAllFlash() {
    std::lock_guard<std::mutex> lock(modelsMutex());
    for (FlashModel* f : models()) f->flush();
}

FlashModel::FlashModel(const AdapterDesc& a) {
    chip.part = flashPartNamed(a.flash.device);
    chip.faultPrefix = a.name + ".flash.";
    if (chip.part) {
        chip.bytes.assign(chip.part->size(), 0xFF);
        // SST's SPI parts leave the factory with their blocks protected.
        if (chip.part->sst) chip.protect = 0x0C;
    }
    // The loader is the chip's, whatever part the board carries.
    chip.loader = a.chip == 0xB1 || a.chip == 0xB2;
    std::lock_guard<std::mutex> lock(modelsMutex());
    if (models().empty()) std::atexit(flushAtExit);
    models().push_back(this);
}

FlashModel::~FlashModel() {
    {
        std::lock_guard<std::mutex> lock(modelsMutex());
        models().erase(std::remove(models().begin(), models().end(), this), models().end());
    }
    flush();
}

void FlashModel::attachState(const std::string& file) {
    chip.file = file;
    std::string saved;
    if (chip.part && readStateFile(file, &saved) && saved.size() == chip.bytes.size())
        chip.bytes.assign(saved.begin(), saved.end());
}

void FlashModel::flush() {
    if (!chip.dirty || chip.file.empty()) return;
    if (writeStateFile(chip.file, std::string(chip.bytes.begin(), chip.bytes.end()))) chip.dirty = false;
}

// Programming goes up through the array: a read below the dword programmed
// last is the host checking what it wrote, so the change is complete.
void FlashModel::flushBeforeRead(uint32_t address) {
    if ((address & ~3u) >= chip.lastProgrammed) return;
    flush();
    chip.lastProgrammed = 0;
}

void FlashModel::catchUp() {
    if (!chip.busy || chip.hung || plat::clockPeekUs() < chip.doneUs) return;
    chip.busy = false;
}

bool FlashModel::faultOnChip(const char* what) const { return takeCountedFault(chip.faultPrefix + what); }

void FlashModel::startOp(uint64_t us) {
    chip.busy = true;
    chip.doneUs = plat::clockPeekUs() + us;
}

// An erase that fails never finishes: the part stays busy and keeps its
// contents, as one whose erase pulses cannot clear the cells does.
void FlashModel::eraseRange(uint32_t first, uint32_t length, uint64_t us) {
    startOp(us);
    chip.pollByte = 0xFF;
    if (faultOnChip("erase-fail")) {
        if (chip.part->bus == FlashBus::Parallel)
            chip.hung = true;
        else
            chip.doneUs = plat::clockPeekUs() + kFailedSpiEraseUs;
        return;
    }
    chip.lastProgrammed = 0;
    for (uint32_t i = 0; i < length && first + i < chip.bytes.size(); ++i) chip.bytes[first + i] = 0xFF;
    chip.dirty = true;
}

// Programming can only clear bits; a failing program leaves the byte.
void FlashModel::program(uint32_t address, uint8_t v, uint64_t us) {
    startOp(us);
    chip.pollByte = v;
    address %= uint32_t(chip.bytes.size());
    chip.lastProgrammed = address & ~3u;
    if (faultOnChip("program-fail")) return;
    uint8_t& cell = chip.bytes[address];
    cell &= v;
    chip.dirty = true;
}

// ---- Parallel parts -----------------------------------------------------------

uint32_t FlashModel::readData(AdapterModel& m) {
    const FlashPart* p = chip.part;
    if (p && p->bus == FlashBus::Pulsed) return readPulsed(m.load(kFlashAddress, 4));
    if (!p || p->bus != FlashBus::Parallel) return 0xFF;  // nothing drives the data lines
    catchUp();
    uint32_t address = m.load(kFlashAddress, 4);
    // Data polling: bit 7 shows the complement of the final value.
    if (chip.busy) return uint8_t(chip.pollByte ^ 0x80);
    if (chip.autoselect) {
        switch (address & 0xFF) {
            case 0: return p->maker;
            case 1: return p->device;
            default: return 0;  // sector protection: none
        }
    }
    address %= uint32_t(chip.bytes.size());
    flushBeforeRead(address);
    return chip.bytes[address];
}

void FlashModel::writeData(AdapterModel& m, uint8_t v) {
    const FlashPart* p = chip.part;
    if (p && p->bus == FlashBus::Pulsed) return writePulsed(m.load(kFlashAddress, 4), v);
    if (!p || p->bus != FlashBus::Parallel) return;
    catchUp();
    uint32_t address = m.load(kFlashAddress, 4) % uint32_t(chip.bytes.size());
    if (chip.busy) {
        // A reset ends a failed operation; during a sector erase further
        // sectors may still be named.
        if (chip.hung && v == 0xF0) {
            chip.busy = chip.hung = chip.eraseArmed = false;
            chip.cycle = 0;
        } else if (chip.eraseArmed && v == 0x30 && !chip.hung) {
            uint32_t sector = address / p->sectorSize * p->sectorSize;
            eraseRange(sector, p->sectorSize, kParallelEraseUs);
        }
        return;
    }
    chip.eraseArmed = false;
    if (chip.programNext) {
        chip.programNext = false;
        program(address, v, kParallelProgramUs);
        return;
    }
    if (v == 0xF0) {
        chip.cycle = 0;
        chip.autoselect = false;
        return;
    }
    bool erasing = chip.cycle >= 3;
    unsigned step = chip.cycle % 3;
    if (step == 0) {
        chip.cycle = v == 0xAA && address == kUnlock1 ? chip.cycle + 1 : 0;
        return;
    }
    if (step == 1) {
        chip.cycle = v == 0x55 && address == kUnlock2 ? chip.cycle + 1 : 0;
        return;
    }
    chip.cycle = 0;
    if (erasing) {
        if (v == 0x10 && address == kUnlock1) {
            eraseRange(0, uint32_t(chip.bytes.size()), kParallelEraseUs);
        } else if (v == 0x30) {
            eraseRange(address / p->sectorSize * p->sectorSize, p->sectorSize, kParallelEraseUs);
            chip.eraseArmed = true;  // more sectors may follow
        }
        return;
    }
    if (address != kUnlock1) return;
    if (v == 0x90) chip.autoselect = true;
    if (v == 0xA0) chip.programNext = true;
    if (v == 0x80) chip.cycle = 3;  // erase set-up: unlocked again, then the erase command
}

}  // namespace sim

// The adapter's flash PROM: the chip the description names (sim/flash_parts.cpp
// holds the parts as data) and the two ways the host reaches it.
//
//   - Parallel flash (boards before the second generation): "Flash-Prom
//     Address" (0x0120, 17 bits) selects a byte, "Flash-Prom Data Port"
//     (0x0124) reads or writes it. The parts take the JEDEC command set:
//     unlock cycles 0xAA at 0x5555 and 0x55 at 0x2AAA, then the command at
//     0x5555 (0x90 autoselect: manufacturer at 0, device at 1; 0xA0 program
//     the next byte written; 0x80 erase set-up, unlocked again, then 0x10
//     at 0x5555 erases the chip or 0x30 at any address its sector); 0xF0
//     anywhere returns to reading. While a program or erase runs, a read
//     gives bit 7 inverted from the final value (data polling).
//   - SPI flash behind the SPI controller (second generation): control
//     0x0060 (bits 16-19 command, 28 the read-id command sends an address,
//     30 busy; bit 0-7 the status byte after a read-status command),
//     address 0x0064, data 0x0068, identifier 0x006C (vendor in the high
//     byte, device in the low byte), and the opcodes the controller sends
//     per command in 0x0078 (byte 1 read, 2 read id, 3 read status) and
//     0x007C (byte 0 write enable, 1 program, 2 sector erase, 3 chip erase).
//     The part answers the opcodes of its own command set; write enable
//     arms one program or erase; status bit 0 is write-in-progress.
//
// Program only clears bits, erase sets a sector or the chip to 0xFF, and
// both take time on the platform clock. The contents are non-volatile:
// "flash-<adapter>.bin" in the state directory, written atomically when an
// erase has finished, and after programs once the host reads elsewhere than
// the dword it just programmed (a whole image is written out once, at the
// verify that follows it, not at every byte).
//
// Faults: "<adapter>.flash.erase-fail" (an erase leaves the cells as they
// were and does not finish in time: a parallel part stays busy until the
// reset command, as one that exceeded its time limit does; an SPI part,
// which has no reset, stays busy for kFailedSpiEraseUs) and
// "<adapter>.flash.program-fail" (a program runs its time but the byte
// keeps its old value).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/description.h"

namespace sim {

class AdapterModel;
struct Reg;

enum class FlashBus : uint8_t { Parallel, Spi };

// A failing SPI erase keeps the part busy for this long: beyond every
// part's data-sheet maximum.
constexpr uint64_t kFailedSpiEraseUs = 8000000;

// A flash part as its data sheet gives it.
struct FlashPart {
    const char* name;
    FlashBus bus;
    uint8_t maker, device;
    uint32_t sectorSize, sectors;
    // SPI parts: the read-id opcode they answer, whether it is followed by
    // address bytes, and their erase opcodes; SST parts program one byte
    // at a time and power on write-protected.
    uint8_t readIdOp, sectorEraseOp, chipEraseOp;
    bool idWithAddress;
    bool sst;
    uint32_t size() const { return sectorSize * sectors; }
};

// The part of the given name (case does not matter), null when unknown.
const FlashPart* flashPartNamed(const std::string& name);

// The chip with its state. Busy operations finish when the clock has
// passed their end (catch-up at every access).
struct FlashChip {
    const FlashPart* part = nullptr;
    std::vector<uint8_t> bytes;
    std::string file;  // its state file, empty: not persisted
    std::string faultPrefix;
    bool dirty = false;
    // The dword last programmed: reads of it check a program (and do not
    // write the contents out each time); a read elsewhere does.
    uint32_t lastProgrammed = ~0u;

    // Parallel command state.
    uint8_t cycle = 0;  // unlock sequence progress
    bool autoselect = false, programNext = false, eraseArmed = false;
    // SPI status and protection.
    bool writeEnabled = false, statusWriteEnabled = false;
    uint8_t protect = 0;  // block protection bits 2-3 of the status
    // The operation in flight.
    bool busy = false, hung = false;
    bool erasing = false;  // the operation in flight is an erase that changes the cells
    uint64_t doneUs = 0;
    uint8_t pollByte = 0;  // the final value of the byte being programmed
};

class FlashModel {
public:
    explicit FlashModel(const AdapterDesc& a);
    ~FlashModel();
    // Loads the persisted contents (or an erased chip) from `file`.
    void attachState(const std::string& file);
    void catchUp();
    // Writes the contents out when they changed.
    void flush();
    // Before the array is read at `address`: the contents are written out
    // once the host has gone on from programming to reading elsewhere.
    void flushBeforeRead(uint32_t address);

    // The register functions (bound by name in bindFlashRegister).
    uint32_t readData(AdapterModel& m);
    void writeData(AdapterModel& m, uint8_t v);
    uint32_t readSpiControl(AdapterModel& m, const Reg& r);
    void writeSpiControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes);

    FlashChip chip;
    uint32_t spiStatus = 0;  // the status byte the last read-status command fetched
    uint64_t spiBusyUntil = 0;

private:
    bool faultOnChip(const char* what) const;
    void startOp(uint64_t us);
    void eraseRange(uint32_t first, uint32_t length, uint64_t us);
    void program(uint32_t address, uint8_t v, uint64_t us);
    void spiCommand(AdapterModel& m, unsigned command);
};

// Binds the flash registers' functions (called for every register).
void bindFlashRegister(Reg& r);

}  // namespace sim

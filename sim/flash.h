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
//   - SPI flash behind the built-in loader (chips 0xB1/0xB2): "loader
//     control" (0x0128) bit 19 routes the configuration space's VPD data
//     window (0x52 address with the flag in bit 15, 0x54 data; mirrored at
//     0x03D2/0x03D4) from the VPD EEPROM to the flash, a dword per
//     transfer: window address w is flash dword ((w & 3) << 13) | (w >> 2),
//     the two low bits choosing the 32 KB block. A read transfer (flag
//     written 0) sets the flag when the data is there, a write transfer
//     (flag 1) programs the dword and clears it. Writing bit 15 with the
//     block in bits 22-23 erases that 32 KB block; bit 0 reads 1 while it
//     runs. The loader handles the part's own commands itself.
//   - The 28F010 family (parallel, no unlock cycles): every write to the
//     data port is a command, 0x00 read, 0x90 identifier (manufacturer at
//     0, device at 1), 0xFF twice reset; 0x20 twice starts an erase pulse
//     on the whole chip and 0x40 then the byte a program pulse, each
//     running until the next command is written; 0xA0 (erase verify) and
//     0xC0 (program verify) make the next read show the cell at the
//     address the command was written to. The cells erase once their erase
//     pulses since the last program add up to the part's erase time; a
//     program pulse shorter than the part's program time leaves the cell.
//
// Program only clears bits, erase sets a sector or the chip to 0xFF, and
// both take time on the platform clock. The contents are non-volatile:
// "flash-<adapter>.bin" in the state directory, replaced atomically once
// the host, after programming, reads the array below the dword it
// programmed last (the verify that follows a load), so that a whole load
// (erase and program) is one replacement of the file and a process killed
// within it leaves the old contents. Changes no such read follows (an erase
// on its own) are written when the machine is replaced or the process
// ends normally.
//
// Faults: "<adapter>.flash.erase-fail" (an erase leaves the cells as they
// were and does not finish in time: a JEDEC part stays busy until the
// reset command, as one that exceeded its time limit does; an SPI part,
// which has no reset, stays busy for kFailedSpiEraseUs; on a 28F010-family
// part an erase pulse has no effect) and "<adapter>.flash.program-fail" (a
// program, or a 28F010 program pulse, runs its time but the byte keeps its
// old value).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/cfgspace.h"
#include "sim/description.h"

namespace sim {

class AdapterModel;
struct Reg;

// Parallel parts take the JEDEC command set, unless they are of the 28F010
// family (Pulsed).
enum class FlashBus : uint8_t { Parallel, Pulsed, Spi };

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
    // 28F010 family: the erase time the cells need in all (the sum of the
    // pulses) and a program pulse's.
    uint64_t eraseUs = 0, programUs = 0;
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
    // The dword last programmed since the contents were written out or
    // erased: a read below it ends the programming (sim/flash.h, above).
    uint32_t lastProgrammed = 0;

    // Parallel command state.
    uint8_t cycle = 0;  // unlock sequence progress
    bool autoselect = false, programNext = false, eraseArmed = false;
    // SPI status and protection.
    bool writeEnabled = false, statusWriteEnabled = false;
    uint8_t protect = 0;  // block protection bits 2-3 of the status
    // The operation in flight.
    bool busy = false, hung = false;
    uint64_t doneUs = 0;
    uint8_t pollByte = 0;  // the final value of the byte being programmed

    // 28F010 family: the command in effect, where it was written, when its
    // pulse began, and the erase time the cells have had.
    uint8_t pulsedCommand = 0x00;
    uint32_t pulsedAddress = 0;
    uint64_t pulseStartUs = 0, erasedForUs = 0;
    uint8_t programValue = 0;

    // The built-in loader (chips 0xB1/0xB2; it reaches only an SPI part).
    bool loader = false;
    bool loaderWindow = false;  // "loader control" bit 19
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
    uint32_t readLoaderControl(AdapterModel& m, const Reg& r);
    void writeLoaderControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes);
    // The configuration space's VPD window: the loader's while it routes
    // it to the flash, else the EEPROM's.
    VpdStore* window(VpdStore* eeprom);
    uint32_t loaderRead32(uint32_t windowAddress);
    void loaderWrite32(uint32_t windowAddress, uint32_t value);

    FlashChip chip;
    uint32_t spiStatus = 0;  // the status byte the last read-status command fetched
    uint64_t spiBusyUntil = 0;

private:
    std::unique_ptr<VpdStore> window_;  // the loader's view of the window
    bool loaderHasPart() const;
    uint32_t readPulsed(uint32_t address);
    void writePulsed(uint32_t address, uint8_t v);
    void endPulse();
    bool faultOnChip(const char* what) const;
    void startOp(uint64_t us);
    void eraseRange(uint32_t first, uint32_t length, uint64_t us);
    void program(uint32_t address, uint8_t v, uint64_t us);
    void spiCommand(AdapterModel& m, unsigned command);
};

// Binds the flash registers' functions (called for every register).
void bindFlashRegister(Reg& r);

// Writes out the contents every flash model holds unwritten: when a machine
// is replaced, and at the normal end of the process.
void flushAllFlash();

}  // namespace sim

// The SPI controller of the second-generation chips and the SPI flash
// behind it (sim/flash.h), and the binding of the flash registers.
#include <cstring>

#include "platform/clock.h"
#include "sim/adapter.h"
#include "sim/flash.h"

namespace sim {
namespace {

// The control register carries the command number. The address, data and id registers hold its
// operands and its result.
constexpr uint32_t kSpiControl = 0x0060, kSpiAddress = 0x0064, kSpiData = 0x0068, kSpiId = 0x006C;
// Each byte of these two registers holds the opcode for one command. In kSpiOpcodes1, byte 1
// serves command 0x9, byte 2 serves 0xA and byte 3 serves 0xB. In kSpiOpcodes2, bytes 0 to 3 serve
// 0xC to 0xF in that order.
constexpr uint32_t kSpiOpcodes1 = 0x0078, kSpiOpcodes2 = 0x007C;
constexpr uint32_t kCommandShift = 16, kCommandMask = 0xFu << 16;
constexpr uint32_t kIdWithAddress = 1u << 28, kControllerBusy = 1u << 30;
// Only these bits are kept from a host write. The busy flag and the status bits are added on each
// read, so a host cannot set them by writing.
constexpr uint32_t kControlWritable = kCommandMask | kIdWithAddress;
// The opcodes every part shares.
constexpr uint8_t kOpRead = 0x03, kOpProgram = 0x02, kOpWriteEnable = 0x06, kOpReadStatus = 0x05;
constexpr uint8_t kOpWriteStatus = 0x01, kOpEnableWriteStatus = 0x50;
constexpr uint8_t kStatusBusy = 0x01, kStatusWriteEnabled = 0x02, kStatusProtect = 0x0C;
// Bus time of one command on the serial wire, and the parts' own times.
constexpr uint64_t kCommandUs = 2;
constexpr uint64_t kProgramUs = 50, kSstProgramUs = 20;
constexpr uint64_t kSectorEraseUs = 500000, kSstSectorEraseUs = 25000;
constexpr uint64_t kChipEraseUs = 2000000, kSstChipEraseUs = 100000;

// Byte n counted from the low end: byteOf(0x12345678, 1) is 0x56.
uint8_t byteOf(uint32_t v, unsigned n) { return uint8_t(v >> (8 * n)); }

}  // namespace

// The status bits come from spiStatus, which command 0xB fills. Reading the register does not
// itself ask the part again, so a host that polls the part has to repeat 0xB.
uint32_t FlashModel::readSpiControl(AdapterModel& m, const Reg& r) {
    catchUp();
    uint32_t v = m.stored(r) & kControlWritable;
    if (plat::clockPeekUs() < spiBusyUntil) v |= kControllerBusy;
    return v | spiStatus;
}

void FlashModel::writeSpiControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    // Bits outside the written lanes keep their stored value, so a narrow write leaves the rest of
    // the register alone.
    m.store(r, (m.stored(r) & ~(kControlWritable & lanes)) | (v & kControlWritable & lanes));
    unsigned command = (m.stored(r) & kCommandMask) >> kCommandShift;
    // A command starts when the write touches its field, even if the number is the one already
    // stored. 0x000D0000 starts command 0xD; numbers below 0x9 are stored but start nothing.
    if ((lanes & kCommandMask) && command >= 0x9) spiCommand(m, command);
}

// The controller sends the opcode its registers hold for the command; the
// part acts on the opcodes of its own set and ignores the rest. While a
// program or erase runs the part answers nothing but a status read.
void FlashModel::spiCommand(AdapterModel& m, unsigned command) {
    catchUp();
    // The controller is busy for its bus time whether or not a part answers, so this is set before
    // the early returns below.
    spiBusyUntil = plat::clockPeekUs() + kCommandUs;
    const FlashPart* p = chip.part;
    if (!p || p->bus != FlashBus::Spi) {
        if (command == 0xA) m.save(kSpiId, 2, 0xFFFF);  // nothing answers: the line stays high
        return;
    }
    uint32_t op1 = m.load(kSpiOpcodes1, 4), op2 = m.load(kSpiOpcodes2, 4);
    // Addresses wrap at the part's size: with 0x20000 bytes, 0x20010 selects byte 0x10.
    uint32_t address = m.load(kSpiAddress, 4) % uint32_t(chip.bytes.size());
    uint32_t data = m.load(kSpiData, 4);
    // The status read comes before the busy test, as it is how a host learns that a program or
    // erase has ended. With another opcode in byte 3, spiStatus keeps its last value.
    if (command == 0xB) {
        if (byteOf(op1, 3) == kOpReadStatus)
            spiStatus = (chip.busy ? kStatusBusy : 0) | (chip.writeEnabled ? kStatusWriteEnabled : 0) | chip.protect;
        return;
    }
    if (chip.busy) return;
    switch (command) {
        case 0x9:
            if (byteOf(op1, 1) == kOpRead) {
                flushBeforeRead(address);
                uint32_t v = 0;
                // The byte at the lowest address lands in the low byte of the data register. A
                // read that starts near the end of the part continues at its first byte.
                for (unsigned k = 0; k < 4; ++k) v |= uint32_t(chip.bytes[(address + k) % chip.bytes.size()]) << (8 * k);
                m.save(kSpiData, 4, v);
            } else if (byteOf(op1, 1) == kOpWriteStatus && (chip.writeEnabled || chip.statusWriteEnabled)) {
                // Only bits 2 and 3 of the data reach the part. Either kind of enable admits the
                // write, and both are used up by it. A value other than zero here blocks every
                // later program and erase until it is written back to zero.
                chip.protect = byteOf(data, 0) & kStatusProtect;
                chip.writeEnabled = chip.statusWriteEnabled = false;
            }
            return;
        case 0xA: {
            // Both the opcode and the with-address flag must match what the part expects;
            // otherwise the id reads as 0xFFFF, the same as with no part at all.
            bool answers = byteOf(op1, 2) == p->readIdOp && ((m.load(kSpiControl, 4) & kIdWithAddress) != 0) == p->idWithAddress;
            // The maker goes in the high byte: maker 0x12 and device 0x34 read as 0x1234.
            m.save(kSpiId, 2, answers ? uint32_t(p->maker) << 8 | p->device : 0xFFFF);
            return;
        }
        case 0xC:
            if (byteOf(op2, 0) == kOpWriteEnable) chip.writeEnabled = true;
            if (byteOf(op2, 0) == kOpEnableWriteStatus && p->sst) chip.statusWriteEnabled = true;
            return;
        default:
            break;
    }
    // Program and erase need write enable, which each of them uses up; a
    // protected part ignores them.
    bool enabled = chip.writeEnabled && chip.protect == 0;
    // Cleared before the opcode is compared, so a command whose opcode does not fit the part also
    // uses up the enable.
    chip.writeEnabled = false;
    if (!enabled) return;
    if (command == 0xD && byteOf(op2, 1) == kOpProgram) {
        // These parts take one byte per command, the low byte of the data; the others take all
        // four, low byte first.
        if (p->sst) {
            program(address, byteOf(data, 0), kSstProgramUs);
        } else {
            for (unsigned k = 0; k < 4; ++k) program(address + k, byteOf(data, k), kProgramUs);
        }
    } else if (command == 0xE && byteOf(op2, 2) == p->sectorEraseOp) {
        // The division rounds down to the sector's start: address 0x12345 with 0x1000-byte sectors
        // erases from 0x12000.
        eraseRange(address / p->sectorSize * p->sectorSize, p->sectorSize, p->sst ? kSstSectorEraseUs : kSectorEraseUs);
    } else if (command == 0xF && byteOf(op2, 3) == p->chipEraseOp) {
        eraseRange(0, uint32_t(chip.bytes.size()), p->sst ? kSstChipEraseUs : kChipEraseUs);
    }
}

namespace {

uint32_t readDataPort(AdapterModel& m, const Reg&) { return m.flash.readData(m); }
void writeDataPort(AdapterModel& m, const Reg&, uint32_t v, uint32_t lanes) {
    // The port is one byte wide, so a write that misses the low lane has no effect.
    if (lanes & 0xFF) m.flash.writeData(m, uint8_t(v));
}
uint32_t readControl(AdapterModel& m, const Reg& r) { return m.flash.readSpiControl(m, r); }
void writeControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) { m.flash.writeSpiControl(m, r, v, lanes); }
uint32_t readLoader(AdapterModel& m, const Reg& r) { return m.flash.readLoaderControl(m, r); }
void writeLoader(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) { m.flash.writeLoaderControl(m, r, v, lanes); }

struct FlashFunctions {
    const char* name;
    uint32_t (*read)(AdapterModel&, const Reg&);
    void (*write)(AdapterModel&, const Reg&, uint32_t, uint32_t);
};

// The names are the keys that bindFlashRegister compares, so they must equal the register table's
// spelling exactly.
const FlashFunctions kFlashFunctions[] = {
    {"Flash-Prom Data Port", readDataPort, writeDataPort},
    {"SPI EPROM Control", readControl, writeControl},
    {"loader control", readLoader, writeLoader},
};

}  // namespace

// A register whose name is not in the table keeps the functions it came with.
void bindFlashRegister(Reg& r) {
    for (const FlashFunctions& f : kFlashFunctions)
        if (std::strcmp(f.name, r.name) == 0) {
            r.read = f.read;
            r.write = f.write;
        }
}

}  // namespace sim

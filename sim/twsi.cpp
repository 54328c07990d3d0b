/*
 * Carries register accesses to the LM80 by two routes. Software port writes become clock and data
 * edges that step the slave state machine held in `wire`, while a control register write starts a
 * timed transfer that catchUp finishes once the platform clock reaches its due time. Both routes
 * end in the same lm80 object and so share its pointer and registers. Results return through the
 * register store and the interrupt sources; catchUp has to run for a transfer to finish or for the
 * sensor's interrupt level to reach its source.
 */
#include "sim/twsi.h"

#include <cstring>

#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/adapter.h"
#include "sim/faults.h"

namespace sim {
namespace {

constexpr uint32_t kSwClock = 0x01, kSwData = 0x02, kSwDataEnable = 0x04;
constexpr uint32_t kCtlStop = 0x01, kCtlWrite = 0x80000000u;
constexpr uint64_t kBitUs = 10;  // 100 kHz
constexpr unsigned kByteBits = 9;  // eight data bits and the acknowledge
constexpr uint32_t kIrqSensorXmac = 1u << 23;
constexpr uint32_t kHwErrSensor = 1u << 12, kHwErrSensor2 = 1u << 28;

struct Fields {
    uint8_t device;
    uint8_t reg;  // the LM80's pointer is 8 bits wide
    unsigned bytes;
};

Fields fieldsOf(uint32_t v) {
    // Size codes 0 to 2 mean one to three bytes and every code from 3 up means four: code 1 gives
    // 2 bytes, code 6 gives 4. This keeps the byte loops inside the 32-bit data register.
    unsigned size = (v >> 1) & 7;
    return {uint8_t((v >> 9) & 0x7F), uint8_t((v >> 16) & 0xFF), size >= 3 ? 4u : size + 1};
}

uint32_t twsiIrqBit(const AdapterModel& m) {
    return m.personality().family == Family::Gmac2 ? regmap::kIrqTwsi2 : regmap::kIrqTwsi;
}

// Bus time of a transfer: start, device and register address, the data
// bytes, stop; a read addresses the device again after a repeated start.
uint64_t busTimeUs(bool write, unsigned bytes) {
    // A one-byte write takes 1 + 27 + 1 = 29 bits, 290 us; a one-byte read takes 1 + 18 + 1 + 18 +
    // 1 = 39 bits, 390 us.
    unsigned bits = write ? 1 + kByteBits * (2 + bytes) + 1 : 1 + kByteBits * 2 + 1 + kByteBits * (1 + bytes) + 1;
    return bits * kBitUs;
}

}  // namespace

TwsiBus::TwsiBus(const AdapterDesc& a)
    : lm80(a.sensors, a.family, a.name), hasSensors_(!a.sensors.empty()) {}

void TwsiBus::powerOn() {
    lm80.powerOn();
    chipReset();
}

void TwsiBus::chipReset() {
    wire = TwsiWire{};
    transfer = TwsiTransfer{};
    lineActive_ = false;  // the reset cleared the sources; the line is looked at again
}

// Evaluated at each call and not stored, so the fault is looked up again for every address byte
// and transfer.
bool TwsiBus::lm80There(const AdapterModel& m) const { return hasSensors_ && !m.faultOn(".lm80.absent"); }

// ---- the software port -------------------------------------------------------

uint32_t TwsiBus::readSoftware(const AdapterModel& m, const Reg& r) const {
    // Bit 1 comes from the wire and not from the stored value, so the host sees the device's
    // acknowledge and data bits.
    return (m.stored(r) & (kSwClock | kSwDataEnable)) | (wire.level() ? kSwData : 0);
}

void TwsiBus::writeSoftware(AdapterModel& m, const Reg& r, uint32_t v) {
    v &= r.writable;
    m.store(r, v);
    const bool clock = (v & kSwClock) != 0;
    // With the output disabled the line is released and counts as high, whatever bit 1 says.
    const bool high = (v & kSwDataEnable) == 0 || (v & kSwData) != 0;
    if (wire.clock && !clock) {
        wire.clock = false;
        // The device reacts to the edge first and the host's new level follows with the clock
        // already low, so a write that moves both lines is not taken for a start or stop.
        clockFalls(m);
        wire.masterHigh = high;
        return;
    }
    if (!wire.clock && clock) {
        // Data goes first so that clockRises samples the level written together with the edge.
        wire.masterHigh = high;
        wire.clock = true;
        clockRises(m);
        return;
    }
    // Compares the combined level: while the device holds the line low, a change by the host is
    // invisible and makes neither start nor stop.
    const bool before = wire.level();
    wire.masterHigh = high;
    if (!wire.clock || before == wire.level()) return;
    if (wire.level()) {
        wire.phase = TwsiWire::Idle;  // stop
        wire.slaveLow = false;
    } else {
        started();
    }
}

void TwsiBus::started() {
    wire.phase = TwsiWire::Address;
    wire.shift = 0;
    wire.bits = 0;
    wire.slaveLow = false;
    // A repeated start also lands here. The LM80's own pointer is left alone, so a read that
    // follows continues at the register selected before it.
    wire.pointerSet = false;
}

// The host samples while the clock is high; the device takes bits then.
void TwsiBus::clockRises(const AdapterModel&) {
    switch (wire.phase) {
    case TwsiWire::Address:
    case TwsiWire::Receive:
        if (wire.bits < 8) {
            wire.shift = uint8_t(wire.shift << 1 | (wire.level() ? 1 : 0));
            ++wire.bits;
        }
        break;
    case TwsiWire::MasterAck:
        wire.masterAcked = !wire.level();
        break;
    default:
        break;
    }
}

// The device changes the data line only while the clock is low.
void TwsiBus::clockFalls(const AdapterModel& m) {
    auto present = [this] {
        // Highest bit first: 0xA0 puts high, low, high and then five lows on the line.
        wire.slaveLow = (wire.txByte & (0x80 >> wire.txBits)) == 0;
        ++wire.txBits;
    };
    auto loadByte = [this, &present] {
        // Fetched on the falling edge that ends an acknowledge; the first bit goes out at once
        // because the host samples it at the next rising edge.
        wire.txByte = lm80.readByte();
        wire.txBits = 0;
        wire.phase = TwsiWire::Transmit;
        present();
    };
    switch (wire.phase) {
    case TwsiWire::Address:
        if (wire.bits < 8) break;
        // The upper seven bits are the address, the lowest the direction: 0x28 arrives as 0x50 for
        // a write and 0x51 for a read.
        if ((wire.shift >> 1) == kLm80Address && lm80There(m)) {
            wire.reading = (wire.shift & 1) != 0;
            wire.slaveLow = true;
            wire.phase = TwsiWire::AddressAck;
        } else {
            wire.phase = TwsiWire::Idle;  // not ours: no acknowledge
        }
        break;
    case TwsiWire::Receive:
        if (wire.bits < 8) break;
        // The first byte after a write address selects the register; later ones are data.
        if (wire.pointerSet) {
            lm80.writeByte(wire.shift);
        } else {
            lm80.setPointer(wire.shift);
            wire.pointerSet = true;
        }
        wire.slaveLow = true;
        wire.phase = TwsiWire::ReceiveAck;
        break;
    case TwsiWire::AddressAck:
        wire.slaveLow = false;
        if (wire.reading) {
            loadByte();
            break;
        }
        [[fallthrough]];
    case TwsiWire::ReceiveAck:
        wire.slaveLow = false;
        wire.phase = TwsiWire::Receive;
        wire.shift = 0;
        wire.bits = 0;
        break;
    case TwsiWire::Transmit:
        if (wire.txBits < 8) {
            present();
        } else {
            // Let go after the eighth bit, so that the host can drive its acknowledge on the ninth
            // clock.
            wire.slaveLow = false;
            wire.phase = TwsiWire::MasterAck;
        }
        break;
    case TwsiWire::MasterAck:
        if (wire.masterAcked)
            loadByte();
        else
            wire.phase = TwsiWire::Idle;
        break;
    case TwsiWire::Idle:
        break;
    }
}

// ---- the controller ----------------------------------------------------------

void TwsiBus::writeControl(AdapterModel& m, const Reg& r, uint32_t v) {
    // Returns before the store, so the other bits of a value with the stop bit are ignored.
    if (v & kCtlStop) {
        transfer.active = false;  // abandoned; the flag stays as it is
        return;
    }
    m.store(r, v & r.writable);
    const Fields f = fieldsOf(v);
    transfer.active = true;
    transfer.write = (v & kCtlWrite) != 0;
    // Decided once, at the start. Without an acknowledge the transfer stays active until a stop or
    // the next control write replaces it.
    transfer.acknowledged = f.device == kLm80Address && lm80There(m);
    transfer.dueUs = plat::clockPeekUs() + busTimeUs(transfer.write, f.bytes);
    wire.phase = TwsiWire::Idle;  // the controller's start and stop end what the port began
    wire.slaveLow = false;
}

// Does all the device accesses at once, from the registers as they stand at completion and not as
// they were at the start.
void TwsiBus::complete(AdapterModel& m) {
    const uint32_t ctl = m.load(regmap::kTwsiControl, 4);
    const Fields f = fieldsOf(ctl);
    lm80.setPointer(f.reg);
    if (transfer.write) {
        const uint32_t data = m.load(regmap::kTwsiData, 4);
        // Lowest byte first: 0x1234 with two bytes sends 0x34, then 0x12.
        for (unsigned i = 0; i < f.bytes; ++i) lm80.writeByte(uint8_t(data >> (8 * i)));
        m.save(regmap::kTwsiControl, 4, ctl & ~kCtlWrite);
    } else {
        uint32_t data = 0;
        for (unsigned i = 0; i < f.bytes; ++i) data |= uint32_t(lm80.readByte()) << (8 * i);
        m.save(regmap::kTwsiData, 4, data);
        m.save(regmap::kTwsiControl, 4, ctl | kCtlWrite);
    }
    m.s.irqSource |= twsiIrqBit(m);
    transfer.active = false;
}

void TwsiBus::catchUp(AdapterModel& m) {
    if (transfer.active && transfer.acknowledged && !m.faultOn(".twsi.stuck") && plat::clockPeekUs() >= transfer.dueUs)
        complete(m);
    driveSensorLine(m);
}

// The LM80's interrupt output is a level: the XMAC boards wire it to the
// external interrupt source (bit 23), the others to the hardware-error
// source of the sensor (bit 12; bit 28 on the second generation), each set
// while the output is active.
void TwsiBus::driveSensorLine(AdapterModel& m) {
    const bool active = lm80.outputEnabled() && lm80There(m) && lm80.interruptLine();
    // The bit is cleared once, when the line goes inactive; after that an idle line leaves the
    // source alone.
    if (!active && !lineActive_) return;
    lineActive_ = active;
    const Family family = m.personality().family;
    uint32_t& source = family == Family::Xmac ? m.s.irqSource : m.s.hwErrSource;
    const uint32_t bit = family == Family::Xmac ? kIrqSensorXmac : family == Family::Gmac2 ? kHwErrSensor2 : kHwErrSensor;
    // Held while the line is active, whatever acknowledges the source.
    source = active ? source | bit : source & ~bit;
}

// ---- the register functions ----------------------------------------------------

namespace {

uint32_t readControl(AdapterModel& m, const Reg& r) { return m.stored(r) & ~kCtlStop; }
void writeControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    // Lanes left out keep their stored bits, bit 31 included, so a narrow write may take its
    // direction from the stored value and still starts a transfer.
    m.twsi.writeControl(m, r, (m.stored(r) & ~lanes) | (v & lanes));
}
void writeIrq(AdapterModel& m, const Reg&, uint32_t v, uint32_t lanes) {
    if (v & lanes & 1) m.s.irqSource &= ~twsiIrqBit(m);
}
uint32_t readSoftware(AdapterModel& m, const Reg& r) { return m.twsi.readSoftware(m, r); }
void writeSoftware(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes) {
    // A write that misses the low byte must not move the lines.
    if (lanes & 0xFF) m.twsi.writeSoftware(m, r, v);
}

struct TwsiFunctions {
    const char* name;
    uint32_t (*read)(AdapterModel&, const Reg&);
    void (*write)(AdapterModel&, const Reg&, uint32_t, uint32_t);
};
const TwsiFunctions kTwsiFunctions[] = {
    {"TWSI Control", readControl, writeControl},
    {"TWSI IRQ", nullptr, writeIrq},
    {"TWSI Software", readSoftware, writeSoftware},
};

}  // namespace

// A null entry leaves the register's existing function in place. "TWSI Data" is not in the table
// and gives false; complete reaches its contents through load and save.
bool bindTwsiRegister(Reg& r) {
    for (const TwsiFunctions& f : kTwsiFunctions) {
        if (std::strcmp(f.name, r.name) != 0) continue;
        if (f.read) r.read = f.read;
        if (f.write) r.write = f.write;
        return true;
    }
    return false;
}

}  // namespace sim

// The adapter's two-wire serial interface (TWSI) and what hangs on it: the
// LM80 hardware monitor of boards that describe sensors.
//
// Two ways onto the bus, as the chip has them:
//   - "TWSI Software" (0x016C, 8 bits): the lines themselves. Bit 0 drives
//     the clock, bit 2 enables the data output and bit 1 is the level it
//     drives; a read gives bits 0 and 2 as written and in bit 1 the data
//     line's level (high unless someone pulls it low: open drain). The
//     devices see starts, stops, bits and acknowledges on the wire as a
//     two-wire slave does. A write that moves both lines moves the data line
//     while the clock is low (after a falling, before a rising clock).
//   - the controller: "TWSI Data" (0x0164) and "TWSI Control" (0x0160):
//     bits 16-30 register address, 9-15 device address, 4 burst, 1-3 size
//     (size + 1 bytes of the data register, at most four), bit 0 stop (ends
//     a transfer in flight; reads 0). Writing the control register with bit
//     31 set writes the data register's bytes to the device, with bit 31
//     clear reads from it; bit 31 then flips when the transfer is done (a
//     write reads 0, a read 1 with the bytes in the data register) and the
//     TWSI interrupt source is raised (bit 25, bit 26 on the second
//     generation) until 1 is written to "TWSI IRQ" (0x0168). A transfer
//     takes its bus time at 100 kHz on the platform clock. The controller
//     has no error flag: a transfer the device does not acknowledge never
//     completes, and the host ends it with the stop bit.
// The LM80's interrupt output drives a source of the chip while it is
// active: the external interrupt (bit 23) on XMAC boards, else the sensor's
// hardware-error bit (12; 28 on the second generation).
// Faults: "<adapter>.twsi.stuck" (the controller never completes a
// transfer), "<adapter>.lm80.absent" (no LM80: nothing acknowledges 0x28),
// "<adapter>.lm80.no-irq" (its interrupt output never becomes active),
// "<adapter>.lm80.out-of-range" (its voltage inputs read 0 V).
// A board without described sensors carries no LM80.
#pragma once
#include <cstdint>
#include <string>

#include "sim/description.h"
#include "sim/lm80.h"

namespace sim {

class AdapterModel;
struct Reg;

// The bit-level view of the bus: the lines and the slave's progress.
struct TwsiWire {
    enum Phase : uint8_t { Idle, Address, AddressAck, Receive, ReceiveAck, Transmit, MasterAck };
    bool clock = true;       // released after reset: both lines idle high
    bool masterHigh = true;  // the level the host drives (released = high)
    bool slaveLow = false;   // the device pulls the data line low
    Phase phase = Idle;
    uint8_t shift = 0, bits = 0;
    bool reading = false, pointerSet = false, masterAcked = false;
    uint8_t txByte = 0, txBits = 0;
    bool level() const { return masterHigh && !slaveLow; }
};

// A controller transfer in flight.
struct TwsiTransfer {
    bool active = false;
    bool write = false;
    bool acknowledged = false;
    uint64_t dueUs = 0;
};

class TwsiBus {
public:
    explicit TwsiBus(const AdapterDesc& a);
    void powerOn();
    // A chip reset: the controller and the software port start again; the
    // LM80 is a chip of its own and keeps its registers.
    void chipReset();
    // Completes a transfer whose bus time has passed (clock read only then).
    void catchUp(AdapterModel& m);

    // The register functions (bound by name in bindTwsiRegister).
    uint32_t readSoftware(const AdapterModel& m, const Reg& r) const;
    void writeSoftware(AdapterModel& m, const Reg& r, uint32_t v);
    void writeControl(AdapterModel& m, const Reg& r, uint32_t v);

    Lm80 lm80;
    TwsiWire wire;
    TwsiTransfer transfer;

private:
    bool lm80There(const AdapterModel& m) const;
    void started();
    void clockRises(const AdapterModel& m);
    void clockFalls(const AdapterModel& m);
    void complete(AdapterModel& m);
    void driveSensorLine(AdapterModel& m);

    bool hasSensors_;
    bool lineActive_ = false;
};

// Gives the TWSI registers their functions; false for any other register.
bool bindTwsiRegister(Reg& r);

}  // namespace sim

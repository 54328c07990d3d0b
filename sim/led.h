// The LEDs of the XMAC boards: the register functions of the ports' LED
// counters and the lamps as a user sees them (sim::adapterLeds in sim.h).
// The GMAC boards' LEDs sit on the GM PHY (phy.h), whose LED registers
// hold their values without driving a lamp.
#pragma once
#include <cstdint>

#include "sim/adapter.h"

namespace sim {

// "LED Count Control": bits 1/2 stop/start (stop wins when both are
// written); reads bit 0 set while the LED is lit.
uint32_t readLedCountControl(AdapterModel& m, const Reg& r);
void writeLedCountControl(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes);
// "LED Count Test": bits 1/2 test mode off/on (off wins), bit 0 counts
// the held value down by one step.
void writeLedCountTest(AdapterModel& m, const Reg& r, uint32_t v, uint32_t lanes);

}  // namespace sim

// The repeater station at the far end of a "repeater" cable, with the faults
// a real far end shows (the traffic generator shares them): frames dropped, sent back out of order, with their
// contents changed or a bad FCS, pause frames and short fragments among the
// echoes, and a link that goes away for a moment. Frames from the wake-up
// source are held back for the station's wake delay, as the engine's own
// repeater station holds them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class AdapterModel;

namespace wire {

// The source address of the wake-up frames (the engine's tests build them
// with it); the station sends such a frame back only after kWakeDelayUs.
constexpr uint8_t kWakeSource[6] = {0x02, 0x57, 0x41, 0x4B, 0x45, 0x01};
constexpr uint64_t kWakeDelayUs = 5000000;
// How long the line stays dark when the link flaps.
constexpr uint64_t kFlapDarkUs = 500000;

// A frame (FCS included) reached the station on the port's cable.
void repeaterTake(AdapterModel& m, unsigned port, std::vector<uint8_t>&& frame);
// A far end (this station, or the traffic generator of sim/wire_generator.h)
// puts a frame on the port's line, with the faults of the port's far end
// (the adapter's rep.* faults); `holdUs` non-zero holds it back that long.
// Called with the adapter's lock held.
void farEndSend(AdapterModel& m, unsigned port, std::vector<uint8_t>&& frame, uint64_t holdUs);
// Sends what the station holds back and is due now; ends a flap whose dark
// time is over. Called from the adapter's catch-up with its lock held.
void repeaterDue(AdapterModel& m);
// Frames held back by some station (the adapters keep catching up while so).
bool repeaterHolding();
// The station's line is dark (a flap) on this port.
bool repeaterDark(const std::string& adapter, unsigned port);

}  // namespace wire
}  // namespace sim

// The traffic generator/checker at the far end of a "generator" cable. Once
// started (sim::generatorStart) it sends numbered frames to the port at a
// steady pace while the port's link is up, and checks every frame the port
// sends back: its FCS, its contents, its addresses, its order, and that
// nothing comes back that a station must drop. What it sends passes through
// the port's far-end faults (the rep.* faults, sim/wire_repeater.h), so the
// line can lose, reorder and damage frames, add pause frames and short
// fragments, and go dark.
#pragma once
#include <cstdint>
#include <vector>

namespace sim {

class AdapterModel;

namespace wire {

// The generator's own address: the source of every frame it sends, and the
// destination a station gives the frames it answers to their sender.
constexpr uint8_t kGeneratorAddress[6] = {0x02, 0x47, 0x45, 0x4E, 0x00, 0x01};

// A frame (FCS included) the port sent reached the checker.
void generatorTake(AdapterModel& m, unsigned port, const std::vector<uint8_t>& frame);
// Sends the next frame of the adapter's runs when it is due. Called from the
// adapter's catch-up with its lock held.
void generatorDue(AdapterModel& m);
// Some run still has frames to send (the adapters keep catching up while so).
bool generatorSending();

}  // namespace wire
}  // namespace sim

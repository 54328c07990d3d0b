// The cables behind the ports: nothing, a wrap plug, the adapter's other
// port, a port of another adapter, a repeater station that returns each
// frame, the operator's cable (whatever the person at the bench plugged in
// last), or a peer a test attaches (sim/sim.h). Frames bound for another
// adapter wait in its inbox here (this file's own lock) until that adapter
// catches up, so no model ever takes another model's lock.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/operator.h"
#include "sim/phy.h"

namespace sim {

class AdapterModel;
class MacModel;

namespace wire {

// The source address of every frame the repeater station sends back.
constexpr uint8_t kRepeaterAddress[6] = {0x02, 0x52, 0x45, 0x50, 0x00, 0x01};

void attach(MacModel& mac);
void detach(MacModel& mac);
// What the far end of the port's cable sends on the line; `wrapped` when
// the port sees its own signal (wrap plug).
struct FarEnd {
    LineOffer offer;
    bool wrapped = false;
};
FarEnd farEnd(AdapterModel& m, unsigned port);
// The port's own line offer, for the far ends that read it; true when it
// changed (the cables' generation counts one up).
bool publish(MacModel& mac, unsigned port, const LineOffer& offer);
// Counts up whenever what a far end offers may have changed: an offer
// published, a station attached or gone, a test peer attached or detached,
// a cable re-plugged. The ports' links settle again when it moves.
uint64_t generation();
// A port's cable was changed (re-plugged): every link settles again.
void cablesChanged();
// A frame leaves the port on its cable (FCS included).
void send(AdapterModel& m, unsigned port, std::vector<uint8_t>&& frame);
// The port's cable carries no signal for now (the link.flap fault went off
// with a frame the port sent, or with one its partner port on the same
// board sent); the PHYs at both ends see no line.
bool lineDark(const AdapterModel& m, unsigned port, uint64_t nowUs);
// How long a loose cable stays dark after it lost a frame.
constexpr uint64_t kLooseCableDarkUs = 500000;
// Frames other adapters and test peers sent to this adapter's ports.
void takeInbox(AdapterModel& m);
// Frames wait in some adapter's inbox.
bool framesWaiting();
// The user confirmed a cabling prompt for this adapter, and the operator
// plugs what it asked for into the ports the description leaves to them: a
// wrap plug or a repeater station's cable into each, or one cable between
// ports A and B (only when both are the operator's). Called with the
// model's lock held; each line settles at the next catch-up.
void operatorConfirmed(AdapterModel& m, plat::CablingPrompt prompt);

}  // namespace wire
}  // namespace sim

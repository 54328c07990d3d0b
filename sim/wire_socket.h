// The cable between two processes: a port of this process's machine joined
// to a port of another's over a local socket (a "socket:<path>" cable). Each
// end publishes its PHY's line offer and sends its frames through the
// socket; what arrives waits here until the adapter catches up. Whichever
// end holds the lock file "<path>.lock" listens on the socket, the other
// connects; when either end goes away the other sees no signal on its line
// (its link goes down) and waits for the next process to take the far end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/phy.h"

namespace sim {

class AdapterModel;
class MacModel;

namespace wire {

// Opens (and closes) the cable's end for the adapter's port; the end's
// own thread keeps it joined.
void socketOpen(const MacModel& mac, unsigned port, const std::string& path);
void socketClose(const MacModel& mac, unsigned port);
// What the far end's PHY offers; no signal while nobody is at the far end.
LineOffer socketFarOffer(const MacModel& mac, unsigned port);
// This port's line offer, sent now and again whenever the far end joins.
void socketPublish(const MacModel& mac, unsigned port, const LineOffer& offer);
// A frame (FCS included) leaves the port; lost while nobody is at the far end.
void socketSend(const MacModel& mac, unsigned port, std::vector<uint8_t>&& frame);
// Hands the port's MAC the frames that have arrived and whose line time is
// over in this process's clock. Called from the catch-up with the lock held.
void socketDue(AdapterModel& m);
// Frames wait in some socket cable's end.
bool socketHolding();

}  // namespace wire
}  // namespace sim

/*
 * Implements the simulator's port functions on the shared g_mac: transmitted frames are appended
 * to `sent`, and received ones are peeked at and then popped from the front of `waiting`.
 */
#include "standinmac.h"

namespace simtest {

StandInMac g_mac;

}  // namespace simtest

namespace sim {

bool portTransmit(AdapterModel&, unsigned port, TxQueue q, Frame&& f) {
    using simtest::g_mac;
    // Refused before anything is moved, so the caller's frame is still whole for another try.
    if (g_mac.full) return false;
    g_mac.sent.push_back({port, q, std::move(f.bytes), f.rxStatus});
    return true;
}

const Frame* portRxPeek(AdapterModel&, unsigned port) {
    using simtest::g_mac;
    // Points into the queue, so the frame is gone after portRxPop.
    return port < 2 && !g_mac.waiting[port].empty() ? &g_mac.waiting[port].front() : nullptr;
}

void portRxPop(AdapterModel&, unsigned port) {
    using simtest::g_mac;
    if (port < 2 && !g_mac.waiting[port].empty()) g_mac.waiting[port].pop_front();
}

}  // namespace sim

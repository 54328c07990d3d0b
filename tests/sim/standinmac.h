// A stand-in of the test's own for the ports' MACs (the frame.h functions),
// for the tests of the DMA engines: it keeps each frame a queue hands over
// and offers the frames the test leaves waiting, so that the frames that
// travel are the test's and nothing of the real MAC is in the way.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/frame.h"

namespace simtest {

struct SentFrame {
    unsigned port;
    sim::TxQueue queue;
    std::vector<uint8_t> bytes;
    uint32_t status;  // the frame's marker word as the queue handed it over
};

struct StandInMac {
    std::vector<SentFrame> sent;
    std::deque<sim::Frame> waiting[2];  // per port, for the receive queues
    bool full = false;                  // refuses every frame handed over
};

// The one stand-in (reset with g_mac = StandInMac{} before each test).
extern StandInMac g_mac;

}  // namespace simtest

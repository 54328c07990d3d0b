// Frames inside the controller, between the DMA engines (descriptor rings,
// list elements) and a port's MAC. The DMA engines gather a frame from host
// memory and hand it to the port; the MAC sends it along the path the loop
// settings and the cabling give (MAC FIFO, MAC, PHY, cable, far end) and puts
// what it receives and accepts into the port's receive queue in buffer RAM,
// where it waits until a receive DMA engine takes it. The receive queue holds
// what its RAM-buffer share holds and drops only on overflow.
//
// The MAC side (sim/mac*.cpp) implements these functions; the DMA engines only
// call them. All are called with the adapter model's lock held.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

class AdapterModel;

struct Frame {
    // Destination address first. On transmit: the bytes the host handed over
    // (the MAC pads and appends the FCS unless told not to). On receive: the
    // bytes as stored in buffer RAM, with the FCS when the MAC keeps it.
    std::vector<uint8_t> bytes;
    uint32_t txFlags = 0;    // kTxNoFcs, ... (see below)
    // Receive status word, in the MAC family's own layout: XMAC length in
    // bits 18-31, bit 1 a receive error; GMAC length in bits 16-31, bit 8
    // received OK, 9 broadcast, 10 multicast, errors 0 FIFO overflow, 1 FCS,
    // 3 too short, 4 too long. On transmit: the status word the transmit
    // descriptor carried, which the MAC FIFO loop hands back as the receive
    // status (no MAC sees the frame there to make one).
    uint32_t rxStatus = 0;
    // (On transmit the descriptor engine puts its first descriptor's status
    // word here; the MAC FIFO loop returns it as the receive status.)
    uint32_t timeStamp = 0;  // time-stamp timer value at the frame's end
    // The MAC stamped the frame (the GMAC every frame, with the timer's value
    // even while it stands; the XMAC while "Mode" bit 19 is set): the
    // receive descriptor shows it in control bit 24.
    bool stamped = false;
};

// Transmit options the DMA engines pass from the descriptor or list element.
constexpr uint32_t kTxNoFcs = 1u << 0;  // the host's bytes end with their own FCS
constexpr uint32_t kTxNoPad = 1u << 1;  // do not pad a short frame to 60 bytes

// Queue of a transmit hand-over.
enum class TxQueue { Async, Sync };

// Hands a gathered frame to the port. False when the port's transmit queue in
// buffer RAM has no room (the DMA engine keeps the frame and retries later):
// a refused frame is left as it was.
bool portTransmit(AdapterModel& m, unsigned port, TxQueue q, Frame&& f);
// The same for the ASF unit's transmit queue (sim/asf.h), whose frames wait
// in its own RAM buffer: false while the MAC takes nothing.
bool portTransmitAsf(AdapterModel& m, unsigned port, Frame&& f);

// Whether a frame of `bytes` would find room in every port's receive queue
// once the frames still waiting to leave have arrived (the large-send
// engine's flow control).
bool portsCanTake(AdapterModel& m, size_t bytes);

// The oldest frame waiting in the port's receive queue, or null.
const Frame* portRxPeek(AdapterModel& m, unsigned port);
// Removes the oldest waiting frame (after a receive DMA engine stored it).
void portRxPop(AdapterModel& m, unsigned port);

}  // namespace sim

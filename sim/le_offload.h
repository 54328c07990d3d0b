// The offload units of the list-element transmit and receive paths.
//
// Transmit checksum: element 0x1F gives the start (value 1, upper half of the
// data word), the write position (value 2, lower half), the start value
// (length field, first byte high) and in its control byte the number of
// packets a group's sum covers; element 0x12 on a transmit queue moves the
// start (value 1) for the next packet. A packet whose buffers carry control
// bit 0x02 is summed in big-endian words from the start to its end: alone
// (bit 0x01 clear) it gets the complement of start value + sum at the write
// position. With bit 0x01 it belongs to a group: bit 0x08 opens the group
// with the start value, later packets add to its sum, and the packet with
// bit 0x04 carries the group's checksum; it waits in the unit until the
// packets its count names (itself included) are summed, those behind it
// wait with it, and then all leave in order.
//
// VLAN: a packet with control bit 0x20 leaves with the tag of the last
// element 0x22 (length field, first byte high) after its source address.
// The receive FIFO strips the tag of a tagged frame while "Rx GMAC FIFO
// Ctrl/T" has bit 25 on (0x02000000 on, 0x01000000 off) and reports it.
//
// Receive sums: element 0x12 on the receive queue gives two starts (lower
// half: sum 1, upper half: sum 2); with the receive queue's BMU control bit
// 13 on (bit 12 off) each frame's two sums from those starts to its stored
// end are reported uncomplemented. Status elements 0x62 (tag), 0x64 (sums)
// and 0x66 (both) precede the frame's receive status; their tag and sums
// are stored first byte high.
//
// Large send: element 0x24 gives the segment size (value 2), a packet of
// buffers 0x43 is an Ethernet/IPv4/TCP frame to cut into segment frames of
// that length. Each segment gets the headers with its own IP total length,
// identification (the large frame's + the segment number while the transmit
// queue's BMU control bit 13 is on, bit 12 off), IP checksum, sequence
// number and TCP checksum; URG stays on the first segment, PSH, RST and FIN
// on the last; a segment shorter than 60 bytes is padded. The engine hands
// a segment over only when the one before has left the transmit queue and
// the ports' receive queues have room for it, so a loop loses none.
//
// MSS snooping: a TCP SYN sent as it is (not cut) whose options hold a
// maximum segment size leaves with the size one segment of the queue's
// segment size carries (segment size - 54; 1460 while the queue was given
// none) and its TCP checksum adjusted to the new value.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/le.h"

namespace sim {
namespace le {

// Transmit settings elements (0x1F, 0x12, 0x22, 0x24); false for other opcodes.
bool takeTxSetting(LeUnit& u, const LeElement& e);
// The finished packet: checksum, tag, segments; frames ready to leave go to
// u.ready (in order).
void finishPacket(AdapterModel& m, LeUnit& u, std::vector<uint8_t>&& bytes, uint8_t control,
                  bool largeSend);
// The next segments of a large send the ports can take now.
void emitSegments(AdapterModel& m, LeUnit& u);

// Receive: the starts element, and the reports for one frame (stripping its
// tag from `bytes`); the number of status elements it adds (0 or 1).
void takeRxStarts(LeUnit& u, const LeElement& e);
unsigned rxOffload(AdapterModel& m, unsigned port, const LeUnit& u, std::vector<uint8_t>& bytes, LeElement* report);
// The broken unit's first sum, applied to the report of a frame that is
// being stored (a frame that must wait for buffers or status room is
// reported afresh later, and the fault belongs to the frame stored).
void rxSumFault(AdapterModel& m, LeElement* report);

}  // namespace le
}  // namespace sim

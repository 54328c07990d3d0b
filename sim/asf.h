// The ASF unit of chips 0xB3 and 0xB6 (the second-generation parts whose
// "MAC config" low bit says so, and every 0xB3): per port a receive and a
// transmit queue in the port's buffer RAM, beside the normal queues, which
// the management side of the chip uses without any host descriptor.
//
// Each queue has a RAM buffer register block (quad-word addresses of the
// port's RAM interface): receive queue at 0x0900 + p x 0x80, transmit queue
// at 0x0940 + p x 0x80, with start +0x00, end +0x04, write pointer +0x08,
// read pointer +0x0C, packet counter +0x20, level +0x24 (quad words in the
// queue) and control +0x28. Control bits 0-5 are the pairs of every RAM
// buffer (0/1 reset on/off, 2/3 operation off/on, 4/5 store-and-forward);
// the other bits are the host's side of the queue, each step three single-
// bit writes in order (arm, step, done), so that a stray write moves nothing:
//   receive: 0x400, 0x100, 0x200 the read pointer on by one quad word;
//            0x40000, 0x80000, 0x20000 the frame is taken: packet counter - 1
//   transmit: 0x4000, 0x1000, 0x2000 the write pointer on by one quad word
// A pointer past the end goes back to the start.
//
// Frames in a queue: a header quad word (receive: the receive status in the
// low word, the length in bits 0-15 of the high word; transmit: low word
// (e << 16) | 1 with e the address of the frame's last quad word, high word
// the length), a second quad word (receive: the time stamp; transmit:
// unused), then the bytes, eight to a quad word, bytes 0-3 in the low word,
// each word big-endian (its first byte in bits 31-24).
//
// Transmit: a non-zero packet counter written sends the frame at the unit's
// read pointer through the port's MAC (which pads and appends the FCS); the
// counter reads 0 again once the MAC has taken it, and the read pointer is
// past its last quad word.
//
// Receive: while the unit is on ("Control Status" pair 12/13, bit 13 on), a
// frame that the wake-up logic's pattern unit matched (sim/wol.h) with a
// pattern whose bit is set in the port's ASF pattern enable (WOL registers
// + 0x0B) goes into the ASF receive queue instead of the normal one, when
// it fits between its write and read pointers (else it is lost); the packet
// counter counts it.
#pragma once
#include <array>
#include <cstdint>

namespace sim {

class AdapterModel;
struct Frame;
struct Reg;

namespace asf {

// The host's three-write steps in progress, and the quad words the unit has
// filled in the receive queue (the pointers alone cannot tell full from empty).
struct PortState {
    uint8_t rxStep = 0, rxRelease = 0, txStep = 0;
    bool txPending = false;  // a frame the MAC has not taken yet
    uint32_t rxUsed = 0;
};
using State = std::array<PortState, 2>;

bool hasUnit(const AdapterModel& m);
// Gives the queues' registers their functions.
void bindRegister(Reg& r);
// A frame for the port's receive queue, with the pattern ids the wake-up
// logic matched in it (lock held): true when the ASF unit took it.
bool divert(AdapterModel& m, unsigned port, uint32_t matched, const Frame& f);
// Sends what the MAC did not take before (lock held).
void catchUp(AdapterModel& m);

}  // namespace asf
}  // namespace sim

// The receive features of the second-generation GMAC ports between the MAC
// and the receive queue: the receive FIFO's flush of short frames of chosen
// kinds, the truncation of long frames, and the receive-side-scaling hash
// unit of the list-element receive queues. Each costs one register load per
// frame while it is switched off.
//
// Per port p: "Rx GMAC FIFO Ctrl/T" 0x0C48 + p x 0x80 (bit 7 flush on, bit
// 27 truncation on), the flush mask 0x0C4C (receive status bits whose frames
// the flush takes), the flush threshold 0x0C50 (quad words: a frame of the
// mask's kinds shorter than 8 x threshold bytes with its FCS is dropped),
// the truncation threshold 0x0C54 (bits 0-6, T: frames longer than 4T + 8
// bytes are cut to that length). The RSS key: 16 bytes in the four
// registers "RSS Key 3" .. "RSS Key 0" at 0x022C .. 0x0220 + p x 0x80, each
// holding four key bytes with the first in bits 31-24 (key bytes 0-3 in Key
// 3). The receive queue's BMU control bit 15 switches hashing on, bit 14 off.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/frame.h"

namespace sim {

class AdapterModel;

namespace rxf {

// GMAC receive status bits that depend on the frame's contents beyond its
// addresses: a MAC control frame (type 0x8808) to the pause address with the
// pause opcode (good, bit 7) or another opcode (bad, bit 6), a VLAN-tagged
// frame (type 0x8100, bit 13).
constexpr uint32_t kStatusBadFc = 1u << 6, kStatusGoodFc = 1u << 7, kStatusVlan = 1u << 13;
uint32_t kindBits(const uint8_t* frame, size_t n);

// Whether the port's receive FIFO flushes a frame of `wireBytes` (with its
// FCS) and receive status `status`.
bool flushes(AdapterModel& m, unsigned port, uint32_t status, size_t wireBytes);
// Cuts the frame to the truncation length when truncation is on (the
// status word's length follows).
void truncate(AdapterModel& m, unsigned port, Frame& f);

// The Toeplitz hash of receive-side scaling: for every set bit k of the
// input (from the most significant bit of its first byte) the 32 key bits
// from key bit k on are XOR-ed into the result. The key must hold n + 4
// bytes.
uint32_t toeplitz(const uint8_t* key, const uint8_t* input, size_t n);
// The hash of a received frame on a port whose queue hashes: IPv4 (type
// 0x0800, version 4) over the source and destination addresses, with TCP
// (protocol 6) and room for its header also over the two ports. False when
// the frame is no IPv4 frame.
bool rssHash(AdapterModel& m, unsigned port, const std::vector<uint8_t>& bytes, uint32_t* hash);

}  // namespace rxf
}  // namespace sim

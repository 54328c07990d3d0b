// The checksum units of the DMA engines. Both generations add 16-bit words in
// ones' complement (the carry out of bit 15 comes back in at bit 0), but they
// read the frame differently: the descriptor-ring chips take little-endian
// words (first byte low) and store their transmit sum first byte low; the
// list-element chips take big-endian words, as the Internet checksum does,
// and store it first byte high.
//
// Transmit: the unit sums the frame from its start position to the frame's
// end on top of the start value the host gave, and writes the complement of
// the sum at the write position (the host clears the field first, or it
// counts). Receive: the unit sums the stored frame from each start position
// to its end (the FCS included when the MAC keeps it) and reports the sums
// uncomplemented.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {
namespace csum {

enum class Order { Little, Big };

// start + the words of bytes[from..end), an odd last byte as the word's first byte.
uint16_t sum(const std::vector<uint8_t>& bytes, size_t from, uint16_t start, Order order);
uint16_t sum(const uint8_t* data, size_t n, uint16_t start, Order order);

// Writes the complement of start value + sum from `from` into the two bytes at
// `at` (nothing when they lie past the frame's end).
void insert(std::vector<uint8_t>& bytes, size_t from, size_t at, uint16_t startValue, Order order);

}  // namespace csum
}  // namespace sim

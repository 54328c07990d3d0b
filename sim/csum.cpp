/*
 * Adds a byte range as 16-bit words into 64 bits and folds the carries at the end; insert stores
 * the complement.
 */
#include "sim/csum.h"

namespace sim {
namespace csum {

uint16_t sum(const uint8_t* data, size_t n, uint16_t start, Order order) {
    // 32 bits hold the sum of 65536 words before a carry can be lost.
    uint64_t s = start;
    size_t i = 0;
    const unsigned first = order == Order::Big ? 8 : 0, second = order == Order::Big ? 0 : 8;
    for (; i + 1 < n; i += 2) s += uint32_t(data[i]) << first | uint32_t(data[i + 1]) << second;
    // The missing second byte counts as zero: 0xAB adds 0xAB00 in big order, 0x00AB in little.
    if (i < n) s += uint32_t(data[i]) << first;
    while (s > 0xFFFF) s = (s & 0xFFFF) + (s >> 16);
    // Folding can take two rounds: 0x1FFFF gives 0x10000, then 1.
    return uint16_t(s);
}

uint16_t sum(const std::vector<uint8_t>& bytes, size_t from, uint16_t start, Order order) {
    // Also keeps the subtraction below from wrapping.
    if (from >= bytes.size()) return start;
    return sum(bytes.data() + from, bytes.size() - from, start, order);
}

void insert(std::vector<uint8_t>& bytes, size_t from, size_t at, uint16_t startValue, Order order) {
    if (at + 2 > bytes.size()) return;
    // With from past the end, this is just the complement of startValue.
    const uint16_t c = uint16_t(~sum(bytes, from, startValue, order));
    bytes[at] = uint8_t(order == Order::Big ? c >> 8 : c);
    bytes[at + 1] = uint8_t(order == Order::Big ? c : c >> 8);
}

}  // namespace csum
}  // namespace sim

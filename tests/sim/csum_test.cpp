// The checksum units against published known answers: RFC 1071's worked
// example and an IPv4 header with its checksum (big-endian words, as the
// list-element chips read a frame), the same bytes as the descriptor-ring
// chips read them (little-endian words: the byte-swapped sum, RFC 1071's
// byte-order independence), and the insertion at a write position; the
// MAC's CRC-32 against the IEEE 802.3 check value and residue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/csum.h"
#include "sim/mac.h"

namespace {

using sim::csum::Order;

std::vector<uint8_t> hex(const std::string& s) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(uint8_t(std::stoul(s.substr(i, 2), nullptr, 16)));
    return v;
}

uint16_t swap(uint16_t v) { return uint16_t(v << 8 | v >> 8); }

// From /work/shared/vectors/internet-checksum.txt.
struct Vector {
    const char* bytes;
    uint16_t sum;       // ones' complement sum
    uint16_t checksum;  // its complement
};
const Vector kVectors[] = {
    {"0001f203f4f5f6f7", 0xddf2, 0x220d},
    {"450000730000400040110000c0a80001c0a800c7", 0x479e, 0xb861},
    {"45000073000040004011b861c0a80001c0a800c7", 0xffff, 0x0000},
};

TEST(ChecksumUnit, BigEndianSumsGiveThePublishedChecksums) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.bytes);
        const std::vector<uint8_t> b = hex(v.bytes);
        EXPECT_EQ(sim::csum::sum(b, 0, 0, Order::Big), v.sum);
        EXPECT_EQ(uint16_t(~sim::csum::sum(b, 0, 0, Order::Big)), v.checksum);
    }
}

TEST(ChecksumUnit, LittleEndianSumsAreTheByteSwappedSums) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.bytes);
        EXPECT_EQ(sim::csum::sum(hex(v.bytes), 0, 0, Order::Little), swap(v.sum));
    }
}

TEST(ChecksumUnit, AnOddLastByteIsTheFirstByteOfAWord) {
    const std::vector<uint8_t> b = hex("0001f203f4f5f6f7ab");
    EXPECT_EQ(sim::csum::sum(b, 0, 0, Order::Big), uint16_t(0xddf2 + 0xab00 + 1));  // one carry comes back
    EXPECT_EQ(sim::csum::sum(b, 0, 0, Order::Little), uint16_t(0xf2dd + 0x00ab));
}

TEST(ChecksumUnit, InsertedChecksumOfTheHeaderIsThePublishedOne) {
    // The header with its field zeroed, the unit summing from byte 0 and writing at byte 10.
    std::vector<uint8_t> b = hex("450000730000400040110000c0a80001c0a800c7");
    sim::csum::insert(b, 0, 10, 0, Order::Big);
    EXPECT_EQ(b, hex("45000073000040004011b861c0a80001c0a800c7"));
    // The start value counts as one more word; the descriptor chips write first byte low.
    std::vector<uint8_t> l = hex("450000730000400040110000c0a80001c0a800c7");
    sim::csum::insert(l, 0, 10, 0x1234, Order::Little);
    const uint16_t expect = uint16_t(~sim::csum::sum(hex("450000730000400040110000c0a80001c0a800c7"), 0, 0x1234,
                                                      Order::Little));
    EXPECT_EQ(l[10] | l[11] << 8, expect);
    // A write position past the frame's end writes nothing.
    std::vector<uint8_t> s = hex("0001");
    sim::csum::insert(s, 0, 1, 0, Order::Big);
    EXPECT_EQ(s, hex("0001"));
}

TEST(Crc32, MatchesTheCheckValueAndLeavesTheResidue) {
    const std::string check = "123456789";
    EXPECT_EQ(sim::mac::crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xcbf43926u);
    std::vector<uint8_t> frame = hex("0102030405060708090a0b0c0d0e0f10");
    const uint32_t fcs = sim::mac::crc32(frame.data(), frame.size());
    for (int i = 0; i < 4; ++i) frame.push_back(uint8_t(fcs >> (8 * i)));
    EXPECT_EQ(sim::mac::crc32(frame.data(), frame.size()), 0x2144df1cu);
}

}  // namespace

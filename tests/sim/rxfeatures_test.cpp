// The receive filters' hash functions and the RSS unit's Toeplitz hash,
// pinned to published known answers: the CRC-32 check value and residue
// (both bit orders of the register the MAC families use for their multicast
// hash) and the verification table of receive-side scaling.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "sim/mac.h"
#include "sim/rxfeatures.h"

namespace {

// CRC-32 of IEEE 802.3: check value of "123456789", and the residue a frame
// followed by its own FCS leaves in the reflected register (and in the
// most-significant-bit-first form).
constexpr uint32_t kCheck = 0xcbf43926, kResidueReflected = 0xdebb20e3, kResidueMsbFirst = 0xc704dd7b;

// The two register forms, bit by bit, without final complement: reflected
// (polynomial 0xEDB88320, each byte least significant bit first) and most
// significant bit first (0x04C11DB7, each byte entering bit 0 first).
uint32_t reflectedRegister(const uint8_t* d, size_t n) {
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        r ^= d[i];
        for (int k = 0; k < 8; ++k) r = (r >> 1) ^ ((r & 1) ? 0xEDB88320u : 0);
    }
    return r;
}
uint32_t msbFirstRegister(const uint8_t* d, size_t n) {
    uint32_t r = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 8; ++k) {
            const uint32_t in = (d[i] >> k) & 1u;
            const uint32_t top = r >> 31;
            r <<= 1;
            if (top ^ in) r ^= 0x04C11DB7u;
        }
    return r;
}
uint32_t reverse32(uint32_t v) {
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

const uint8_t kDigits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(CrcForms, BothRegisterFormsGiveThePublishedCheckValue) {
    EXPECT_EQ(sim::mac::crc32(kDigits, sizeof kDigits), kCheck);
    EXPECT_EQ(~reflectedRegister(kDigits, sizeof kDigits), kCheck);
    EXPECT_EQ(~reverse32(msbFirstRegister(kDigits, sizeof kDigits)), kCheck);
}

TEST(CrcForms, AFrameWithItsOwnFcsLeavesThePublishedResidue) {
    uint8_t frame[sizeof kDigits + 4];
    std::memcpy(frame, kDigits, sizeof kDigits);
    for (int i = 0; i < 4; ++i) frame[sizeof kDigits + i] = uint8_t(kCheck >> (8 * i));
    EXPECT_EQ(reflectedRegister(frame, sizeof frame), kResidueReflected);
    EXPECT_EQ(msbFirstRegister(frame, sizeof frame), kResidueMsbFirst);
}

// The filter bit of an address: the XMAC takes 63 minus the low six bits of
// the reflected register, the GMAC the low six bits of the MSB-first one.
TEST(MulticastHash, EachFamilyTakesItsBitOrder) {
    const uint8_t addresses[][6] = {
        {0x01, 0x02, 0x03, 0x04, 0x05, 0x00}, {0x01, 0x02, 0x03, 0x04, 0x05, 0xFF},
        {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, {0x33, 0x33, 0x00, 0x00, 0x00, 0x01},
        {0xFF, 0x02, 0x03, 0x04, 0x05, 0xFF}, {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01},
    };
    unsigned differ = 0;
    for (const auto& a : addresses) {
        const unsigned xm = 63 - (reflectedRegister(a, 6) & 0x3F), gm = msbFirstRegister(a, 6) & 0x3F;
        EXPECT_EQ(sim::mac::xmacHashIndex(a), xm);
        EXPECT_EQ(sim::mac::gmacHashIndex(a), gm);
        differ += xm != gm;
    }
    EXPECT_GT(differ, 0u) << "the two bit orders must not pick the same bits";
}

// The published RSS verification table (key of 40
// bytes; the inputs are source address, destination address and, with TCP,
// source port and destination port, in network order).
struct RssRow {
    uint8_t destination[4];
    uint16_t destinationPort;
    uint8_t source[4];
    uint16_t sourcePort;
    uint32_t ipv4, tcp;
};
const RssRow kRssTable[] = {
    {{161, 142, 100, 80}, 1766, {66, 9, 149, 187}, 2794, 0x323e8fc2, 0x51ccc178},
    {{65, 69, 140, 83}, 4739, {199, 92, 111, 2}, 14230, 0xd718262a, 0xc626b0ea},
    {{12, 22, 207, 184}, 38024, {24, 19, 198, 95}, 12898, 0xd2d0a5de, 0x5c2b394a},
    {{209, 142, 163, 6}, 2217, {38, 27, 205, 30}, 48228, 0x82989176, 0xafc7327f},
    {{202, 188, 127, 2}, 1303, {153, 39, 163, 191}, 44251, 0x5d1809c5, 0x10e828a2},
};
const uint8_t kRssKey[40] = {0x6d, 0x5a, 0x56, 0xda, 0x25, 0x5b, 0x0e, 0xc2, 0x41, 0x67, 0x25, 0x3d, 0x43, 0xa3,
                             0x8f, 0xb0, 0xd0, 0xca, 0x2b, 0xcb, 0xae, 0x7b, 0x30, 0xb4, 0x77, 0xcb, 0x2d, 0xa3,
                             0x80, 0x30, 0xf2, 0x0c, 0x6a, 0x42, 0xb7, 0x3b, 0xbe, 0xac, 0x01, 0xfa};

TEST(RssToeplitz, ThePublishedVerificationTable) {
    for (const RssRow& r : kRssTable) {
        uint8_t in[12];
        std::memcpy(in, r.source, 4);
        std::memcpy(in + 4, r.destination, 4);
        in[8] = uint8_t(r.sourcePort >> 8), in[9] = uint8_t(r.sourcePort);
        in[10] = uint8_t(r.destinationPort >> 8), in[11] = uint8_t(r.destinationPort);
        EXPECT_EQ(sim::rxf::toeplitz(kRssKey, in, 8), r.ipv4) << int(r.destination[0]);
        EXPECT_EQ(sim::rxf::toeplitz(kRssKey, in, 12), r.tcp) << int(r.destination[0]);
    }
}

}  // namespace

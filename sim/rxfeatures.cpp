/*
 * Works out what the receive path does to a frame from the port's registers and the frame's own
 * bytes. kindBits yields status bits of the sort flushes tests against the port's mask to drop
 * short frames; truncate shortens long ones, and rssHash feeds header fields through toeplitz. No
 * state is kept here: settings are loaded from the AdapterModel on each call, and named faults can
 * disable a feature or spoil its result.
 */
#include "sim/rxfeatures.h"

#include "sim/adapter.h"
#include "sim/faults.h"

namespace sim {
namespace rxf {
namespace {

constexpr uint32_t kFifoCtrl = 0x0C48, kFlushMask = 0x0C4C, kFlushThreshold = 0x0C50, kTruncThreshold = 0x0C54;
constexpr uint32_t kPortStride = 0x80;
constexpr uint32_t kFlushOn = 1u << 7, kTruncOn = 1u << 27;
constexpr uint32_t kRssKey0 = 0x0220;  // "RSS Key 0" (key bytes 12-15) .. Key 3 at 0x022C

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

bool secondGeneration(const AdapterModel& m) { return m.personality().family == Family::Gmac2; }
uint32_t reg(const AdapterModel& m, uint32_t base, unsigned port) { return m.load(base + port * kPortStride, 4); }

// A fault of this adapter is set (looked up only while the table holds any).
bool faulty(const AdapterModel& m, const char* name) { return !faultTableEmpty() && fault(m.name + name) != 0; }

}  // namespace

// Bytes up to d[15] are read, hence the length test; a shorter frame gets no bits. A control frame
// to another address counts as bad even with opcode 1.
uint32_t kindBits(const uint8_t* d, size_t n) {
    if (n < 16) return 0;
    static const uint8_t kPauseAddress[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
    const uint16_t type = be16(d + 12);
    if (type == 0x8100) return kStatusVlan;
    if (type != 0x8808) return 0;
    bool pause = true;
    for (int i = 0; i < 6; ++i) pause = pause && d[i] == kPauseAddress[i];
    return pause && be16(d + 14) == 0x0001 ? kStatusGoodFc : kStatusBadFc;
}

bool flushes(AdapterModel& m, unsigned port, uint32_t status, size_t wireBytes) {
    if (!secondGeneration(m) || !(reg(m, kFifoCtrl, port) & kFlushOn)) return false;
    if (!(status & reg(m, kFlushMask, port) & 0xFFFF)) return false;
    // With threshold 10 the limit is 80 bytes: a frame of 79 is flushed, one of 80 is kept.
    if (wireBytes >= size_t(reg(m, kFlushThreshold, port) & 0xFFFF) * 8) return false;
    return !faulty(m, ".mac.flush-keeps");
}

void truncate(AdapterModel& m, unsigned port, Frame& f) {
    if (!secondGeneration(m) || !(reg(m, kFifoCtrl, port) & kTruncOn)) return;
    const size_t cut = 4 * size_t(reg(m, kTruncThreshold, port) & 0x7F) + 8;
    if (f.bytes.size() <= cut || faulty(m, ".mac.no-truncate")) return;
    f.bytes.resize(cut);
    // The length sits in the upper 16 bits of the status, so those must follow the cut while the
    // low bits stay.
    f.rxStatus = (f.rxStatus & 0xFFFF) | uint32_t(cut) << 16;
}

uint32_t toeplitz(const uint8_t* key, const uint8_t* input, size_t n) {
    uint32_t result = 0;
    uint32_t window = uint32_t(key[0]) << 24 | uint32_t(key[1]) << 16 | uint32_t(key[2]) << 8 | key[3];
    // The last pass reads key[n + 3]; for the 12 input bytes of rssHash that is key[15], the end
    // of its key.
    for (size_t i = 0; i < n; ++i) {
        for (int b = 7; b >= 0; --b) {
            if (input[i] & (1u << b)) result ^= window;
            // The window moves one key bit on: the next key byte's bits enter from the right.
            window = window << 1 | ((key[i + 4] >> b) & 1u);
        }
    }
    return result;
}

bool rssHash(AdapterModel& m, unsigned port, const std::vector<uint8_t>& bytes, uint32_t* hash) {
    const uint8_t* d = bytes.data();
    if (bytes.size() < 34 || be16(d + 12) != 0x0800 || (d[14] >> 4) != 4) return false;
    // The key registers hold the key's bytes most significant first; the
    // broken unit takes them in the host's little-endian order.
    const bool swapped = faulty(m, ".rss.key-order");
    uint8_t key[16];
    for (unsigned r = 0; r < 4; ++r) {
        const uint32_t w = m.load(kRssKey0 + 4 * (3 - r) + port * kPortStride, 4);
        for (unsigned i = 0; i < 4; ++i) key[4 * r + i] = uint8_t(w >> (swapped ? 8 * i : 24 - 8 * i));
    }
    const size_t ipHeader = size_t(d[14] & 0xF) * 4;
    uint8_t input[12];
    for (int i = 0; i < 8; ++i) input[i] = d[26 + i];
    size_t n = 8;
    // The ports follow the IP header at its stated length: with 20 bytes they start at d[34], and
    // the frame needs 54 bytes. Otherwise the addresses alone are hashed.
    if (d[23] == 6 && bytes.size() >= 14 + ipHeader + 20) {
        for (int i = 0; i < 4; ++i) input[8 + i] = d[14 + ipHeader + i];
        n = 12;
    }
    *hash = toeplitz(key, input, n);
    return true;
}

}  // namespace rxf
}  // namespace sim

// The test frame header and the ones'-complement sums.
#include "engine/testmodules/hxdgcsum.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"

namespace {

constexpr uint32_t kStationAddress = 0x0108, kStationStride = 8;

// One pass can carry again: 0x1FFFF gives 0x10000, which takes a second pass to become 1.
uint32_t fold(uint32_t sum) {
    while (sum > 0xFFFF) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
}

}  // namespace

void HxDgMakeFrameHeader(HxDgAdapterContext* ctx, uint8_t* header, uint32_t port) {
    uint32_t mode = HxDgParaGet("LoopMode");
    bool station = mode == 4 || mode == 6;
    header[0] = 0xFF;
    for (int i = 1; i < 6; ++i) header[i] = station ? 0x00 : 0xFF;
    // Port 1's six bytes start at 0x0110.
    for (uint32_t i = 0; i < 6; ++i) header[6 + i] = HxRd8(ctx, kStationAddress + port * kStationStride + i);
    header[12] = 0x81;
    header[13] = 0x37;
}

uint16_t HxDgCSumAdd(uint32_t a, uint32_t b) {
    uint32_t sum = (a & 0xFFFF) + (b & 0xFFFF);
    // One fold is enough: the largest sum, 0x1FFFE, becomes 0xFFFF.
    return uint16_t((sum & 0xFFFF) + (sum >> 16));
}

uint16_t HxDgCSumBuf(const uint8_t* buffer, uint32_t length, uint32_t start) {
    uint32_t sum = start & 0xFFFF;
    uint32_t i = 0;
    // Folding after each word keeps long buffers from overflowing the sum; a length of 0 or 1
    // skips the loop.
    for (; i + 1 < length; i += 2) sum = fold(sum + (uint32_t(buffer[i]) | uint32_t(buffer[i + 1]) << 8));
    if (i < length) sum = fold(sum + buffer[i]);
    return uint16_t(sum);
}

uint16_t HxDgInetChecksum(const uint8_t* buffer, uint32_t length, uint16_t previous) {
    // A `previous` of 0xFFFF starts from zero. In a chain, each buffer but the last needs an even
    // length, because an odd tail is summed as if a zero byte followed.
    uint32_t sum = uint16_t(~previous);
    uint32_t i = 0;
    for (; i + 1 < length; i += 2) sum = fold(sum + (uint32_t(buffer[i]) << 8 | buffer[i + 1]));
    if (i < length) sum = fold(sum + (uint32_t(buffer[i]) << 8));
    return uint16_t(~sum);
}

// The pseudo-random generator, the test patterns and buffer comparison.
#include "engine/frame/hxdgutil.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"

// Supplies test data and checks it afterwards. HxDgFillPattern writes one of six patterns, and
// HxDgCompareBuf takes the offset from HxDgFirstDiff and prints what differs there. The random
// pattern draws on the state in g_HxDgCtx, so replaying a fill means seeding that same context
// first. The rest is an integer power and quad-word access to buffer RAM, which writes an address
// register before touching the two data registers.
void HxDgRandSeed(HxDgAdapterContext* ctx, uint32_t seed) { ctx->RandState = seed; }

uint32_t HxDgRandNext(HxDgAdapterContext* ctx) {
    // The sum wraps at 32 bits: seed 0 gives 0x87E3D571, then 0x0FC7AAE2. The step is odd, so the
    // state passes through all 2^32 values before it repeats.
    ctx->RandState += 0x87E3D571u;
    return ctx->RandState;
}

namespace {

// Writes the little-endian bytes of a group, cut at the buffer's end.
void putGroup(uint8_t* buffer, uint32_t length, uint32_t at, const uint8_t* group, uint32_t size) {
    for (uint32_t k = 0; k < size && at + k < length; ++k) buffer[at + k] = group[k];
}

void fillGroups(uint8_t* buffer, uint32_t length, uint32_t lo, uint32_t hi) {
    const uint8_t group[8] = {uint8_t(lo), uint8_t(lo >> 8), uint8_t(lo >> 16), uint8_t(lo >> 24),
                              uint8_t(hi), uint8_t(hi >> 8), uint8_t(hi >> 16), uint8_t(hi >> 24)};
    // A length that is no multiple of 8 ends in a partial group: with length 10 the second group
    // starts at 8 and writes two bytes.
    for (uint32_t at = 0; at < length; at += 8) putGroup(buffer, length, at, group, 8);
}

}  // namespace

void HxDgFillPattern(uint8_t* buffer, uint32_t length) {
    switch (HxDgParaGet("mem_patt")) {
    case 0: {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < length; ++i) {
            // Bytes come from a running sum of the draws, not from the draws themselves. From seed
            // 0 the draws end in 71, E2, 53 and the buffer gets 71, 53, A6. Each byte advances the
            // generator once, so its state afterwards depends on length.
            sum += HxDgRandNext(g_HxDgCtx);
            buffer[i] = uint8_t(sum);
        }
        break;
    }
    case 1:
        for (uint32_t i = 0; i < length; ++i) buffer[i] = uint8_t(i);
        break;
    case 2:
        for (uint32_t at = 0, n = 0; at < length; at += 4, ++n) {
            // Each group is a 16-bit counter followed by its complement, low bytes first: n = 1
            // gives 01 00 FE FF. Only the low 16 bits of n are used, so the pattern repeats after
            // 65536 groups.
            uint16_t inv = uint16_t(~n);
            const uint8_t group[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(inv), uint8_t(inv >> 8)};
            putGroup(buffer, length, at, group, 4);
        }
        break;
    case 3:
        for (uint32_t i = 0; i < length; ++i) buffer[i] = (i & 4) ? 0x00 : 0xFF;
        break;
    case 4:
        fillGroups(buffer, length, 0xFFFFFFFFu, 0x00000000u);
        break;
    case 5:
        // Gives six bytes of FF, then two of 00.
        fillGroups(buffer, length, 0xFFFFFFFFu, 0x0000FFFFu);
        break;
    default:
        break;
    }
}

uint32_t HxDgFirstDiff(const uint8_t* a, const uint8_t* b, uint32_t length) {
    uint32_t i = 0;
    while (i < length && a[i] == b[i]) ++i;
    return i;
}

int HxDgCompareBuf(const uint8_t* expected, const uint8_t* actual, uint32_t length) {
    uint32_t at = HxDgFirstDiff(expected, actual, length);
    // Reaching length means no difference, so a zero length also counts as equal.
    if (at == length) return 0;
    const HxDgAdapterContext* ctx = g_HxDgCtx;
    uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(actual + at));
    HxDgPrint(ctx, "Compare Error at %p = 0x%02x, exp. 0x%02x, ", static_cast<const void*>(actual + at),
              unsigned(actual[at]), unsigned(expected[at]));
    // The XOR shows which bits are wrong: 0x5A read for 0x58 prints 0x02.
    HxDgPrint(ctx, "(0x%02x) adr=0x%08lx, ofs=0x%04x\n", unsigned(actual[at] ^ expected[at]),
              static_cast<unsigned long>(HxDgOsVirt2Phys(address)), unsigned(at));
    // The following bytes are printed whether they differ or not, and the buffer's end cuts the
    // list short.
    for (uint32_t k = at + 1; k <= at + 3 && k < length; ++k)
        HxDgPrint(ctx, "\t\t %p = 0x%02x, exp. 0x%02x\n", static_cast<const void*>(actual + k), unsigned(actual[k]),
                  unsigned(expected[k]));
    return 1;
}

uint32_t HxDgIntPow(uint32_t base, uint32_t exponent) {
    uint32_t r = 1;
    // Overflow wraps: base 10 with exponent 10 gives 1410065408.
    for (uint32_t i = 0; i < exponent; ++i) r *= base;
    return r;
}

namespace {
constexpr uint32_t kRamAddress = 0x0180;
constexpr uint32_t kRamDataLow = 0x0184;
constexpr uint32_t kRamDataHigh = 0x0188;
// Interface 1 therefore has its registers at 0x01C0, 0x01C4 and 0x01C8.
constexpr uint32_t kRamIfStride = 0x40;
}  // namespace

int HxDgRamReadQw(HxDgAdapterContext* ctx, uint32_t qword, uint32_t* low, uint32_t* high, uint32_t ramIf) {
    const uint32_t at = ramIf * kRamIfStride;
    const int state = HxDgOsIntrOff();
    // Dividing by 8 turns RamOffset into quad words: an offset of 0x1000 adds 0x200 to qword.
    HxWr32(ctx, kRamAddress + at, qword + ctx->RamOffset / 8);
    *low = HxRd32(ctx, kRamDataLow + at);
    *high = HxRd32(ctx, kRamDataHigh + at);
    HxDgOsIntrRestore(state);
    return 0;
}

int HxDgRamWriteQw(HxDgAdapterContext* ctx, uint32_t qword, uint32_t low, uint32_t high, uint32_t ramIf) {
    const uint32_t at = ramIf * kRamIfStride;
    const int state = HxDgOsIntrOff();
    HxWr32(ctx, kRamAddress + at, qword + ctx->RamOffset / 8);
    HxWr32(ctx, kRamDataLow + at, low);
    HxWr32(ctx, kRamDataHigh + at, high);
    HxDgOsIntrRestore(state);
    return 0;
}

// The pattern RAM of the wake-up logic and PME enable in configuration space.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/testmodules/hxdgpow.h"

namespace {

// 128 entries of 8 bytes fill 0x400 bytes, exactly the stride between ports, so port 1 begins at
// 0x1400. An entry holds one byte position of all seven patterns.
constexpr uint32_t kPatternRam = 0x1000, kPatternRamStride = 0x400, kEntries = 128, kMaxPattern = 128;
constexpr uint32_t kWolRegs = 0x0F20, kWolStride = 0x80, kLenLow = 0x10, kLenHigh = 0x14;
constexpr uint32_t kCfgPmCsr = 0x4C;
constexpr uint16_t kPmeEnable = 0x0100;

// `offset` is in bytes: entry 1 of port 1 is at 0x1000 + 0x400 + 8 = 0x1408.
uint32_t ramAt(int port, uint32_t offset) { return kPatternRam + uint32_t(port) * kPatternRamStride + offset; }

// Byte `id` of an entry: patterns 0-3 in the low word, 4-6 in the high one.
uint32_t byteShift(uint32_t id) { return 8 * (id % 4); }

}  // namespace

// Port 1 gives 0x0F20 + 0x80 = 0x0FA0, plus the offset kept in the context.
uint32_t HxDgWolRegs(const HxDgAdapterContext* ctx, int port) {
    return kWolRegs + uint32_t(port) * kWolStride + ctx->WolRegOffset;
}

// Writes each of the 256 words with its own byte offset, 0 to 0x3FC, and checks them in a second
// pass. As every word holds a different value, two addresses reaching the same cell show up too.
// The RAM keeps these values afterwards; it is not zeroed.
int HxDgPatternRamInit(HxDgAdapterContext* ctx, int port) {
    const uint32_t words = kEntries * 2;
    for (uint32_t i = 0; i < words; ++i) HxWr32(ctx, ramAt(port, 4 * i), 4 * i);
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t v = HxRd32(ctx, ramAt(port, 4 * i));
        if (v != 4 * i) {
            HxDgPrint(ctx, "Error in Pattern RAM at 0x%04x: 0x%04x (exp.: 0x%04x)\n", 4 * i, v, 4 * i);
            return 1;
        }
    }
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Pattern RAM initialization complete!\n");
    return 0;
}

// Returns 0 on success, 1 when the readback disagrees. A PME status that is set is written back as
// 1 and thereby cleared, so call this before the event to be detected, not after it.
int HxDgPmeEnable(HxDgAdapterContext* ctx, HxDgAdapterContext*, int on) {
    uint16_t v = 0;
    HxDgOsCfgReadU16(ctx, kCfgPmCsr, &v);
    v = uint16_t(on ? v | kPmeEnable : v & ~kPmeEnable);
    HxDgOsCfgWriteU16(ctx, kCfgPmCsr, v);
    HxDgOsCfgReadU16(ctx, kCfgPmCsr, &v);
    // Both sides are reduced to true or false, so any non-zero `on` means enable.
    if (((v & kPmeEnable) != 0) != (on != 0)) {
        HxDgPrint(ctx, "\n*** Failed to %sable PME in config space !\n", on ? "en" : "dis");
        return 1;
    }
    return 0;
}

// List-element chips write the RAM in 16-byte lines: the entry's partner
// is rewritten with what it held, the lower entry first.
void HxDgPatternRamWrite(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t offset, uint32_t low,
                         uint32_t high) {
    if (!ctx->IsT2) {
        HxWr32(ctx, ramAt(port, offset), low);
        HxWr32(ctx, ramAt(port, offset + 4), high);
        return;
    }
    const uint32_t line = offset & ~0xFu, other = line + ((offset & 0x8) ? 0 : 8);
    // The partner must be read before the loop, which may write its place first.
    const uint32_t otherLow = HxRd32(ctx, ramAt(port, other)), otherHigh = HxRd32(ctx, ramAt(port, other + 4));
    for (uint32_t at = line; at < line + 16; at += 8) {
        const bool mine = at == (offset & ~0x7u);
        HxWr32(ctx, ramAt(port, at), mine ? low : otherLow);
        HxWr32(ctx, ramAt(port, at + 4), mine ? high : otherHigh);
    }
}

void HxDgPatternRamRead(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t offset, uint32_t* low,
                        uint32_t* high) {
    *low = HxRd32(ctx, ramAt(port, offset));
    *high = HxRd32(ctx, ramAt(port, offset + 4));
}

// Returns 1 for an id above 6 or a length outside 1 to 128, before anything is written. `pattern`
// needs `length` bytes, but `mask` always 16, because the mask bits of all 128 positions are used.
int HxDgWolPatternWrite(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t id, uint32_t length,
                        const uint8_t* mask, const uint8_t* pattern) {
    if (id > 6 || length == 0 || length > kMaxPattern) return 1;
    // The mask bits sit in the top byte of the high word, above the bytes of patterns 4-6. Id 5
    // has its data in bits 8-15 and its mask in bit 29.
    const uint32_t shift = byteShift(id), maskBit = 1u << (24 + id);
    for (uint32_t i = 0; i < kEntries; ++i) {
        uint32_t low = 0, high = 0;
        // Seven patterns share each entry, so it is read, changed in this pattern's byte and mask
        // bit, and written back. Positions past the length get a 0 byte.
        HxDgPatternRamRead(ctx, io, port, i * 8, &low, &high);
        const uint32_t byte = i < length ? pattern[i] : 0;
        const bool compared = (mask[i / 8] >> (i % 8)) & 1;
        if (id < 4)
            low = (low & ~(0xFFu << shift)) | byte << shift;
        else
            high = (high & ~(0xFFu << shift)) | byte << shift;
        high = compared ? high | maskBit : high & ~maskBit;
        HxDgPatternRamWrite(ctx, io, port, i * 8, low, high);
    }
    // Chip 0xB0 revision 0 gets no length written.
    if (!(ctx->ChipId == 0xB0 && ctx->ChipRev == 0)) {
        const uint32_t reg = HxDgWolRegs(ctx, port) + (id < 4 ? kLenLow : kLenHigh);
        // The register holds length - 1 in one byte per pattern: id 5 with length 64 puts 0x3F
        // into bits 8-15 of the register at 0x14.
        HxWr32(ctx, reg, (HxRd32(ctx, reg) & ~(0xFFu << shift)) | (length - 1) << shift);
    }
    // Only the pattern bytes are read back and compared, not the mask bits or the length.
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t low = 0, high = 0;
        HxDgPatternRamRead(ctx, io, port, i * 8, &low, &high);
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "Read Pattern RAM Offset 0x%04X: 0x%08lX.0x%08lX\n", i * 8, static_cast<unsigned long>(low),
                      static_cast<unsigned long>(high));
        const uint8_t got = uint8_t((id < 4 ? low : high) >> shift);
        if (got != pattern[i]) {
            HxDgPrint(ctx, "\nCompare error at Pattern RAM Offset 0x%04X, Patt.Id: %u\n", i * 8, id);
            HxDgPrint(ctx, "Pattern RAM Offset 0x%04X: 0x%02X (Exp. 0x%02X)\n", id + i * 8, unsigned(got),
                      unsigned(pattern[i]));
            return 1;
        }
    }
    return 0;
}

// An id above 6 leaves both outputs untouched. Otherwise `mask` must have room for 16 bytes and
// `pattern` for the length, which is cut to 128.
void HxDgWolPatternRead(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t id, uint32_t length,
                        uint8_t* mask, uint8_t* pattern) {
    if (id > 6) return;
    if (length > kMaxPattern) length = kMaxPattern;
    // The loop below only sets bits, so all 16 bytes are zeroed first; positions past the length
    // stay 0.
    for (uint32_t i = 0; i < kEntries / 8; ++i) mask[i] = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint32_t low = 0, high = 0;
        HxDgPatternRamRead(ctx, io, port, i * 8, &low, &high);
        pattern[i] = uint8_t((id < 4 ? low : high) >> byteShift(id));
        if ((high >> (24 + id)) & 1) mask[i / 8] = uint8_t(mask[i / 8] | 1u << (i % 8));
    }
}

// Returns 1 when all entries read back right and 0 at the first mismatch, the reverse of the other
// functions here. It overwrites all seven patterns and their masks.
int HxDgPatternRamFill(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t low, uint32_t high) {
    for (uint32_t i = 0; i < kEntries; ++i) HxDgPatternRamWrite(ctx, io, port, i * 8, low, high);
    for (uint32_t i = 0; i < kEntries; ++i) {
        uint32_t l = 0, h = 0;
        HxDgPatternRamRead(ctx, io, port, i * 8, &l, &h);
        if (l != low || h != high) {
            HxDgPrint(ctx, "\nError Pattern RAM Offset 0x%04X: 0x%08lX.0x%08lX, exp. 0x%08lX.0x%08lX\n", i * 8,
                      static_cast<unsigned long>(l), static_cast<unsigned long>(h), static_cast<unsigned long>(low),
                      static_cast<unsigned long>(high));
            return 0;
        }
    }
    return 1;
}

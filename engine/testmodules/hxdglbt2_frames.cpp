// Loopback on list elements: the Ethernet header of the test frames and the
// fragment splitter (shared with the TCP segmentation test).
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglet2_int.h"
#include "engine/frame/hxdgpara.h"

namespace {

constexpr uint32_t kAlign8Flag = 0x0800;  // ChipFlags word 1: buffers and lengths 8-byte aligned
constexpr uint32_t kRxLastFragment = 9014;
constexpr uint32_t kRepeaterMode = 6;

// Rounds up to a multiple of 8: 61 becomes 64, and 64 stays 64.
uint32_t up8(uint32_t v) { return (v + 7) & ~7u; }

}  // namespace

uint32_t HxDgBuildEthHdr(HxDgAdapterContext* ctx, int port, uint16_t type, uint32_t mode, uint8_t* buffer) {
    uint8_t station[6];
    for (uint32_t i = 0; i < 6; ++i) station[i] = HxRd8(ctx, hxge::kMacAddr + uint32_t(port & 1) * 8 + i);
    std::memcpy(buffer, station, 6);
    if (mode == kRepeaterMode) {
        buffer[0] = 0xFF;
        // With RepMode 0 the destination is the broadcast address, otherwise FF 00 00 00 00 00.
        // The source stays the station address, as it is written afterwards from its own copy.
        std::memset(buffer + 1, HxDgParaGet("RepMode") == 0 ? 0xFF : 0x00, 5);
    }
    std::memcpy(buffer + 6, station, 6);
    buffer[12] = uint8_t(type >> 8);
    buffer[13] = uint8_t(type);
    return 14;
}

// Splits `total` bytes into `count` elements whose starts lie f + gap apart. Without alignment,
// 1000 bytes in 3 pieces with gap 16 start at 0, 349 and 698 and are 333, 333 and 334 long. With
// 8-byte alignment f becomes 336 and the last piece is 328. A failed put returns at once, before
// HxDgLeUpdatePut is told of the elements already written.
int HxDgLePutFragsIn(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t count, uint32_t gap,
                     uint32_t total, uint32_t room) {
    // Keeps the division below from dividing by zero.
    if (count == 0) count = 1;
    const bool align8 = (ctx->ChipFlags[1] & kAlign8Flag) != 0;
    uint32_t f = total / count;
    if (align8) f = up8(f);
    uint32_t at = buffer, done = 0, written = 0;
    for (uint32_t n = 0; n < count; ++n) {
        const bool last = n + 1 == count;
        // Rounding f up can carry `done` past `total`; the last piece is then 0 rather than a
        // wrapped, huge length.
        uint32_t length = last ? (total > done ? total - done : 0) : f;
        // The receive unit's last buffer takes whatever the frame brings.
        if (queue == 0 && last) length = kRxLastFragment;
        if (queue == 0 && align8) length = up8(length);
        // No buffer reaches past the memory behind it.
        const uint32_t used = at - buffer;
        if (used >= room) break;
        // The break above guarantees used < room, so this subtraction cannot wrap.
        if (length > room - used) length = room - used;
        const uint8_t op = uint8_t((n == 0 ? HXDG_LE_BUF_FIRST : HXDG_LE_BUF) | HXDG_LE_OWN);
        const uint32_t control = (last ? HXDG_LE_CTRL_EOP : 0) | HXDG_LE_PUT_AHEAD;
        const int r = HxDgLePutRetry(ctx, port, queue, op, control, at, length, 0, 0, n);
        if (r) return r;
        ++written;
        done += f;
        at += f + gap;
    }
    HxDgLeUpdatePut(ctx, port, queue, written);
    return 0;
}

int HxDgLePutFrags(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t count, uint32_t gap,
                   uint32_t total) {
    // The largest 32-bit room, so that in practice the splitter's room limit does not cut in.
    return HxDgLePutFragsIn(ctx, port, queue, buffer, count, gap, total, 0xFFFFFFFFu);
}

int HxDgLePutRxFrags(HxDgAdapterContext* ctx, int port, uint32_t buffer, uint32_t count, uint32_t gap,
                     uint32_t total) {
    return HxDgLePutFrags(ctx, port, 0, buffer, count, gap, total);
}

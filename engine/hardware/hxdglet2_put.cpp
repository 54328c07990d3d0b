// List-element queues: writing elements, publishing them, and the packet
// operations built on them.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdglet2_int.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxxmac2.h"

using namespace hxle;

namespace {

// Builds 8-byte list elements and places them in a port's ring, which the controller reads up to
// the put index. HxDgLePut converts the byte order, stores one element and then publishes it;
// HxDgLePutRetry repeats that while the ring is full. The packet operations split a buffer into
// such elements and queue any VLAN, checksum or segment-size element before the data it applies
// to. Elements put ahead stay unpublished until HxDgLeUpdatePut moves the index past them.
constexpr uint32_t kLargeFrame = 1514;
constexpr uint32_t kRxCmdLargeFrames = 0x40;

// The shifts work on a promoted int and the cast drops the surplus byte: 0x1234 gives 0x123412,
// cut to 0x3412.
uint16_t swap16(uint16_t v) { return uint16_t(v << 8 | v >> 8); }
uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }

// Opcodes whose data word holds two 16-bit values.
bool twoValues(uint8_t op) {
    // Callers pass the opcode with HXDG_LE_OWN already or'ed in, so only the low seven bits are
    // compared.
    switch (op & 0x7F) {
    case 0x12: case 0x16: case 0x19: case 0x1B: case 0x1F: case 0x24: case 0x26:
        return true;
    default:
        return false;
    }
}

// Opcodes whose length field the controller reads in the other byte order.
bool lengthSwappedInMode2(uint8_t op) {
    switch (op & 0x7F) {
    case 0x16: case 0x1F: case 0x22: case 0x23: case 0x26:
        return true;
    default:
        return false;
    }
}

HxDgListElem buildElement(HxDgAdapterContext* ctx, uint8_t opcode, uint8_t control, uint32_t buffer,
                          uint32_t length, uint16_t value1, uint16_t value2) {
    const int mode = HxDgLeSwapMode(ctx);
    HxDgListElem e{};
    if (twoValues(opcode)) {
        if (mode == 1) {
            value1 = swap16(value1);
            value2 = swap16(value2);
        }
        // value1 takes the upper half. In mode 1 each half is swapped by itself, not the word as a
        // whole: 0x1234 and 0x5678 become 0x34127856.
        e.Addr = uint32_t(value2) | uint32_t(value1) << 16;
    } else {
        e.Addr = buffer ? HxDgOsVirt2Phys(buffer) : 0;
        if (mode == 1) e.Addr = swap32(e.Addr);
    }
    // The field holds 16 bits: a length of 65536 would be stored as 0.
    e.Length = uint16_t(length);
    if (lengthSwappedInMode2(opcode) ? mode == 2 : mode == 1) e.Length = swap16(e.Length);
    e.Ctrl = control;
    e.Opcode = opcode;
    return e;
}

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

}  // namespace

// Makes one attempt without waiting: 0 when the element is stored, 1 for a bad port or queue or
// when there is no room. Only the low byte of controlFlags reaches the element.
int HxDgLePut(HxDgAdapterContext* ctx, int port, int queue, uint8_t opcode, uint32_t controlFlags, uint32_t buffer,
              uint32_t length, uint16_t value1, uint16_t value2, uint32_t putOffset) {
    if (port < 0 || port > 1 || queue < 0 || queue > 2) return 1;
    const uint32_t base = leQueueBase(ctx, port, queue);
    const uint32_t size = ctx->Queues[port].LeQueueSize[queue];
    if (size == 0) return 1;  // a queue without ring has no room
    uint32_t put = HxRd16(ctx, base + kLePutIdx) & kLeIdxMask;
    const uint32_t get = HxRd16(ctx, base + kLeGetIdx) & kLeIdxMask;
    // The indices come from the chip; one outside the ring (a unit gone
    // astray, an adapter reading all ones) must not place an element in
    // whatever memory follows the ring: the queue has no room.
    if (put >= size || get >= size) return 1;
    if (controlFlags & HXDG_LE_PUT_AHEAD) put = (put + putOffset) % size;
    // One slot stays empty, because equal indices mean an empty ring. With size 8 and get 0, put 7
    // counts as full, so seven elements fit.
    if ((put + 1) % size == get) {
        if (!(controlFlags & HXDG_LE_PUT_QUIET)) {
            HxDgPrint(ctx, "\nWARNING: List element queue %d full!\n", queue);
            HxDgPrint(ctx, "GET IDX=%#04x   PUT IDX=%#04x  QSize=%#04x\n", get, put, size);
        }
        return 1;
    }
    HxDgListElem e = buildElement(ctx, opcode, uint8_t(controlFlags), buffer, length, value1, value2);
    // The element must be in the ring before the index moves past it, or the controller could
    // fetch stale bytes.
    std::memcpy(HxDgPtr(ctx->Queues[port].Get[queue] + put * 8), &e, sizeof e);
    if (!(controlFlags & HXDG_LE_PUT_AHEAD)) HxWr16(ctx, base + kLePutIdx, uint16_t((put + 1) % size));
    return 0;
}

void HxDgLeUpdatePut(HxDgAdapterContext* ctx, int port, int queue, uint32_t count) {
    if (port < 0 || port > 1 || queue < 0 || queue > 2) return;
    const uint32_t size = ctx->Queues[port].LeQueueSize[queue];
    if (size == 0) return;
    const uint32_t base = leQueueBase(ctx, port, queue);
    // Publishes count elements with a single index write, wrapping at the ring's end: put 6 plus 3
    // in a ring of 8 gives 1.
    HxWr16(ctx, base + kLePutIdx, uint16_t(((HxRd16(ctx, base + kLePutIdx) & kLeIdxMask) + count) % size));
}

// The controller frees room as it fetches; the wait is bounded so that a
// stalled unit ends the caller's run instead of hanging the engine, and the
// user's cancel ends it at once.
int HxDgLePutRetry(HxDgAdapterContext* ctx, int port, int queue, uint8_t opcode, uint32_t controlFlags,
                   uint32_t buffer, uint32_t length, uint16_t value1, uint16_t value2, uint32_t putOffset) {
    if (HxDgLePut(ctx, port, queue, opcode, controlFlags, buffer, length, value1, value2, putOffset) == 0) return 0;
    const uint32_t deadline = HxDgOsTicks(ctx) + kHxDgLeFullWaitSec * kHxDgTicksPerSecond;
    for (;;) {
        if (cancelled()) return 959;
        // A queue without a ring can't gain room, so it gives up at once. The signed difference
        // keeps the deadline right when the tick counter wraps: ticks 0xFFFFFFF0 against deadline
        // 0x10 gives -32, still waiting.
        if (ctx->Queues[port & 1].LeQueueSize[queue % 3] == 0 || int32_t(HxDgOsTicks(ctx) - deadline) >= 0)
            return 1;
        HxDgOsSleep(1);
        if (HxDgLePut(ctx, port, queue, opcode, controlFlags, buffer, length, value1, value2, putOffset) == 0)
            return 0;
    }
}

// Returns 0, or the first failing put's code: 1 for no room, 959 for a cancel. Elements queued
// before the failure stay in the ring.
int HxDgLePutTxPacket(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t length, uint32_t flags,
                      uint16_t csumStart, uint16_t csumWrite, uint16_t csumInit, uint16_t vlanTag,
                      uint32_t fragmentSize) {
    if (fragmentSize == 0) fragmentSize = length;
    uint8_t c = 0;
    int r = 0;
    if (flags & HXDG_LE_TXF_VLAN) {
        c = HXDG_LE_CTRL_VLAN;
        HxWr32(ctx, portReg(kGmRxFifoCtrl, port), 0x02000000);
        HxWr32(ctx, portReg(kGmTxFifoCtrl, port), 0x02000000);
        // The tag travels in the element's length field; there is no buffer.
        r = HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_TX_VLAN, 0, 0, vlanTag, 0, 0, 0);
        if (r) return r;
    }
    if (flags & HXDG_LE_TXF_CSUM) {
        c |= HXDG_LE_CTRL_CSUM;
        if (flags & HXDG_LE_TXF_CSUM_EXTRA) c |= HXDG_LE_CTRL_CSUM_EXTRA;
        // The initial checksum goes in the length field, the start and write positions in the two
        // values. A caller that sets HXDG_LE_TXF_OWN_CSUM_ELEM gets the control bits without this
        // element.
        if (!(flags & HXDG_LE_TXF_OWN_CSUM_ELEM) &&
            (r = HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_TX_CSUM, 1, 0, csumInit, csumStart,
                                csumWrite, 0)) != 0)
            return r;
    }
    if (length > kLargeFrame) HxMacSetRxCmd(ctx, ctx, port, kRxCmdLargeFrames);
    const bool allContinuation = (flags & HXDG_LE_TXF_ALL_CONT) != 0;
    // With length 3000 and fragmentSize 1400 the pieces are 1400, 1400 and 200 bytes. A zero
    // length still gets one pass, which queues a single empty element.
    for (uint32_t done = 0; done < length || (length == 0 && done == 0);) {
        const uint32_t piece = length - done < fragmentSize ? length - done : fragmentSize;
        const uint8_t op = (done == 0 && !allContinuation) ? HXDG_LE_BUF_FIRST : HXDG_LE_BUF;
        uint8_t control = uint8_t((c | flags) & 0xFF);
        // Continuation elements drop the packet's control bits, unless the value is exactly the
        // end-of-packet bit.
        if (op == HXDG_LE_BUF && control != HXDG_LE_CTRL_EOP) control = 0;
        const bool last = done + piece >= length;
        if (last && !(flags & (HXDG_LE_TXF_ALL_CONT | HXDG_LE_TXF_NO_EOP))) control |= HXDG_LE_CTRL_EOP;
        if ((r = HxDgLePutRetry(ctx, port, queue, uint8_t(op | HXDG_LE_OWN), control, buffer + done, piece, 0, 0,
                                0)) != 0)
            return r;
        done += piece;
        if (piece == 0) break;
    }
    return 0;
}

int HxDgLePutLargeSend(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t length,
                       uint32_t segmentSize) {
    // Segment size 0 means the whole length as one segment.
    if (segmentSize == 0) segmentSize = length;
    int r = HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_TX_LSO_MSS, 0, 0, 0, 0, uint16_t(segmentSize), 0);
    if (r) return r;
    return HxDgLePutRetry(ctx, port, queue, HXDG_LE_OWN | HXDG_LE_LSO_BUF, HXDG_LE_CTRL_EOP, buffer, length, 0, 0, 0);
}

// Makes a single attempt per element on queue 0. Without a buffer it queues a checksum-start
// element instead, and the arguments change their roles: length becomes the control byte, plain
// and fragmentSize the two values.
int HxDgLePutRxBuf(HxDgAdapterContext* ctx, int port, uint32_t buffer, uint32_t length, uint32_t fragmentSize,
                   int plain) {
    if (buffer == 0)
        return HxDgLePut(ctx, port, 0, HXDG_LE_OWN | HXDG_LE_RX_CSUM_START, uint8_t(length), 0, 0, uint16_t(plain),
                         uint16_t(fragmentSize), 0);
    if (fragmentSize == 0) fragmentSize = length;
    // Length 0 queues nothing and reports 1.
    int r = 1;
    for (uint32_t done = 0; done < length;) {
        const uint32_t piece = length - done < fragmentSize ? length - done : fragmentSize;
        const uint8_t op = (done == 0 && !plain) ? HXDG_LE_BUF_FIRST : HXDG_LE_BUF;
        r = HxDgLePut(ctx, port, 0, uint8_t(op | HXDG_LE_OWN), 0, buffer + done, piece, 0, 0, 0);
        done += piece;
    }
    return r;
}

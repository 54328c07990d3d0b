// The queue helpers of the fragment transfer test: one frame on descriptor
// rings or list elements, and the end-of-frame wait and poll of a queue of
// the descriptor-ring controllers.
#include <cstddef>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/testmodules/hxdgasic.h"

namespace {

// The queue table: register block at 0x0400 + offset, its end-of-frame bit in
// "IRQ source" and the short control/status register that acknowledges it.
struct QueueRow {
    // Added to 0x0400 for the register block, and the key findQueue searches by.
    uint32_t offset;
    const char* name;
    int port;
    uint32_t eofBit;
    uint32_t csr;
};
constexpr QueueRow kQueues[] = {
    {kHxDgQueueR1, "Q_R1", 0, 0x00020000, 0x0060},  {kHxDgQueueR2, "Q_R2", 1, 0x00004000, 0x0064},
    {kHxDgQueueXs1, "Q_XS1", 0, 0x00000800, 0x0068}, {kHxDgQueueXa1, "Q_XA1", 0, 0x00000100, 0x006C},
    {kHxDgQueueXs2, "Q_XS2", 1, 0x00000020, 0x0070}, {kHxDgQueueXa2, "Q_XA2", 1, 0x00000004, 0x0074},
};
constexpr uint32_t kQueueBlocks = 0x0400;
constexpr uint32_t kQDaL = 0x20, kQAcL = 0x28, kQBc = 0x30, kQCsr = 0x34;
// 0x0400 + 0x280, the start of the Q_XA1 block.
constexpr uint32_t kXa1CurrentDesc = 0x0680;
constexpr uint32_t kAckEof = 4;
constexpr int kEofTimer = 4;
constexpr uint32_t kEofWaitSec = 2;
constexpr uint32_t kXmIsr = 0x2090, kXmPortStride = 0x1000, kGmIsr = 0x0F08, kGmPortStride = 0x80;
// A frame in one descriptor is first and last at once: 0x40000000 | 0x30000000 = 0x70000000.
constexpr uint32_t kCtrlFirst = 0x40000000, kCtrlLast = 0x30000000, kCtrlSingle = 0x70000000;
constexpr uint32_t kLeFirst = 0x400, kLeLast = 0x280, kLeMiddle = 0x200;
constexpr uint32_t kMinFrame = 60, kFcs = 4;

// Null for an offset outside the table. HxDgWaitQueueEof has to handle that, since its offset
// comes straight from the caller.
const QueueRow* findQueue(uint32_t offset) {
    for (const QueueRow& q : kQueues)
        if (q.offset == offset) return &q;
    return nullptr;
}

// Queue numbers of the queue layer (0 Rx, 1 Tx async, 2 Tx sync) to the table.
uint32_t queueOffset(int port, int queue) {
    static constexpr uint32_t kByNumber[2][3] = {{kHxDgQueueR1, kHxDgQueueXa1, kHxDgQueueXs1},
                                                 {kHxDgQueueR2, kHxDgQueueXa2, kHxDgQueueXs2}};
    // Both indices are forced into range, a queue number outside 0 to 2 becoming the receive
    // queue. Every entry here has a row in kQueues, which is why findQueue's result for it is used
    // without a null check; a new entry needs a row too. Port 1, queue 1 gives 0x380, the Q_XA2
    // row.
    return kByNumber[port & 1][queue >= 0 && queue < 3 ? queue : 0];
}

// Base and stride both depend on the MAC type: port 1 is read at 0x3090 on an XMAC and at 0x0F88
// otherwise.
uint16_t macIsr(HxDgAdapterContext* ctx, int port) {
    return ctx->IsXmac ? HxRd16(ctx, kXmIsr + uint32_t(port) * kXmPortStride)
                       : HxRd16(ctx, kGmIsr + uint32_t(port) * kGmPortStride);
}

// Gives the size for the contiguous buffer. In the read direction that buffer receives, so it must
// hold the frame padded to 60 bytes plus the FCS: fragments of 13 bytes in all need 64, and 1000
// need 1004. In the write direction it is transmitted, and the plain sum is its length.
uint32_t frameTotal(const HxDgFrag* frags, uint32_t count, int direction) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += frags[i].length;
    if (direction == kHxDgFragRead) total = (total > kMinFrame ? total : kMinFrame) + kFcs;
    return total;
}

// The registers are read whatever Print is; the lines only go out with it.
void dumpTimeout(HxDgAdapterContext* ctx, const QueueRow* q, int port, uint32_t irq, uint32_t offset) {
    const uint32_t block = kQueueBlocks + offset;
    const uint16_t isr = macIsr(ctx, port);
    uint32_t rxd[8], txd[8];
    for (uint32_t i = 0; i < 8; ++i) rxd[i] = HxRd32(ctx, block + 4 * i);
    for (uint32_t i = 0; i < 8; ++i) txd[i] = HxRd32(ctx, kXa1CurrentDesc + 4 * i);
    const uint32_t da = HxRd32(ctx, block + kQDaL), ac = HxRd32(ctx, block + kQAcL), bc = HxRd32(ctx, block + kQBc),
                   csr = HxRd32(ctx, block + kQCsr);
    HxDgPrint(ctx, "\nEOF Timeout: IRQ stat=0x%08lX, MacIsr=0x%04X\n", static_cast<unsigned long>(irq), unsigned(isr));
    HxDgPrint(ctx, " Current Descriptor in Queue : %s\n", q ? q->name : "Q_XS2");
    HxDgPrint(ctx, "RxD: ");
    for (uint32_t w : rxd) HxDgPrint(ctx, "%08lx ", static_cast<unsigned long>(w));
    HxDgPrint(ctx, "\nTxD: ");
    for (uint32_t w : txd) HxDgPrint(ctx, "%08lx ", static_cast<unsigned long>(w));
    HxDgPrint(ctx, "\n");
    HxDgPrint(ctx, "Q_DA_L : %08lx\n", static_cast<unsigned long>(da));
    HxDgPrint(ctx, "Q_AC_L : %08lx\n", static_cast<unsigned long>(ac));
    HxDgPrint(ctx, "Q_BC   : %08lx\n", static_cast<unsigned long>(bc));
    HxDgPrint(ctx, "Q_CSR  : %08lx\n", static_cast<unsigned long>(csr));
}

}  // namespace

int HxDgWaitQueueEof(HxDgAdapterContext* ctx, uint32_t offset) {
    const QueueRow* q = findQueue(offset);
    HxDgTimer(ctx, kEofTimer, kEofWaitSec);
    uint32_t irq = 0;
    for (;;) {
        irq = HxRd32(ctx, hxge::kIrqSrc);
        if (q && (irq & q->eofBit)) {
            // Left unacknowledged, the bit could still stand when the next frame is sent, and that
            // wait would end on the old event.
            HxWr32(ctx, q->csr, kAckEof);
            return 0;
        }
        // Tested after the register read, so the queue gets a look even when the timer has just
        // run out, and irq keeps the last value read for the dump.
        if (HxDgTimer(ctx, kEofTimer, 0)) break;
    }
    dumpTimeout(ctx, q, q ? q->port : 1, irq, offset);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", HXDG_ASIC_EOF_TIMEOUT);
    return HXDG_ASIC_EOF_TIMEOUT;
}

// No timer is involved, so the caller decides how long to go on polling.
int HxDgPollQueueEof(HxDgAdapterContext* ctx, int port, int queue) {
    const QueueRow* q = findQueue(queueOffset(port, queue));
    if (!(HxRd32(ctx, hxge::kIrqSrc) & q->eofBit)) return 0;
    HxWr32(ctx, q->csr, kAckEof);
    return 1;
}

int HxDgFragSendDesc(HxDgAdapterContext* ctx, int port, const HxDgFrag* frags, uint32_t count, int direction,
                     uint32_t frame, const HxDgCsumReq* request) {
    return HxDgFragSendDescTo(ctx, port, port, frags, count, direction, frame, request);
}

int HxDgFragSendDescTo(HxDgAdapterContext* ctx, int txPort, int rxPort, const HxDgFrag* frags, uint32_t count,
                       int direction, uint32_t frame, const HxDgCsumReq* request) {
    // The direction only swaps the roles. Reading, the fragments go to txPort's async transmit
    // ring and the buffer to rxPort's receive ring; writing, the fragments go to rxPort's receive
    // ring and the buffer to txPort's transmit ring.
    const bool read = direction == kHxDgFragRead;
    const int fragPort = read ? txPort : rxPort, fragQueue = read ? HXDG_Q_XA : HXDG_Q_RX;
    const int bufPort = read ? rxPort : txPort, bufQueue = read ? HXDG_Q_RX : HXDG_Q_XA;
    const uint32_t total = frameTotal(frags, count, direction);
    for (uint32_t i = 0; i < count; ++i) {
        // Three fragments get 0x40000000, 0 and 0x30000000. Code that takes the descriptors back
        // finds the frame's end by bit 0x20000000, which only the last one carries.
        const uint32_t control = count == 1 ? kCtrlSingle : i == 0 ? kCtrlFirst : i + 1 == count ? kCtrlLast : 0;
        HxDgDescToBrd(ctx, fragPort, fragQueue, 0, frags[i].buffer, frags[i].length, control, request);
    }
    HxDgDescToBrd(ctx, bufPort, bufQueue, 0, frame, total, kCtrlSingle, request);
    if (ctx->IsXmac) macIsr(ctx, txPort);  // read to clear; the value is of no use here
    // The wait below watches the receive queue alone, so a transmit end-of-frame bit left by an
    // earlier frame is acknowledged here.
    HxWr32(ctx, findQueue(queueOffset(txPort, HXDG_Q_XA))->csr, kAckEof);
    // Both rings are filled before either queue starts, so neither is started on a half-built
    // frame.
    HxDgStartQueue(ctx, fragPort, fragQueue);
    HxDgStartQueue(ctx, bufPort, bufQueue);
    return HxDgWaitQueueEof(ctx, queueOffset(rxPort, HXDG_Q_RX));
}

int HxDgFragSendLe(HxDgAdapterContext* ctx, int port, const HxDgFrag* frags, uint32_t count, int direction,
                   uint32_t frame) {
    const uint32_t total = frameTotal(frags, count, direction);
    if (direction == kHxDgFragRead) {
        for (uint32_t i = 0; i < count; ++i) {
            // Three fragments get 0x400, 0x200 and 0x280.
            const uint32_t flags = i == 0 ? kLeFirst : i + 1 == count ? kLeLast : kLeMiddle;
            HxDgLePutTxPacket(ctx, port, 1, frags[i].buffer, frags[i].length, flags, 0, 0, 0, 0, 0);
        }
        HxDgLePutRxBuf(ctx, port, frame, total, 0, 0);
        return 0;
    }
    // A receive buffer is announced with at least 8 bytes even when its fragment is shorter, and
    // carries the fragment's index as the last argument.
    for (uint32_t i = 0; i < count; ++i)
        HxDgLePutRxBuf(ctx, port, frags[i].buffer, frags[i].length > 8 ? frags[i].length : 8, 0, int(i));
    // Queued after the receive buffers, so that they are already in place when the frame comes
    // back through the loop.
    HxDgLePutTxPacket(ctx, port, 1, frame, total, 0, 0, 0, 0, 0, 0);
    return 0;
}

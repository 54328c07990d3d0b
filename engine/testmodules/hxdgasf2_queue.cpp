// The ASF queues in buffer RAM as the test drives them: each quad word is
// read or written through the port's RAM interface, and the unit is told of
// it with three writes of the queue's control word; the pointer registers
// are read once per frame and the test follows them with its own copy.
#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/testmodules/hxdgasf2.h"

namespace {

constexpr uint32_t kRxQueue = 0x0900, kTxQueue = 0x0940, kPortStride = 0x80;
constexpr uint32_t kStart = 0x00, kEnd = 0x04, kWritePtr = 0x08, kReadPtr = 0x0C, kPackets = 0x20, kLevel = 0x24,
                   kControl = 0x28;
constexpr uint32_t kRxStep[3] = {0x400, 0x100, 0x200};
constexpr uint32_t kRxRelease[3] = {0x40000, 0x80000, 0x20000};
constexpr uint32_t kTxStep[3] = {0x4000, 0x1000, 0x2000};
constexpr uint32_t kCtrlStat = 0x0004;
constexpr uint16_t kAsfOn = 0x2000;
constexpr int32_t kSendSlot = 1, kRecvSlot = 4;

struct Queue {
    HxDgAdapterContext* ctx;
    uint32_t regs;  // the queue's register block
    uint32_t start, end;
};

Queue queueOf(HxDgAdapterContext* ctx, uint32_t block, int port) {
    const uint32_t regs = block + uint32_t(port) * kPortStride;
    return {ctx, regs, HxRd32(ctx, regs + kStart), HxRd32(ctx, regs + kEnd)};
}

uint32_t advanced(const Queue& q, uint32_t ptr) {
    const uint32_t n = ptr + 1;
    return n > q.end ? q.start + (n - q.end) - 1 : n;
}

void tell(const Queue& q, const uint32_t (&steps)[3]) {
    for (uint32_t v : steps) HxWr32(q.ctx, q.regs + kControl, v);
}

// The first byte of a queue word is in bits 31-24, whatever the host's order.
uint32_t wordOf(const uint8_t* b, uint32_t n) {
    uint32_t w = 0;
    for (uint32_t i = 0; i < 4; ++i) w = w << 8 | (i < n ? b[i] : 0u);
    return w;
}

}  // namespace

void HxDgAsfRamSetup(HxDgAdapterContext* ctx) {
    for (uint32_t p = 0; p < ctx->NumPorts && p < 2; ++p) {
        const HxGePort& port = ctx->Port[p];
        HxGeInitRamBuffer(ctx, ctx, port.RxQBase, 0, 0, 0);
        if (ctx->ChipId != 0xB6 && ctx->ChipId != 0xB7) HxGeInitRamBuffer(ctx, ctx, port.XsQBase, 0, 0, 0);
        HxGeInitRamBuffer(ctx, ctx, port.XaQBase, 0, 0, 0);
    }
    HxWr16(ctx, kCtrlStat, kAsfOn);
    const uint32_t k = ctx->RamSize / 3 * 1024;
    for (uint32_t p = 0; p < 2; ++p) {
        HxGeInitRamBuffer(ctx, ctx, 0x100 + p * kPortStride, 0, k - 1, HXGE_RB_RX);
        HxGeInitRamBuffer(ctx, ctx, 0x140 + p * kPortStride, k, 2 * k - 1, HXGE_RB_TX);
        HxGeInitRamBuffer(ctx, ctx, 0x000 + p * kPortStride, 2 * k, 3 * k - 1, HXGE_RB_RX);
    }
}

void HxDgAsfHeader(HxDgAdapterContext* ctx, int port, uint8_t* frame) {
    for (uint32_t i = 0; i < 6; ++i) {
        frame[i] = HxRd8(ctx, 0x0100 + uint32_t(port) * 8 + i);
        frame[6 + i] = frame[i];
    }
    frame[12] = 0x08;
    frame[13] = 0x06;
}

int HxDgAsfSendFrame(HxDgAdapterContext* ctx, int port, const uint8_t* frame, uint32_t length) {
    const Queue q = queueOf(ctx, kTxQueue, port);
    HxDgTimer(ctx, kSendSlot, 2);
    uint32_t packets = 0;
    while ((packets = HxRd32(ctx, q.regs + kPackets)) != 0) {
        if (HxDgTimer(ctx, kSendSlot, 0)) {
            HxDgPrint(ctx, "PC=%d\n", int(packets));
            return kHxDgAsfTxBusy;
        }
        HxDgOsSleep(1);
    }
    const uint32_t level = HxRd32(ctx, q.regs + kLevel);
    if (level) {
        HxDgPrint(ctx, "Level=%#x\n", level);
        return kHxDgAsfTxLevel;
    }
    const uint32_t ram = uint32_t(port);
    uint32_t w = HxRd32(ctx, q.regs + kWritePtr);
    uint32_t e = w;
    for (uint32_t i = 0; i < 1 + (length + 7) / 8; ++i) e = advanced(q, e);
    auto put = [&](uint32_t low, uint32_t high) {
        HxDgRamWriteQw(ctx, w, low, high, ram);
        tell(q, kTxStep);
        w = advanced(q, w);
    };
    put(e << 16 | 1u, length);
    put(0, 0);
    uint32_t at = 0;
    for (; at + 8 <= length; at += 8) {
        HxDgRamWriteQw(ctx, w, wordOf(frame + at, 4), wordOf(frame + at + 4, 4), ram);
        HxDgRamReadQw(ctx, w, nullptr, nullptr, ram);
        tell(q, kTxStep);
        w = advanced(q, w);
    }
    if (const uint32_t r = length - at) put(wordOf(frame + at, r < 4 ? r : 4), r > 4 ? wordOf(frame + at + 4, r - 4) : 0);
    HxWr32(ctx, q.regs + kPackets, 1);
    return 0;
}

// Copies no more than the frame's length, which is at most the capacity:
// the last word of a frame whose length is no multiple of four stays within
// the buffer.
int HxDgAsfRecvFrame(HxDgAdapterContext* ctx, int port, uint8_t* buffer, uint16_t* size, uint32_t seconds) {
    const Queue q = queueOf(ctx, kRxQueue, port);
    HxDgTimer(ctx, kRecvSlot, seconds);
    while (HxRd32(ctx, q.regs + kPackets) == 0) {
        if (HxDgTimer(ctx, kRecvSlot, 0)) return -2;
        HxDgOsSleep(1);
    }
    const uint32_t ram = uint32_t(port);
    uint32_t r = HxRd32(ctx, q.regs + kReadPtr);
    auto take = [&](uint32_t* low, uint32_t* high) {
        HxDgRamReadQw(ctx, r, low, high, ram);
        tell(q, kRxStep);
        r = advanced(q, r);
    };
    uint32_t high = 0;
    take(nullptr, &high);
    const uint32_t length = high & 0xFFFF;
    if (length > *size) return kHxDgAsfTooLong;
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Received ASF Frame size: %d bytes\n", int(length));
    *size = uint16_t(length);
    take(nullptr, nullptr);
    for (uint32_t at = 0; at < length;) {
        uint32_t words[2] = {};
        take(&words[0], &words[1]);
        for (uint32_t i = 0; i < 8 && at < length; ++i, ++at) buffer[at] = uint8_t(words[i / 4] >> (24 - 8 * (i % 4)));
    }
    tell(q, kRxRelease);
    return 0;
}

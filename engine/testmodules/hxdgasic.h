// The DMA fragment transfer test (test 5) and its queue helpers: one frame
// scattered over several host buffers is looped inside the controller; in the
// read direction the controller gathers it from the fragments, in the write
// direction it scatters the received frame into them. The helpers (one frame
// on descriptor rings, the end-of-frame wait and poll of a queue) serve the
// checksum, multicast and power-management tests as well.
#pragma once
#include <stdint.h>

#include "engine/frame/hxdgrecords.h"

struct HxDgAdapterContext;

// One fragment of a frame.
struct HxDgFrag {
    uint32_t buffer;  // process address of the fragment's first byte
    uint32_t length;  // bytes in this fragment
    uint32_t offset;  // 0..7: the shift of the start inside its slot
};

constexpr uint32_t kHxDgMaxFrags = 10;
constexpr int kHxDgFragRead = 1;   // the fragments are transmitted (gathered)
constexpr int kHxDgFragWrite = 0;  // the fragments receive (scattered)

enum HxDgAsicError {
    HXDG_ASIC_FRAG_DIFFERS = 160,
    HXDG_ASIC_NO_IRQ = 161,
    HXDG_ASIC_NO_RX_STATUS = 162,
    HXDG_ASIC_EOF_TIMEOUT = 952,
};

// The queue blocks' offsets from 0x0400 (the queue table's first column).
constexpr uint32_t kHxDgQueueR1 = 0x000, kHxDgQueueR2 = 0x080, kHxDgQueueXs1 = 0x200, kHxDgQueueXa1 = 0x280,
                   kHxDgQueueXs2 = 0x300, kHxDgQueueXa2 = 0x380;

// Test 5: 0 passed (or skipped), else the error number.
int HxDgFragTransferTest(HxDgAdapterContext* ctx);
int HxDgFragTransferPass(HxDgAdapterContext* ctx, int port, int direction);
int HxDgFragCombinations(HxDgAdapterContext* ctx, int port, HxDgFrag* frags, uint32_t count, int direction);
int HxDgFragSendCheck(HxDgAdapterContext* ctx, int port, HxDgFrag* frags, uint32_t count, int direction);

// One frame on descriptor rings: the fragments to Tx async (read) or Rx
// (write), the contiguous `frame` buffer to the other queue, both started;
// then the end of frame on the port's receive queue. 0 or 952. The checksum
// request (may be null) goes unchanged with every descriptor.
int HxDgFragSendDesc(HxDgAdapterContext* ctx, int port, const HxDgFrag* frags, uint32_t count, int direction,
                     uint32_t frame, const HxDgCsumReq* request);
// The same with the receive side on `rxPort` (the other port when a cable
// joins the two).
int HxDgFragSendDescTo(HxDgAdapterContext* ctx, int txPort, int rxPort, const HxDgFrag* frags, uint32_t count,
                       int direction, uint32_t frame, const HxDgCsumReq* request);
// The same on list elements (the caller waits for the status); always 0.
int HxDgFragSendLe(HxDgAdapterContext* ctx, int port, const HxDgFrag* frags, uint32_t count, int direction,
                   uint32_t frame);

// Waits up to 2 seconds (timer slot 4) for the end-of-frame bit of the queue
// at `queueOffset` and acknowledges it: 0, or 952 after the dump of the
// queue's registers. An offset not in the queue table always times out.
int HxDgWaitQueueEof(HxDgAdapterContext* ctx, uint32_t queueOffset);
// One look at the end-of-frame bit of the port's queue (0 Rx, 1 Tx async,
// 2 Tx sync): 1 when it was set (and is now acknowledged), else 0.
int HxDgPollQueueEof(HxDgAdapterContext* ctx, int port, int queue);

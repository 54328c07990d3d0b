// The ASF loopback test (107) and its queue routines: frames written straight
// into the ASF transmit queue in buffer RAM go through the loop and come back
// in the ASF receive queue, diverted there by a wake-up pattern made of their
// own first bytes; with the ASF unit switched off one more frame must reach
// the normal list-element receive queue.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

enum {
    kHxDgAsfLost = 820,          // neither in the ASF queue nor in the normal one
    kHxDgAsfMatchResult = 821,   // "WOL Match Res" does not show the pattern id
    kHxDgAsfLength = 822,
    kHxDgAsfData = 823,
    kHxDgAsfTooLong = 824,       // longer than the receive buffer
    kHxDgAsfNoNormal = 825,      // ASF unit off, nothing in the normal queue
    kHxDgAsfMissedSame = 826,    // pattern write failed, or missed and unchanged
    kHxDgAsfMissedChanged = 827,
    kHxDgAsfTxBusy = 828,        // the transmit packet counter stays non-zero
    kHxDgAsfTxLevel = 829,
};

// 0 (passed or skipped), an error above, or a board-start error.
int HxDgAsfLoopTest(HxDgAdapterContext* ctx);
// The next frame of the port's ASF receive queue into `buffer`: 0, 824 (the
// frame is longer than *size, the buffer's capacity), or -2 when none came
// within `seconds`. On 0 *size is the frame's length.
int HxDgAsfRecvFrame(HxDgAdapterContext* ctx, int port, uint8_t* buffer, uint16_t* size, uint32_t seconds);
// 0, 828 or 829.
int HxDgAsfSendFrame(HxDgAdapterContext* ctx, int port, const uint8_t* frame, uint32_t length);
// Puts the normal queues' RAM buffers in reset, switches the ASF unit on and
// divides the buffer RAM into the ASF receive, ASF transmit and normal
// receive regions.
void HxDgAsfRamSetup(HxDgAdapterContext* ctx);
// Bytes 0-13 of the port's ASF frame: to and from its station address, type 0x0806.
void HxDgAsfHeader(HxDgAdapterContext* ctx, int port, uint8_t* frame);

// The checksum tests' shared routines: the test frame's header and the
// ones'-complement sums the checksum, RSS, segmentation and list-element
// tests compare the hardware's sums with.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// The 14-byte test frame header of `port`: broadcast (FF 00 00 00 00 00,
// the station multicast address, when the parameter LoopMode is 4 or 6),
// the port's station address from the window (0x0108 + 8 x port), type 0x8137.
void HxDgMakeFrameHeader(HxDgAdapterContext* ctx, uint8_t* header, uint32_t port);

// a + b with the carry out of bit 15 added back once.
uint16_t HxDgCSumAdd(uint32_t a, uint32_t b);
// start plus the buffer's 16-bit little-endian words (an odd last byte as a
// low byte), carries folded back; not complemented.
uint16_t HxDgCSumBuf(const uint8_t* buffer, uint32_t length, uint32_t start);
// The Internet checksum (big-endian words, an odd last byte as a high byte,
// complemented). `previous` continues an earlier checksum: its complement
// starts the sum, so chaining the results of two calls sums both buffers.
uint16_t HxDgInetChecksum(const uint8_t* buffer, uint32_t length, uint16_t previous);

struct HxDgFrag;

// The checksum test on descriptor rings for one port: mode 1 the fragments
// are transmitted ("during DMA read"), 0 they receive ("during DMA write").
// 0, 410 (no receive descriptor), 411 (sum wrong, GMAC), 412 (data), 952, or
// the board start's and the hardware-error check's numbers.
int CheckCSum(HxDgAdapterContext* ctx, int port, int mode);
int CreateCSumFrags(HxDgAdapterContext* ctx, int port, uint32_t fragLen, int mode);
int BuildCSumNTest(HxDgAdapterContext* ctx, int port, HxDgFrag* frags, int mode, const uint8_t* header,
                   uint32_t wrPos);

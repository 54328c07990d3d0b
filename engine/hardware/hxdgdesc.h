// Descriptor rings of the descriptor-ring controllers (IsT2 = 0): per port a
// receive ring (queue 0), an asynchronous (1) and a synchronous (2) transmit
// ring, all built from the one descriptor pool in DMA memory. The engine hands
// a descriptor to the adapter by setting its OWN bit and collects it once the
// adapter has cleared it again (chip 0xB2: in word 0x1C).
//
// A ring of n descriptors holds at most n - 1 outstanding: the engine never
// lets Put catch up with Get, so Get == Put always means "nothing
// outstanding" and a completed frame is never taken for an empty ring.
#pragma once
#include <stdint.h>

#include <cstring>

#include "engine/frame/hxdgrecords.h"

struct HxDgAdapterContext;

enum HxDgQueueId { HXDG_Q_RX = 0, HXDG_Q_XA = 1, HXDG_Q_XS = 2 };

// Control word bits of a descriptor.
constexpr uint32_t kHxDgDescOwn = 0x80000000u;
constexpr uint32_t kHxDgDescStf = 0x40000000u;  // start of frame
constexpr uint32_t kHxDgDescEof = 0x20000000u;  // end of frame
constexpr uint32_t kHxDgDescIrqEof = 0x10000000u;  // interrupt at end of frame
constexpr uint32_t kHxDgDescStatusValid = 0x02000000u;  // receive status word written
constexpr uint32_t kHxDgDescLenMask = 0x0000FFFFu;
constexpr uint32_t kHxDgTxMarker = 0x11223344u;  // word 0x10 of every transmit descriptor

// Descriptors are stored in the adapter's little-endian order; on this host
// both conversions are the identity.
inline uint32_t HxDgToLe32(uint32_t v) { return v; }
inline uint16_t HxDgToLe16(uint16_t v) { return v; }

// Word 0x1C (the two checksum start positions; on chip 0xB2 bit 31 is the
// second OWN bit and the adapter's completion report) as one 32-bit word.
inline uint32_t HxDgDescWord1C(const HxDgDesc* d) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(d) + 0x1C, sizeof w);
    return HxDgToLe32(w);
}
inline void HxDgDescSetWord1C(HxDgDesc* d, uint32_t v) {
    v = HxDgToLe32(v);
    std::memcpy(reinterpret_cast<unsigned char*>(d) + 0x1C, &v, sizeof v);
}

// Pool back to its start; both ports' rings are gone (Initialised = 0).
void HxDgDescPoolReset(HxDgAdapterContext* ctx);
// How many descriptors the pool still holds from DescPoolNext on: a caller
// sizing rings from a parameter keeps their sum to it.
uint32_t HxDgDescPoolRoom(const HxDgAdapterContext* ctx);
// Builds the port's three rings; a count of 0 builds no ring (and leaves none
// of an earlier build behind). An exhausted
// pool ends the process with 956 before anything is laid out past it.
void HxDgDescInit(HxDgAdapterContext* ctx, int port, uint32_t rxCount, uint32_t xaCount, uint32_t xsCount);
// Hands `buffer` (process address) of `length` bytes to the queue with the
// control bits (24-30) given; loop: go on with the following descriptors.
// The number of descriptors filled, 0 when the ring is full.
uint32_t HxDgDescToBrd(HxDgAdapterContext* ctx, int port, int queue, int loop, uint32_t buffer, uint32_t length,
                       uint32_t control, const HxDgCsumReq* request);
// The next descriptor the adapter has finished, or null.
HxDgDesc* HxDgDescFromBrd(HxDgAdapterContext* ctx, int port, int queue);
// The descriptor at Put gets a plain control word, with OWN (and Put moves
// on) when `give` is set.
void HxDgDescSetOwn(HxDgAdapterContext* ctx, int port, int queue, int give);
uint32_t HxDgDescGetPut(HxDgAdapterContext* ctx, int port, int queue);
// The start command to the queue's "BMU CSR" (none for a queue without a ring).
void HxDgStartQueue(HxDgAdapterContext* ctx, int port, int queue);

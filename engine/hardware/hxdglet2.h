// List-element queues of the second-generation controllers (IsT2): per port
// a receive queue (0), an asynchronous (1) and, except on chips 0xB6/0xB7, a
// synchronous (2) transmit queue, one status queue for the adapter and the
// port ring of the special-action unit. All rings are 8-byte elements taken
// from the descriptor pool; the engine writes elements and moves a queue's
// put index, the controller fetches through one prefetch unit per queue and
// reports through the status ring.
//
// hxdglet2.cpp: reset and set-up; hxdglet2_put.cpp: elements and packets;
// hxdglet2_status.cpp: status elements. The interrupt wait and test 708 are
// hxdglet2_irq*.cpp (hxdgirq.h).
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Flags of HxDgLePut's control argument (the low byte is the control byte).
enum : uint32_t {
    HXDG_LE_PUT_AHEAD = 0x8000,  // write at put + offset, leave the put index
    HXDG_LE_PUT_QUIET = 0x4000,  // no warning when the queue is full
};

// Flags of HxDgLePutTxPacket.
enum : uint32_t {
    HXDG_LE_TXF_CSUM_EXTRA = 0x01,
    HXDG_LE_TXF_CSUM = 0x02,
    HXDG_LE_TXF_VLAN = 0x20,
    HXDG_LE_TXF_OWN_CSUM_ELEM = 0x100,  // the caller puts the checksum element
    HXDG_LE_TXF_ALL_CONT = 0x200,       // every piece is a continuation buffer
    HXDG_LE_TXF_NO_EOP = 0x400,
};

// HxDgLeStatusFlags: the kind of status element taken.
enum : uint32_t {
    HXDG_LE_ST_F_RX = 0x01,
    HXDG_LE_ST_F_TSTAMP = 0x02,
    HXDG_LE_ST_F_VLAN = 0x04,
    HXDG_LE_ST_F_CSUM = 0x08,
    HXDG_LE_ST_F_TXIDX = 0x10,
    HXDG_LE_ST_F_HASH = 0x20,
};

// The engine waits this long for a full queue to take an element before the
// packet operations give up.
constexpr uint32_t kHxDgLeFullWaitSec = 2;

// 2 little-endian data, 1 big-endian (DataBigEndian); fixed at the first call.
int HxDgLeSwapMode(HxDgAdapterContext* ctx);

// Pool back to its start, every unit and the status and port rings reset.
void HxDgLeReset(HxDgAdapterContext* ctx);

// The largest ring size n, between `least` and `wanted` (and at most 4096),
// for which HxDgLeInitPort(port, n, n, n, statusFactor * n) on `ports` ports
// one after the other fits the pool from DescPoolNext on; 0 when not even
// `least` does. A caller sizing rings from a parameter builds with it.
uint32_t HxDgLeFitRing(const HxDgAdapterContext* ctx, uint32_t ports, uint32_t wanted, uint32_t least,
                       uint32_t statusFactor);

// Builds the port's rings (sizes in elements, at most 4096; a size of 0 gives
// that queue no ring and leaves its unit in reset) and sets up the status and
// port rings again. An exhausted pool ends the process with 956.
void HxDgLeInitPort(HxDgAdapterContext* ctx, int port, uint32_t rxSize, uint32_t txAsyncSize, uint32_t txSyncSize,
                    uint32_t statusSize);

// Writes one element; 0 written, 1 the queue is full (or has no ring).
int HxDgLePut(HxDgAdapterContext* ctx, int port, int queue, uint8_t opcode, uint32_t controlFlags, uint32_t buffer,
              uint32_t length, uint16_t value1, uint16_t value2, uint32_t putOffset);
// Publishes n elements written ahead with HXDG_LE_PUT_AHEAD.
void HxDgLeUpdatePut(HxDgAdapterContext* ctx, int port, int queue, uint32_t count);

// Puts an element, retrying while the queue is full: 0 written, 1 the queue
// stayed full for kHxDgLeFullWaitSec, 959 the user cancelled.
int HxDgLePutRetry(HxDgAdapterContext* ctx, int port, int queue, uint8_t opcode, uint32_t controlFlags,
                   uint32_t buffer, uint32_t length, uint16_t value1, uint16_t value2, uint32_t putOffset);

// A transmit packet with its VLAN and checksum elements, split into pieces
// of fragmentSize (0: one piece). 0, 1 or 959 as HxDgLePutRetry.
int HxDgLePutTxPacket(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t length, uint32_t flags,
                      uint16_t csumStart, uint16_t csumWrite, uint16_t csumInit, uint16_t vlanTag,
                      uint32_t fragmentSize);
int HxDgLePutLargeSend(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t length,
                       uint32_t segmentSize);
// Receive buffers (a null buffer puts the checksum start positions instead);
// the result of the last put.
int HxDgLePutRxBuf(HxDgAdapterContext* ctx, int port, uint32_t buffer, uint32_t length, uint32_t fragmentSize,
                   int plain);

// The next status element: 0 taken, 1 none. Every output but control and
// flags may be null.
int HxDgLeGetStatus(HxDgAdapterContext* ctx, uint32_t* status, uint32_t* timeStamp, uint16_t* length, uint16_t* vlan,
                    uint16_t* csum1, uint16_t* csum2, uint8_t* control, uint32_t* flags);
int HxDgLeGetTxIndex(HxDgAdapterContext* ctx, int port, uint16_t* first, uint16_t* second, uint32_t* flags);
// Prints the first ten status elements ("LE %d: " and their bytes).
void HxDgLeDumpStatus(HxDgAdapterContext* ctx);

// ---- the loopback run on list elements (hxdglbt2*.cpp) ----------------------

// One run of a loop mode on port 0/1 or -1 (all ports): 0, 302, 304-309, or
// the board start's error.
int HxDgT2LoopbackPort(HxDgAdapterContext* ctx, int port, uint32_t mode, int jumbo);
// The 14-byte Ethernet header of the loopback frames; returns 14.
uint32_t HxDgBuildEthHdr(HxDgAdapterContext* ctx, int port, uint16_t type, uint32_t mode, uint8_t* buffer);
// One frame of `total` bytes as `count` elements `gap` bytes apart, put
// ahead and published together. 0, 1 or 959 as HxDgLePutRetry.
int HxDgLePutFrags(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t count, uint32_t gap,
                   uint32_t total);
// The same within `room` bytes from `buffer`: no element reaches past them
// (fragments that would start beyond are left out; those put are published).
int HxDgLePutFragsIn(HxDgAdapterContext* ctx, int port, int queue, uint32_t buffer, uint32_t count, uint32_t gap,
                     uint32_t total, uint32_t room);
int HxDgLePutRxFrags(HxDgAdapterContext* ctx, int port, uint32_t buffer, uint32_t count, uint32_t gap,
                     uint32_t total);

// The adapter's two-wire serial bus (TWSI), on which the LM80 hardware
// monitor sits at device address 0x28. Two ways onto it:
//   - bit level through "TWSI Software" (0x016C: bit 0 clock, bit 1 data
//     line, bit 2 data output enable), with the short delays of the
//     adapter's timer between the steps;
//   - transfers through the chip's TWSI controller ("TWSI Control" 0x0160,
//     "TWSI Data" 0x0164): bit 31 starts a write when set and a read when
//     clear, and flips when the transfer is done; bit 0 abandons it.
// Every wait is bounded by the engine clock, so a dead bus costs the caller
// a tenth of a second, never a hang.
//
// Operations take the context twice (adapter and I/O context, the same
// pointer), as the rest of the hardware layer does.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// ---- bit level
void HxTwsiStart(HxDgAdapterContext* ctx);
void HxTwsiStop(HxDgAdapterContext* ctx);
void HxTwsiSendBit(HxDgAdapterContext* ctx, int bit);
int HxTwsiReadBit(HxDgAdapterContext* ctx);
// 1 when the device did not acknowledge.
int HxTwsiSendByte(HxDgAdapterContext* ctx, uint8_t byte);
// Sends NACK after the byte when `last` is set, else ACK.
uint8_t HxTwsiReadByte(HxDgAdapterContext* ctx, int last);
// Start, then the device address with the direction bit: 1 when not acknowledged.
int HxTwsiStartAddr(HxDgAdapterContext* ctx, uint8_t device, int write);

// ---- the controller
// `size` is the transfer size field as it stands in bits 1-3 of the control
// word. 0 done, 1 timeout.
int HxTwsiWrite(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint32_t data, uint8_t device, uint32_t size,
                uint16_t reg, uint32_t burst);
// "TWSI Data" after the transfer (whatever it holds after a timeout, which is
// reported through Print).
uint32_t HxTwsiRead(HxDgAdapterContext* adapter, HxDgAdapterContext* io, uint8_t device, uint32_t size, uint16_t reg,
                    uint32_t burst);
// 0 done, 1 timeout (the transfer is then abandoned with the stop bit).
int HxTwsiWaitDone(HxDgAdapterContext* adapter, HxDgAdapterContext* io, int write);

// Ends a sensor read the controller still has in flight (chip
// de-initialisation): waits for the TWSI interrupt at most 2 ticks.
void HxTwsiStopPending(HxDgAdapterContext* adapter, HxDgAdapterContext* io);

// Small services the tests share: the five software deadline timers, the
// engine's pseudo-random generator, the test pattern and buffer comparison.
#pragma once
#include <stdint.h>

struct HxDgAdapterContext;

// Five deadline slots in engine ticks (20 per second). A slot outside 0-4
// answers 1 (expired). seconds != 0 arms the slot and answers 0; seconds 0
// answers 1 once the deadline has been reached, else 0.
int HxDgTimer(HxDgAdapterContext* ctx, int32_t slot, uint32_t seconds);

// Waits `counts` (at most 6500000) counts of the adapter's timer (start value
// 0x0130, value 0x0134, control byte 0x0138). A timer that does not count ends
// the wait after a second on the engine clock instead of hanging the engine.
void HxDgHwTimerWait(HxDgAdapterContext* ctx, uint32_t counts);

// The generator's state lives in the context (RandState); each value is the
// previous one plus 0x87E3D571, so replaying a seed replays the sequence.
void HxDgRandSeed(HxDgAdapterContext* ctx, uint32_t seed);
uint32_t HxDgRandNext(HxDgAdapterContext* ctx);

// Fills `length` bytes with the pattern the parameter "mem_patt" (0-5) names;
// another value writes nothing. Pattern 0 draws from the engine's generator.
void HxDgFillPattern(uint8_t* buffer, uint32_t length);

// Offset of the first byte where a and b differ, at most `length`.
uint32_t HxDgFirstDiff(const uint8_t* a, const uint8_t* b, uint32_t length);

// 0 when equal; 1 when not, after describing the first difference (and up to
// three bytes after it) through the context's Print.
int HxDgCompareBuf(const uint8_t* expected, const uint8_t* actual, uint32_t length);

// base to the power exponent, modulo 2^32 (1 for exponent 0).
uint32_t HxDgIntPow(uint32_t base, uint32_t exponent);

// One quad word of the adapter's buffer RAM through RAM interface 0 or 1
// (address, data low, data high at 0x0180 + interface x 0x40), with the
// interrupts off meanwhile; the quad-word address counts from RamOffset.
// Both answer 0.
int HxDgRamReadQw(HxDgAdapterContext* ctx, uint32_t qword, uint32_t* low, uint32_t* high, uint32_t ramIf);
int HxDgRamWriteQw(HxDgAdapterContext* ctx, uint32_t qword, uint32_t low, uint32_t high, uint32_t ramIf);

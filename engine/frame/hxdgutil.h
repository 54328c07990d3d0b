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

// ---- value checks, error printers and dumps. They print through the
// engine's one context, and only when its Print callback is set; a trace
// line needs AdvancedPrint as well.

// 0 when (value & mask) == expected; else "Error in [ name ]" with the
// value unmasked and the expected value, and 1.
int HxDgCheckVal32(const char* name, uint32_t value, uint32_t expected, uint32_t mask);
int HxDgCheckVal16(const char* name, uint32_t value, uint32_t expected, uint32_t mask);

void HxDgReportMemError32(const char* name, uint32_t address, uint32_t is, uint32_t expected);
void HxDgReportMemError8(const char* name, uint32_t address, uint8_t is, uint8_t expected);
void HxDgReportIoError(const char* name, uint32_t port, uint32_t is, uint32_t expected);
// The high halves first: "is hi.lo, exp. hi.lo".
void HxDgReportRamError(const char* name, uint32_t address, uint32_t isLow, uint32_t isHigh, uint32_t expLow,
                        uint32_t expHigh);
void HxDgReportTimeout(const char* name, int32_t seconds);

// Sixteen bytes a line with the line's address and, on full lines, the
// bytes as characters; trace output only, and nothing is read without it.
void HxDgHexDump(const uint8_t* buffer, uint32_t length);

// One field of a register: its mask, its name, 'b' (bits, high first) or
// 'h' (the field's value in hexadecimal). A null name ends a table.
struct HxDgBitField {
    uint32_t mask;
    const char* name;
    uint32_t format;
};
// "NAME/NAME/... = v/v/..." without a line end.
void HxDgPrintBitFields(const HxDgBitField* table, uint32_t value);

// One quad word of the adapter's buffer RAM through RAM interface `ram`
// (0, or the port on chips with a RAM per port); `qw` counts from the
// context's RamOffset. Interrupts are held off between address and data.
int HxDgRamReadQw(HxDgAdapterContext* ctx, uint32_t qw, uint32_t* low, uint32_t* high, uint32_t ram);
int HxDgRamWriteQw(HxDgAdapterContext* ctx, uint32_t qw, uint32_t low, uint32_t high, uint32_t ram);

// The leading hexadecimal digits of `text` (no prefix: "0x10" is 0).
uint32_t HxDgParseHex(const char* text);
// The engine clock in ticks.
uint32_t HxDgGetTicks();

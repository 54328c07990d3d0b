// The engine's named test parameters: one process-wide table of 32-bit knobs
// {name, value, min, max}, read by name when the code needs them, set for one
// run by the test-variant wrappers and changed by the user with the "p"
// command. Nothing resets the values, not even a change of adapter.
//
// A set value is stored even when it lies outside [min, max] (the command only
// warns), so every use of a knob as an index, a count or a size must clamp it:
// HxDgParaGetClamped does.
#pragma once
#include <stdint.h>

#include <cstdio>

struct HxDgAdapterContext;

struct HxDgParaEntry {
    const char* name;  // null ends the table
    uint32_t value;
    uint32_t min;
    uint32_t max;
};

constexpr int kHxDgParaRows = 98;
// The 98 rows in their fixed order and the null row; values start at the defaults.
extern HxDgParaEntry HxDgParaTable[kHxDgParaRows + 1];

// The value; 0 when no row has the name (some code asks for names that have none).
uint32_t HxDgParaGet(const char* name);
// Stores without a range check: 1, or 0 (nothing changed) for an absent name.
uint32_t HxDgParaSet(const char* name, uint32_t value);
// The limits as the original interface gives them (0xFFFFFFFF reads -1); 0 when absent.
int32_t HxDgParaGetMin(const char* name);
int32_t HxDgParaGetMax(const char* name);
// The value clamped into [min, max] (0 for an absent name).
uint32_t HxDgParaGetClamped(const char* name);

// Index of the row, or -1.
int HxDgParaFind(const HxDgParaEntry* table, const char* name);
// Stores the value, then warns: "Cannot find parameter" (nothing stored),
// "value smaller than minimum", "value greater than maximum", or null.
const char* HxDgParaSetChecked(HxDgParaEntry* table, const char* name, uint32_t value);
// One "name value" text: null for an empty text, else a message as above or
// "expect value".
const char* HxDgParaParse(HxDgParaEntry* table, const char* text);
// The table through Print.
void HxDgParaPrint(HxDgAdapterContext* ctx, const HxDgParaEntry* table);
// The advanced line "p": `text` is what follows the letter.
void HxDgParaCommand(HxDgAdapterContext* ctx, const char* text);

int HxDgParaCount(const HxDgParaEntry* table);

// Called with the name of every parameter the engine looks up through
// HxDgParaGet, HxDgParaGetClamped, HxDgParaGetMin and HxDgParaGetMax (null
// stops it), so that a tool can learn which knobs a run depends on. Returns
// the previous observer.
using HxDgParaReadObserver = void (*)(const char* name);
HxDgParaReadObserver HxDgParaSetReadObserver(HxDgParaReadObserver fn);
// "name\tvalue\n" per row, the value signed as the "p" command reads it back.
void HxDgParaWrite(const HxDgParaEntry* table, std::FILE* out);

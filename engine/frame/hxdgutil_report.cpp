// The value checks, the error printers in their fixed formats, the hex dump,
// the bit-field printer and the buffer RAM's quad-word access.
#include <string>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgutil.h"

namespace {

// Checks values, prints mismatches in fixed formats, and dumps memory and register fields, all
// through the engine's one context, so those callers pass none. The check functions decide and
// return 1 on a mismatch, while the report functions only print what the caller has already found.
// The hex dump alone depends on the trace switch. The RAM access takes its context from the
// caller, and the hex parser and the tick reader serve as small helpers.
const HxDgAdapterContext* one() { return g_HxDgCtx; }
// AdvancedPrint is the switch that a "." line toggles in HxDgDoAdvancedTest.
bool tracing() { return one()->Callbacks.Print && one()->AdvancedPrint; }

constexpr uint32_t kRamAddress = 0x0180, kRamDataLow = 0x0184, kRamDataHigh = 0x0188, kRamStride = 0x40;

}  // namespace

int HxDgCheckVal32(const char* name, uint32_t value, uint32_t expected, uint32_t mask) {
    // The mask is applied to value only, so expected must have no bits outside it. With mask 0xFF,
    // 0x12345678 matches 0x78, but an expected value of 0x178 can never match.
    if ((value & mask) == expected) return 0;
    HxDgPrint(one(), "Error in [ %s ]\n\t is 0x%08lx, exp. 0x%08lx\n", name, (unsigned long)value,
              (unsigned long)expected);
    return 1;
}

// Compares all 32 bits that the mask lets through; only the print format is shorter, and %04x
// still shows every digit of a larger value.
int HxDgCheckVal16(const char* name, uint32_t value, uint32_t expected, uint32_t mask) {
    if ((value & mask) == expected) return 0;
    HxDgPrint(one(), "Error in [ %s ]\n\t is 0x%04x, exp. 0x%04x\n", name, unsigned(value), unsigned(expected));
    return 1;
}

void HxDgReportMemError32(const char* name, uint32_t address, uint32_t is, uint32_t expected) {
    HxDgPrint(one(), "Error at mem addr offset = 0x%08lx [ %s ]\n", (unsigned long)address, name);
    HxDgPrint(one(), "\tis 0x%08lx, exp. 0x%08lx\n", (unsigned long)is, (unsigned long)expected);
}

void HxDgReportMemError8(const char* name, uint32_t address, uint8_t is, uint8_t expected) {
    HxDgPrint(one(), "Error at mem addr offset = 0x%08lx [ %s ]\n", (unsigned long)address, name);
    HxDgPrint(one(), "\tis 0x%02x, exp. 0x%02x\n", unsigned(is), unsigned(expected));
}

void HxDgReportIoError(const char* name, uint32_t port, uint32_t is, uint32_t expected) {
    HxDgPrint(one(), "ERROR on I/O Port 0x%08lx [%s]\n", (unsigned long)port, name);
    HxDgPrint(one(), "\tis 0x%04x, exp. 0x%04x\n", unsigned(is), unsigned(expected));
}

void HxDgReportRamError(const char* name, uint32_t address, uint32_t isLow, uint32_t isHigh, uint32_t expLow,
                        uint32_t expHigh) {
    HxDgPrint(one(), "\nERROR on Board RAM at Addr: %08lX [%s]\n", (unsigned long)address, name);
    // The parameters come low half first but print high half first: isHigh 1 and isLow 2 give "is
    // 0x00000001.00000002".
    HxDgPrint(one(), "is 0x%08lX.%08lX, exp. 0x%08lX.%08lX\n", (unsigned long)isHigh, (unsigned long)isLow,
              (unsigned long)expHigh, (unsigned long)expLow);
}

void HxDgReportTimeout(const char* name, int32_t seconds) {
    HxDgPrint(one(), "%s timeout after %d second(s)\n", name, int(seconds));
}

void HxDgHexDump(const uint8_t* buffer, uint32_t length) {
    if (!buffer || !tracing()) return;
    uint32_t column = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (column == 0) HxDgPrint(one(), "\n%p", static_cast<const void*>(buffer + i));
        // The wider gap before bytes 0 and 8 splits a line into two halves of eight.
        HxDgPrint(one(), "%s%02x", (column == 0 || column == 8) ? "  " : " ", unsigned(buffer[i]));
        if (++column == 16) {
            HxDgPrint(one(), "  ");
            // i is the last byte of the full line here, so i - 15 is its first: i = 31 covers 16
            // to 31. A shorter last line never gets here and shows no characters.
            for (uint32_t k = i - 15; k <= i; ++k) {
                uint8_t c = buffer[k];
                HxDgPrint(one(), "%c", (c < 0x20 || c >= 0x80) ? '.' : char(c));
            }
            column = 0;
        }
    }
    HxDgPrint(one(), "\n");
}

void HxDgPrintBitFields(const HxDgBitField* table, uint32_t value) {
    // The table is walked twice, first for the names and then for the values, so both lists have
    // the same order. A table that starts with the null name prints only " = ".
    for (const HxDgBitField* f = table; f->name; ++f) HxDgPrint(one(), f == table ? "%s" : "/%s", f->name);
    HxDgPrint(one(), " = ");
    for (const HxDgBitField* f = table; f->name; ++f) {
        if (f != table) HxDgPrint(one(), "/");
        uint32_t v = value & f->mask;
        switch (f->format & 0xFF) {
        case 'b': {
            std::string bits;  // lowest mask bit first
            // Only bits inside the mask are collected, so a mask with gaps closes up: mask 0x0A
            // with value 0x08 collects "01" and prints "10".
            for (int b = 0; b < 32; ++b)
                if (f->mask & (1u << b)) bits += (v & (1u << b)) ? '1' : '0';
            for (auto c = bits.rbegin(); c != bits.rend(); ++c) HxDgPrint(one(), "%c", *c);
            break;
        }
        case 'h': {
            // Finds the lowest mask bit to shift the field down: mask 0xF0 with value 0xA5 prints
            // 0000000a. A zero mask leaves low at 0 and prints zero.
            int low = 0;
            while (low < 31 && f->mask && !(f->mask & (1u << low))) ++low;
            HxDgPrint(one(), "%08lx", (unsigned long)(v >> low));
            break;
        }
        // An unknown format prints no value, but its "/" separator has already gone out, so the
        // later values still line up with their names.
        default:
            break;
        }
    }
}

int HxDgRamReadQw(HxDgAdapterContext* ctx, uint32_t qw, uint32_t* low, uint32_t* high, uint32_t ram) {
    uint32_t base = ram * kRamStride;
    int state = HxDgOsIntrOff();
    HxWr32(ctx, kRamAddress + base, qw + ctx->RamOffset / 8);
    uint32_t lo = HxRd32(ctx, kRamDataLow + base);
    uint32_t hi = HxRd32(ctx, kRamDataHigh + base);
    HxDgOsIntrRestore(state);
    // Either pointer may be null when the caller wants one half; both registers are read all the
    // same.
    if (low) *low = lo;
    if (high) *high = hi;
    return 0;
}

int HxDgRamWriteQw(HxDgAdapterContext* ctx, uint32_t qw, uint32_t low, uint32_t high, uint32_t ram) {
    uint32_t base = ram * kRamStride;
    int state = HxDgOsIntrOff();
    // The address must be set before the data, because the data registers act on the quad word it
    // selects.
    HxWr32(ctx, kRamAddress + base, qw + ctx->RamOffset / 8);
    HxWr32(ctx, kRamDataLow + base, low);
    HxWr32(ctx, kRamDataHigh + base, high);
    HxDgOsIntrRestore(state);
    return 0;
}

uint32_t HxDgParseHex(const char* text) {
    uint32_t v = 0;
    for (; text && *text; ++text) {
        char c = *text;
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) break;
        // Each digit shifts the earlier ones up by four bits, so beyond eight digits the first are
        // lost: "123456789" gives 0x23456789. Null or empty text gives 0.
        v = (v << 4) | uint32_t(d);
    }
    return v;
}

uint32_t HxDgGetTicks() { return HxDgOsTicks(g_HxDgCtx); }

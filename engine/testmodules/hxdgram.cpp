// Test 3 and the buffer RAM operations (see hxdgram.h). The random values
// are not stored: the verify pass draws them again from the saved seed.
#include "engine/testmodules/hxdgram.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"

namespace {

constexpr uint32_t kDotEvery = 2048;  // quad words between progress dots
// With the size limited to 22 bits, the product with 128 in HxDgRamCheckedQw stays below 2^29 and
// cannot overflow.
constexpr uint32_t kRamSizeMask = (1u << 22) - 1;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

void advanced(const HxDgAdapterContext* ctx, const char* text) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "%s", text);
}

// Returns the error it was given, so a check can print and return in one statement.
int fail(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// The walking one through the 64 data bits of quad word 0: 0, 140, or -1
// when cancelled.
int dataPath(HxDgAdapterContext* ctx, uint32_t ram) {
    // Bit 35 gives low 0 and high 8. The two cases are split because shifting a 32-bit value by 32
    // or more is undefined.
    for (uint32_t b = 0; b < 64; ++b) {
        // -1 keeps a cancel apart from the positive error numbers; HxDgBufRamTest turns it into 0.
        if (cancelled()) return -1;
        const uint32_t low = b < 32 ? 1u << b : 0, high = b < 32 ? 0 : 1u << (b - 32);
        uint32_t isLow = 0, isHigh = 0;
        HxDgRamWriteQw(ctx, 0, low, high, ram);
        HxDgRamReadQw(ctx, 0, &isLow, &isHigh, ram);
        if (isLow != low || isHigh != high) {
            advanced(ctx, "\n");
            HxDgReportRamError("RAM Reg", 0, isLow, isHigh, low, high);
            return fail(ctx, HXDG_RAM_DATA_PATH);
        }
    }
    advanced(ctx, "\n");
    return 0;
}

// A dot stands for 2048 quad words, 16 KB of RAM; address 0 prints the first one.
void dot(const HxDgAdapterContext* ctx, uint32_t qw) {
    if (ctx->AdvancedPrint && qw % kDotEvery == 0) HxDgPrint(ctx, ".");
}

// The whole checked RAM of one interface: 0, 141, or -1 when cancelled.
int wholeRam(HxDgAdapterContext* ctx, uint32_t ram, uint32_t q) {
    HxDgRamFill(ctx, 0, q, 0, 0, ram);
    // The one seed serves both passes. Nothing else may draw from the generator within a pass, or
    // the expected values would shift against the RAM contents.
    const uint32_t seed = HxDgOsTicks(ctx);
    HxDgRandSeed(ctx, seed);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Write to RAM (%d kB) Port %c\n", int(ctx->RamSize), char('A' + ram));
    for (uint32_t a = 0; a < q; ++a) {
        // The declarators are evaluated in order, so low is drawn before high; the verify pass has
        // to draw in the same order.
        const uint32_t low = HxDgRandNext(ctx), high = HxDgRandNext(ctx);
        if (cancelled()) return -1;
        HxDgRamWriteQw(ctx, a, low, high, ram);
        dot(ctx, a);
    }
    advanced(ctx, "Verify RAM\n");
    // Sets the sequence back to its start, so quad word 0 is compared with the first two numbers
    // drawn.
    HxDgRandSeed(ctx, seed);
    for (uint32_t a = 0; a < q; ++a) {
        const uint32_t low = HxDgRandNext(ctx), high = HxDgRandNext(ctx);
        if (cancelled()) return -1;
        uint32_t isLow = 0, isHigh = 0;
        HxDgRamReadQw(ctx, a, &isLow, &isHigh, ram);
        if (isLow != low || isHigh != high) {
            advanced(ctx, "\n");
            // Errors are reported with the byte address, eight times the quad word index.
            HxDgReportRamError("RAM check", a * 8, isLow, isHigh, low, high);
            return fail(ctx, HXDG_RAM_CHECK);
        }
        dot(ctx, a);
    }
    return 0;
}

}  // namespace

// RamSize counts KB, and 1 KB is 128 quad words. A RamSize of 64 with 4 KB not checked gives 8192
// - 512 = 7680. When the part left out is as large as the RAM or larger, the result is 0 instead
// of a wrapped difference, and the loops over it do nothing.
uint32_t HxDgRamCheckedQw(const HxDgAdapterContext* ctx) {
    const uint32_t all = (ctx->RamSize & kRamSizeMask) * 128;
    const uint32_t kept = HxDgParaGet("RamNotChecked") * 1024 / 8;
    return all > kept ? all - kept : 0;
}

uint32_t HxDgRamInterfaces(const HxDgAdapterContext* ctx) {
    return ctx->IsT2 && ctx->NumPorts > 1 ? ctx->NumPorts : 1;
}

// A count of 0 writes nothing and returns `qw` unchanged. The loop does not look at the cancel
// flag.
uint32_t HxDgRamFill(HxDgAdapterContext* ctx, uint32_t qw, uint32_t count, uint32_t low, uint32_t high, uint32_t ram) {
    for (uint32_t i = 0; i < count; ++i) HxDgRamWriteQw(ctx, qw++, low, high, ram);
    return qw;
}

// RAM above the checked range keeps its contents.
void HxDgRamClear(HxDgAdapterContext* ctx) {
    const uint32_t q = HxDgRamCheckedQw(ctx);
    for (uint32_t k = 0; k < HxDgRamInterfaces(ctx); ++k) HxDgRamFill(ctx, 0, q, 0, 0, k);
    HxDgPrint(ctx, "RAM buffer cleared\n");
}

// `qw` advances inside the inner loop, so the returned address can be passed in again to continue
// the dump. The printed addresses are in bytes, 16 more on each line.
uint32_t HxDgRamDump(HxDgAdapterContext* ctx, uint32_t qw, uint32_t ram) {
    for (int line = 0; line < 8; ++line) {
        HxDgPrint(ctx, "%08lX: ", static_cast<unsigned long>(qw * 8));
        for (int i = 0; i < 2; ++i, ++qw) {
            uint32_t low = 0, high = 0;
            HxDgRamReadQw(ctx, qw, &low, &high, ram);
            HxDgPrint(ctx, "%08lX %08lX%s", static_cast<unsigned long>(low), static_cast<unsigned long>(high),
                      i == 0 ? "." : " ");
        }
        HxDgPrint(ctx, "\n");
    }
    return qw;
}

uint32_t HxDgRamCheckZero(HxDgAdapterContext* ctx) {
    const uint32_t q = HxDgRamCheckedQw(ctx);
    uint32_t nonZero = 0;
    // One quad word in every 64 bytes is sampled, so a zero result speaks for the sampled
    // addresses only.
    for (uint32_t a = 0; a < q; a += 8) {
        uint32_t low = 0, high = 0;
        HxDgRamReadQw(ctx, a, &low, &high, 0);
        if (low == 0 && high == 0) continue;
        ++nonZero;
        HxDgPrint(ctx, "%08lX: %08lX %08lX\n", static_cast<unsigned long>(a * 8), static_cast<unsigned long>(low),
                  static_cast<unsigned long>(high));
    }
    if (nonZero == 0) HxDgPrint(ctx, "Checked 0x00000000-0x%08x: All zero\n", unsigned(q * 8));
    return nonZero;
}

// A cancel returns 0 as a pass does, but without the "o.k." and without progress reaching 100.
int HxDgBufRamTest(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "Check Buffer RAM over register access: ");
    HxDgInitIo(ctx);
    advanced(ctx, "\nCheck RAM Random Access register");
    HxDgProgress(ctx, 0);
    const uint32_t interfaces = HxDgRamInterfaces(ctx);
    // The data path is tested on every interface before any full pass, so a stuck data bit is
    // reported as 140 rather than as a random mismatch, 141.
    for (uint32_t k = 0; k < interfaces; ++k) {
        const int r = dataPath(ctx, k);
        if (r < 0) return 0;
        if (r) return r;
    }
    if (cancelled()) return 0;
    const uint32_t q = HxDgRamCheckedQw(ctx);
    for (uint32_t k = 0; k < interfaces; ++k) {
        const int r = wholeRam(ctx, k, q);
        if (r < 0) return 0;
        if (r) return r;
    }
    advanced(ctx, "\n");
    // Even when all data compared right, a hardware error found here becomes the result of the
    // test.
    const int r = HxDgCheckHwErrors(ctx);
    if (r == 0) HxDgPrint(ctx, " o.k.\n");
    HxDgProgress(ctx, 100);
    return r;
}

namespace {
int body(HxDgAdapterContext* ctx, int, int) { return HxDgBufRamTest(ctx); }
// The static object registers the test body during static initialization.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_BUF_RAM, body); }
} g_install;
}  // namespace

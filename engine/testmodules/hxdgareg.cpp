#include "engine/testmodules/hxdgareg.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgtests.h"
#include "engine/testmodules/hxdgrgt2.h"

namespace {

constexpr uint32_t kStation = 0x0100;  // address k (0-based) at 0x100 + 8k, first byte first
constexpr int kMacAddrError = 102;

struct Station {
    uint8_t b[6];
    uint32_t low24() const { return uint32_t(b[3]) << 16 | uint32_t(b[4]) << 8 | b[5]; }
};

Station readStation(const HxDgAdapterContext* ctx, int k) {
    Station s{};
    for (int i = 0; i < 6; ++i) s.b[i] = HxRd8(ctx, kStation + uint32_t(k) * 8 + uint32_t(i));
    return s;
}

int addrError(HxDgAdapterContext* ctx) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", kMacAddrError);
    return kMacAddrError;
}

// Whether `next` is `prev` or the address after it, in the last three bytes.
bool sameOrNext(uint32_t prev, uint32_t next) { return next == prev || next == ((prev + 1) & 0xFFFFFF); }

int body(HxDgAdapterContext* ctx, int, int) { return HxDgAsicRegCheck(ctx); }

struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_ASIC_REG_CHECK, body); }
} g_install;

}  // namespace

int HxDgMacAddrCheck(HxDgAdapterContext* ctx) {
    const int count = (ctx->IsXmac || ctx->NumPorts == 2) ? 3 : 2;
    Station a[3];
    for (int k = 0; k < count; ++k) a[k] = readStation(ctx, k);
    int result = 0;
    for (int k = 0; k < 2 && !result; ++k) {
        if (a[k].b[0] & 1) result = addrError(ctx);
        else if (ctx->IsXmac && (a[k].b[5] & 3) != k) result = addrError(ctx);
    }
    HxDgProgress(ctx, 95);
    bool allZero = true;
    for (int i = 0; i < 6 && !result; ++i) {
        if (i < 3 && (a[0].b[i] != a[1].b[i] || (count == 3 && a[0].b[i] != a[2].b[i]))) {
            result = addrError(ctx);
            break;
        }
        if (a[0].b[i]) allZero = false;
    }
    const uint32_t a1 = a[0].low24(), a2 = a[1].low24(), a3 = count == 3 ? a[2].low24() : 0;
    if (!sameOrNext(a1, a2) || (count == 3 && !sameOrNext(a2, a3))) result = addrError(ctx);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "A1 = 0x%08x, A2 = 0x%08x, A3 = 0x%08x\n", a1, a2, a3);
    if (allZero) result = addrError(ctx);
    if (result) {
        HxDgPrint(ctx, "MAC addresses inconsistency\n");
        for (int k = 0; k < count; ++k) {
            HxDgPrint(ctx, "MAC-Address %d: ", k + 1);
            for (int i = 0; i < 6; ++i) HxDgPrint(ctx, "%02x%c", a[k].b[i], i < 5 ? '-' : ' ');
            HxDgPrint(ctx, "\n");
        }
    }
    return result;
}

int HxDgAsicRegCheck(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "ASIC register check: ");
    if (ctx->IsT2) return HxDgRegResetCheck(ctx);
    // The ASIC list of the descriptor-ring chips comes with CheckReg.
    return HXDG_TEST_NO_SUCH_TEST;
}

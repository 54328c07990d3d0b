/*
 * Walks a table of register rows, then compares the station addresses, and returns 0 or an error
 * number. A static object installs the test body. For a run, the chip family is prepared first,
 * which yields one variant bit; the queues then come out of reset, and CheckReg gets an adjusted
 * copy of each row together with that bit. The addresses are compared when the walk ends without
 * an error. A cancel is polled between these stages and returns 0 without the o.k. message.
 */
#include "engine/testmodules/hxdgareg.h"

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxdginit.h"
#include "engine/testmodules/hxdgrgt2.h"

namespace {

constexpr uint32_t kStation = 0x0100;  // address k (0-based) at 0x100 + 8k, first byte first
constexpr int kMacAddrError = 102;

struct Station {
    uint8_t b[6];
    // Bytes 3 to 5 as one number, so 12 34 56 gives 0x123456 and neighbouring addresses can be
    // compared by adding one.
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
    // Without a third address a[2] stays uninitialised, so each later use of it is guarded by
    // count.
    const int count = (ctx->IsXmac || ctx->NumPorts == 2) ? 3 : 2;
    Station a[3];
    for (int k = 0; k < count; ++k) a[k] = readStation(ctx, k);
    int result = 0;
    for (int k = 0; k < 2 && !result; ++k) {
        // The lowest bit of the first byte marks a group address, which a station may not have. On
        // XMAC chips the last byte must also end in the index: 0x54 suits address 0 and 0x55 suits
        // address 1.
        if (a[k].b[0] & 1) result = addrError(ctx);
        else if (ctx->IsXmac && (a[k].b[5] & 3) != k) result = addrError(ctx);
    }
    HxDgProgress(ctx, 95);
    bool allZero = true;
    for (int i = 0; i < 6 && !result; ++i) {
        // The vendor half must agree in the addresses read; the other half is left to the step
        // check below.
        if (i < 3 && (a[0].b[i] != a[1].b[i] || (count == 3 && a[0].b[i] != a[2].b[i]))) {
            result = addrError(ctx);
            break;
        }
        if (a[0].b[i]) allZero = false;
    }
    const uint32_t a1 = a[0].low24(), a2 = a[1].low24(), a3 = count == 3 ? a[2].low24() : 0;
    // Equal or one higher passes, for example 0x123454, 0x123454, 0x123455; a jump of two gives
    // 102.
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

namespace {

constexpr uint32_t kCfgMirror = 0x0380, kOurReg1 = 0x40;
constexpr uint32_t kEnableFlash = 1u << 22;
constexpr uint32_t kTestControl1 = 0x0158;
constexpr uint8_t kCfgWriteOn = 2, kCfgWriteOff = 1;
constexpr uint32_t kMacArbControl = 0x01B8, kPackArbControl = 0x01F0;
constexpr uint32_t kQueueCsr = 0x0434, kRamBufferCtrl = 0x0828;
constexpr uint32_t kQueueResetAll = 0x002AAA00;  // every reset pair of the queue off
constexpr uint8_t kRamBufferResetOff = 2, kFifoResetOff = 2;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// GMAC chips: the flash enable of "Our Register 1", set through the mirror
// while Test Control 1 opens configuration writes. The variant bit.
uint16_t prepareGmac(HxDgAdapterContext* ctx) {
    uint32_t our1 = HxRd32(ctx, kCfgMirror + kOurReg1);
    if (!(our1 & kEnableFlash)) {
        if (ctx->AdvancedPrint) HxDgPrint(ctx, "Enable Flash EEPROM not set\n");
        HxWr8(ctx, kTestControl1, kCfgWriteOn);
        if (!(HxRd8(ctx, kTestControl1) & kCfgWriteOn) && ctx->AdvancedPrint)
            HxDgPrint(ctx, "Enable Config Write not set\n");
        HxWr32(ctx, kCfgMirror + kOurReg1, our1 | kEnableFlash);
        HxWr8(ctx, kTestControl1, kCfgWriteOff);
    }
    // Variant 16 is not in the masks of some rows that 8 has, such as Expansion ROM and the EPROM
    // bytes.
    return ctx->ReinitAdapter == 1 ? 16 : 8;
}

uint16_t prepareXmac(HxDgAdapterContext* ctx) {
    HxWr16(ctx, kMacArbControl, 2);
    HxWr16(ctx, kPackArbControl, 2);
    // A PhyType of 0 on port 0 decides before the port count does. The three values select
    // different General Purpose IO rows.
    if (ctx->Port[0].PhyType == 0) return 1;
    return ctx->NumPorts == 1 ? 2 : 4;
}

// Every queue, RAM buffer and MAC FIFO of both ports out of reset.
void releaseQueues(HxDgAdapterContext* ctx) {
    // Both ports are handled whatever NumPorts says, so Port[1] needs its queue bases filled in.
    for (int p = 0; p < 2; ++p) {
        const HxGePort& port = ctx->Port[p];
        for (uint32_t q : {port.RxQBase, port.XsQBase, port.XaQBase}) {
            HxWr32(ctx, kQueueCsr + q, kQueueResetAll);
            HxWr8(ctx, kRamBufferCtrl + q, kRamBufferResetOff);
        }
        const uint32_t fifo = ctx->IsXmac ? 0x0C1C : 0x0C48;
        HxWr8(ctx, fifo + uint32_t(p) * 0x80, kFifoResetOff);
        // The transmit FIFO lies 0x100 above the receive one: GMAC port 1 gives 0x0CC8 and 0x0DC8.
        HxWr8(ctx, fifo + 0x100 + uint32_t(p) * 0x80, kFifoResetOff);
    }
}

// A row as this run walks it: on GMAC chips the power-management
// capabilities expected as the board wires them, and bit 31 of the
// registers at 0x0C left alone while the interrupt mask leaves it out.
HxDgRegCheckRow adjusted(const HxDgAdapterContext* ctx, const HxDgRegCheckRow& row, uint16_t variant) {
    HxDgRegCheckRow r = row;
    if (variant != 8 && variant != 16) return r;
    if (r.Def->Reg == 0x4A) {
        const bool plain = !ctx->IsCopper || (ctx->ChipId == 0xB0 && ((ctx->ChipRev == 0 && ctx->NoSensorBus == 0) ||
                                                                       (ctx->ChipRev == 1 && ctx->PciRevId == 0x14)));
        // Starting from 0x7E02, a plain board expects 0x0002 and one with VauxPresent 0xFE02; the
        // rest keep 0x7E02.
        if (plain)
            r.Expected &= 0x7;
        else if (ctx->VauxPresent)
            r.Expected |= 0x8000;
    }
    // The class is not looked at: the IRQ mask goes from 0xBFFFFFFF to 0x3FFFFFFF, and curr descr
    // 3 loses bit 31 too.
    if (r.Def->Reg == 0x0C && !(ctx->IrqMask & 0x80000000u)) r.WalkMask &= ~0x80000000u;
    return r;
}

}  // namespace

int HxDgAsicRegCheck(HxDgAdapterContext* ctx) {
    HxDgPrint(ctx, "ASIC register check: ");
    if (ctx->IsT2) return HxDgRegResetCheck(ctx);
    HxDgInitIo(ctx);
    HxDgProgress(ctx, 5);
    if (cancelled()) return 0;
    const uint16_t variant = ctx->IsXmac ? prepareXmac(ctx) : prepareGmac(ctx);
    releaseQueues(ctx);
    HxDgProgress(ctx, 30);
    if (cancelled()) return 0;
    int result = 0;
    for (const HxDgRegCheckRow* row = HxDgAsicCheckList(); row->Def; ++row) {
        // Without StopOnError the walk goes on, and the last error found is the one returned.
        if (result && ctx->StopOnError) break;
        const HxDgRegCheckRow r = adjusted(ctx, *row, variant);
        if (const int found = CheckReg(ctx, &r, variant)) result = found;
    }
    HxDgProgress(ctx, 50);
    if (cancelled()) return 0;
    if (result == 0) result = HxDgMacAddrCheck(ctx);
    if (result == 0) {
        HxDgProgress(ctx, 100);
        HxDgPrint(ctx, " o.k.\n");
    }
    return result;
}

// The per-port MAC resets of both families (stop, hold in reset, release),
// and the MAC layer's slots in the chip initialisation's hook record.
#include <cstdint>

#include "engine/hardware/hxdglem.h"
#include "engine/frame/hxdgos.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// XMAC boards: "Trans MAC FIFO Ctrl 1" carries the MAC reset.
constexpr uint16_t kXmRstSet = 1, kXmRstClear = 2;
constexpr int kXmRstPasses = 4;
constexpr int kXmRstPolls = 10000;

// The GMAC's PHY control register in its 32-bit form: the PHY's strapping
// (mode, address, clock) above the reset bits; copper boards add bit 23.
constexpr uint32_t kGmPhyCtrlBase = 0x0B0DE000u | 0x00700000u;
constexpr uint32_t kGmPhyCtrlCopper = 0x00800000u;
constexpr uint8_t kGmRstSet = 1, kGmRstClear = 2;

// Chips with this erratum flag share one PHY reset between the ports: port
// 1's PHY is only back when it answers with its identity again. The wait for
// it is bounded by the engine clock (one second).
constexpr uint32_t kSharedPhyResetFlag = 1u << 12;
constexpr uint32_t kPhyIdentityTicks = 20;
constexpr uint16_t kGmPhyId0 = 0x0141, kGmPhyId1 = 0x0C91;

bool newGpioLayout(const HxDgAdapterContext* ctx) { return ctx->Reg123Present && ctx->ChipRev >= 7; }

void releaseSharedPhy(HxDgAdapterContext* ctx) {
    HxWr8(ctx, portReg(kGmacCtrl, 0), kGmRstClear);
    const uint32_t start = HxDgOsTicks(ctx);
    for (;;) {
        HxWr8(ctx, portReg(kGmacCtrl, 1), kGmRstSet);
        HxWr8(ctx, portReg(kGmacCtrl, 1), kGmRstClear);
        uint16_t id0 = 0, id1 = 0, irqMask = 0xFFFF;
        HxGmPhyRead(ctx, ctx, 1, HXPHY_ID0, &id0);
        HxGmPhyRead(ctx, ctx, 1, HXPHY_ID1, &id1);
        HxGmPhyRead(ctx, ctx, 1, HXPHY_GM_IMASK, &irqMask);
        if (irqMask == 0 && id0 == kGmPhyId0 && id1 == kGmPhyId1) return;
        if (HxDgOsTicks(ctx) - start > kPhyIdentityTicks) return;
    }
}

}  // namespace

void HxXmHardRst(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    const uint32_t fifo = portReg(kXmTxFifoCtrl1, port);
    for (int pass = 0; pass < kXmRstPasses; ++pass) {
        HxWr16(ctx, fifo, kXmRstClear);
        int polls = 0;
        do {
            if (++polls > kXmRstPolls) return;
            HxWr16(ctx, fifo, kXmRstSet);
        } while (!(HxRd16(ctx, fifo) & 1u));
    }
    if (externalPhy(ctx, port)) {
        // The external PHY's reset line: bit 16/18 drives it, bit 0/2 is its level.
        const uint32_t v = HxRd32(ctx, kGpio);
        HxWr32(ctx, kGpio, port == 0 ? (v | 0x00010000u) & ~0x1u : (v | 0x00040000u) & ~0x4u);
    }
}

void HxGmHardRst(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (newGpioLayout(ctx)) HxWr32(ctx, kGpio, HxRd32(ctx, kGpio) | 0x02000200u);
    HxWr8(ctx, portReg(kGmPhyCtrl, port), kGmRstSet);
    HxWr8(ctx, portReg(kGmacCtrl, port), kGmRstSet);
}

void HxMacHardRst(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) HxXmHardRst(ctx, io, port);
    if (ctx->IsGmac) HxGmHardRst(ctx, io, port);
    ctx->Port[port].LinkUp = 0;
    ctx->Port[port].PortState = 0;
}

void HxXmClearRst(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    HxWr16(ctx, portReg(kXmTxFifoCtrl1, port), kXmRstClear);
    if (externalPhy(ctx, port)) {
        HxWr32(ctx, kGpio, HxRd32(ctx, kGpio) | (port == 0 ? 0x00010001u : 0x00040004u));
        xmWr16(ctx, port, kXmReg4C, 1);
    }
}

void HxGmClearRst(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (newGpioLayout(ctx)) HxWr32(ctx, kGpio, (HxRd32(ctx, kGpio) & ~0x200u) | 0x02000000u);
    const uint32_t phyCtrl = portReg(kGmPhyCtrl, port);
    if (!ctx->IsT2) {
        // The first generation takes the PHY's strapping with the reset
        // bits, so the whole word is written.
        const uint32_t base = kGmPhyCtrlBase | (ctx->IsCopper ? kGmPhyCtrlCopper : 0u);
        HxWr32(ctx, phyCtrl, base | kGmRstSet);
        HxWr32(ctx, phyCtrl, base | kGmRstClear);
    } else {
        HxWr8(ctx, phyCtrl, kGmRstSet);
        HxWr8(ctx, phyCtrl, kGmRstClear);
    }
    HxWr8(ctx, portReg(kGmacCtrl, port), kGmRstClear);
    if ((ctx->ChipFlags[1] & kSharedPhyResetFlag) && port == 1) releaseSharedPhy(ctx);
}

void HxMacClearRst(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) HxXmClearRst(ctx, io, port);
    if (ctx->IsGmac) HxGmClearRst(ctx, io, port);
}

void HxMacSoftRst(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return;
    HxMacRxTxDisable(ctx, io, port);
    if (ctx->IsXmac) {
        xmWr32(ctx, port, kXmGp, 0x00000004);
        xmWr16(ctx, port, kXmIrqMask, 0xFFFF);
        xmWr32(ctx, port, kXmMode, 0);
        xmWr16(ctx, port, kXmTxCmd, 0);
        xmWr16(ctx, port, kXmRxCmd, 0);
        if (ctx->Port[port].PhyType == HXGE_PHY_BROADCOM) phyWr(ctx, port, HXPHY_BC_IMASK, 0xFFFF);
        for (uint32_t w = 0; w < 4; ++w) xmWr16(ctx, port, kXmHash + 2u * w, 0);
        HxXmClrExactAddr(ctx, io, port, 0, 15);
        for (uint32_t w = 0; w < 4; ++w) xmWr16(ctx, port, kXmSrcCheck + 2u * w, 0);
    }
    if (ctx->IsGmac) {
        HxWr8(ctx, portReg(kGmIrqMask, port), 0);
        phyWr(ctx, port, HXPHY_GM_IMASK, 0);
        for (uint32_t w = 0; w < 4; ++w) gmWr16(ctx, port, kGmMcHash + 4u * w, 0);
        gmWr16(ctx, port, kGmRxCtrl, uint16_t(gmRd16(ctx, port, kGmRxCtrl) | 0xC000u));
    }
    HxXmSetModeFlag(ctx, io, port);
    HxXmSetModeFlagLow(ctx, io, port);
    ctx->Port[port].PortState = 1;
}

namespace {

void initMac(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return;
    if (ctx->IsXmac)
        HxXmInitMac(ctx, io, port);
    else
        HxGmInitMac(ctx, io, port);
}

}  // namespace

void HxMacInstallHooks() {
    HxGeLayerHooks& h = g_HxGeLayerHooks;
    h.Xmac = {MacUpdateStats, XmMacStatistic, XmMacResetCounter, XmMacOverflowStatus, HxXmPhyRead, HxXmPhyWrite};
    h.Gmac = {GmMacUpdateStats, GmMacStatistic, GmMacResetCounter, GmMacOverflowStatus, HxGmPhyRead, HxGmPhyWrite};
    h.MacRxTxDisable = HxMacRxTxDisable;
    h.MacSoftRst = HxMacSoftRst;
    h.MacHardRst = HxMacHardRst;
    h.MacClearRst = HxMacClearRst;
    h.XmSetModeFlag = HxXmSetModeFlag;
    h.InitMac = initMac;
    h.LinkMonitorStop = HxDgLemStop;
}

namespace {

// The layer fills its slots as the library loads.
const bool g_hooked = [] {
    HxMacInstallHooks();
    return true;
}();

}  // namespace

// Board start's set-up steps: the queue sizes in buffer RAM, the tuning
// registers from the test parameters, the link parameters of a port and the
// PHY set-up of copper ports for the wrap-plug loop.
#include <algorithm>
#include <cstdint>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// The queue-size parameters per port: receive, asynchronous, synchronous.
const char* const kQueueSizeParams[2][3] = {{"QSizePARx", "QSizePAAx", "QSizePASx"},
                                            {"QSizePBRx", "QSizePBAx", "QSizePBSx"}};

bool twoPortListElementChip(const HxDgAdapterContext* ctx) { return ctx->IsT2 && ctx->NumPorts == 2; }

int32_t toSize(uint64_t kb) { return int32_t(std::min<uint64_t>(kb, 0x7FFFFFFF)); }

}  // namespace

int HxDgSetQueueSizes(HxDgAdapterContext* ctx, int firstPort, int lastPort, int portCount, int txSync, int tune) {
    // Second-generation chips have a buffer RAM per port, so two ports of such
    // a chip share twice RamSize.
    const bool perPortRam = twoPortListElementChip(ctx);
    const uint32_t total = perPortRam ? 2u * ctx->RamSize : ctx->RamSize;
    const uint32_t count = perPortRam ? 2u : uint32_t(std::max(portCount, 1));
    const uint32_t share = total / count;  // each port's part of the RAM
    uint32_t r = share / 2u;
    uint32_t t = r / 2u;
    const bool noSyncQueue = ctx->ChipId == 0xB6 || ctx->ChipId == 0xB7;
    if (noSyncQueue) txSync = 0;
    if (!txSync) {
        // Without a synchronous queue the transmit queue takes the rest of
        // the port's share (RamSize - r would give two ports of one RAM more
        // than there is).
        if (t < 8 || ctx->ChipId == 0xB3)
            t = share - r;
        else
            r += t;
    }
    uint64_t sizes[2][3] = {};  // receive, asynchronous, synchronous
    for (int p = 0; p < 2; ++p) {
        if (!tune || ctx->RamSize < 5) {
            sizes[p][0] = r;
            sizes[p][1] = t;
            sizes[p][2] = txSync ? t : 0;
            continue;
        }
        for (int q = 0; q < 3; ++q) {
            sizes[p][q] = HxDgParaGet(kQueueSizeParams[p][q]);
            if (ctx->IsXmac) sizes[p][q] *= 8u;
        }
    }
    if (tune && ctx->RamSize >= 5 && !ctx->IsXmac && ctx->Port[0].PortUsage == 3 && ctx->RamSize == 128)
        sizes[0][0] = 64;
    uint64_t sum = 0;
    for (int p = 0; p < 2; ++p) {
        HxGePort& port = ctx->Port[p];
        const bool inRange = p >= firstPort && p <= lastPort;
        port.PRxQSize = inRange ? toSize(sizes[p][0]) : 0;
        port.PXAQSize = inRange ? toSize(sizes[p][1]) : 0;
        port.PXSQSize = inRange && txSync ? toSize(sizes[p][2]) : 0;
        sum += uint64_t(port.PRxQSize) + uint64_t(port.PXAQSize) + uint64_t(port.PXSQSize);
    }
    if (ctx->AdvancedPrint) {
        for (int p = 0; p < 2; ++p)
            HxDgPrint(ctx, "\nPort %c: PRxQSize=%u, PXAQSize=%u, PXSQSize=%u", char('A' + p),
                      unsigned(ctx->Port[p].PRxQSize), unsigned(ctx->Port[p].PXAQSize),
                      unsigned(ctx->Port[p].PXSQSize));
        HxDgPrint(ctx, "\n");
    }
    // The same limit as the total the sizes were computed from.
    if (sum > total) {
        HxDgPrint(ctx, "\nInvalid Queue Size (%u), Test aborted\n", unsigned(std::min<uint64_t>(sum, 0xFFFFFFFFu)));
        return 1;
    }
    return 0;
}

void HxDgParaToReg(HxDgAdapterContext* ctx, const char* name, int width, uint32_t offset) {
    const uint32_t v = HxDgParaGet(name);
    if (v == 0) return;
    switch (width) {
    case 1: HxWr8(ctx, offset, uint8_t(v)); break;
    case 2: HxWr16(ctx, offset, uint16_t(v)); break;
    case 3: HxWr32(ctx, offset, v); break;
    default: break;
    }
}

void HxDgTuneRegisters(HxDgAdapterContext* ctx, int port, int txSync) {
    if (!validPort(port)) return;
    if (!ctx->ChipTuneDone) {
        struct ChipTune {
            const char* name;
            uint32_t reg1, reg2;
        };
        // MAC arbiter timeouts (r1 r2 t1 t2 at 0x01B0) and the RAM
        // interface's write and read timeouts of queues R1 XA1 XS1 R2 XA2 XS2.
        static const ChipTune kChip[] = {
            {"MacArbTxTo", 0x01B2, 0x01B3}, {"MacArbRxTo", 0x01B0, 0x01B1}, {"RiRxWrTo", 0x0190, 0x0196},
            {"RiAxWrTo", 0x0191, 0x0197},   {"RiSxWrTo", 0x0192, 0x0198},   {"RiRxRdTo", 0x0193, 0x0199},
            {"RiAxRdTo", 0x0194, 0x019A},   {"RiSxRdTo", 0x0195, 0x019B},
        };
        for (const ChipTune& c : kChip) {
            HxDgParaToReg(ctx, c.name, 1, c.reg1);
            HxDgParaToReg(ctx, c.name, 1, c.reg2);
            if (c.reg1 == 0x01B0 && HxDgParaGet("MacArbFoeOn") == 1) HxWr8(ctx, kMacArbCtrl, 8);
        }
        ctx->ChipTuneDone = 1;
    }
    const HxGePort& p = ctx->Port[port];
    HxDgParaToReg(ctx, "QuRxWatMark", 3, kQFlag + p.RxQBase);
    HxDgParaToReg(ctx, "QuTxWatMark", 3, kQFlag + p.XaQBase);
    if (txSync) HxDgParaToReg(ctx, "QuTxWatMark", 3, kQFlag + p.XsQBase);
    HxDgParaToReg(ctx, "TxMffCtrl", 2, portReg(kXmTxFifoCtrl1, port));
    HxDgParaToReg(ctx, "RxMffCtrl", 2, portReg(kXmRxFifoCtrl1, port));
    if (ctx->IsXmac) {
        HxDgParaToReg(ctx, "XmTxThres", 2, xmReg(port, kXmTxThres));
        HxDgParaToReg(ctx, "XmRxThres", 2, xmReg(port, kXmRxThres));
    }
    HxDgParaToReg(ctx, "RamRxUpThres", 3, kRbUpThr + p.RxQBase);
    HxDgParaToReg(ctx, "RamRxLoThres", 3, kRbLowThr + p.RxQBase);
    if (HxDgParaGet("RamRxS&FOn") != 0) HxWr8(ctx, kRbCtrl + p.RxQBase, 0x20);
    if (HxDgParaGet("RamTxS&FOff") != 0) {
        HxWr8(ctx, kRbCtrl + p.XaQBase, 0x10);
        if (txSync) HxWr8(ctx, kRbCtrl + p.XsQBase, 0x10);
    }
}

void HxDgSetLinkParams(HxDgAdapterContext* ctx, int port, uint32_t loopMode) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    const uint32_t speed = HxDgParaGet("LinkSpeed") + 1u;
    p.LinkSpeedCfg = speed >= 1 && speed <= 4 ? uint8_t(speed) : 1;
    if (loopMode == HXDG_LOOP_ASIC) return;
    p.LinkModeCfg = uint8_t(HxDgParaGet("LinkMode") + 1u);
    if (loopMode == HXDG_LOOP_MAC || loopMode == HXDG_LOOP_PHY) {
        // Inside the controller or the PHY nothing negotiates: a fixed
        // speed, full duplex.
        if (p.LinkSpeedCfg == 1) p.LinkSpeedCfg = 4;
        if (p.LinkSpeedCfg == 4 && !(p.SpeedCapMask & 0x8)) p.LinkSpeedCfg = 3;
        if (p.LinkModeCfg > 2) p.LinkModeCfg = 2;
    }
    if (HxDgParaGet("LinkAutoNeg") == 0) {
        p.LinkModeCfg = 2;
    } else {
        static const uint8_t kFlow[3] = {1, 2, 3};
        const uint32_t f = HxDgParaGet("LinkFlowMode");
        p.FlowModeCfg = f < 3 ? kFlow[f] : 4;
    }
    p.MsModeCfg = uint8_t(HxDgParaGet("LinkMSConfig") + 1u);
}

void HxDgExtLoopPhySetup(HxDgAdapterContext* ctx, int port) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    // A port without 1000 Mbit/s links to itself at 100 Mbit/s: auto speed
    // must not become 1000 there, or the link-up poll waits for a gigabit
    // partner that never answers.
    if (p.LinkSpeedCfg == 1 && !(p.SpeedCapMask & 0x8)) p.LinkSpeedCfg = 3;
    if (p.LinkSpeedCfg == 2 || p.LinkSpeedCfg == 3) {
        HxGeInitPort(ctx, ctx, port);
        return;
    }
    // A wrap plug links the PHY to itself: forced full duplex as master.
    p.LinkModeCfg = 2;
    p.MsModeCfg = 2;
    if (p.LinkSpeedCfg == 1) p.LinkSpeedCfg = 4;
    HxGeInitPort(ctx, ctx, port);
    struct PhyWrite {
        uint8_t reg;
        uint16_t value;
    };
    static const PhyWrite kReg123[] = {{0x1D, 0x0007}, {0x1E, 0x0809}, {0x1D, 0x0010}, {0x1E, 0x0002}};
    static const PhyWrite kB6[] = {{0x1D, 0x0007}, {0x1E, 0x0808}, {0x1D, 0x0010},
                                   {0x1E, 0x0042}, {0x1D, 0x0012}, {0x1E, 0x8901}};
    if (ctx->Reg123Present) {
        for (const PhyWrite& w : kReg123) HxGmPhyWrite(ctx, ctx, port, w.reg, w.value);
    } else if (ctx->ChipId == 0xB6) {
        for (const PhyWrite& w : kB6) HxGmPhyWrite(ctx, ctx, port, w.reg, w.value);
    } else if (ctx->ChipId == 0xB3) {
        uint16_t page = 0;
        HxGmPhyRead(ctx, ctx, port, HXPHY_GM_PAGE, &page);
        HxGmPhyWrite(ctx, ctx, port, HXPHY_GM_PAGE, 6);
        HxGmPhyWrite(ctx, ctx, port, 0x10, 0x0020);
        HxGmPhyWrite(ctx, ctx, port, HXPHY_GM_PAGE, page);
    }
}

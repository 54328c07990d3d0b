// HxGeInit: the port defaults (level 0), the chip's identification and basic
// set-up (level 1) and the timers, arbiters and RAM interfaces (level 2).
#include "engine/hardware/hxgeinit.h"

#include <cstdio>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxgeregs.h"

using namespace hxge;

// Brings the adapter from port defaults to a chip ready for port set-up, in three levels run in
// order. Level 0 writes only to the context. Level 1 reads the identity registers, derives clock,
// RAM size, bus type and PHY data from them, and copies the statistics and PHY routines of the
// matching family out of the hooks below. Level 2 programs timers, arbiters and RAM interfaces
// from what level 1 stored, and is refused unless InitLevel is 1. HxGeInitPort later relies on the
// queue bases, RamSize and PortState left here.
HxGeLayerHooks g_HxGeLayerHooks{};

namespace {

// The OEM configuration word the engine keeps right behind its tag in static
// data, where a board maker's tool patches it; its low half is the default LED
// set-up of the GM PHY.
struct OemConf {
    char tag[8];
    uint32_t value;
};
// Volatile forces a real read of the word in memory; as a plain constant the compiler could fold
// it to the 0 written here and miss a patched value.
const volatile OemConf kOemConf = {{'O', 'E', 'M', '_', 'C', 'o', 'n', 'f'}, 0};

// Core clock of the second-generation chips; 0xB5 has no clock of its own
// (HostClock stays as it was, so its poll timer stays off).
struct T2ChipFacts {
    uint32_t chipId;
    uint32_t hostClock;  // MHz, 0 = none
};
const T2ChipFacts kT2Facts[] = {{0xB3, 250}, {0xB4, 202}, {0xB5, 0}, {0xB6, 202}, {0xB7, 161}};

// Erratum and feature word 1 by chip and revision.
uint32_t chipFlags1(uint32_t chipId, uint32_t rev) {
    switch (chipId) {
    // Revisions beyond the listed ones share the last value, so 0xB3 revision 2 and revision 5
    // both get 0x1000C400.
    case 0xB3: return rev == 0 ? 0x10017C00u : rev == 1 ? 0x1001C400u : 0x1000C400u;
    case 0xB6: return rev == 0 ? 0x1000C7FCu : 0x1000C41Cu;
    case 0xB7: return 0x10008400u;
    default: return 0;
    }
}

void portDefaults(HxGePort* p, int port) {
    p->PortState = 0;
    p->PortUsage = 1;
    // The bases are offsets added to the queue and RAM buffer registers. Port 0 gets 0x000, 0x200
    // and 0x280, port 1 gets 0x080, 0x300 and 0x380, so the CSR of port 1's receive queue is
    // 0x0434 + 0x080 = 0x04B4.
    p->RxQBase = uint32_t(port) * 0x080u;
    p->XsQBase = 0x200u + uint32_t(port) * 0x100u;
    p->XaQBase = 0x280u + uint32_t(port) * 0x100u;
    p->XmIsrcSaved = 0;
    p->LinkUp = 0;
    p->LinkModeCfg = 4;
    p->DuplexMode = 1;
    p->SpeedCapMask = 8;
    p->LinkSpeedCfg = 4;
    p->Speed = 1;
    p->FlowModeCfg = 4;
    p->FlowCtrl = 1;
    p->MsModeCfg = 1;
    p->MsStatus = 1;
    p->AutoNegPending = 0;
    p->PMacColThres = 4;
    p->PMacJamLen = 3;
    p->PMacJamIpgVal = 11;
    p->PMacJamIpgData = 28;
    p->PMacBackOffLim = 4;
    p->PMacDataBlind = 4;
    p->PMacIpgData = 30;
    p->PMacLimit4 = 0;
}

void level0(HxDgAdapterContext* ctx) {
    for (int p = 0; p < 2; ++p) portDefaults(&ctx->Port[p], p);
    ctx->PhyLedFlags = uint16_t(kOemConf.value);
    ctx->ChipRevLow = 0;
    // A caller that wants to force flags on or off must fill ChipFlagsSet and ChipFlagsClear after
    // this level and before level 1, which applies them.
    for (int i = 0; i < 4; ++i) ctx->ChipFlags[i] = ctx->ChipFlagsClear[i] = ctx->ChipFlagsSet[i] = 0;
    ctx->InitLevel = 0;
}

// Bus, ports and LED set-up of a second-generation chip (list elements).
void identifyT2(HxDgAdapterContext* ctx, uint32_t mirror, uint32_t* vauxBit) {
    ctx->IsT2 = 1;
    ctx->IrqMask = 0xEF001F1F;
    ctx->HwErrIrqMask = 0x2E003F3F;
    *vauxBit = 1u << 16;
    // Bit 26 clear means PCI Express (BusType 4), where the write of all ones clears the
    // uncorrectable error status. Otherwise bit 30 selects type 2, and without it type 1 takes its
    // width and speed from bits 31 and 27.
    const uint32_t s = HxRd32(ctx, mirror + 0x7C);
    if (!(s & (1u << 26))) {
        ctx->BusType = 4;
        HxWr32(ctx, mirror + 0x104, 0xFFFFFFFF);
    } else if (s & (1u << 30)) {
        ctx->BusType = 2;
        ctx->Bus64Bit = 1;
    } else {
        ctx->BusType = 1;
        ctx->Bus64Bit = (s & (1u << 31)) && (HxRd16(ctx, mirror + 0x44) & 1u) ? 1 : 0;
        ctx->Bus66MHz = (s >> 27) & 1u;
    }
    ctx->NumPorts = 1;
    const uint8_t b = HxRd8(ctx, kEprom2);
    // The bits are added to the OEM value from level 0. With b = 0x07 the field in bits 2-4 is 1,
    // so 8 is set too, and the low bits of 3 make a second port possible.
    ctx->PhyLedFlags |= 1;
    if (((b >> 2) & 7u) == 1) ctx->PhyLedFlags |= 8;
    // Bit 7 of kEprom1 has to be read here, because identifyGmac overwrites that register later in
    // level 1.
    if ((b & 3u) == 3 && !(HxRd8(ctx, kEprom1) & 0x80u)) ctx->NumPorts = 2;
    ctx->ChipRevLow = HxRd8(ctx, kMacCfg) & 0x0Fu;
}

// Steps 7-10 of level 1: everything but the XMAC family.
void identifyGmac(HxDgAdapterContext* ctx, uint32_t cs, uint32_t mirror, uint32_t vauxBit, uint8_t ramCode) {
    ctx->IsGmac = 1;
    // RamSize is in KB, the unit of the queue sizes it is checked against: code 24 gives 96 KB,
    // and code 0 stands for 128 KB.
    ctx->RamSize = ramCode ? uint32_t(ramCode) * 4u : 128u;
    ctx->RamOffset = 0;
    ctx->WolRegOffset = (ctx->ChipId == 0xB0 && ctx->ChipRev == 0) ? 0x20u : 0u;
    if ((cs & vauxBit) && (HxRd16(ctx, mirror + 0x4A) & 0x8000u)) ctx->VauxPresent = 1;

    if (!ctx->IsT2) {
        if (ctx->ChipId == 0xB1) {
            ctx->Reg123Present = 1;
        } else {
            // Probes whether the byte at 0x0123 holds a written value. It is the top byte of the
            // 32-bit register at 0x0120, so that whole word is saved first and put back when the
            // probe succeeds.
            const uint32_t saved = HxRd32(ctx, kReg120);
            HxWr8(ctx, kReg123, 0xFF);
            if (HxRd8(ctx, kReg123) != 0) {
                ctx->Reg123Present = 1;
                HxWr32(ctx, kReg120, saved);
            }
        }
    } else if (ctx->BusType != 4) {
        // Offset 0x0C of configuration space is the cache line size in 32-bit units; a value
        // already set is kept, and 0 becomes 2, that is 8 bytes.
        if (HxRd8(ctx, mirror + 0x0C) == 0) HxWr8(ctx, mirror + 0x0C, 2);
        if (ctx->BusType == 2) HxWr32(ctx, mirror + 0x40, HxRd32(ctx, mirror + 0x40) | 8u);
    }

    HxWr8(ctx, kPowerCtrl, 0xA6);
    uint32_t clearMask = 0;
    if (ctx->IsT2) {
        for (const T2ChipFacts& f : kT2Facts) {
            if (f.chipId != ctx->ChipId) continue;
            if (f.hostClock)
                ctx->HostClock = f.hostClock;
            else
                std::printf("HxGeInit() called with illegal Chip Id");
        }
        // With 250 MHz this gives 250 x 4687 / 100 = 11717 ticks; level 2 loads the value into the
        // poll timer.
        ctx->GIPollTimerVal = ctx->HostClock * 4687u / 100u;
        HxWr32(ctx, kReg120, 1);
        HxWr8(ctx, kEprom1, (ctx->ChipId == 0xB3 && ctx->ChipRev > 1) ? 0x77 : 0);
        clearMask = 0x0C000000;
    } else {
        ctx->HostClock = 125;
        ctx->GIPollTimerVal = 0xFFFFFF;
        // When this error is already pending at start-up, its summary bit 31 is taken out of the
        // mask, turning 0xBFFFFFFF into 0x3FFFFFFF.
        if ((HxRd32(ctx, kIrqSrc) & (1u << 31)) && (HxRd32(ctx, kHwErrSrc) & (1u << 12)))
            ctx->IrqMask &= ~(1u << 31);
        clearMask = 0x10000000;
    }
    // Clears bits 26 and 27 on second-generation chips and bit 28 on the others. Later revisions
    // of 0xB3 then get bit 28, and bit 29 with two ports, so NumPorts and ChipRev must be known by
    // now.
    uint32_t our1 = HxRd32(ctx, mirror + 0x40) & ~clearMask;
    if (ctx->ChipId == 0xB3 && ctx->ChipRev > 1) {
        our1 |= 0x10000000u;
        if (ctx->NumPorts > 1) our1 |= 0x20000000u;
    }
    HxWr32(ctx, mirror + 0x40, our1);
    if (!ctx->AsfEnabled) {
        for (uint32_t p = 0; p < portCount(ctx); ++p) {
            HxWr8(ctx, portReg(kGmLinkCtrl, int(p)), 1);
            HxWr8(ctx, portReg(kGmLinkCtrl, int(p)), 2);
        }
    }
}

// Step 13 for one port: station address and PHY. 5 for an XMAC PHY code
// other than 0 or 1.
int identifyPort(HxDgAdapterContext* ctx, int p, uint32_t* y) {
    HxGePort* port = &ctx->Port[p];
    // Three 16-bit reads per port: port 1 takes its address from 0x0108, 0x010A and 0x010C.
    for (int i = 0; i < 3; ++i) port->MacAddr[i] = HxRd16(ctx, kMacAddr + uint32_t(p) * 8u + uint32_t(i) * 2u);
    int r = 0;
    if (ctx->IsXmac) {
        if (*y == 0)
            port->PhyAddr = 0;
        else if (*y == 1)
            port->PhyAddr = 0x100;
        else
            r = HXGE_INIT_BAD_PHY;
    } else {
        const bool fibreCode = ctx->PmdType == 'L' || ctx->PmdType == 'S';
        // y is shared by the ports, so port 1 sees the 4 stored for port 0. On older chips it then
        // skips this branch, but IsCopper is already set and it ends up with the same copper
        // settings.
        if ((*y < 4 || ctx->IsT2) && !fibreCode) {
            *y = 4;
            ctx->IsCopper = 1;
        }
        port->PhyAddr = 0;
        if (ctx->IsCopper) {
            if (ctx->ChipId == 0xB7 || (ctx->ChipId == 0xB6 && ctx->ChipRevLow == 2)) {
                port->SpeedCapMask = 6;
                // Replaces the size that identifyGmac took from the RAM code, so this must run
                // after it.
                ctx->RamSize = 4;
            } else {
                port->SpeedCapMask = 15;
            }
            port->LinkSpeedCfg = 1;
        } else {
            *y = 5;
        }
    }
    HxWr32(ctx, kTwsiIrq, 1);
    port->PhyType = int32_t(*y);
    return r;
}

void installFamilyOps(HxDgAdapterContext* ctx) {
    // The pointers are copied, so a layer has to fill its hooks before level 1; slots filled later
    // are not seen until level 1 runs again.
    const HxGeFamilyOps& ops = ctx->IsXmac ? g_HxGeLayerHooks.Xmac : g_HxGeLayerHooks.Gmac;
    ctx->UpdateStatsFn = ops.UpdateStats;
    ctx->StatisticFn = ops.Statistic;
    ctx->ResetCounterFn = ops.ResetCounter;
    ctx->OverflowStatusFn = ops.OverflowStatus;
    ctx->PhyReadFn = ops.PhyRead;
    ctx->PhyWriteFn = ops.PhyWrite;
}

int level1Identify(HxDgAdapterContext* ctx) {
    // Read before the control writes below, because the ASF, auxiliary power and, on older chips,
    // bus width and speed bits are all taken from this one copy.
    const uint32_t cs = HxRd32(ctx, kCtrlStat);
    HxWr8(ctx, kCtrlStat, 2);
    ctx->ChipId = HxRd8(ctx, kChipId);
    ctx->AsfEnabled = (ctx->ChipId >= 0xB3 && ctx->ChipId <= 0xB6 && (cs & (1u << 13))) ? 1 : 0;
    if (!ctx->AsfEnabled) {
        HxWr8(ctx, kCtrlStat, 1);
        HxWr8(ctx, kCtrlStat, 2);
    }
    const uint32_t mirror = cfgMirror(ctx->ChipId);
    clearPciErrors(ctx, mirror);  // the write enable stays on until the end of the chip set-up
    HxWr8(ctx, kCtrlStat, 8);

    uint32_t vauxBit = 0;
    if (isT2Chip(ctx->ChipId)) {
        identifyT2(ctx, mirror, &vauxBit);
    } else {
        ctx->IsT2 = 0;
        ctx->IrqMask = 0xBFFFFFFF;
        ctx->HwErrIrqMask = 0;
        vauxBit = 1u << 10;
        ctx->NumPorts = (HxRd8(ctx, kMacCfg) & 1u) ? 1 : 2;
    }
    // High nibble is the revision: 0x21 gives ChipRev 2. It must be set before identifyGmac, which
    // chooses by it.
    ctx->ChipRev = (HxRd8(ctx, kMacCfg) >> 4) & 0x0Fu;
    const uint8_t ramCode = HxRd8(ctx, kEprom0);
    ctx->IsXmac = ctx->IsGmac = ctx->Reg123Present = ctx->VauxPresent = 0;

    if (ctx->ChipId == kXmacChip) {
        ctx->IsXmac = 1;
        // Code 1 gives 512 KB from offset 0. Code 3 gives 1024 KB with the queues starting at
        // 0x80000, which is 512 KB into the RAM.
        ctx->RamSize = ramCode == 3 ? 1024u : uint32_t(ramCode) * 512u;
        ctx->RamOffset = ramCode == 3 ? 0x80000u : 0u;
        ctx->HostClock = 85;
        ctx->GIPollTimerVal = ctx->HostClock * 15625000u / 100u;
    } else {
        identifyGmac(ctx, cs, mirror, vauxBit, ramCode);
    }

    HxWr8(ctx, kTestCtrl1, 1);
    if (!ctx->IsT2) {
        ctx->BusType = 1;
        ctx->Bus64Bit = (cs >> 8) & 1u;
        ctx->Bus66MHz = (cs >> 9) & 1u;
    }
    ctx->PciRevId = HxRd8(ctx, mirror + 0x08);
    ctx->ConnectorType = HxRd8(ctx, kConnector);
    ctx->PmdType = HxRd8(ctx, kPmd);
    ctx->IsCopper = (ctx->PmdType == 'T' || ctx->PmdType == '1' ||
                     (ctx->IsT2 && ctx->PmdType != 'L' && ctx->PmdType != 'S'))
                        ? 1
                        : 0;
    // Only older chips depend on this value; for second-generation chips identifyPort replaces it
    // with 4 for copper or 5 for fibre.
    uint32_t y = HxRd8(ctx, kEprom1) & 0x0Fu;
    int result = 0;
    for (uint32_t p = 0; p < portCount(ctx); ++p) {
        // A bad PHY code does not stop the loop: the remaining set-up is still done and the error
        // is returned at the end.
        if (identifyPort(ctx, int(p), &y) != 0) result = HXGE_INIT_BAD_PHY;
    }
    installFamilyOps(ctx);
    ctx->ChipFlags[1] = chipFlags1(ctx->ChipId, ctx->ChipRev);
    for (int i = 0; i < 4; ++i)
        ctx->ChipFlags[i] = (ctx->ChipFlags[i] | ctx->ChipFlagsSet[i]) & ~ctx->ChipFlagsClear[i];
    return result;
}

int level1(HxDgAdapterContext* ctx) {
    const int r = level1Identify(ctx);
    if (r != 0) return r;
    // Writes a pattern and reads it back to prove that register access works. InitLevel is raised
    // only after this, so a failed level 1 does not open the way to level 2.
    HxWr32(ctx, kIrqModInit, 0x11335577);
    const uint32_t back = HxRd32(ctx, kIrqModInit);
    HxWr32(ctx, kIrqModInit, 0);
    if (back != 0x11335577) return HXGE_INIT_IRQMOD_FAILED;
    ctx->InitLevel = 1;
    return 0;
}

void level2(HxDgAdapterContext* ctx) {
    if (ctx->GIPollTimerVal != 0) {
        // The timer value is limited to 24 bits here, since the context field may have been
        // changed after level 1.
        if (ctx->GIPollTimerVal > 0xFFFFFF) {
            ctx->GIPollTimerVal = 0xFFFFFF;
            std::printf("Illegal value specified for GIPollTimerVal");
        }
        HxWr32(ctx, kDescPollInit, ctx->GIPollTimerVal);
        HxWr8(ctx, kDescPollCtrl, 2);
    }
    if (ctx->IsXmac) {
        // For the 85 MHz XMAC chip the product is 2656250000, which still fits 32 unsigned bits,
        // and the register gets 26562500.
        HxWr32(ctx, kBlinkInit, ctx->HostClock * 31250000u / 100u);
        HxWr8(ctx, kBlinkCtrl, 2);
        HxWr16(ctx, kMacArbCtrl, 2);
        for (uint32_t i = 0; i < 4; ++i) HxWr8(ctx, kMacArbToInit + i, 0x48);
        for (uint32_t i = 0; i < 4; ++i) HxWr8(ctx, kMacArbRcInit + i, 0);
        HxWr16(ctx, kPackArbCtrl, 2);
        for (uint32_t i = 0; i < 4; ++i) HxWr16(ctx, kPackArbToInit + i * 4u, 0xFFFF);
        // PortUsage is read for both port records, even with one port, so the value must be
        // settled before level 2.
        if (ctx->Port[0].PortUsage != 3 && ctx->Port[1].PortUsage != 3)
            HxWr16(ctx, kPackArbCtrl, ctx->NumPorts == 1 ? 0x0080 : 0x0280);
    }
    for (uint32_t p = 0; p < portCount(ctx); ++p) HxWr8(ctx, portReg(kTxArbCtrl, int(p)), 2);
    HxGeInitRamInterface(ctx, ctx);
    if (ctx->IsT2) {
        if (ctx->BusType == 4) {
            const uint32_t devCtrl = cfgMirror(ctx) + 0xE8;
            HxWr8(ctx, kTestCtrl1, 2);
            // Replaces bits 12-14 with 4 and keeps the rest, so 0x2810 becomes 0x4810. The write
            // enable is on just around this access.
            HxWr16(ctx, devCtrl, uint16_t((HxRd16(ctx, devCtrl) & 0x8FFFu) | 0x4000u));
            HxWr8(ctx, kTestCtrl1, 1);
        }
        HxWr32(ctx, kHwErrMask, ctx->HwErrIrqMask);
    }
    ctx->InitLevel = 2;
}

}  // namespace

int HxGeInit(HxDgAdapterContext* adapter, HxDgAdapterContext*, int level) {
    switch (level) {
    case 0: level0(adapter); return 0;
    case 1: return level1(adapter);
    case 2:
        // Level 2 leaves InitLevel at 2, so a second call is refused as well until level 1 has run
        // again.
        if (adapter->InitLevel != 1) return HXGE_INIT_NOT_LEVEL1;
        level2(adapter);
        return 0;
    default: std::printf("HxGeInit() called with illegal init Level"); return HXGE_INIT_BAD_LEVEL;
    }
}

// The receive filter, the receive/transmit switches and the small diagnostic
// switches of both MAC families.
#include <cstdint>
#include <cstdio>

#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// One on/off pair of a mode argument: `low` alone sets the bit, the bit
// above it alone clears it, neither or both leave it.
uint32_t applyPair(uint32_t value, uint32_t mode, uint32_t low, unsigned bit) {
    const uint32_t pair = mode & (low | low << 1);
    if (pair == low) return value | (1u << bit);
    if (pair == low << 1) return value & ~(1u << bit);
    return value;
}

struct PairBit {
    uint32_t low;  // lower bit of the pair in the mode argument
    unsigned bit;  // register bit it drives
};

// "Receive Command" of the XMAC.
constexpr PairBit kXmRxCmdPairs[] = {{0x1, 4}, {0x4, 1}, {0x10, 8}, {0x40, 7}, {0x100, 3}};
// "MMU control" of the XMAC and "General Purpose Control" of the GMAC.
constexpr PairBit kXmCtrlPairs[] = {{0x1, 9}, {0x4, 2}, {0x10, 4}};
constexpr PairBit kGmCtrlPairs[] = {{0x1, 9}, {0x10, 5}};

template <size_t N>
uint32_t applyPairs(uint32_t value, uint32_t mode, const PairBit (&pairs)[N]) {
    for (const PairBit& p : pairs) value = applyPair(value, mode, p.low, p.bit);
    return value;
}

// The GMAC's receive command acts when either bit of the pair is given: it
// sets the bit when the lower one is among them and clears it otherwise.
void gmPair(HxDgAdapterContext* ctx, int port, uint32_t reg, uint32_t mode, uint32_t low, unsigned bit) {
    if (mode & (low | low << 1)) gmSetBit16(ctx, port, reg, bit, (mode & low) != 0);
}

constexpr uint16_t kXmMmuRxTx = 0x0003;    // receiver and transmitter on
constexpr uint16_t kGmGpRxTx = 0x1800;     // General Purpose Control bits 11-12

}  // namespace

void HxMacPromiscMode(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int on) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) xmSetBit32(ctx, port, kXmMode, 3, on != 0);
    if (ctx->IsGmac) {
        const uint16_t v = gmRd16(ctx, port, kGmRxCtrl);
        gmWr16(ctx, port, kGmRxCtrl, on ? uint16_t(v & ~0xC000u) : uint16_t(v | 0xC000u));
    }
}

void HxMacHashing(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int on) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) xmSetBit32(ctx, port, kXmMode, 15, on != 0);
    if (ctx->IsGmac) gmSetBit16(ctx, port, kGmRxCtrl, 14, on != 0);
}

void HxXmSetRxCmd(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t mode) {
    const uint16_t old = xmRd16(ctx, port, kXmRxCmd);
    const uint16_t v = uint16_t(applyPairs(old, mode, kXmRxCmdPairs));
    if (v != old) xmWr16(ctx, port, kXmRxCmd, v);
}

void HxGmSetRxCmd(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t mode) {
    gmPair(ctx, port, kGmRxCtrl, mode, 0x1, 13);
    gmPair(ctx, port, kGmSerialMode, mode, 0x40, 8);
}

void HxMacSetRxCmd(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port, uint32_t mode) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) HxXmSetRxCmd(ctx, io, port, mode);
    if (ctx->IsGmac) HxGmSetRxCmd(ctx, io, port, mode);
}

void HxMacSetTxCrc(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int on) {
    if (!validPort(port)) return;
    if (ctx->IsXmac)
        xmSetBit16(ctx, port, kXmTxCmd, 1, on == 0);
    else
        gmSetBit16(ctx, port, kGmTxCtrl, 14, on == 0);
}

void HxXmClrExactAddr(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int first, int last) {
    // A negative first entry would clear words below the table.
    if (!validPort(port) || first < 0 || first >= 16 || last < 0 || last >= 16 || first > last) {
        std::printf("HxXmClrExactAddr() has got illegal parameters");
        return;
    }
    for (int i = first; i <= last; ++i) {
        const uint32_t entry = kXmExactAddr + 8u * uint32_t(i);
        for (uint32_t w = 0; w < 3; ++w) xmWr16(ctx, port, entry + 2u * w, 0);
    }
}

void HxXmSetModeFlag(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (ctx->IsXmac && validPort(port)) xmSetBit32(ctx, port, kXmMode, 1, true);
}

void HxXmSetModeFlagLow(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (ctx->IsXmac && validPort(port)) xmSetBit32(ctx, port, kXmMode, 0, true);
}

void HxMacSetCtrl(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, uint32_t mode) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) {
        const uint16_t v = uint16_t(applyPairs(xmRd16(ctx, port, kXmMmuCtrl), mode, kXmCtrlPairs));
        xmWr16(ctx, port, kXmMmuCtrl, uint16_t(v | kXmMmuRxTx));
        (void)xmRd16(ctx, port, kXmMmuCtrl);  // the write has reached the MAC
    }
    if (ctx->IsGmac) {
        const uint16_t v = uint16_t(applyPairs(gmRd16(ctx, port, kGmGpCtrl), mode, kGmCtrlPairs));
        gmWr16(ctx, port, kGmGpCtrl, uint16_t(v | kGmGpRxTx));
    }
}

void HxMacRxTxDisable(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) xmWr16(ctx, port, kXmMmuCtrl, uint16_t(xmRd16(ctx, port, kXmMmuCtrl) & 0xFFFCu));
    if (ctx->IsGmac) gmWr16(ctx, port, kGmGpCtrl, uint16_t(gmRd16(ctx, port, kGmGpCtrl) & 0xE7FFu));
}

void HxMacSetDiagMode(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int on) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) xmSetBit32(ctx, port, kXmMode, 21, on != 0);
    if (!ctx->IsGmac) return;
    if (ctx->ChipId == 0xB6) {
        phyWr(ctx, port, HXPHY_GM_EXT_ADDR, 0x0012);
        uint16_t v = uint16_t(phyRd(ctx, port, HXPHY_GM_EXT_DATA) & ~0x003Cu);
        if (on) v |= 0x0028;
        phyWr(ctx, port, HXPHY_GM_EXT_DATA, v);
    } else if (ctx->ChipId == 0xB3) {
        const uint16_t page = phyRd(ctx, port, HXPHY_GM_PAGE);
        phyWr(ctx, port, HXPHY_GM_PAGE, 6);
        uint16_t v = uint16_t(phyRd(ctx, port, HXPHY_GM_SPEC_CTRL) & ~0x003Fu);
        if (on) v |= 0x000A;
        phyWr(ctx, port, HXPHY_GM_SPEC_CTRL, v);
        phyWr(ctx, port, HXPHY_GM_PAGE, page);
    }
}

void HxMacTimeStamp(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port, int on) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) xmSetBit32(ctx, port, kXmMode, 19, on != 0);
    // One time-stamp timer for the chip: start (with clear) or stop.
    if (ctx->IsGmac) HxWr8(ctx, kTimeStampCtrl, on ? 5 : 3);
}

void HxMacIrqDisable(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return;
    if (ctx->IsXmac) {
        xmWr16(ctx, port, kXmIrqMask, 0xFFFF);
        if (ctx->Port[port].PhyType == HXGE_PHY_BROADCOM && ctx->Port[port].PortState != 0) {
            phyWr(ctx, port, HXPHY_BC_AUX_CTRL, uint16_t(phyRd(ctx, port, HXPHY_BC_AUX_CTRL) | 0x0020u));
            phyWr(ctx, port, HXPHY_BC_IMASK, 0xFFFF);
        }
    }
    if (ctx->IsGmac) {
        HxWr8(ctx, portReg(kGmIrqMask, port), 0);
        phyWr(ctx, port, HXPHY_GM_IMASK, 0);
    }
}

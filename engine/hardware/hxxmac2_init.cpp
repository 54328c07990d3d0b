// The port MAC set-up of both families (called by the port initialisation)
// and the XMAC's duplex and pause set-up.
#include <cstdint>
#include <cstdio>

#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// Broadcom PHY set-up after reset, {register, value}, ended by {0, 0}.
struct PhyWrite {
    uint8_t reg;
    uint16_t value;
};
// Registers 0x15 and 0x17 are written several times with different values, so the entries form a
// sequence: keep their order and don't merge the repeats.
constexpr PhyWrite kBc6041[] = {{0x18, 0x0C20}, {0x17, 0x0012}, {0x15, 0x1104}, {0x17, 0x0013}, {0x15, 0x0404},
                                {0x17, 0x8006}, {0x15, 0x0132}, {0x17, 0x8006}, {0x15, 0x0232}, {0x17, 0x800D},
                                {0x15, 0x000F}, {0x18, 0x0420}, {0, 0}};
constexpr PhyWrite kBc6044[] = {{0x18, 0x0C20}, {0x17, 0x0012}, {0x15, 0x1204}, {0x17, 0x0013},
                                {0x15, 0x0A04}, {0x18, 0x0420}, {0, 0}};

// Stops only where register and value are both zero, so an entry may hold a zero in one of them.
// Write results are dropped: a timeout on one entry does not end the table.
void writePhyTable(HxDgAdapterContext* ctx, int port, const PhyWrite* t) {
    for (; t->reg != 0 || t->value != 0; ++t) HxXmPhyWrite(ctx, ctx, port, t->reg, t->value);
}

constexpr uint16_t kXmRxHighWatermark = 0x05AA;  // 1450
constexpr uint16_t kXmTxThresNormal = 0x01FB;    // 507
constexpr uint16_t kXmTxThresLarge = 0x03FC;     // 1020, large frames
constexpr uint32_t kXmPauseModeBits = 0x02060000;

// Copies a six-byte address as three 16-bit words. The source words and the XMAC registers lie 2
// bytes apart, the GMAC registers 4, hence the two strides.
void copyStation(HxDgAdapterContext* ctx, uint32_t from, uint32_t to, bool xmac, int port) {
    for (uint32_t w = 0; w < 3; ++w) {
        const uint16_t v = HxRd16(ctx, from + 2u * w);
        if (xmac)
            xmWr16(ctx, port, to + 2u * w, v);
        else
            gmWr16(ctx, port, to + 4u * w, v);
    }
}

}  // namespace

void HxXmInitMac(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    // State 1 is what HxMacSoftRst leaves. If the MAC's reset bit is set all the same, the port
    // drops to state 0 and takes the full path with reset release and PHY set-up.
    if (p.PortState == 1 && (HxRd16(ctx, portReg(kXmTxFifoCtrl1, port)) & 1u)) p.PortState = 0;
    if (p.PortState == 0) {
        HxXmClearRst(ctx, io, port);
        if (externalPhy(ctx, port)) {
            HxXmPhyRead(ctx, io, port, HXPHY_ID1, &p.PhyId1);
            xmSetBit16(ctx, port, kXmMmuCtrl, 5, true);
            if (p.PhyId1 == 0x6044) writePhyTable(ctx, port, kBc6044);
            if (p.PhyId1 == 0x6041) writePhyTable(ctx, port, kBc6041);
            uint16_t aux = 0;
            HxXmPhyRead(ctx, io, port, HXPHY_BC_AUX_CTRL, &aux);
            HxXmPhyWrite(ctx, io, port, HXPHY_BC_AUX_CTRL, uint16_t(aux | 0x0020u));
        }
        (void)xmRd16(ctx, port, kXmIrqSrc);  // clears what the reset left pending
        HxMacInitPhy(ctx, io, port, 0);
    }
    copyStation(ctx, kStationAddr2 + uint32_t(port) * 8u, kXmStationAddr, true, port);
    xmWr16(ctx, port, kXmRxHighWm, kXmRxHighWatermark);
    // The larger threshold needs both a second port and PortUsage 3. A single-port adapter stays
    // at 507 whatever its usage, and an unknown usage is reported but also runs on 507.
    uint16_t thres = kXmTxThresNormal;
    if (ctx->NumPorts > 1) {
        if (p.PortUsage == 3)
            thres = kXmTxThresLarge;
        else if (p.PortUsage != 1 && p.PortUsage != 2)
            std::printf("HxGeInitPort(): unknown PortUsage specified");
    }
    xmWr16(ctx, port, kXmTxThres, thres);
    xmWr16(ctx, port, kXmTxCmd, 1);
    uint16_t rxCmd = p.PortUsage == 3 ? 0x0190 : 0x0110;
    if (p.LinkModeCfg == 1) rxCmd |= 1;
    xmWr16(ctx, port, kXmRxCmd, rxCmd);
    // Overwrites the whole mode register, pause bits included, so HxXmInitPauseMd has to run after
    // this.
    xmWr32(ctx, port, kXmMode, 0x00006F80);
    xmWr32(ctx, port, kXmRxEventMask, 0x00000006);
    xmWr32(ctx, port, kXmTxEventMask, 0x00000006);
}

void HxGmInitMac(HxDgAdapterContext* ctx, HxDgAdapterContext* io, int port) {
    if (!validPort(port)) return;
    HxGePort& p = ctx->Port[port];
    // HxMacSoftRst zeroed the PHY interrupt mask. A MAC that is not in reset just gets the mask
    // back; otherwise the port takes the full path, where HxGmInitPhy writes the same mask.
    if (p.PortState == 1) {
        if (HxRd32(ctx, portReg(kGmacCtrl, port)) & 1u)
            p.PortState = 0;
        else
            HxGmPhyWrite(ctx, io, port, HXPHY_GM_IMASK, 0x9480);
    }
    if (p.PortState == 0) {
        HxGmHardRst(ctx, io, port);
        HxGmClearRst(ctx, io, port);
        // v collects the complete register value, and the last write replaces what was there.
        // Forced full duplex at speed 4 on a 1000-capable port without flow control: 7, with 0x88
        // gives 0x8F, with 0x20 gives 0xAF, with 0x2012 gives 0x20BF.
        uint16_t v = 0;
        if (p.LinkModeCfg == 1 || p.LinkModeCfg == 2) {
            v = 7;
            gmWr16(ctx, port, kGmGpCtrl, uint16_t(gmRd16(ctx, port, kGmGpCtrl) | 7u));
        }
        if (p.LinkSpeedCfg == 1 || p.LinkSpeedCfg == 4) {
            if (p.SpeedCapMask & 0x8) v |= 0x88;
        } else if (p.LinkSpeedCfg == 3) {
            v |= 8;
        }
        if (p.LinkModeCfg != 1) v |= 0x20;
        if (p.FlowModeCfg == 1) v |= 0x2012;
        if (p.FlowModeCfg == 2) v |= 0x12;
        gmWr16(ctx, port, kGmGpCtrl, v);
        HxGmInitPhy(ctx, io, port, 0);
    }
    GmMacResetCounter(ctx, io, port);
    gmWr16(ctx, port, kGmTxCtrl, uint16_t((uint32_t(p.PMacColThres) << 10) & 0x1C00u));
    gmWr16(ctx, port, kGmRxCtrl, 0xE000);
    gmWr16(ctx, port, kGmTxFlowCtrl, 0xFFFF);
    // Four fields share the word, and the cast cuts the jam length to two bits. Values 3, 11, 28
    // and 4 give 0xC000 | 0x1600 | 0x01C0 | 0x0004 = 0xD7C4.
    gmWr16(ctx, port, kGmTxParam,
           uint16_t((uint32_t(p.PMacJamLen) << 14) | ((uint32_t(p.PMacJamIpgVal) << 9) & 0x3E00u) |
                    ((uint32_t(p.PMacJamIpgData) << 4) & 0x01F0u) | (uint32_t(p.PMacBackOffLim) & 0xFu)));
    uint32_t serial = ((uint32_t(p.PMacDataBlind) & 0x1Fu) << 11) | 0x0200u | (uint32_t(p.PMacIpgData) & 0x1Fu);
    if (p.PMacLimit4) serial |= 0x0400;
    if (p.PortUsage == 3) serial |= 0x0100;
    gmWr16(ctx, port, kGmSerialMode, uint16_t(serial));
    copyStation(ctx, kStationAddr2 + uint32_t(port) * 8u, kGmSrcAddr1, false, port);
    copyStation(ctx, kMacAddr + uint32_t(port) * 8u, kGmSrcAddr2, false, port);
    for (uint32_t w = 0; w < 4; ++w) gmWr16(ctx, port, kGmMcHash + 4u * w, 0);
    gmWr16(ctx, port, kGmTxOvMask, 0);
    gmWr16(ctx, port, kGmRxOvMask, 0);
    gmWr16(ctx, port, kGmTxRxOvMask, 0);
}

// Only checks: a duplex mode outside 2 to 5 is reported, and no register is written.
void HxXmInitDupMd(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return;
    const uint8_t d = ctx->Port[port].DuplexMode;
    if (d < 2 || d > 5) std::printf("HxXmInitDupMd() called with invalid Dup Mode");
}

// FlowCtrl 1 sets only bit 10 of the MMU control, 4 only the pause mode bits, 3 both, and other
// values neither. The mode register is read first so that its remaining bits survive.
void HxXmInitPauseMd(HxDgAdapterContext* ctx, HxDgAdapterContext*, int port) {
    if (!validPort(port)) return;
    const uint8_t f = ctx->Port[port].FlowCtrl;
    xmSetBit16(ctx, port, kXmMmuCtrl, 10, f == 1 || f == 3);
    const uint32_t mode = xmRd32(ctx, port, kXmMode);
    if (f == 3 || f == 4) {
        xmWr16(ctx, port, kXmPauseTime, 0xFFFF);
        xmWr32(ctx, port, kXmMode, mode | kXmPauseModeBits);
        HxWr16(ctx, portReg(kXmRxFifoCtrl1, port), 0x0080);
    } else {
        xmWr32(ctx, port, kXmMode, mode & ~kXmPauseModeBits);
        HxWr16(ctx, portReg(kXmRxFifoCtrl1, port), 0x0040);
    }
}

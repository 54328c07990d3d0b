// The operator-guided PME test (1502 magic packet, 1503 link change): the
// port is cabled to a repeater station, which holds the magic packet back
// while the adapter is sent to sleep with PME enabled; or the operator pulls
// and plugs the cable while the link-change unit watches. In D0 the test
// checks PME status itself; in D1-D3 it leaves the adapter asleep, and
// waking the machine is the operator's part.
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdgasic.h"
#include "engine/testmodules/hxdgmon.h"
#include "engine/testmodules/hxdgpow.h"

namespace {

// Offsets into PCI configuration space, read and written here as 16-bit words; the registers named
// kReg... further down are device registers reached through HxRd and HxWr instead.
constexpr uint32_t kCfgPmCaps = 0x4A, kCfgPmCsr = 0x4C, kCfgPmeMode = 0x40;
// Three of these share the value 0x8000 but belong to different words: kPmeStatus to the one at
// 0x4C, kPmeFromD3Cold to the capabilities at 0x4A, kLegacyPme to the one at 0x40.
constexpr uint16_t kPmeEnable = 0x0100, kPmeStatus = 0x8000, kPmeFromD3Cold = 0x8000, kLegacyPme = 0x8000;
// Both are tested in the first word of the port's WOL block, the word magicPacket also writes its
// control values to.
constexpr uint16_t kStatusMagic = 1u << 14, kStatusLink = 1u << 15;
constexpr uint32_t kAddrLow = 4, kAddrHigh = 8;
constexpr uint32_t kRegPowerCtrl = 0x0007, kRegStationAddr = 0x0108, kRegRxGmacFifoCtrl = 0x0C48;
constexpr uint8_t kPowerOnVaux = 0xA9;
constexpr uint32_t kMagicLength = 116, kMaxFrame = 1514;
constexpr uint32_t kTxControl = 0x60000000u, kRxControlSleep = 0x60000000u, kRxControlAwake = 0x70000000u;
constexpr uint32_t kStatusWaitSeconds = 20;
constexpr int32_t kWaitSlot = 1;

// Hands the error on unchanged, so a caller can return it directly; 0 prints nothing.
int report(HxDgAdapterContext* ctx, int error) {
    if (error && ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// Starting from 0 means that a read which stores nothing gives the caller a word with no bits set.
uint16_t cfg16(HxDgAdapterContext* ctx, uint32_t offset) {
    uint16_t v = 0;
    HxDgOsCfgReadU16(ctx, offset, &v);
    return v;
}
// Reads the register anew on each call, so a caller that wants one consistent view must keep the
// result.
uint16_t pmCsr(HxDgAdapterContext* ctx) { return cfg16(ctx, kCfgPmCsr); }

const char* isOrNot(bool set) { return set ? "is" : "NOT"; }
bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }

// Waits `seconds` on timer slot 1; false when the user cancelled meanwhile
// (the test then ends as cancelled).
bool waitSeconds(HxDgAdapterContext* ctx, uint32_t seconds) {
    // A call with seconds arms the slot, a call with 0 polls it. The cancel flag is looked at
    // before every 10-unit sleep and once more after expiry, so a cancel during the last sleep
    // still counts.
    HxDgTimer(ctx, kWaitSlot, seconds);
    while (!HxDgTimer(ctx, kWaitSlot, 0)) {
        if (cancelled()) return false;
        HxDgOsSleep(10);
    }
    return !cancelled();
}

// The parameters of one run, filled in by HxDgPmeTest and only read afterwards. `regs` already
// contains the port's offset, so code using it adds just the offset inside the block.
struct Pme {
    HxDgAdapterContext* ctx;
    int port;
    uint32_t regs;  // the port's WOL register block
    // 0 to 3, since HxDgPmeTest masks it with 3; enterState relies on that when it ORs the value
    // into the control word.
    uint32_t dState;
    bool early;  // chip 0xB0 revision 0
};

// The power state asked for, with PME enabled. PME status is written as 0:
// a 1 there would clear the wake-up that already happened (the operator's
// plug comes before this write).
void enterState(Pme& t) {
    // The state is ORed in, not replaced, so the two lowest bits must still be 0 (D0) here. With
    // 0x8100 read and state 3, the word written is 0x0103.
    const uint16_t csr = pmCsr(t.ctx);
    HxDgOsCfgWriteU16(t.ctx, kCfgPmCsr, uint16_t((csr & ~kPmeStatus) | t.dState | kPmeEnable));
}

// Before a sleeping state: power from VAUX in D3, and the receive FIFO kept
// running for the wake-up logic in D1-D3.
void prepareSleep(Pme& t) {
    HxDgAdapterContext* ctx = t.ctx;
    if (t.dState == 3) {
        HxDgParaSet("ClearExit", 0);
        if (ctx->AdvancedPrint)
            HxDgPrint(ctx, "Switch power to VAUX (POWER_CTRL was 0x%02X)\n", unsigned(HxRd8(ctx, kRegPowerCtrl)));
        HxWr8(ctx, kRegPowerCtrl, kPowerOnVaux);
    }
    // The registers of the two ports lie 0x80 apart, so port 1 uses 0x0CC8.
    if (t.dState != 0) HxWr8(ctx, kRegRxGmacFifoCtrl + uint32_t(t.port) * 0x80, 1);
}

// The 116-byte magic packet for this port, from the wake-up source the
// repeater station holds back.
void buildMagic(Pme& t, uint8_t* f) {
    // The layout is 6 bytes of 0xFF as destination, 6 of source, the type 0x0066, 6 sync bytes of
    // 0xFF at 14 to 19, and 16 copies of the station address from 20 on. That is 20 + 16 * 6 = 116
    // bytes, which is kMagicLength, and `f` must have room for them all.
    HxDgAdapterContext* ctx = t.ctx;
    uint8_t station[6];
    for (uint32_t i = 0; i < 6; ++i) station[i] = HxRd8(ctx, kRegStationAddr + uint32_t(t.port) * 8 + i);
    std::memset(f, 0xFF, 6);
    std::memcpy(f + 6, HxDgWakeSourceAddr, 6);
    f[12] = 0x00;
    f[13] = 0x66;
    std::memset(f + 14, 0xFF, 6);
    for (uint32_t k = 0; k < 16; ++k) std::memcpy(f + 20 + 6 * k, station, 6);
    // The wake-up logic must look for the same address the packet carries, so it is programmed
    // from the same bytes, lowest first: station bytes 1 2 3 4 5 6 give 0x04030201 here and 0x0605
    // in the high word.
    HxWr32(ctx, t.regs + kAddrLow,
           uint32_t(station[0]) | uint32_t(station[1]) << 8 | uint32_t(station[2]) << 16 | uint32_t(station[3]) << 24);
    HxWr16(ctx, t.regs + kAddrHigh, uint16_t(station[4] | station[5] << 8));
}

// The magic packet back from the station: 0, or 578.
int receiveMagic(Pme& t) {
    HxDgAdapterContext* ctx = t.ctx;
    uint32_t rxLength = 0;
    if (!ctx->IsT2) {
        // Descriptor chips wait for the end-of-frame event first and only then ask for the
        // descriptor; a failed wait and a missing descriptor give the same error.
        if (HxDgWaitQueueEof(ctx, t.port == 0 ? kHxDgQueueR1 : kHxDgQueueR2)) return 578;
        const HxDgDesc* d = HxDgDescFromBrd(ctx, t.port, HXDG_Q_RX);
        if (!d) {
            if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nError in RxD=%p:   RxCtrl=0x%08lx\n", static_cast<const void*>(d), 0ul);
            return 578;
        }
        // The control word also carries flag bits, so the length has to be masked out.
        rxLength = d->Ctrl & kHxDgDescLenMask;
    } else {
        // The transmit report of the packet comes first, long before the
        // station sends the packet back.
        if (int r = HxDgWaitRxStatus(ctx, kStatusWaitSeconds, "\nNo Status IRQ received!\n", "\nNo RXSTAT LE found!\n",
                                     &rxLength))
            return r;
    }
    // The receive buffer can hold more than the packet, so the length is capped at 116 to keep the
    // compare inside the reference data.
    const uint32_t n = rxLength < kMagicLength ? rxLength : kMagicLength;
    // The compare starts at the type field, leaving out both address fields; a full packet has 104
    // bytes compared. The test for more than 12 keeps the unsigned n - 12 from wrapping. A
    // mismatch is only printed, because magicPacket bases its verdict on PME status.
    if (n > 12 && HxDgCompareBuf(HxDgPtr(ctx->PatternArea) + 12, HxDgPtr(ctx->DmaArea) + 12, n - 12) &&
        ctx->AdvancedPrint)
        HxDgPrint(ctx, "Compare ERROR on magic packet\n");
    return 0;
}

// Sends the packet while awake, arms the receiver and PME, then changes the power state. 0 means
// passed, but also declined by the operator, cancelled, or left asleep in D1-D3; pmeRun sorts
// these out through cancelled() and the power state.
int magicPacket(Pme& t) {
    HxDgAdapterContext* ctx = t.ctx;
    const int p = t.port;
    const bool breakAfterInit = HxDgParaGet("BreakAfterInit") != 0;
    if (breakAfterInit) HxDgPrint(ctx, "Type 'quit' and use second call to add your changes\n");
    if (!HxDgOperatorDid(ctx, HXDG_MSG_READY_FOR_MAGIC)) return 0;
    if (HxDgStartBrd(ctx, HXDG_LOOP_REPEATER, p, 0, 0, 0)) return 578;
    // The packet stays in PatternArea for the whole unit: it is the transmit buffer now and the
    // reference receiveMagic compares with later, so nothing in between may reuse the area.
    uint8_t* f = HxDgPtr(ctx->PatternArea);
    buildMagic(t, f);
    // The control word is written after buildMagic has put the station address into the same
    // register block.
    HxWr16(ctx, t.regs, 0x1208);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nTest started ..\n");
    if (!waitSeconds(ctx, 2)) return 0;

    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Send magic packet!\n");
    if (!ctx->IsT2) {
        HxDgDescToBrd(ctx, p, HXDG_Q_XA, 0, ctx->PatternArea, kMagicLength, kTxControl, nullptr);
        HxDgStartQueue(ctx, p, HXDG_Q_XA);
    } else {
        HxDgLePutTxPacket(ctx, p, 1, ctx->PatternArea, kMagicLength, 0, 0, 0, 0, 0, 0);
    }
    // Used on descriptor chips only; the list-element path below passes no such control word.
    const uint32_t rxControl = t.dState == 0 ? kRxControlAwake : kRxControlSleep;
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Wait, 1 sec for the packet to get sent\n");
    if (!waitSeconds(ctx, 1)) return 0;
    HxDgProgress(ctx, 50);
    if (!HxDgOperatorDid(ctx, HXDG_MSG_MAGIC_IS_SENT)) return 0;

    if (!ctx->IsT2) {
        // Takes back finished transmit descriptors until none is left, before the receive side is
        // set up.
        while (HxDgDescFromBrd(ctx, p, HXDG_Q_XA)) {
        }
        // The returning packet lands in DmaArea, away from the reference copy in PatternArea.
        HxDgDescToBrd(ctx, p, HXDG_Q_RX, 0, ctx->DmaArea, kMaxFrame, rxControl, nullptr);
        HxDgStartQueue(ctx, p, HXDG_Q_RX);
    } else {
        // Chips with this flag get a buffer of 1518 bytes, the others 1514.
        const uint32_t rxBuffer = (ctx->ChipFlags[1] & (1u << 13)) ? kMaxFrame + 4 : kMaxFrame;
        HxDgLePutRxBuf(ctx, p, ctx->DmaArea, rxBuffer, 0, 0);
    }
    // Done while the station still holds the packet back, so PME is enabled before the wake-up can
    // arrive.
    if (HxDgPmeEnable(ctx, ctx, 1)) return 577;
    if (breakAfterInit) HxDgPrint(ctx, "\nEnter your changes now \"quit\"\n");
    // prepareSleep writes device registers, which a PCI function need not answer outside D0, so it
    // has to come before enterState.
    prepareSleep(t);
    enterState(t);
    HxDgPrint(ctx, "\nAdapter turned to power state D%d waiting for Magic Packet\n", int(t.dState));
    // Everything after this block reads device registers and status, so it runs in D0 only.
    if (t.dState != 0) {
        HxDgPrint(ctx, "Waiting for PME to occur ... ");
        HxDgPrint(ctx, "Press power button !!!\n");
        return 0;
    }

    HxDgPrint(ctx, "wait for 10 seconds ... \n");
    if (!waitSeconds(ctx, 10)) return 0;
    if (int e = receiveMagic(t)) return e;
    // Read once, so that the printed status and the verdict below come from the same value.
    const uint16_t csr = pmCsr(ctx);
    if (ctx->AdvancedPrint) {
        HxDgPrint(ctx, "\nMagic Packet status %s set\n", isOrNot(HxRd16(ctx, t.regs) & kStatusMagic));
        HxDgPrint(ctx, "\nPME status %s set\n", isOrNot(csr & kPmeStatus));
    }
    // PME status in configuration space decides; the magic packet bit in the WOL block is for
    // information only.
    if (!(csr & kPmeStatus)) {
        HxDgPrint(ctx, "Failed to detect Magic Packet\n");
        return 574;
    }
    HxDgPrint(ctx, "Magic Packet is OK\n");
    // The readback that follows is only printed and does not change the result.
    HxWr16(ctx, t.regs, 0x1000);
    if (ctx->AdvancedPrint) {
        HxDgPrint(ctx, "Magic Packet status %s cleared\n", (HxRd16(ctx, t.regs) & kStatusMagic) ? "NOT" : "is");
        if (pmCsr(ctx) & kPmeStatus) HxDgPrint(ctx, "*** PME status still set !\n");
    }
    // linkChange may follow in the same run and starts the board again, so the port is stopped and
    // the descriptor pool reset first.
    if (!ctx->IsT2) {
        HxGeStopPort(ctx, ctx, p, 3, 2);
        HxDgDescPoolReset(ctx);
    }
    return 0;
}

// The link settings both units start the board with. Four of them belong to the port, while
// LoopSpeed is adapter-wide. HxDgStartBrd comes afterwards, so call this before it.
void linkFields(HxDgAdapterContext* ctx, int port) {
    HxGePort& p = ctx->Port[port];
    p.LinkModeCfg = 5;
    p.FlowModeCfg = 4;
    p.MsModeCfg = 1;
    p.LinkSpeedCfg = 3;
    ctx->LoopSpeed = 3;
}

// The operator pulls the cable and plugs it in again; the link change must
// have raised PME status by the time the adapter is told its power state.
int linkChange(Pme& t) {
    HxDgAdapterContext* ctx = t.ctx;
    const int p = t.port;
    // PME has to be enabled before the cable is touched, or the link change would come too early
    // to raise it.
    if (HxDgPmeEnable(ctx, ctx, 1)) return 577;
    if (!HxDgOperatorDid(ctx, HXDG_MSG_CHECK_LINK)) return 0;
    linkFields(ctx, p);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Start adapter ..!\n");
    if (HxDgStartBrd(ctx, HXDG_LOOP_REPEATER, p, 0, 0, 0)) return 578;
    HxDgProgress(ctx, 50);
    // An operator who gives up ends the unit with 0, not with an error.
    if (!HxDgOperatorPullsCable(ctx, t.regs, p)) return 0;
    prepareSleep(t);
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Switch board to D%d\n", int(t.dState));
    enterState(t);
    if (t.dState != 0) {
        HxDgPrint(ctx, "Waiting for PME to occur ... ");
        HxDgPrint(ctx, "Press power button !!!\n");
        return 0;
    }
    // The WOL status bit is printed for information, and not at all on the early chip; the verdict
    // is the PME status below.
    if (ctx->AdvancedPrint && !t.early)
        HxDgPrint(ctx, "Wake on Link status %s set\n", isOrNot(HxRd16(ctx, t.regs) & kStatusLink));
    // enterState wrote this bit as 0, which leaves it alone, so a link change from before the
    // power state write is still visible.
    if (!(pmCsr(ctx) & kPmeStatus)) return 580;
    HxDgPrint(ctx, "Wake on Link Change OK\n");
    return 0;
}

// Bit 0 of `wolMode` selects the magic packet, bit 2 the link change. Value 5 runs both in D0, but
// in D1-D3 the run ends after the first, as the adapter is then asleep.
int pmeRun(Pme& t, uint32_t wolMode) {
    HxDgAdapterContext* ctx = t.ctx;
    if (ctx->IsT2) {
        uint16_t mode = cfg16(ctx, kCfgPmeMode);
        // Only bit 15 is changed; the rest of the word is written back as read.
        if (HxDgParaGet("PMEMode") == 0) {
            mode = uint16_t(mode & ~kLegacyPme);
            HxDgPrint(ctx, "NATIVE mode ");
        } else {
            mode = uint16_t(mode | kLegacyPme);
            HxDgPrint(ctx, "LEGACY mode ");
        }
        HxDgOsCfgWriteU16(ctx, kCfgPmeMode, mode);
    }
    if (!ctx->VauxPresent) HxDgPrint(ctx, "\nNo VAUX set in Control/Status");
    const uint16_t caps = cfg16(ctx, kCfgPmCaps);
    // A lack of PME support from D3cold is printed in every state but is an error only when D3 was
    // asked for.
    if (!(caps & kPmeFromD3Cold)) {
        HxDgPrint(ctx, "No VAUX set in PM Capabilities: 0x%04X\n", unsigned(caps));
        if (t.dState == 3) return 575;
    }
    const uint16_t csr = pmCsr(ctx);
    if (csr & kPmeStatus) {
        // Writing the status bit back as 1 clears it: 0x8100 should read 0x0100 afterwards. A
        // leftover event would otherwise pass for the wake-up this test is waiting for, so one
        // that stays set ends the run.
        HxDgOsCfgWriteU16(ctx, kCfgPmCsr, csr);
        const uint16_t after = pmCsr(ctx);
        if (after & kPmeStatus) {
            HxDgPrint(ctx, "Power Manag. Control: (0x%04X)\n", unsigned(after));
            return 576;
        }
    }
    linkFields(ctx, t.port);
    // Overrides the user's parameter for this run; HxDgPmeTest puts the old value back on success
    // and on error alike.
    HxDgParaSet("LinkSpeed", 2);
    if (!ctx->IsT2)
        HxDgDescInit(ctx, t.port, 2, 2, 1);
    else
        HxDgLeInitPort(ctx, t.port, 128, 128, 128, 384);
    if (wolMode & 1) {
        const int e = magicPacket(t);
        if (e || cancelled() || t.dState != 0) return e;
    }
    if (wolMode & 2) HxDgPrint(ctx, "\nWOL Pattern Match Test not implemented !\n");
    if (wolMode & 4) {
        const int e = linkChange(t);
        if (e || cancelled() || t.dState != 0) return e;
    }
    HxDgProgress(ctx, 100);
    return 0;
}

}  // namespace

int HxDgPmeTest(HxDgAdapterContext* ctx) {
    uint32_t port = HxDgParaGet("LinkPort");
    const uint32_t dState = HxDgParaGet("DState") & 3;
    const uint32_t wolMode = HxDgParaGet("WOLMode");
    // Has to be saved before pmeRun, which overwrites the parameter.
    const uint32_t savedSpeed = HxDgParaGet("LinkSpeed");
    uint32_t mode = HxDgParaGet("LoopMode");
    // A LoopMode of 0 counts as not set and selects the repeater.
    if (mode < 1) mode = HXDG_LOOP_REPEATER;
    if (mode != HXDG_LOOP_REPEATER) {
        HxDgPrint(ctx, "PME test: skipped (not supported LoopMode %d)\n", int(mode));
        return 0;
    }
    HxDgInitIo(ctx);
    // A port the adapter does not have is port A.
    if (port >= ctx->NumPorts) port = 0;
    // An unsuitable port is skipped with 0, so it does not count as a failure.
    if (ctx->Port[port].PhyType != HXGE_PHY_GM_COPPER) {
        HxDgPrint(ctx, "This adapter does not support PME test\n");
        return 0;
    }
    HxDgPrint(ctx, "Power Management Event (PME) check: ");
    Pme t{ctx, int(port), HxDgWolRegs(ctx, int(port)), dState, ctx->ChipId == 0xB0 && ctx->ChipRev == 0};
    const int result = pmeRun(t, wolMode);
    HxDgParaSet("LinkSpeed", savedSpeed);
    return report(ctx, result);
}

namespace {

// The constructor of the static object below registers the test body during static initialization,
// so no other code has to call it. The two int arguments of the body are not used.
struct Install {
    Install() { HxDgInstallTestBody(HXDG_BODY_PME, [](HxDgAdapterContext* c, int, int) { return HxDgPmeTest(c); }); }
} g_install;

}  // namespace

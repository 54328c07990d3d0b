// Board start: from the state after I/O initialisation and ring building to
// a running MAC in the requested loop mode with the link up.
#include "engine/hardware/hxdgstartbrd.h"

#include <cstdint>

#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgled.h"
#include "engine/hardware/hxdglink.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/hardware/hxxmac2_io.h"

using namespace hxge;
using namespace hxmac;

namespace {

// Brings one port or all ports from sized queues to a running MAC with its links up. HxDgStartBrd
// turns the port argument into an inclusive range, and the later steps work on that range through
// the port and queue records in the context. Each port is set up first and gets its loop settings
// on top; then the links are awaited, and chips without IsT2 are tuned and given their ring
// addresses last. The first step that fails ends the start with its error number, and what was
// already set up stays as it is.
constexpr uint32_t kLinkTimeoutSec = 20;
constexpr uint32_t kWrapPlugTimeoutSec = 5;
constexpr int32_t kLinkTimer = 1;      // timer slot of general waits
constexpr uint32_t kPollTicks = 2;     // 100 ms between link polls
constexpr uint32_t kCfgOurReg2 = 0x44;
constexpr uint32_t kCfgBigEndian = 1u << 2;
constexpr uint32_t kQueueCurrDescLow = 0x0420;   // + queue base
constexpr uint32_t kQueueCurrDescHigh = 0x0424;

int report(HxDgAdapterContext* ctx, int error) {
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// The modes whose frames leave the adapter; initPort leaves out its receive FIFO write for them.
bool externalLoop(uint32_t mode) {
    return mode == HXDG_LOOP_WRAP || mode == HXDG_LOOP_PORT || mode == HXDG_LOOP_REPEATER;
}

void copyMacTuning(HxGePort& p) {
    p.PMacColThres = int32_t(HxDgParaGet("MacColThres"));
    p.PMacJamLen = int32_t(HxDgParaGet("MacJamLen"));
    p.PMacJamIpgVal = int32_t(HxDgParaGet("MacJamIpgVal"));
    p.PMacJamIpgData = int32_t(HxDgParaGet("MacJamIpgData"));
    p.PMacBackOffLim = int32_t(HxDgParaGet("MacBackOffLim"));
    p.PMacDataBlind = int32_t(HxDgParaGet("MacDataBlind"));
    p.PMacIpgData = int32_t(HxDgParaGet("MacIpgData"));
    p.PMacLimit4 = uint8_t(HxDgParaGet("MacLimit4"));
}

// The loop settings of one port after its set-up.
void setLoopMode(HxDgAdapterContext* ctx, int port, uint32_t mode, uint32_t* timeoutSec) {
    // Runs after the port's set-up, so these writes replace or extend what that left in the
    // registers.
    HxGePort& p = ctx->Port[port];
    const bool gmac = ctx->IsGmac != 0;
    switch (mode) {
    case HXDG_LOOP_ASIC:
        if (gmac) {
            HxWr8(ctx, portReg(kGmacCtrl, port), 0x24);
            gmWr16(ctx, port, kGmGpCtrl, uint16_t(gmRd16(ctx, port, kGmGpCtrl) | 7u));
            HxMacSetCtrl(ctx, ctx, port, 0x2);
            HxMacInitPhy(ctx, ctx, port, 1);
        } else {
            HxMacHardRst(ctx, ctx, port);
            HxWr16(ctx, portReg(kXmTxFifoCtrl1, port), 0x1558);
            HxWr16(ctx, portReg(kXmRxFifoCtrl1, port), 0x1554);
            HxDgSetLedReg(ctx, port, 0x2A);
        }
        break;
    case HXDG_LOOP_MAC:
        p.FlowCtrl = 4;
        if (gmac) {
            HxWr8(ctx, portReg(kGmacCtrl, port), 0x10);
            // 0x47 is the ASIC loop's 7 plus bit 6; the OR keeps the other bits of the register.
            gmWr16(ctx, port, kGmGpCtrl, uint16_t(gmRd16(ctx, port, kGmGpCtrl) | 0x47u));
            gmWr16(ctx, port, kGmTxCtrl, uint16_t(gmRd16(ctx, port, kGmTxCtrl) | 0x2000u));
            HxMacInitPhy(ctx, ctx, port, 1);
        } else {
            HxXmInitPauseMd(ctx, ctx, port);
            HxDgSetLedReg(ctx, port, 0x2A);
        }
        HxMacSetCtrl(ctx, ctx, port, 0x1);
        break;
    case HXDG_LOOP_PHY:
        if (p.PhyType != HXGE_PHY_XMAC_INTERNAL) p.LinkModeCfg = 2;
        if (gmac) {
            gmWr16(ctx, port, kGmGpCtrl, uint16_t(gmRd16(ctx, port, kGmGpCtrl) | 0x47u));
            gmWr16(ctx, port, kGmTxCtrl, uint16_t(gmRd16(ctx, port, kGmTxCtrl) | 0x2000u));
            HxMacSetCtrl(ctx, ctx, port, 0x2);
        }
        HxMacInitPhy(ctx, ctx, port, 1);
        break;
    // The shorter limit goes back through the pointer to HxDgStartBrd, which passes it to
    // waitForLinks: 5 seconds in place of 20 for the whole range.
    case HXDG_LOOP_WRAP: *timeoutSec = kWrapPlugTimeoutSec; break;
    default: break;
    }
}

// 0, or 955 when the wrap-plug loop cannot be run on this copper port.
int initPort(HxDgAdapterContext* ctx, int port, uint32_t mode, int skipLinkWait, uint32_t* timeoutSec) {
    HxGePort& p = ctx->Port[port];
    // Cleared so that waitForLinks begins with the link-up poll and not with the link-down check.
    p.LinkUp = 0;
    if (ctx->IsGmac) copyMacTuning(p);
    ctx->Queues[port].ShortEvents = 0;
    ctx->Queues[port].LinkBroken = 1;
    // Without a link wait the speed, mode and flow settings already in the port record are used
    // unchanged.
    if (!skipLinkWait) HxDgSetLinkParams(ctx, port, mode);
    if (ctx->AdvancedPrint)
        HxDgPrint(ctx, "HxGeInitPort(), Port=%d, Speed=%u, Mode=%u\n", port,
                  unsigned(HxDgIntPow(10, p.LinkSpeedCfg - 1u)), unsigned(p.LinkModeCfg));
    // HxDgExtLoopPhySetup calls HxGeInitPort itself after adjusting speed and duplex, so both
    // branches set the port up once.
    if (mode == HXDG_LOOP_WRAP && ctx->IsCopper) {
        // Without these PHY settings a copper PHY does not link to itself.
        if (!ctx->Reg123Present && !ctx->IsT2) {
            HxDgPrint(ctx, "Use an external repeater station to perform test.\n");
            return HXDG_SB_NO_EXT_LOOP;
        }
        HxDgExtLoopPhySetup(ctx, port);
    } else {
        HxGeInitPort(ctx, ctx, port);
    }
    if (ctx->IsGmac && !externalLoop(mode)) HxWr8(ctx, portReg(kGmRxFifoCtrl, port), 0x40);
    setLoopMode(ctx, port, mode, timeoutSec);
    return 0;
}

void waitTicks(HxDgAdapterContext* ctx, uint32_t ticks) {
    // Elapsed ticks are compared, not an end tick, so a 32-bit counter may wrap: start 0xFFFFFFFF
    // and now 1 give 2, which ends a wait of 2.
    const uint32_t start = HxDgOsTicks(ctx);
    while (HxDgOsTicks(ctx) - start < ticks) HxDgOsSleep(10);
}

// 0 once every port of the range is up, else 950, 956 or 959.
int waitForLinks(HxDgAdapterContext* ctx, uint32_t mode, int first, int last, uint32_t timeoutSec) {
    HxDgTimer(ctx, kLinkTimer, timeoutSec);
    for (;;) {
        // The ASIC loop counts its ports as up in the first round, so it needs no pause.
        if (mode != HXDG_LOOP_ASIC) waitTicks(ctx, kPollTicks);
        // Counted afresh each round: all ports must be up in the same round, and one whose link
        // drops while another is awaited no longer counts.
        int up = 0;
        for (int port = first; port <= last; ++port) {
            HxGePort& p = ctx->Port[port];
            if (mode == HXDG_LOOP_ASIC || mode == HXDG_LOOP_MAC) {
                p.LinkUp = 1;
            } else if (p.LinkUp) {
                HxDgLinkDownCheck(ctx, port);
            } else {
                HxDgLinkUpPoll(ctx, port, mode);
            }
            up += p.LinkUp ? 1 : 0;
        }
        // Tested before cancel and timeout, so links that come up in the last round still give
        // success. For ports 0 to 1 the count must be 2.
        if (up == last - first + 1) return 0;
        if (g_HxDg.CancelFlag.load() != 0) return HXDG_SB_CANCELLED;
        if (HxDgTimer(ctx, kLinkTimer, 0)) {
            // Either answer ends this wait; Retry does not loop here but returns 950 to the
            // caller.
            const int answer = HxDgAsk(ctx, HXDG_MSG_LINK_DOWN_ASK, HXDG_BTN_RETRY, HXDG_BTN_ABORT, HXDG_BTN_NONE);
            return answer == HXDG_BTN_ABORT ? HXDG_SB_LINK_ABORT : HXDG_SB_LINK_DOWN;
        }
    }
}

void pointQueuesAtRings(HxDgAdapterContext* ctx, int port, int txSync) {
    const HxGePort& p = ctx->Port[port];
    const HxDgPortQueues& q = ctx->Queues[port];
    struct Ring {
        uint32_t base;
        uint32_t put;
        bool used;
    };
    // Put is indexed receive, asynchronous, synchronous, and each entry must stay paired with its
    // own queue base.
    const Ring rings[3] = {{p.RxQBase, q.Put[0], true}, {p.XaQBase, q.Put[1], true}, {p.XsQBase, q.Put[2], txSync != 0}};
    for (const Ring& r : rings) {
        if (!r.used) continue;
        // A queue without a ring gets address 0. The high half is written as 0 below, so rings
        // must lie under 4 GB.
        HxWr32(ctx, kQueueCurrDescLow + r.base, r.put ? HxDgOsVirt2Phys(r.put) : 0u);
        HxWr32(ctx, kQueueCurrDescHigh + r.base, 0);
    }
}

}  // namespace

int HxDgStartBrd(HxDgAdapterContext* ctx, uint32_t loopMode, int port, int txSync, int tune, int skipLinkWait) {
    uint32_t timeoutSec = kLinkTimeoutSec;
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "\nHxDgStartBrd(), LpMdId=%u, LpPort=%d\n", unsigned(loopMode), port);
    // The port records hold two ports; a port the adapter does not have
    // has no queues to size.
    const int ports = int(portCount(ctx));
    // A bad port number shares error 951 with sizes that do not fit. The check comes first because
    // the port indexes the records from here on.
    if (port < -1 || port >= ports || ports == 0) return report(ctx, HXDG_SB_QUEUE_SIZE);
    const int first = port == -1 ? 0 : port;
    const int last = port == -1 ? ports - 1 : port;
    if (HxDgSetQueueSizes(ctx, first, last, last - first + 1, txSync, tune) != 0)
        return report(ctx, HXDG_SB_QUEUE_SIZE);
    HxGeInit(ctx, ctx, 2);
    uint32_t our2 = 0;
    // Changes bit 2 alone and keeps the rest; if the read fails nothing is written, since the
    // other bits would be unknown.
    if (HxDgOsCfgReadU32(ctx, kCfgOurReg2, &our2) == 0)
        HxDgOsCfgWriteU32(ctx, kCfgOurReg2, ctx->DataBigEndian ? our2 | kCfgBigEndian : our2 & ~kCfgBigEndian);

    for (int p = first; p <= last; ++p) {
        const int r = initPort(ctx, p, loopMode, skipLinkWait, &timeoutSec);
        if (r != 0) return report(ctx, r);
    }
    if (ctx->AdvancedPrint) HxDgPrint(ctx, "HxDgStartBrd(), Port initialized\n");
    if (HxDgParaGet("BreakAfterInit") != 0) HxDgPrint(ctx, "\nDebug mode on. To exit type \"quit\"\n");

    // When the wait is skipped, a result of 0 does not say that any link is up.
    if (!skipLinkWait) {
        const int r = waitForLinks(ctx, loopMode, first, last, timeoutSec);
        if (r != 0) return report(ctx, r);
    }
    if (!ctx->IsT2) {
        for (int p = first; p <= last; ++p) {
            // Tuning follows the loop settings, so a non-zero TxMffCtrl or RxMffCtrl replaces the
            // FIFO values the ASIC loop wrote.
            if (tune) HxDgTuneRegisters(ctx, p, txSync);
            pointQueuesAtRings(ctx, p, txSync);
        }
    }
    return 0;
}

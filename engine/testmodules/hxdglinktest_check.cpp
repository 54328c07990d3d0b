// The link runs' checks against the expected-result tables (duplex and
// pause, master/slave role) and the remote-fault test.
#include <algorithm>
#include <cstdint>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/testmodules/hxdglinktest.h"

namespace {

// The pause counters have different numbers on the two MACs. statistic takes both and uses the one
// that fits the chip.
constexpr uint32_t kXmPauseRx = 0x318, kXmPauseTx = 0x2A0;
constexpr uint32_t kGmPauseRx = 0x110, kGmPauseTx = 0x1D0;
constexpr int32_t kRunTimer = 1;
constexpr uint32_t kPollTicks = 2;
constexpr uint16_t kCtrlRestartAneg = 0x0200;
constexpr uint16_t kStatRemoteFault = 0x0010, kStatLink = 0x0004, kStatAnegDone = 0x0020;

char letter(int port) { return char('A' + port); }
bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
// With a wrap plug or a repeater, the pause check does not insist on pause frames having been
// sent.
bool external(uint32_t mode) { return mode == HXDG_LOOP_WRAP || mode == HXDG_LOOP_REPEATER; }

// The port is read from the parameter at each call, not passed in, so LinkPort must stay unchanged
// during a run for the checks to look at the port that was tested.
int tPort() { return int(HxDgParaGetClamped("LinkPort")); }

uint16_t phyRead(HxDgAdapterContext* ctx, int port, int reg) {
    uint16_t v = 0;
    HxMacPhyRead(ctx, ctx, port, reg, &v);
    return v;
}

uint32_t statistic(HxDgAdapterContext* ctx, int port, uint32_t xm, uint32_t gm) {
    uint32_t v = 0;
    if (ctx->IsXmac) {
        // The XMAC counters are brought up to date before one is read. The GMAC counter is read
        // directly.
        MacUpdateStats(ctx, ctx, port);
        XmMacStatistic(ctx, ctx, port, xm, &v);
    } else {
        GmMacStatistic(ctx, ctx, port, gm, &v);
    }
    return v;
}

int traced(HxDgAdapterContext* ctx, int error) {
    if (error && ctx->AdvancedPrint) HxDgPrint(ctx, "Encountered error number %d.\n", error);
    return error;
}

// A setting code 1..n as a table index; 0 for codes out of range.
unsigned idx(unsigned code, unsigned n) { return code >= 1 && code <= n ? code - 1 : 0; }

// The partner's pause setting (1..4) of a one-port run, from what it
// advertised: PAUSE and ASM_DIR, with "asymmetric only" meaning it sends only.
unsigned onePortPauseRow(const HxDgAdapterContext* ctx, int t) {
    const uint16_t lp = ctx->Queues[t].LpAbility;
    // PAUSE and ASM_DIR sit in bits 7 and 8 of the fibre ability word and in bits 10 and 11 of the
    // copper one. After the shift PAUSE is bit 0 and ASM_DIR bit 1.
    unsigned q = ctx->Port[t].PhyType == HXGE_PHY_XMAC_INTERNAL ? (lp >> 7) & 3u : (lp >> 10) & 3u;
    // Swaps 1 and 2 to match the order of the flow settings. A copper partner advertising only
    // ASM_DIR (0x0800) gives 2, becomes 1 and returns setting 2, local send. PAUSE alone returns
    // 3, both bits 4, neither 1.
    if (q == 1 || q == 2) q ^= 3u;
    return q + 1;
}

// A partner port's own setting is used when there is one; otherwise the setting is derived from
// what the link partner advertised. The result holds bit 0 for receiving and bit 1 for sending.
uint8_t expectedPause(const HxDgAdapterContext* ctx, int partner) {
    const int t = tPort();
    const HxGePort& tp = ctx->Port[t];
    const unsigned row = partner >= 0 ? ctx->Port[partner].FlowModeCfg : onePortPauseRow(ctx, t);
    return HxDgLinkPauseExp[idx(row, 4)][idx(tp.FlowModeCfg, 4)];
}

// The resolved link against e; true when it matches.
bool duplexMatches(HxDgAdapterContext* ctx, int t, uint8_t e) {
    const HxGePort& tp = ctx->Port[t];
    if (ctx->IsGmac) {
        const uint16_t s = phyRead(ctx, t, HXPHY_GM_SPEC_STAT);
        // The speed and duplex bits of this register mean nothing until the PHY has resolved them.
        if (!(s & 0x0800)) return false;
        // Here true means that the PHY resolved a mode although none was expected. The caller
        // makes that an error only if frames were sent.
        if (e == kHxDgLinkNone) return true;
        return ((s & 0x2000) != 0) == (e == kHxDgLinkFull);
    }
    // The table codes 0x40 and 0x20 are the half and full bits of this ability word, so the two
    // compare directly. No common mode is 0.
    if (tp.PhyType == HXGE_PHY_XMAC_INTERNAL) return (ctx->Queues[t].ResAbility & 0x60) == e;
    // Bits 8 to 10 hold the resolved mode: the code takes 7 as full and 6 as half, so a register
    // value of 0x0700 matches full.
    const unsigned hcd = (phyRead(ctx, t, 0x19) >> 8) & 7u;
    if (e == kHxDgLinkNone) return hcd == 7 || hcd == 6;
    return hcd == (e == kHxDgLinkFull ? 7u : 6u);
}

void reportPause(HxDgAdapterContext* ctx, int error, int t, int partner, uint8_t e, uint16_t adv, uint8_t x,
                 uint32_t rx, uint32_t tx) {
    // A passing run is reported only with AdvancedPrint; an error is reported regardless.
    if (!error && !ctx->AdvancedPrint) return;
    HxDgPrint(ctx, error ? "<== ERROR\n" : "\n");
    const HxDgPortQueues& q = ctx->Queues[t];
    HxDgPrint(ctx, "LdPort %c: LpAb = 0x%x, ResAb = 0x%x, LpPort = %c, ", letter(t), unsigned(q.LpAbility),
              unsigned(q.ResAbility), partner >= 0 ? letter(partner) : '-');
    HxDgPrint(ctx, "ExpRes = 0x%x\nLdAbi = 0x%x, ExpPau 0x%x, ", unsigned(e), unsigned(adv), unsigned(x));
    HxDgPrint(ctx, "PauseRxCnt = %ld, PauseTxCnt = %ld\n", long(rx), long(tx));
}

// Master or slave (or neither) as the 1000BASE-T status shows it.
const char* roleText(uint16_t res) {
    // Without either of these bits no role is named, so the caller prints none.
    if (!(res & 0x3000)) return nullptr;
    return (res & 0x4000) ? "Master" : "Slave";
}

}  // namespace

uint8_t HxDgLinkExpectedDuplex(const HxDgAdapterContext* ctx, int partner) {
    const int t = tPort();
    const HxGePort& tp = ctx->Port[t];
    if (partner >= 0) return HxDgLinkDuplexExp2[idx(ctx->Port[partner].LinkModeCfg, 5)][idx(tp.LinkModeCfg, 5)];
    // Row 0 means no check. It stays 0 for the forced modes 1 and 2, where no negotiation tells
    // what the partner can do.
    unsigned p = 0;
    if (tp.LinkModeCfg != 1 && tp.LinkModeCfg != 2) {
        const HxDgPortQueues& q = ctx->Queues[t];
        // The two PHY kinds report the partner's abilities in different words and bits, both
        // mapped to 1 for full and 2 for half. A fibre partner with 0x60 gives row 3; with T on
        // auto both, [3][4] expects full (0x20).
        if (tp.PhyType == HXGE_PHY_XMAC_INTERNAL)
            p = ((q.LpAbility & 0x20) ? 1u : 0u) | ((q.LpAbility & 0x40) ? 2u : 0u);
        else
            p = ((q.ResAbility & 0x800) ? 1u : 0u) | ((q.ResAbility & 0x400) ? 2u : 0u);
    }
    return HxDgLinkDuplexExp1[p][idx(tp.LinkModeCfg, 5)];
}

uint8_t HxDgLinkExpectedMs(const HxDgAdapterContext* ctx, int partner) {
    // Without a partner port the other end's role setting is unknown, so there is nothing to
    // compare with.
    if (partner < 0) return kHxDgLinkNoCheck;
    return HxDgLinkMsExp[idx(ctx->Port[partner].MsModeCfg, 3)][idx(ctx->Port[tPort()].MsModeCfg, 3)];
}

// sent tells whether the run sent frames. Several rules may fail at once and each assignment
// overwrites the one before, so a duplex error hides a pause error, and a send-side pause error
// hides a receive-side one.
int HxDgCheckPauseResult(HxDgAdapterContext* ctx, int partner, int sent, uint32_t mode) {
    const int t = tPort();
    // Used only in the report, not in any of the checks.
    const uint16_t adv = phyRead(ctx, t, HXPHY_AUNE_ADV);
    const uint32_t pauseRx = statistic(ctx, t, kXmPauseRx, kGmPauseRx);
    const uint32_t pauseTx = statistic(ctx, t, kXmPauseTx, kGmPauseTx);
    const uint8_t e = HxDgLinkExpectedDuplex(ctx, partner);
    const uint8_t x = expectedPause(ctx, partner);
    int error = 0;
    if (!(x & 1) && pauseRx) error = HXDG_LINK_PAUSE_RX;
    // Expected pause frames that did not arrive are only noted; the result stays unchanged.
    if ((x & 1) && !pauseRx && !external(mode)) HxDgPrint(ctx, "no pau pack Rx (no check), ");
    if (!(x & 2) && pauseTx) error = HXDG_LINK_PAUSE_TX;
    // On a wrap plug or repeater run the absence of sent pause frames is accepted.
    if ((x & 2) && !pauseTx && !external(mode)) error = HXDG_LINK_PAUSE_MISSING;
    if (e == kHxDgLinkNoCheck) {
        // With no expected duplex, a pause error found above still stands.
        if (!sent) HxDgPrint(ctx, "No Check, ");
    } else if (e == kHxDgLinkInvalid) {
        error = HXDG_LINK_INVALID;
    } else {
        const bool match = duplexMatches(ctx, t, e);
        if (!match) {
            // A mismatch counts only when frames were sent. If no common mode was expected and
            // none came up, nothing is sent and the case passes.
            if (sent) error = HXDG_LINK_DUPLEX;
        } else if (e == kHxDgLinkNone) {
            // The state agreed with "no common mode", yet frames went out, so a usable link
            // existed.
            if (sent) error = HXDG_LINK_NO_COMMON;
        } else if (!sent) {
            error = HXDG_LINK_NOT_SENT;
        }
    }
    reportPause(ctx, error, t, partner, e, adv, x, pauseRx, pauseTx);
    return traced(ctx, error);
}

int HxDgCheckMsResult(HxDgAdapterContext* ctx, int partner, int sent) {
    const int t = tPort();
    const uint8_t e = HxDgLinkExpectedMs(ctx, partner);
    const uint16_t res = ctx->Queues[t].ResAbility;
    int error = 0;
    // This covers runs without a partner port and auto on both ends. The resolved role is printed
    // for information and cannot fail the case.
    if (e == kHxDgLinkNoCheck) {
        if (const char* role = roleText(res)) HxDgPrint(ctx, "%s, ", role);
        if (res & 0x8000) HxDgPrint(ctx, "MS cfg err, ");
        if (!sent) HxDgPrint(ctx, "No Check, ");
    } else if (e == kHxDgLinkInvalid) {
        error = HXDG_LINK_INVALID;
    } else if (e == kHxDgMsFault) {
        // A configuration fault keeps the link from carrying frames, so sending nothing is the
        // passing result here.
        if (sent) error = HXDG_LINK_MS_NO_FAULT;
    } else if ((e == kHxDgMsMaster || e == kHxDgMsSlave) && sent) {
        // MsStatus uses the same codes as the table, 2 for master and 3 for slave. It is compared
        // only after frames were sent; with none sent, the branch below reports that instead.
        if (ctx->Port[t].MsStatus != e) error = HXDG_LINK_MS_ROLE;
    } else if (!sent) {
        error = HXDG_LINK_NOT_SENT;
    }
    if (error || ctx->AdvancedPrint) {
        HxDgPrint(ctx, error ? "<== ERROR\n" : "\n");
        const HxDgPortQueues& q = ctx->Queues[t];
        HxDgPrint(ctx, "LdPort %c: LpAb = 0x%x, ResAb = 0x%x, LpPort = %c, ", letter(t), unsigned(q.LpAbility),
                  unsigned(q.ResAbility), partner >= 0 ? letter(partner) : '-');
        HxDgPrint(ctx, "Exp MS cfg = 0x%x, Real MS cfg 0x%x\n", unsigned(e), unsigned(ctx->Port[t].MsStatus));
    }
    return traced(ctx, error);
}

namespace {

// mask covers the remote-fault field of the advertisement and value is the code to place in it.
// "No Error" has value 0 but a full mask, so it clears a code left by an earlier row.
struct RemoteFaultRow {
    const char* name;
    uint16_t value, mask;
};
// Fibre advertises a two-bit code, giving four rows. Copper has a single fault bit and therefore
// two.
const RemoteFaultRow kXmRemoteFaultRows[] = {
    {"No Error", 0x0000, 0x3000}, {"Link Failure", 0x1000, 0x3000},
    {"Offline", 0x2000, 0x3000},  {"AN Error", 0x3000, 0x3000},
};
const RemoteFaultRow kRemoteFaultRows[] = {{"No Error", 0x0000, 0x2000}, {"Remote Fault", 0x2000, 0x2000}};
// Cases count from 30 in both tables, above the duplex and role cases, so the same LinkTest filter
// can select them.
constexpr uint32_t kFirstRemoteFaultCase = 30;

// One polling step over an inclusive port range: a port without a link is helped up, one with a
// link is checked for losing it. The wait loop has to call this repeatedly, since LinkUp is what
// ready looks at.
void pollLinks(HxDgAdapterContext* ctx, uint32_t mode, int first, int last) {
    for (int p = first; p <= last; ++p) {
        if (!ctx->Port[p].LinkUp) {
            HxDgLinkUpPoll(ctx, p, mode);
            // Repeated after each poll while the port has no link, and only in MAC loopback.
            if (mode == HXDG_LOOP_MAC) HxMacSetCtrl(ctx, ctx, p, 0x1);
        } else {
            HxDgLinkDownCheck(ctx, p);
        }
    }
}

// The partner mirrors a remote fault by refusing the link it negotiated (its
// own evaluation fails on the partner's fault bits), so it is ready once its
// PHY has finished the negotiation with the new code; the local port must be
// up.
bool ready(HxDgAdapterContext* ctx, int local, int partner) {
    if (!ctx->Port[local].LinkUp) return false;
    if (partner < 0) return true;
    const uint16_t s = phyRead(ctx, partner, HXPHY_STAT);
    // Link and finished negotiation must show in the same read; either one alone is not enough.
    return (s & (kStatLink | kStatAnegDone)) == (kStatLink | kStatAnegDone);
}

void waitTicks(HxDgAdapterContext* ctx, uint32_t ticks) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFF to 1 it
    // gives 2. Cancelling ends the wait early.
    const uint32_t start = HxDgOsTicks(ctx);
    while (HxDgOsTicks(ctx) - start < ticks && !cancelled()) HxDgOsSleep(10);
}

}  // namespace

// A negative port means all ports, a negative partner means no comparison. filter 0 runs every
// row, otherwise only the row with that case number. The result is 0, the start error or one of
// the two remote-fault errors; a cancelled run also returns 0.
int HxDgRemoteFaultTest(HxDgAdapterContext* ctx, uint32_t mode, uint32_t filter, int port, int partner) {
    const int ports = int(hxge::portCount(ctx));
    const int first = port < 0 ? 0 : port, last = port < 0 ? ports - 1 : port;
    if (first >= ports || last >= ports) return HXDG_LINK_RF_NO_LINK;
    HxDgInitIo(ctx);
    for (int p = first; p <= last; ++p) {
        HxDgDescInit(ctx, p, 20, 10, 10);
        // Auto-negotiation is required, as the fault code travels in the advertisement. The mode
        // is set before HxDgStartBrd brings the ports up.
        ctx->Port[p].LinkModeCfg = 5;
    }
    const int started = HxDgStartBrd(ctx, mode, port, 0, 0, 1);
    if (started != 0) return started;
    // Keeps the local port within the range that pollLinks serves; outside it, LinkUp would not be
    // updated here.
    const int local = std::min(tPort(), last);
    const bool xmInternal = ctx->Port[0].PhyType == HXGE_PHY_XMAC_INTERNAL;
    const RemoteFaultRow* rows = xmInternal ? kXmRemoteFaultRows : kRemoteFaultRows;
    const uint32_t count = xmInternal ? 4 : 2;
    const uint32_t secs = HxDgParaGetClamped("LinkSecs");
    for (uint32_t i = 0; i < count; ++i) {
        // A filter of 32 runs only "Offline" on fibre. On copper it matches no row and the test
        // returns 0.
        if (filter != 0 && filter != kFirstRemoteFaultCase + i) continue;
        const RemoteFaultRow& row = rows[i];
        HxDgPrint(ctx, "%2d) '%s' ..\t\t", int(kFirstRemoteFaultCase + i), row.name);
        // Called with a time it starts the timer; called with 0, as below, it asks whether the
        // time has run out. It is started once per row, so both waiting states share 2 x LinkSecs.
        HxDgTimer(ctx, kRunTimer, 2 * secs);
        // State 1 waits for the local link and then sends the fault code. State 2 waits for the
        // negotiation that carries the code and then checks the partner. State 3 ends the row.
        int state = 1;
        while (state != 3) {
            if (cancelled()) return 0;
            waitTicks(ctx, kPollTicks);
            pollLinks(ctx, mode, first, last);
            const bool expired = HxDgTimer(ctx, kRunTimer, 0) != 0;
            // On a Broadcom PHY an expired wait in state 2 goes on to the comparison instead of
            // ending as "no link", so the partner's bits decide the result.
            const bool bcState2 = expired && ctx->Port[0].PhyType == HXGE_PHY_BROADCOM && state == 2;
            // In state 1 the partner is passed as -1, so only the local link has to be up before
            // the code is sent.
            if (!ready(ctx, local, state == 1 ? -1 : partner) && !bcState2) {
                if (expired) return traced(ctx, HXDG_LINK_RF_NO_LINK);
                continue;
            }
            if (state == 1) {
                const uint16_t adv = phyRead(ctx, local, HXPHY_AUNE_ADV);
                // Only the fault field changes and the other advertised abilities stay. With
                // 0x1060 in the register, the "Offline" row gives (0x1060 & ~0x3000) | 0x2000 =
                // 0x2060.
                HxMacPhyWrite(ctx, ctx, local, HXPHY_AUNE_ADV, uint16_t((adv & ~row.mask) | row.value));
                // A changed advertisement reaches the partner only through a new negotiation,
                // hence the restart.
                HxMacPhyWrite(ctx, ctx, local, HXPHY_CTRL, uint16_t(phyRead(ctx, local, HXPHY_CTRL) | kCtrlRestartAneg));
                state = 2;
                continue;
            }
            if (partner < 0) {
                HxDgPrint(ctx, "No check, ");
            } else {
                const uint16_t lp = phyRead(ctx, partner, HXPHY_AUNE_LP);
                const bool statusFault = (phyRead(ctx, partner, HXPHY_STAT) & kStatRemoteFault) != 0;
                // Two things must agree: the code received from the local port and the partner's
                // status bit, which has to be set for any non-zero code and clear for "No Error".
                if ((lp & row.mask) != row.value || statusFault != (row.value != 0)) {
                    HxDgPrint(ctx, "<== ERROR\nLpPort %c: LpAb = 0x%x, expected 0x%x\n", letter(partner), unsigned(lp),
                              unsigned(row.value));
                    return traced(ctx, HXDG_LINK_RF_BITS);
                }
            }
            state = 3;
        }
        HxDgPrint(ctx, "o.k.\n");
    }
    return 0;
}

// The link tests' case tables and their driver, HxDgLinkTests.
#include "engine/testmodules/hxdglinktest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxgeregs.h"

// Settings are 1 half, 2 full, 3 auto half, 4 auto full, 5 auto both. Case 12 has T on 4 and P on
// 3, which reads [2][3] = 0x00: no common mode. Where both ends allow both duplexes, [4][4] gives
// full.
const uint8_t HxDgLinkDuplexExp2[5][5] = {
    {0x40, 0x00, 0x40, 0x00, 0x40}, {0x00, 0x20, 0x00, 0x20, 0x20}, {0x40, 0x00, 0x40, 0x00, 0x40},
    {0x00, 0x20, 0x00, 0x20, 0x20}, {0x40, 0x20, 0x40, 0x20, 0x20},
};
// The row is a bit set of the partner's abilities: 1 for full, 2 for half. Row 0 means nothing is
// known, so nothing is checked. The 0xFF columns belong to forced modes, for which
// HxDgLinkExpectedDuplex keeps row 0, so they mark combinations that should not occur.
const uint8_t HxDgLinkDuplexExp1[4][5] = {
    {'c', 'c', 'c', 'c', 'c'},
    {0xFF, 0xFF, 0x00, 0x20, 0x20},
    {0xFF, 0xFF, 0x40, 0x00, 0x40},
    {0xFF, 0xFF, 0x40, 0x20, 0x20},
};
// Bit 0 means T should receive pause frames, bit 1 that it should send them. Flow settings are 1
// none, 2 local send, 3 symmetric, 4 symmetric or remote. With T on 2 and the partner on 4 the
// entry [3][1] is 2: T sends but does not receive.
const uint8_t HxDgLinkPauseExp[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 3, 3}, {0, 2, 3, 3}};
// Roles are 1 auto, 2 master, 3 slave. Auto on both ends may resolve either way, hence no check.
// The same fixed role on both ends, as in [1][1], expects a configuration fault.
const uint8_t HxDgLinkMsExp[3][3] = {{'c', 2, 3}, {3, 4, 3}, {2, 2, 4}};

namespace {

// The t fields configure the tested port and the p fields its partner. The p fields are applied
// only when two ports take part.
struct DuplexCase {
    const char* name;
    uint8_t tMode, tFlow, pMode, pFlow;
};
const DuplexCase kLinkTestCases[] = {
    {"Auto both,\tnoflow", 5, 1, 5, 1},     {"Auto both,\tlocsend", 5, 2, 5, 2},
    {"Auto both,\tsymm", 5, 3, 5, 3},       {"Auto both,\tsymorrem", 5, 4, 5, 4},
    {"Auto full,\tnoflow", 4, 1, 4, 1},     {"Auto full,\tlocsend", 4, 2, 4, 2},
    {"Auto full,\tsymm", 4, 3, 4, 3},       {"Auto full,\tsymorrem", 4, 4, 4, 4},
    {"Auto half,\tnoflow", 3, 1, 3, 1},     {"full,\tnoflow", 2, 1, 2, 1},
    {"half,\tnoflow", 1, 1, 1, 1},          {"AnFD/AnHD,\tnoflow", 4, 1, 3, 1},
    {"AnBo/AnHD,\tsym/nof", 5, 3, 3, 1},    {"AnBo/AnFD,\tsym/loc", 5, 3, 4, 2},
    {"AnBo/AnBo,\tloc/nof", 5, 2, 5, 1},    {"AnBo/AnBo,\tloc/SoR", 5, 2, 5, 4},
    {"AnBo/AnBo,\tSoR/nof", 5, 4, 5, 1},    {"AnBo/AnBo,\tSoR/loc", 5, 4, 5, 2},
    {"AnBo/AnBo,\tSoR/sym", 5, 4, 5, 3},
};
// The first 11 rows have equal settings at both ends, so they also suit a run with one configured
// port. The other 8 differ and need the cable. Keep the symmetric rows first and both counts in
// step with the table.
constexpr uint32_t kAllDuplexCases = 19, kOnePortDuplexCases = 11;

struct MsCase {
    const char* name;
    uint8_t t, p;
};
const MsCase kLinkMsCases[] = {
    {"Auto\t", 1, 1},         {"Master\t", 2, 2},      {"Slave\t", 3, 3},
    {"Auto/Master", 1, 2},    {"Slave/Master", 3, 2},  {"Slave/Auto", 3, 1},
    {"Master/Slave", 2, 3},   {"Master/Auto", 2, 1},   {"Auto/Slave", 1, 3},
};
// Again the first rows are the symmetric ones. Duplex cases are numbered 1 to 19 and these 20 to
// 28, so one LinkTest number picks a case from just one group.
constexpr uint32_t kAllMsCases = 9, kOnePortMsCases = 3, kFirstMsCase = 20;

// 14 header bytes plus 45 payload bytes. The length field written by buildFrames (0x2D) is the
// same 45.
constexpr uint32_t kFrameBytes = 59, kPayloadBytes = 45;

bool cancelled() { return g_HxDg.CancelFlag.load() != 0; }
char letter(int port) { return char('A' + port); }

// Destination broadcast, source the port's station address, length 0x2D.
void buildFrames(HxDgAdapterContext* ctx) {
    for (uint32_t p = 0; p < 2; ++p) {
        // The two frames lie back to back, so port 1's frame begins at offset 59. frameText relies
        // on the same spacing.
        uint8_t* f = HxDgPtr(ctx->PatternArea + kFrameBytes * p);
        std::memset(f, 0xFF, 6);
        for (uint32_t i = 0; i < 6; ++i) f[6 + i] = HxRd8(ctx, hxge::kStationAddr2 + p * 8 + i);
        f[12] = 0x00;
        f[13] = 0x2D;
        std::memset(f + 14, 0, kPayloadBytes);
    }
}

// The case text in the payload, cut to its 45 bytes.
void frameText(HxDgAdapterContext* ctx, int port, const char* format, const char* name, uint32_t mode) {
    char text[160];
    std::snprintf(text, sizeof text, format, name, letter(port), int(mode));
    uint8_t* payload = HxDgPtr(ctx->PatternArea + kFrameBytes * uint32_t(port)) + 14;
    // Clearing first removes the tail of a longer text from the previous case.
    std::memset(payload, 0, kPayloadBytes);
    // With a one-digit mode, the text for 'Auto both,\tnoflow' has 48 characters, so its last
    // three are dropped. No terminator is copied as such; zeros follow only a text shorter than
    // 45.
    std::memcpy(payload, text, std::min<size_t>(std::strlen(text), kPayloadBytes));
}

// LinkTest 0 admits every case, n only case n.
bool admitted(uint32_t linkTest, uint32_t number) { return linkTest == 0 || linkTest == number; }

// t is the tested port. partner is the port whose settings give the expected results, with -1 for
// none. both says whether two ports are configured and run. MAC loopback has a partner without
// both, so the two fields are not interchangeable.
struct Setup {
    uint32_t mode = 0;
    int t = 0, partner = -1;
    bool both = false;
    uint32_t duplexCases = kOnePortDuplexCases, msCases = kOnePortMsCases;
};

// Step 2: the partner and the loop mode from ExtConnection; false when the
// test has nothing to run here.
bool chooseSetup(HxDgAdapterContext* ctx, Setup& s) {
    switch (ctx->ExtConnection) {
    case 1:
        s.mode = HXDG_LOOP_WRAP;
        HxDgPrint(ctx, "Wrap Plug installed ");
        HxDgPrint(ctx, "with Port %c,\n", letter(s.t));
        HxDgPrint(ctx, "use standard test mode with Wrap Plug loopback.\n\n");
        return true;
    case 2:
        s.mode = HXDG_LOOP_PORT;
        // Works only with t equal to 0 or 1. HxDgLinkTests has already turned away a board with
        // fewer than two ports.
        s.partner = 1 - s.t;
        s.both = true;
        s.duplexCases = kAllDuplexCases;
        s.msCases = kAllMsCases;
        HxDgPrint(ctx, "Port to Port Loopback cable installed,");
        HxDgPrint(ctx, " use advanced test mode with both ports.\n");
        return true;
    case 3:
        s.mode = HXDG_LOOP_REPEATER;
        HxDgPrint(ctx, "External repeater station connected ");
        HxDgPrint(ctx, "with Port %c,\n", letter(s.t));
        HxDgPrint(ctx, "use standard test mode with external repeater station.\n\n");
        return true;
    default:
        // With nothing connected, only the internal XMAC PHY can go on, looped back at the MAC.
        if (ctx->Port[s.t].PhyType != HXGE_PHY_XMAC_INTERNAL) {
            HxDgPrint(ctx, "... test skipped\n");
            HxDgPrint(ctx, "Auto-negotiation test can only be performed\n");
            HxDgPrint(ctx, "with Ext. Station/Wrap Plug or P2P ");
            HxDgPrint(ctx, "loopback cable plugged/connected.\n");
            HxDgPrint(ctx, "Change the configuration and restart the test.\n");
            return false;
        }
        s.mode = HXDG_LOOP_MAC;
        // The port is its own partner, so the expected results come from the two-port tables with
        // its own settings on both axes, not from advertised abilities.
        s.partner = s.t;
        HxDgPrint(ctx, "Use Port %c, standard", letter(s.t));
        HxDgPrint(ctx, "test mode with MAC/PHY loopback.\n\n");
        return true;
    }
}

// Step 3. 0 when every admitted case passed (or the run was cancelled).
int duplexCases(HxDgAdapterContext* ctx, const Setup& s, uint32_t linkTest) {
    HxDgPrint(ctx, "Check Duplex and Pause modes\n");
    for (uint32_t i = 0; i < s.duplexCases; ++i) {
        const uint32_t number = i + 1;
        if (!admitted(linkTest, number)) continue;
        HxDgProgress(ctx, int(number * 100 / s.duplexCases));
        // A cancelled run returns 0 like a passed one. HxDgLinkTests checks the flag again to tell
        // them apart and stop.
        if (cancelled()) return 0;
        const DuplexCase& c = kLinkTestCases[i];
        HxDgPrint(ctx, "%2d) '%s' ..\t", int(number), c.name);
        // The adapter is initialised before the case's settings go into the port structures.
        // msCases keeps the same order.
        HxDgInitIo(ctx);
        frameText(ctx, s.t, "Link test '%s' (Port %c Loop %d) ..", c.name, s.mode);
        HxGePort& t = ctx->Port[s.t];
        t.LinkModeCfg = c.tMode;
        t.FlowModeCfg = c.tFlow;
        if (s.both) {
            HxGePort& p = ctx->Port[s.partner];
            frameText(ctx, s.partner, "Link test '%s' (Port %c Loop %d) ..", c.name, s.mode);
            p.LinkModeCfg = c.pMode;
            p.FlowModeCfg = c.pFlow;
            // A forced 1000BASE-T link needs one end master: the partner
            // takes the role whenever the tested port would keep its slave
            // default.
            const bool copper1000 = p.PhyType != HXGE_PHY_XMAC_INTERNAL && p.PhyType != HXGE_PHY_GM_FIBRE &&
                                    (p.SpeedCapMask & 0x8);
            // Among the cases that run two ports, the second condition is met by 10 and 11, with
            // partner modes 2 and 1. A Broadcom PHY becomes master in every case where the
            // partner's flow setting is 1, whatever its mode.
            if ((p.PhyType == HXGE_PHY_BROADCOM && c.pFlow == 1) || (copper1000 && c.pMode <= 2)) p.MsModeCfg = 2;
        }
        // With two ports the run gets port -1, meaning both; otherwise just the tested one. The
        // first non-zero result ends the remaining cases.
        const int r = HxDgLinkRun(ctx, s.mode, ctx->PatternArea, s.both ? -1 : s.t, s.partner, 1);
        if (r != 0) return r;
        HxDgPrint(ctx, "o.k.\n");
    }
    return 0;
}

// Step 4.
int msCases(HxDgAdapterContext* ctx, const Setup& s, uint32_t linkTest) {
    HxDgPrint(ctx, "Check Master/Slave resolution\n");
    for (uint32_t i = 0; i < s.msCases; ++i) {
        const uint32_t number = kFirstMsCase + i;
        if (!admitted(linkTest, number)) continue;
        // Progress counts rows, not case numbers: of three one-port cases, number 22 is the last
        // and shows 100.
        HxDgProgress(ctx, int((i + 1) * 100 / s.msCases));
        if (cancelled()) return 0;
        const MsCase& c = kLinkMsCases[i];
        HxDgPrint(ctx, "%2d) '%s' ..\t", int(number), c.name);
        HxDgInitIo(ctx);
        HxGePort& t = ctx->Port[s.t];
        // Both ends negotiate with full abilities, so the role settings are what differs between
        // the cases.
        t.LinkModeCfg = 5;
        t.MsModeCfg = c.t;
        frameText(ctx, s.t, "Master/Slave test '%s' (Port %c Loop %d) ..", c.name, s.mode);
        if (s.both) {
            HxGePort& p = ctx->Port[s.partner];
            p.LinkModeCfg = 5;
            p.MsModeCfg = c.p;
            frameText(ctx, s.partner, "Master/Slave test '%s' (Port %c Loop %d) ..", c.name, s.mode);
        }
        const int r = HxDgLinkRun(ctx, s.mode, ctx->PatternArea, s.both ? -1 : s.t, s.partner, 0);
        if (r != 0) return r;
        HxDgPrint(ctx, "o.k.\n");
    }
    return 0;
}

int remoteFault(HxDgAdapterContext* ctx, const Setup& s, uint32_t linkTest) {
    HxDgPrint(ctx, "Check Remote Fault bits.\n");
    HxDgProgress(ctx, 50);
    // Only the cabled second port is passed as partner. In MAC loopback, where s.partner is the
    // port itself, -1 is passed and the fault bits are not compared.
    const int r = HxDgRemoteFaultTest(ctx, s.mode, linkTest, s.both ? -1 : s.t, s.both ? s.partner : -1);
    HxDgProgress(ctx, 100);
    return r;
}

// The initialiser registers the test body during static initialisation; the bool exists only to
// run it.
const bool g_installed = [] {
    HxDgInstallTestBody(HXDG_BODY_LINK, [](HxDgAdapterContext* c, int, int) { return HxDgLinkTests(c); });
    return true;
}();

}  // namespace

int HxDgLinkTests(HxDgAdapterContext* ctx) {
    // Headers are built once here. The cases then rewrite just the payload.
    buildFrames(ctx);
    const uint32_t subTest = HxDgParaGet("SubTest");
    const uint32_t linkTest = HxDgParaGet("LinkTest");
    Setup s;
    s.t = int(HxDgParaGetClamped("LinkPort"));
    // A port the board does not have (or a cable to a second port it does
    // not have) has no link to test.
    const int ports = int(hxge::portCount(ctx));
    if (s.t >= ports || (ctx->ExtConnection == 2 && ports < 2)) {
        HxDgPrint(ctx, "Port %c not available, test skipped\n", letter(s.t));
        return 0;
    }
    if (!chooseSetup(ctx, s)) return 0;
    // Port 0 stands for the whole board in this choice.
    const bool fibreXmac = ctx->Port[0].PhyType == HXGE_PHY_XMAC_INTERNAL;
    if (subTest == 0 || subTest == 1) {
        const int r = duplexCases(ctx, s, linkTest);
        // Stops on an error and also on cancellation, in which case r is 0.
        if (r != 0 || cancelled()) return r;
        // A full run on fibre goes on with the remote-fault codes, one on copper with the role
        // cases below. Copper gets the remote-fault test only through SubTest 3. With LinkTest 21
        // and SubTest 0 on copper, the duplex loop runs nothing and msCases runs that one case.
        if (subTest == 0 && fibreXmac) return remoteFault(ctx, s, linkTest);
    }
    if (subTest == 0 || subTest == 2) {
        // The internal XMAC PHY has no master and slave roles to resolve, so this counts as
        // passed.
        if (fibreXmac) {
            HxDgProgress(ctx, 100);
            return 0;
        }
        return msCases(ctx, s, linkTest);
    }
    if (subTest == 3) return remoteFault(ctx, s, linkTest);
    HxDgPrint(ctx, "All tests has been passed successfully.\n");
    return 0;
}

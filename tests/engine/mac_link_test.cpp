// Port MAC and PHY set-up, the evaluation of an auto-negotiation result per
// PHY kind, and the link-state polling that brings links up and notices them
// going down.
#include <gtest/gtest.h>

#include <deque>

#include "engine/hardware/hxdglink.h"
#include "engine/hardware/hxxmac2.h"
#include "mactest.h"

namespace {

using mactest::gm;
using mactest::MacTest;
using mactest::xm;

// The fixture adds nothing to MacTest. The tests use only one suite name, and each begins with
// start(board), because ctx and the PHY registers they set belong to that board.
class MacLink : public MacTest {};

// One negotiation outcome. The fields up to chipId are put in place before HxMacAutoNegDone runs,
// and those from result on are compared afterwards. Result 0 is a usable link, 1 a fault or a PHY
// kind that is not handled, 2 a negotiation that is not resolved.
struct AnegCase {
    const char* what;
    const inittest::ChipBoard* board;
    int32_t phyType;
    uint16_t partner, resolved, t1000, phyStat;  // PHY registers 5, 0x10/0x19, 0x0A, 0x11
    uint8_t flowModeCfg;
    uint8_t chipId;  // 0: the board's own
    int result;
    uint8_t duplex, speed, flow, ms;  // speed, flow, ms: 0 = not checked
    int gmacCtrl;                     // -1 = not written
};

TEST_F(MacLink, AutoNegotiationResultsPerPhyKind) {
    // Reading a GM row: phyStat 0xA80C holds 0x8000 (1000 Mbit/s, speed 4), 0x2000 (full duplex,
    // 5), 0x0800 (resolved) and 0x000C (both pauses, flow 4). In 0x4800 the speed bits give 100
    // (speed 3) and the missing 0x2000 gives half duplex (4). From t1000, 0x4000 gives ms 2
    // (master), 0 gives 3, and 0x8000 gives 4, a fault that wins even though 0x0800 says resolved.
    const AnegCase cases[] = {
        {"XMAC internal: remote fault", &mactest::kXmacInt, 0, 0x1000, 0x20, 0, 0, 4, 0, 1, 1, 0, 0, 0, -1},
        {"XMAC internal: full, symmetric pause", &mactest::kXmacInt, 0, 0x0080, 0x20, 0, 0, 4, 0, 0, 5, 4, 4, 0, -1},
        {"XMAC internal: partner sends only", &mactest::kXmacInt, 0, 0x0100, 0x40, 0, 0, 4, 0, 0, 4, 4, 2, 0, -1},
        {"XMAC internal: not resolved", &mactest::kXmacInt, 0, 0, 0x00, 0, 0, 4, 0, 2, 1, 0, 0, 0, -1},
        {"XMAC: other PHY kind", &mactest::kXmacInt, 4, 0, 0x20, 0, 0, 4, 0, 1, 1, 0, 0, 0, -1},
        {"Broadcom: full, local sends", &mactest::kXmacBc, 1, 0, 0x0701, 0, 0, 4, 0, 0, 5, 4, 3, 0, -1},
        {"Broadcom: remote fault", &mactest::kXmacBc, 1, 0x2000, 0x0700, 0, 0, 4, 0, 1, 1, 0, 0, 0, -1},
        {"GM: master/slave fault", &mactest::kB2, 4, 0, 0, 0x8000, 0x0800, 4, 0, 1, 1, 0, 0, 4, -1},
        {"GM: not resolved", &mactest::kB2, 4, 0, 0, 0x4000, 0x0000, 4, 0, 2, 1, 0, 0, 2, -1},
        {"GM: 1000 full, both pause, master", &mactest::kB2, 4, 0, 0, 0x4000, 0xA80C, 4, 0, 0, 5, 4, 4, 2, 8},
        {"GM: 100 half without pause", &mactest::kB2, 4, 0, 0, 0x0000, 0x4800, 4, 0, 0, 4, 3, 1, 3, 4},
        {"GM 0xB7: 100 from bit 14", &mactest::kB6, 4, 0, 0, 0, 0x6800, 4, 0xB7, 0, 5, 3, 0, 0, 8},
    };
    for (const AnegCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        // The 0xB7 row starts as a kB6 board and becomes the other chip only in the context, after
        // start(). FlowCtrl is preset to 4 and the row leaves flow at 0, so the preset is not
        // checked again; speed, duplex and the control value 8 are.
        if (c.chipId) {
            ctx->ChipId = c.chipId;
            ctx->Port[1].SpeedCapMask = 6;
            ctx->Port[1].FlowCtrl = 4;
        }
        HxGePort& p = ctx->Port[1];
        p.PhyType = c.phyType;
        p.FlowModeCfg = c.flowModeCfg;
        // LinkUp must be set, because HxMacApplyLink leaves a port alone whose link is down.
        // PortState 2 is the state before that call, so a 3 afterwards proves that the link was
        // applied.
        p.LinkUp = 1;
        p.PortState = 2;
        phy.phy[1][5] = c.partner;
        // The external PHY of type 1 reports its resolved abilities in register 0x19, the internal
        // one in 0x10. GMAC rows store a plain 0 in 0x10, since their outcome is read from 0x11.
        phy.phy[1][ctx->IsXmac ? (c.phyType == 1 ? 0x19 : 0x10) : 0x10] = c.resolved;
        phy.phy[1][0x0A] = c.t1000;
        phy.phy[1][0x11] = c.phyStat;
        EXPECT_EQ(HxMacAutoNegDone(ctx, ctx, 1), c.result) << c.what;
        // False just for the XMAC row with PHY type 4: it returns 1 without looking at a result,
        // so AutoNegPending stays 0. The other failures leave it at 1.
        const bool evaluated = !ctx->IsXmac || c.phyType <= 1;
        EXPECT_EQ(p.AutoNegPending, c.result != 0 && evaluated ? 1 : 0) << c.what;
        EXPECT_EQ(p.PortState, c.result == 0 ? 3 : 2) << c.what << ": the link is applied only after a good result";
        // Compared in each row, unlike the three values below: a failed evaluation must leave the
        // duplex mode at 1.
        EXPECT_EQ(p.DuplexMode, c.duplex) << c.what;
        if (c.speed) {
            EXPECT_EQ(p.Speed, c.speed) << c.what;
        }
        if (c.flow) {
            EXPECT_EQ(p.FlowCtrl, c.flow) << c.what;
        }
        if (c.ms) {
            EXPECT_EQ(p.MsStatus, c.ms) << c.what;
        }
        EXPECT_EQ(phy.lastWrite(0x0F80, 1), c.gmacCtrl) << c.what;
    }
}

TEST_F(MacLink, ALinkThatIsDownIsNotApplied) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    ctx->Port[0].PortState = 2;
    ctx->Port[0].LinkUp = 0;
    // A link that is down is no error: the call returns 0 just as it does for an applied link, so
    // only PortState and the register writes tell the two apart.
    EXPECT_EQ(HxMacApplyLink(ctx, ctx, 0), 0);
    EXPECT_EQ(ctx->Port[0].PortState, 2);
    EXPECT_EQ(phy.writes(gm(0, 0x04)), 0) << "the MAC stays disabled";
    ctx->Port[0].LinkUp = 1;
    ctx->Port[0].DuplexMode = 3;
    EXPECT_EQ(HxMacApplyLink(ctx, ctx, 0), 0);
    // 0x1820 is 0x1800 for receiver and transmitter plus 0x0020 for full duplex, which follows
    // from DuplexMode 3.
    EXPECT_EQ(get16(gm(0, 0x04)), 0x1820) << "full duplex, receiver and transmitter on";
    EXPECT_EQ(ctx->Port[0].PortState, 3);
}

TEST_F(MacLink, ForcedGmPhySetUpSetsThePauseOfTheGmacControl) {
    struct Case {
        uint8_t linkMode, speed, flowMode;
        int gmacCtrl;
        uint16_t phyCtrl;
    };
    // PHY control 0xA000 is reset (0x8000) plus 100 Mbit/s (0x2000). 0x8140 is reset plus full
    // duplex (0x0100) and 1000 Mbit/s (0x0040). Half duplex gets control value 4 even with flow
    // mode 4, as pause needs full duplex.
    const Case cases[] = {
        {1, 3, 4, 4, 0xA000},  // 100 half: no pause
        {2, 4, 4, 8, 0x8140},  // 1000 full with flow control
        {2, 4, 1, 4, 0x8140},  // 1000 full without flow control
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
        HxGePort& p = ctx->Port[0];
        p.LinkModeCfg = c.linkMode;
        p.LinkSpeedCfg = c.speed;
        p.FlowModeCfg = c.flowMode;
        HxMacInitPhy(ctx, ctx, 0, 0);
        EXPECT_EQ(phy.lastWrite(0x0F00, 1), c.gmacCtrl) << int(c.linkMode) << "/" << int(c.speed);
        EXPECT_EQ(phy.phy[0][0], c.phyCtrl) << int(c.linkMode) << "/" << int(c.speed);
        EXPECT_EQ(phy.phy[0][0x12], 0x9480) << "PHY interrupts enabled at the end";
    }
}

TEST_F(MacLink, GmPhySetUpStopsWhenThePhyDoesNotAnswer) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    phy.smi = mactest::Smi::Dead;
    HxMacInitPhy(ctx, ctx, 0, 0);
    int commands = 0;
    // Each PHY access begins with a write to this register, so the count is the number of accesses
    // tried. A set-up that went on after the failed read would show more than one.
    for (const enginetest::Access& a : phy.log) commands += a.write && a.offset == gm(0, 0x80);
    EXPECT_EQ(commands, 1) << "only the identity read";
}

TEST_F(MacLink, XmacLargeFramePortGetsItsThresholdAndReceiveCommand) {
    // Usage 3 is the large-frame port and 1 the ordinary one. The large-frame port gets the higher
    // threshold and the additional bit 0x0080 in the receive command; the remaining checks hold
    // for both.
    for (int32_t usage : {1, 3}) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
        HxGePort& p = ctx->Port[1];
        p.PortUsage = usage;
        p.LinkModeCfg = 4;
        HxXmInitMac(ctx, ctx, 1);
        EXPECT_EQ(get16(xm(1, 0x64)), usage == 3 ? 1020 : 507);
        EXPECT_EQ(get16(xm(1, 0x30)), usage == 3 ? 0x0190 : 0x0110);
        EXPECT_EQ(get16(xm(1, 0x108)), get16(0x0110)) << "station address from the second address";
        EXPECT_EQ(phy.phy[1][4], 0x0020 | 0x0180) << "auto full duplex, symmetric or remote pause";
        // 0x1200 is 0x1000 (negotiation enabled) plus 0x0200 (restart), so the advertisement in
        // register 4 has to be written first to take part in it.
        EXPECT_EQ(phy.phy[1][0], 0x1200) << "auto-negotiation enabled and restarted";
    }
}

TEST_F(MacLink, PhyAdvertisementPerKindSpeedDuplexAndPause) {
    static const inittest::ChipBoard kB2Fibre = {0xB2, 0x20, 0x40, 5, 0, 'L', 'C', 0x100, 0, 0};
    struct Case {
        const char* what;
        const inittest::ChipBoard* board;
        uint8_t linkMode, speed, flowMode, msMode;
        int loopback;
        uint16_t t1000, adv, ctrl;  // PHY registers 9, 4, 0 afterwards
    };
    // Register 4 in the first row: 0x0DE1 is 0x01E0 (10 and 100, half and full), 0x0C00 (both
    // pause bits) and the selector 1. Auto half keeps 0x00A0 of the speeds, auto full 0x0140, and
    // speed 4 none, as gigabit is advertised in register 9. Flow mode 2 sets 0x0800, 3 sets 0x0400
    // and 4 both. As master, register 9 is 0x0200 (1000 full) plus 0x1800 (manual role, master).
    // In loopback the control register holds 0x4000 and negotiation is not started.
    const Case cases[] = {
        {"copper auto, all speeds, both pauses", &mactest::kB2, 5, 1, 4, 1, 0, 0x0200, 0x0DE1, 0x1200},
        {"copper auto half", &mactest::kB2, 3, 1, 4, 1, 0, 0x0000, 0x0CA1, 0x1200},
        {"copper auto full", &mactest::kB2, 4, 1, 4, 1, 0, 0x0200, 0x0D41, 0x1200},
        {"copper auto 100, local pause", &mactest::kB2, 5, 3, 2, 1, 0, 0x0000, 0x09E1, 0x1200},
        {"copper auto as master", &mactest::kB2, 5, 4, 3, 2, 0, 0x1A00, 0x0401, 0x1200},
        {"copper auto in loopback", &mactest::kB2, 5, 4, 3, 1, 1, 0x0200, 0x0401, 0x4000},
        {"fibre auto", &kB2Fibre, 5, 1, 4, 1, 0, 0x0000, 0x01E1, 0x1200},
        {"Broadcom auto both", &mactest::kXmacBc, 5, 1, 4, 1, 0, 0x0700, 0x0C01, 0x1240},
        {"Broadcom forced full, auto role", &mactest::kXmacBc, 2, 4, 4, 1, 0, 0x1000, 0x0001, 0x0140},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        HxGePort& p = ctx->Port[0];
        p.LinkModeCfg = c.linkMode;
        p.LinkSpeedCfg = c.speed;
        p.FlowModeCfg = c.flowMode;
        p.MsModeCfg = c.msMode;
        // The set-up must print nothing for these PHY kinds. The capture is ended in the same
        // round, because only one can be open at a time.
        testing::internal::CaptureStdout();
        HxMacInitPhy(ctx, ctx, 0, c.loopback);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.what;
        EXPECT_EQ(phy.phy[0][9], c.t1000) << c.what;
        EXPECT_EQ(phy.phy[0][4], c.adv) << c.what;
        EXPECT_EQ(phy.phy[0][0], c.ctrl) << c.what;
    }
}

// ---- link-state polling

TEST_F(MacLink, GmLinkComesUpThroughInSyncThenNegotiation) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    HxGePort& p = ctx->Port[0];
    // LinkBroken 1 with LinkUp 0 is a port waiting for a signal. The first poll that sees one
    // clears LinkBroken, and a later one completes the link.
    ctx->Queues[0].LinkBroken = 1;
    p.LinkModeCfg = 5;
    phy.phy[0][0x11] = 0xAC00;  // link, resolved, full, 1000
    phy.phy[0][0x0A] = 0x4000;  // master
    phy.phy[0][1] = 0x0024;     // link, auto-negotiation complete
    HxDgLinkUpPoll(ctx, 0, 6);
    EXPECT_EQ(ctx->Queues[0].LinkBroken, 0);
    EXPECT_EQ(p.LinkUp, 0) << "the result is taken at the next poll";
    EXPECT_EQ(p.Speed, 4);
    EXPECT_EQ(p.DuplexMode, 3);
    HxDgLinkUpPoll(ctx, 0, 6);
    EXPECT_EQ(p.LinkUp, 1);
    EXPECT_EQ(p.PortState, 3);
    EXPECT_EQ(phy.lastWrite(0x0C3C, 1), 0x26) << "link LED";
    // The same value that was put in PHY register 0x0A above.
    EXPECT_EQ(ctx->Queues[0].ResAbility, 0x4000);

    phy.phy[0][0x11] = 0x0000;  // the link goes away
    // Gives the MAC a known enabled state, so that the check below shows exactly 0x1800 being
    // cleared while the duplex bit 0x0020 stays.
    put16(gm(0, 0x04), 0x1820);
    HxDgLinkDownCheck(ctx, 0);
    EXPECT_EQ(p.LinkUp, 0);
    EXPECT_EQ(ctx->Queues[0].LinkBroken, 1);
    // Back to 1, the value for no known speed, so that the old 1000 Mbit/s does not outlive the
    // link.
    EXPECT_EQ(p.Speed, 1);
    EXPECT_EQ(phy.lastWrite(0x0C3C, 1), 1);
    EXPECT_EQ(get16(gm(0, 0x04)), 0x0020) << "receiver and transmitter off";
    EXPECT_EQ(phy.phy[0][4] & 0x0800, 0x0800) << "asymmetric pause advertised again";
}

TEST_F(MacLink, GmLinkPollingEdgeCases) {
    struct Case {
        const char* what;
        uint32_t mode;
        uint8_t linkMode, speedCfg;
        uint16_t phyStat, t1000;
        int polls;
        uint8_t linkUp, linkBroken;
    };
    // The two wrap plug rows differ only in bit 0x2000 of register 0x0A: without it ten polls
    // leave LinkBroken at 1, with it two are enough. The PHY loop comes up without any link
    // status, and LinkBroken keeps its 1.
    const Case cases[] = {
        {"PHY loop is up at the first poll", 3, 5, 4, 0x0000, 0, 1, 1, 1},
        {"wrap plug without the partner bit never comes up", 4, 2, 4, 0xAC00, 0x0000, 10, 0, 1},
        {"wrap plug with it comes up", 4, 2, 4, 0xAC00, 0x2000, 2, 1, 0},
        {"no link", 6, 5, 1, 0x0000, 0, 10, 0, 1},
        {"forced link comes up without negotiation", 5, 2, 4, 0xAC00, 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
        HxGePort& p = ctx->Port[0];
        ctx->Queues[0].LinkBroken = 1;
        p.LinkModeCfg = c.linkMode;
        p.LinkSpeedCfg = c.speedCfg;
        phy.phy[0][0x11] = c.phyStat;
        phy.phy[0][0x0A] = c.t1000;
        // The loop ends as soon as the link is up, so polls is an upper limit and not an exact
        // count.
        for (int i = 0; i < c.polls && !p.LinkUp; ++i) HxDgLinkUpPoll(ctx, 0, c.mode);
        EXPECT_EQ(p.LinkUp, c.linkUp) << c.what;
        EXPECT_EQ(ctx->Queues[0].LinkBroken, c.linkBroken) << c.what;
    }
}

TEST_F(MacLink, ForcedLinkAppliesDuplexToTheMac) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    HxGePort& p = ctx->Port[0];
    p.LinkModeCfg = 2;
    p.PhyType = 4;
    // Called directly, without a poll before it: duplex comes from LinkModeCfg 2 (forced full),
    // and no PHY status is prepared. FlowCtrl 1 below means no pause.
    HxDgLinkUpApply(ctx, ctx, 0, 5);
    EXPECT_EQ(p.LinkUp, 1);
    EXPECT_EQ(p.DuplexMode, 3);
    EXPECT_EQ(p.FlowCtrl, 1);
    EXPECT_EQ(get16(gm(0, 0x04)), 0x1820) << "full duplex, receiver and transmitter on";
}

TEST_F(MacLink, XmacShortEventsRestartThePortUntilTheCountSettles) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
    phy.fix(xm(0, 0x200), 0);  // statistics updates finish at once
    HxGePort& p = ctx->Port[0];
    HxDgPortQueues& q = ctx->Queues[0];
    p.LinkModeCfg = 5;
    q.LinkBroken = 0;
    q.ShortEvents = 0;
    struct Step {
        uint16_t shorts;  // counter 0x348 before the poll
        uint16_t isrc;
        uint32_t eventsAfter;
        uint8_t linkUp;
    };
    // The poll compares the counter with ShortEvents: 2 - 0 = 2 is tolerated, 5 - 0 = 5 restarts
    // the port and stores 5, and 7 - 5 = 2 is tolerated again. The link comes up only once 0x0080
    // appears while the count is quiet.
    const Step steps[] = {
        {2, 0x0000, 0, 0},    // two new events are tolerated
        {5, 0x0000, 5, 0},    // more: restart, the count is taken over
        {7, 0x0000, 5, 0},    // two more since the restart: tolerated
        {7, 0x0080, 5, 1},    // negotiation done
    };
    // Without a resolved duplex the evaluation would return 2, and the last step could not bring
    // the link up.
    phy.phy[0][0x10] = 0x0020;  // resolved full duplex
    // The steps share one board and depend on their order, since each starts from the ShortEvents
    // value the one before it left.
    for (const Step& s : steps) {
        put16(xm(0, 0x348), s.shorts);
        put16(xm(0, 0x48), s.isrc);
        HxDgLinkUpPoll(ctx, 0, 6);
        EXPECT_EQ(q.ShortEvents, s.eventsAfter) << s.shorts;
        EXPECT_EQ(p.LinkUp, s.linkUp) << s.shorts;
    }
}

TEST_F(MacLink, AnXmacSyncLossSeenOnceDoesNotHoldThePortDown) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
    phy.fix(xm(0, 0x200), 0);
    HxGePort& p = ctx->Port[0];
    p.LinkModeCfg = 5;
    ctx->Queues[0].LinkBroken = 0;
    phy.phy[0][0x10] = 0x0020;
    // The saved bits must not count as a present loss: the poll has to look at the register again,
    // and it clears them once the link is up.
    p.XmIsrcSaved = 0x0800;  // a loss of sync an earlier poll saw
    put16(xm(0, 0x48), 0x0080);  // in sync now, negotiation done
    HxDgLinkUpPoll(ctx, 0, 6);
    EXPECT_EQ(p.LinkUp, 1);
    EXPECT_EQ(p.XmIsrcSaved, 0);
}

TEST_F(MacLink, XmacLossOfSyncMustShowThreeTimes) {
    // The Interrupt Source reads one poll sees; a glitch that clears before
    // the third look does not break the link.
    struct SyncCase {
        const char* what;
        // Successive values for the reads within a single poll, in order.
        std::deque<uint16_t> reads;
        int broken;
    };
    const SyncCase cases[] = {
        {"shows once", {0x0800, 0x0000, 0x0000}, 0},
        {"shows twice", {0x0800, 0x0800, 0x0000}, 0},
        {"shows three times", {0x0800, 0x0800, 0x0800}, 1},
    };
    for (const SyncCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
        ctx->Queues[0].LinkBroken = 0;
        phy.xmIsrc[0] = c.reads;
        HxDgLinkUpPoll(ctx, 0, 6);
        EXPECT_EQ(ctx->Queues[0].LinkBroken, c.broken) << c.what;
        // No read shows 0x0080, so the link stays down in all three cases; LinkBroken alone tells
        // a glitch from a real loss.
        EXPECT_EQ(ctx->Port[0].LinkUp, 0) << c.what;
    }
}

TEST_F(MacLink, BroadcomLinkInSyncThenForcedUp) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacBc));
    HxGePort& p = ctx->Port[0];
    // The type comes from start(), not from this test; the register 1 path below depends on it.
    ASSERT_EQ(p.PhyType, 1);
    p.LinkModeCfg = 2;
    ctx->Queues[0].LinkBroken = 1;
    // Link status bit of the standard PHY status register. The first poll takes it as in sync, the
    // second raises the forced link.
    phy.phy[0][1] = 0x0004;
    HxDgLinkUpPoll(ctx, 0, 5);
    EXPECT_EQ(ctx->Queues[0].LinkBroken, 0);
    EXPECT_EQ(p.LinkUp, 0);
    HxDgLinkUpPoll(ctx, 0, 5);
    EXPECT_EQ(p.LinkUp, 1);
    EXPECT_EQ(p.DuplexMode, 3);
    // Only the bits in the mask are compared; others in the command register may have any value.
    EXPECT_EQ(get16(xm(0, 0x00)) & 0x0013, 0x0013) << "full duplex on an external PHY, receiver and transmitter on";
}

TEST_F(MacLink, AnUnknownXmacPhyKindIsReported) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
    // Type 4 is what the GMAC tests use, so it is valid elsewhere but not on an XMAC. It is set
    // after start(), and the capture opens later still, so only the poll's own output is compared.
    ctx->Port[0].PhyType = 4;
    testing::internal::CaptureStdout();
    HxDgLinkUpPoll(ctx, 0, 6);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unexpected PHY type");
    EXPECT_EQ(ctx->Port[0].LinkUp, 0);
}

}  // namespace

// The MAC layer's registers: statistics counters per family, the receive
// filter and command switches, and the per-port resets.
#include <gtest/gtest.h>

#include <string>

#include "engine/hardware/hxxmac2.h"
#include "mactest.h"

namespace {

using mactest::gm;
using mactest::MacTest;
using mactest::xm;

// Adds two observers to the fixture: a count over the window's access log and a capture of stdout.
// start() ends by clearing the log, so a count covers only what the test itself caused after it.
class MacRegs : public MacTest {
protected:
    // Only a read that begins at this exact offset counts; a wider read that starts lower and
    // spans it does not.
    int reads(uint32_t offset) const {
        int n = 0;
        for (const enginetest::Access& a : phy.log) n += !a.write && a.offset == offset;
        return n;
    }
    // gtest allows one stdout capture at a time, so f must not start another. Expectations inside
    // f still count for the running test.
    template <typename F>
    std::string stdoutOf(F f) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(MacRegs, CountersAreReadInRangeAsTwoHalves) {
    struct Case {
        const inittest::ChipBoard* board;
        uint32_t counter;
        int result;
    };
    // The cases sit on the edges of each family's range: the XMAC accepts 0x280 to 0x37C and the
    // GMAC 0x100 to 0x258, while the values just outside return 1.
    const Case cases[] = {
        {&mactest::kXmacInt, 0x280, 0}, {&mactest::kXmacInt, 0x37C, 0}, {&mactest::kXmacInt, 0x37E, 1},
        {&mactest::kXmacInt, 0x27F, 1}, {&mactest::kB2, 0x100, 0},      {&mactest::kB2, 0x258, 0},
        {&mactest::kB2, 0x25C, 1},      {&mactest::kB2, 0x0FF, 1},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        const bool xmac = ctx->IsXmac;
        // XMAC counters are register numbers, which xm() doubles: 0x280 on port 1 becomes 0x3500,
        // with the upper half at 0x3504. GMAC counters are byte offsets: 0x100 becomes 0x3900 and
        // 0x3904.
        const uint32_t low = xmac ? xm(1, c.counter) : gm(1, c.counter);
        put16(low, 0x5678);
        put16(low + 4, 0x1234);
        // A refused counter must leave the caller's variable alone, so it starts with a pattern
        // that the two halves cannot produce.
        uint32_t v = 0xA5A5A5A5;
        std::string said = stdoutOf([&] {
            EXPECT_EQ(ctx->StatisticFn(ctx, ctx, 1, c.counter, &v), c.result) << std::hex << c.counter;
        });
        EXPECT_EQ(v, c.result == 0 ? 0x12345678u : 0xA5A5A5A5u) << std::hex << c.counter;
        EXPECT_EQ(said, c.result == 0 ? "" : "MacStatistic(): illegal statistic base address") << std::hex << c.counter;
    }
}

// Without the fixed zero the window keeps the 0x0030 just written, so the command looks busy at
// every poll. MacUpdateStats must then return 1 after at most ten reads instead of waiting on.
TEST_F(MacRegs, XmacCounterUpdateGivesUpWhenTheCommandStaysBusy) {
    for (bool finishes : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
        if (finishes) phy.fix(xm(0, 0x200), 0);  // the MAC clears the command at once
        std::string said = stdoutOf([&] { EXPECT_EQ(MacUpdateStats(ctx, ctx, 0), finishes ? 0 : 1); });
        EXPECT_EQ(said, finishes ? "" : "MacUpdateStats(): cannot update statistic counter");
        EXPECT_EQ(phy.lastWrite(xm(0, 0x200), 2), 0x0030);
        EXPECT_LE(reads(xm(0, 0x200)), 10);
    }
}

TEST_F(MacRegs, GmacCountersClearByReadingEverySlotWithTheSwitchOn) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    // The start value has bits other than 0x20, so the last check can tell a restored register
    // from one simply set to zero.
    put16(gm(0, 0x88), 0x0003);
    ASSERT_EQ(GmMacResetCounter(ctx, ctx, 0), 0);
    bool on = false;
    int slots = 0;
    // Replays the log in order and follows bit 0x20 through the writes to 0x88. Slots are 8 bytes
    // apart and only the offset of the lower half is counted, which gives (0x258 - 0x100) / 8 + 1
    // = 44.
    for (const enginetest::Access& a : phy.log) {
        if (a.write && a.offset == gm(0, 0x88)) on = (a.value & 0x20) != 0;
        if (!a.write && a.offset >= gm(0, 0x100) && a.offset <= gm(0, 0x258) && (a.offset - gm(0, 0x100)) % 8 == 0) {
            EXPECT_TRUE(on) << "counter read without clear-on-read at " << std::hex << a.offset;
            ++slots;
        }
    }
    EXPECT_EQ(slots, 44);
    EXPECT_EQ(get16(gm(0, 0x88)), 0x0003) << "the switch is restored";
}

TEST_F(MacRegs, OverflowFlagsLandInTheirHalves) {
    struct Case {
        const inittest::ChipBoard* board;
        uint16_t mask;
        uint64_t status;
    };
    const Case cases[] = {
        {&mactest::kB2, 0x00, 0x00CD0000'00AB0000ull},  // the combined flags come whatever the mask
        {&mactest::kB2, 0x30, 0x00CD1111'00AB2222ull},
        {&mactest::kXmacInt, 0x20, 0x11112222'00000000ull},
        {&mactest::kXmacInt, 0x10, 0x00000000'33334444ull},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        // On the XMAC mask 0x20 selects 0x204 and 0x206, which fill the upper 32 bits of the
        // status, and mask 0x10 selects 0x208 and 0x20A for the lower 32.
        if (ctx->IsXmac) {
            put16(xm(0, 0x204), 0x2222);
            put16(xm(0, 0x206), 0x1111);
            put16(xm(0, 0x208), 0x4444);
            put16(xm(0, 0x20A), 0x3333);
        } else {
            // With mask 0x30 the value at 0x44 lands in bits 0-15 and the one at 0x48 in bits
            // 32-47. The combined word is split by byte: 0xAB goes to bits 16-23 and 0xCD to bits
            // 48-55.
            put16(gm(0, 0x44), 0x2222);
            put16(gm(0, 0x48), 0x1111);
            put16(gm(0, 0x4C), 0xABCD);
        }
        uint64_t s = 0;
        EXPECT_EQ(ctx->OverflowStatusFn(ctx, ctx, 0, c.mask, &s), 0);
        EXPECT_EQ(s, c.status) << std::hex << "mask " << c.mask;
    }
}

TEST_F(MacRegs, ReceiveCommandPairsSetClearOrLeaveTheirBits) {
    struct Case {
        const inittest::ChipBoard* board;
        uint32_t mode;
        uint32_t reg;  // XMAC register number or GMAC offset
        uint16_t before, after;
    };
    // Mode bits 0x1 and 0x2 are the set and clear requests for one switch. Given together as 0x3
    // they cancel out on the XMAC but count as set on the GMAC, so the same mode ends differently
    // per family.
    const Case cases[] = {
        {&mactest::kXmacInt, 0x3, 0x30, 0x0010, 0x0010},  // both bits of a pair: unchanged
        {&mactest::kXmacInt, 0x2, 0x30, 0x0010, 0x0000},
        {&mactest::kXmacInt, 0x1 | 0x40 | 0x100, 0x30, 0x0000, 0x0098},
        {&mactest::kXmacInt, 0x8 | 0x20, 0x30, 0x0102, 0x0000},
        {&mactest::kB2, 0x3, 0x0C, 0x0000, 0x2000},  // the GMAC sets when the lower bit is given
        {&mactest::kB2, 0x2, 0x0C, 0x2000, 0x0000},
        {&mactest::kB2, 0x40, 0x18, 0x0000, 0x0100},
        {&mactest::kB2, 0x80, 0x18, 0x0100, 0x0000},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        const uint32_t off = ctx->IsXmac ? xm(0, c.reg) : gm(0, c.reg);
        put16(off, c.before);
        HxMacSetRxCmd(ctx, ctx, 0, c.mode);
        EXPECT_EQ(get16(off), c.after) << std::hex << "mode " << c.mode;
        if (ctx->IsXmac && c.before == c.after) {
            EXPECT_EQ(phy.writes(off), 0) << "an unchanged command is not written";
        }
    }
}

// An entry takes four register slots, three of them address words, so 0..15 clears 16 * 3 = 48
// words and 3..3 clears 3. Counting zeros over all 64 slots also notices words cleared outside the
// range.
TEST_F(MacRegs, ExactMatchEntriesAreClearedOnlyForAValidRange) {
    struct Case {
        int first, last;
        int words;  // words cleared
    };
    const Case cases[] = {{0, 15, 48}, {3, 3, 3}, {3, 2, 0}, {-1, 3, 0}, {0, 16, 0}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
        for (uint32_t i = 0; i < 16 * 8; i += 2) put16(xm(1, 0x80 + i), 0xFFFF);
        std::string said = stdoutOf([&] { HxXmClrExactAddr(ctx, ctx, 1, c.first, c.last); });
        int cleared = 0;
        for (uint32_t i = 0; i < 16 * 8; i += 2) cleared += get16(xm(1, 0x80 + i)) == 0;
        EXPECT_EQ(cleared, c.words) << c.first << ".." << c.last;
        EXPECT_EQ(said, c.words ? "" : "HxXmClrExactAddr() has got illegal parameters") << c.first << ".." << c.last;
    }
}

// The switches have opposite polarity: promiscuous mode clears the GMAC's filter bits 0x8000 and
// 0x4000 but sets 0x0008 on the XMAC. Passing 0 to HxMacSetTxCrc sets a bit on both.
TEST_F(MacRegs, PromiscuousModeAndCrcSwitchesPerFamily) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    put16(gm(0, 0x0C), 0xE000);
    HxMacPromiscMode(ctx, ctx, 0, 1);
    EXPECT_EQ(get16(gm(0, 0x0C)), 0x2000) << "unicast and multicast filters off";
    HxMacPromiscMode(ctx, ctx, 0, 0);
    EXPECT_EQ(get16(gm(0, 0x0C)), 0xE000);
    HxMacSetTxCrc(ctx, ctx, 0, 0);
    EXPECT_EQ(get16(gm(0, 0x08)), 0x4000);
    ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacInt));
    HxMacPromiscMode(ctx, ctx, 0, 1);
    EXPECT_EQ(get16(xm(0, 0x124)), 0x0008);
    HxMacSetTxCrc(ctx, ctx, 0, 0);
    EXPECT_EQ(get16(xm(0, 0x20)), 0x0002);
}

TEST_F(MacRegs, GmacResetsDriveThePhyAndMacControlRegisters) {
    struct Case {
        const inittest::ChipBoard* board;
        unsigned phyWidth;
        uint32_t set, clear;
    };
    // The first generation takes the PHY's strapping with the reset bits.
    const Case cases[] = {{&mactest::kB2, 4, 0x0BFDE001, 0x0BFDE002}, {&mactest::kB6, 1, 1, 2}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        // Nonzero start values make the zeros checked below the work of HxMacHardRst.
        ctx->Port[0].PortState = 2;
        ctx->Port[0].LinkUp = 1;
        HxMacHardRst(ctx, ctx, 0);
        EXPECT_EQ(phy.lastWrite(0x0F04, 1), 1);
        EXPECT_EQ(phy.lastWrite(0x0F00, 1), 1);
        EXPECT_EQ(ctx->Port[0].PortState, 0);
        EXPECT_EQ(ctx->Port[0].LinkUp, 0);
        // log[0] and log[1] are read below as the first accesses of HxMacClearRst, so the entries
        // of the hard reset have to go.
        phy.clearLog();
        HxMacClearRst(ctx, ctx, 0);
        ASSERT_GE(phy.log.size(), 3u);
        EXPECT_EQ(phy.log[0].width, c.phyWidth);
        EXPECT_EQ(phy.log[0].value, c.set);
        EXPECT_EQ(phy.log[1].value, c.clear);
        EXPECT_EQ(phy.lastWrite(0x0F00, 1), 2);
    }
}

TEST_F(MacRegs, SharedPhyResetWaitsForTheIdentityButNotForEver) {
    for (bool answers : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kB3));
        // Set after start(), because the flag has to stand when HxMacClearRst runs and the init
        // levels work on the same ctx.
        ctx->ChipFlags[1] |= 1u << 12;
        if (answers) {
            phy.phy[1][2] = 0x0141;
            phy.phy[1][3] = 0x0C91;
        }
        HxMacClearRst(ctx, ctx, 1);
        int pulses = 0;  // port 1's MAC put into reset
        // Port 1's control register lies 0x80 above port 0's 0x0F00; writing 1 enters reset and 2
        // leaves it, so each 1 is one pulse.
        for (const enginetest::Access& a : phy.log) pulses += a.write && a.offset == 0x0F80 && a.value == 1;
        if (answers) {
            EXPECT_EQ(pulses, 1) << "the PHY showed its identity after the first pulse";
        } else {
            EXPECT_GT(pulses, 1) << "the port is pulsed until the wait ends";
        }
        EXPECT_EQ(phy.lastWrite(0x0F80, 1), 2) << "port 1 is left out of reset";
    }
}

// The XMAC's MAC reset is given up after this many polls that do not show it.
constexpr int kXmResetPollLimit = 10000;

TEST_F(MacRegs, XmacHardResetGivesUpWhenTheResetNeverShows) {
    for (bool shows : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(start(mactest::kXmacBc));
        if (!shows) phy.fix(0x0D18, 0);
        HxMacHardRst(ctx, ctx, 0);
        int sets = 0, clears = 0;
        for (const enginetest::Access& a : phy.log) {
            // A poll that does not see the reset sets it again, so sets above clears mean retries.
            // With the register fixed at zero the sets run up to the limit and one final clear
            // follows.
            sets += a.write && a.offset == 0x0D18 && a.value == 1;
            clears += a.write && a.offset == 0x0D18 && a.value == 2;
        }
        if (shows) {
            EXPECT_GE(clears, 1);
            EXPECT_EQ(sets, clears) << "each reset shows at its first poll: no pass retries";
        } else {
            EXPECT_EQ(clears, 1) << "a reset that never shows ends the reset at once";
            EXPECT_GT(sets, 1) << "the reset is polled more than once";
            EXPECT_LE(sets, kXmResetPollLimit) << "the polls are bounded";
        }
        // The external PHY is held in reset only after a reset that took.
        EXPECT_EQ(phy.writes(0x015C), shows ? 1 : 0);
        EXPECT_EQ(ctx->Port[0].PortState, 0);
    }
}

}  // namespace

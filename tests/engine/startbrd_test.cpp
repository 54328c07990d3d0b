// Board start's outcomes: a running MAC with the links up, or the error of
// the step that failed (queue sizes, no external loop, a link that never
// comes up with the user's answer, cancel).
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "mactest.h"

namespace {

using mactest::MacTest;

// What the last question contained and how often one was asked; -1 marks a field no question has
// filled yet.
struct Asked {
    int code = -1, b1 = -1, b2 = -1, times = 0;
};
Asked g_asked;
int g_answer = HXDG_BTN_NONE;

// Stands in for the user. The count is carried over from the old record, so the loop must reset
// g_asked before each row.
int answer(HxDgMessageCode code, HxDgButtonCode b1, HxDgButtonCode b2, HxDgButtonCode) {
    g_asked = {code, b1, b2, g_asked.times + 1};
    return g_answer;
}

struct Case {
    const char* what;
    const inittest::ChipBoard* board;
    uint32_t mode;
    // -1 starts all ports of the board; 2 is beyond the last port and must give 951.
    int port;
    int tune;
    bool linkUp;      // the PHYs report a good link
    bool askable;     // a Question callback exists
    int reply;
    bool cancel;
    int result;
    bool asked;
};

// Each row expects one result of HxDgStartBrd. 950 comes both from a user who chooses retry and
// from a missing callback, so `asked` tells the two apart. A cancel ends the link wait with 959
// before any question.
TEST_F(MacTest, BoardStartOutcomes) {
    const Case cases[] = {
        {"MAC loop, both ports", &mactest::kB2, 2, -1, 0, false, true, 0, false, 0, false},
        {"ASIC loop, one port", &mactest::kB2, 1, 1, 0, false, true, 0, false, 0, false},
        {"PHY loop", &mactest::kB2, 3, -1, 0, false, true, 0, false, 0, false},
        {"repeater, link up", &mactest::kB2, 6, -1, 0, true, true, 0, false, 0, false},
        {"port to port, XMAC", &mactest::kXmacInt, 2, -1, 0, false, true, 0, false, 0, false},
        {"queue sizes above the RAM", &mactest::kB2, 2, -1, 1, false, true, 0, false, 951, false},
        {"no such port", &mactest::kB2, 2, 2, 0, false, true, 0, false, 951, false},
        {"wrap plug on a copper port without the PHY support", &mactest::kB2, 4, 0, 0, true, true, 0, false, 955,
         false},
        {"link never up, user aborts", &mactest::kB2, 6, -1, 0, false, true, HXDG_BTN_ABORT, false, 956, true},
        {"link never up, user retries", &mactest::kB2, 6, 0, 0, false, true, HXDG_BTN_RETRY, false, 950, true},
        {"link never up, nobody to ask", &mactest::kB2, 5, 0, 0, false, false, 0, false, 950, false},
        {"cancelled during the link wait", &mactest::kB2, 6, -1, 0, false, true, HXDG_BTN_ABORT, true, 959, false},
    };
    for (const Case& c : cases) {
        // Nothing below sets the PHY registers back, so rows without a link rely on this start to
        // undo what an earlier row wrote.
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        if (c.linkUp) {
            for (int p = 0; p < 2; ++p) {
                phy.phy[p][0x11] = 0xAC00;  // link, resolved, full duplex, 1000 Mbit/s
                phy.phy[p][0x0A] = 0x4000;
                phy.phy[p][1] = 0x0024;
            }
        }
        // Only the tuned row asks for 200, more than the RAM holds; the others write 32 again so
        // that it does not linger.
        HxDgParaSet("QSizePARx", c.tune ? 200 : 32);
        ctx->Callbacks.Question = c.askable ? answer : nullptr;
        g_asked = Asked{};
        g_answer = c.reply;
        g_HxDg.CancelFlag = c.cancel ? 1 : 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(HxDgStartBrd(ctx, c.mode, c.port, 0, c.tune, 0), c.result) << c.what;
        testing::internal::GetCapturedStdout();
        // The flag is global to the engine and would cancel the next row's start too.
        g_HxDg.CancelFlag = 0;
        EXPECT_EQ(g_asked.times, c.asked ? 1 : 0) << c.what;
        if (c.asked) {
            EXPECT_EQ(g_asked.code, 22) << c.what;
            EXPECT_EQ(g_asked.b1, HXDG_BTN_RETRY) << c.what;
            EXPECT_EQ(g_asked.b2, HXDG_BTN_ABORT) << c.what;
        }
        if (c.result == 0) {
            // A negative port means all of them, so with two ports 0 and 1 are checked; the ASIC
            // loop on port 1 checks only that one.
            const int first = c.port < 0 ? 0 : c.port;
            const int last = c.port < 0 ? int(ctx->NumPorts) - 1 : c.port;
            for (int p = first; p <= last; ++p) {
                EXPECT_EQ(ctx->Port[p].LinkUp, 1) << c.what << ", port " << p;
                // A lower bound, because loops inside the controller may stay at 2 while ports
                // that apply a link go further.
                EXPECT_GE(ctx->Port[p].PortState, 2) << c.what << ", port " << p;
            }
            EXPECT_EQ(ctx->InitLevel, 2u) << c.what;
        }
    }
}

// Counts writes to each queue's start address register. The first start fails in the link wait and
// must have written none; the second skips the wait through its last argument and must write each
// needed one once.
TEST_F(MacTest, BoardStartTellsTheQueuesWhereTheirRingsStartOnlyAfterTheLinkWait) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    ctx->Callbacks.Question = answer;
    g_answer = HXDG_BTN_ABORT;
    ASSERT_EQ(HxDgStartBrd(ctx, 6, 0, 0, 0, 0), 956);
    EXPECT_EQ(phy.writes(0x0420), 0) << "no start address after a failed link wait";
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    ASSERT_EQ(HxDgStartBrd(ctx, 6, 0, 0, 0, 1), 0) << "the link wait skipped";
    EXPECT_EQ(phy.writes(0x0420), 1) << "receive queue";
    // The queues' registers lie at fixed distances from the receive queue's: 0x0420 + 0x280 is
    // 0x06A0 here, and 0x0620 is the synchronous queue's below.
    EXPECT_EQ(phy.writes(0x0420 + 0x280), 1) << "asynchronous transmit queue";
    EXPECT_EQ(phy.writes(0x0420 + 0x200), 0) << "no synchronous queue asked";
}

}  // namespace

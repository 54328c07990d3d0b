// Board start on the simulated machine: the selected adapter, initialised
// as before every test, started in a loop that needs no link, with queue
// sizes too large, and on ports with nothing cabled to them.
#include <gtest/gtest.h>

#include "engine/hxdginit.h"
#include "engine/hxdgpara.h"
#include "engine/hxdgstartbrd.h"
#include "lifetest.h"

namespace {

using lifetest::Life;

int g_asked = 0;
HxDgButtonCode g_reply = HXDG_BTN_ABORT;
int reply(HxDgMessageCode code, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) {
    ++g_asked;
    return code == HXDG_MSG_LINK_DOWN_ASK ? g_reply : HXDG_BTN_NONE;
}

TEST_F(Life, BoardStartOutcomesOnTheMachine) {
    struct Case {
        const char* what;
        uint32_t device;  // g1 0xB0 at 0:2, e1 0xB6 at 0:3
        uint32_t mode;
        int tune;
        HxDgButtonCode answer;
        bool cancel;
        int result;
    };
    const Case cases[] = {
        {"MAC loop, 0xB0", 2, 2, 0, HXDG_BTN_ABORT, false, 0},
        {"MAC loop, 0xB6", 3, 2, 0, HXDG_BTN_ABORT, false, 0},
        {"ASIC loop, 0xB6", 3, 1, 0, HXDG_BTN_ABORT, false, 0},
        {"queue sizes above the RAM", 2, 2, 1, HXDG_BTN_ABORT, false, 951},
        // A first-generation copper port without register 0x0123 cannot loop
        // through a wrap plug.
        {"wrap plug, 0xB0 copper", 2, 4, 0, HXDG_BTN_ABORT, false, 955},
        {"nothing cabled, abort", 2, 6, 0, HXDG_BTN_ABORT, false, 956},
        {"nothing cabled, retry", 3, 5, 0, HXDG_BTN_RETRY, false, 950},
        {"cancelled", 2, 6, 0, HXDG_BTN_ABORT, true, 959},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HxDgCardInfo* info = card(0, c.device);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(HxDgSelectCard(info), 0);
        HxDgInitIo(ctx);
        ctx->Callbacks.Question = reply;
        g_asked = 0;
        g_reply = c.answer;
        HxDgParaSet("QSizePARx", c.tune ? 4096 : 32);
        g_HxDg.CancelFlag = c.cancel ? 1 : 0;
        EXPECT_EQ(HxDgStartBrd(ctx, c.mode, -1, 0, c.tune, 0), c.result);
        g_HxDg.CancelFlag = 0;
        EXPECT_EQ(g_asked, c.result == 950 || c.result == 956 ? 1 : 0);
        if (c.result == 0) {
            EXPECT_EQ(ctx->Port[0].LinkUp, 1);
            EXPECT_EQ(ctx->Port[0].PortState, 2);
        }
    }
}

}  // namespace

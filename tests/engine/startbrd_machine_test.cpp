// Board start on the simulated machine: the selected adapter, initialised
// as before every test, started in loops that need no link, with queue sizes
// too large, and on ports with nothing cabled to them.
#include <gtest/gtest.h>

#include <string>

#include "engine/hardware/hxdginit.h"
#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/probeengine.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace {

// g1: 0xB0 copper at 0:2, e1: 0xB6 at 0:3, both with nothing cabled; f1:
// the 10/100 copper chip 0xB7 at 0:4 with a wrap plug.
const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0",
     "ports": [{"mac": "02:1D:5A:00:00:11", "cable": "none"}],
     "ip": {"address": "127.0.21.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"},
    {"name": "e1", "bus": 0, "device": 3, "slot": 3, "chip": "0xB6",
     "ports": [{"mac": "02:1D:5A:00:00:21", "cable": "none"}],
     "ip": {"address": "127.0.22.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A100003}"},
    {"name": "f1", "bus": 0, "device": 4, "slot": 4, "chip": "0xB7",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:00:31", "cable": "wrap"}],
     "ip": {"address": "127.0.23.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1004-4C00-9A00-00005A100004}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

int g_asked = 0;
HxDgButtonCode g_reply = HXDG_BTN_ABORT;
int reply(HxDgMessageCode code, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) {
    ++g_asked;
    return code == HXDG_MSG_LINK_DOWN_ASK ? g_reply : HXDG_BTN_NONE;
}

class StartBrdMachine : public lifetest::EngineMachine {
protected:
    void SetUp() override { start(kMachine); }
    void select(uint32_t device) { lifetest::selectCard(device); }
};

TEST_F(StartBrdMachine, BoardStartOutcomes) {
    struct Case {
        const char* what;
        uint32_t device;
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
        // At auto speed a port without 1000 Mbit/s links to itself at 100.
        {"wrap plug, 0xB7 10/100 copper, auto speed", 4, 4, 0, HXDG_BTN_ABORT, false, 0},
        {"nothing cabled, abort", 2, 6, 0, HXDG_BTN_ABORT, false, 956},
        {"nothing cabled, retry", 3, 5, 0, HXDG_BTN_RETRY, false, 950},
        {"cancelled", 2, 6, 0, HXDG_BTN_ABORT, true, 959},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(select(c.device));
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
            // The loops inside the controller need no link; the others
            // apply the link that came up.
            EXPECT_EQ(ctx->Port[0].PortState, c.mode <= 2 ? 2 : 3);
        }
    }
}

}  // namespace

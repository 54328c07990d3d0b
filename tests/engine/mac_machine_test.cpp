// The MAC layer against the simulated machine's MAC and PHY models: PHY
// registers written and read back through each family's PHY interface, the
// timeout of a stuck interface, and board start bringing links up over the
// cabling.
#include <gtest/gtest.h>

#include <string>

#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/probeengine.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace {

// XMAC boards with the internal and the external PHY, a GMAC copper board and
// a second-generation board, each port cabled as named.
const char* const kMachine = R"({
  "adapters": [
    {"name": "xi", "bus": 0, "device": 2, "slot": 2, "chip": "0x0A",
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:00:11", "cable": "wrap"}],
     "ip": {"address": "127.0.21.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"},
    {"name": "xe", "bus": 0, "device": 3, "slot": 3, "chip": "0x0A",
     "ports": [{"phy": "xmac-external", "mac": "02:1D:5A:00:00:21", "cable": "repeater"}],
     "ip": {"address": "127.0.22.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A100003}"},
    {"name": "gc", "bus": 0, "device": 4, "slot": 4, "chip": "0xB2",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:00:31", "cable": "repeater"}],
     "ip": {"address": "127.0.23.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1004-4C00-9A00-00005A100004}"},
    {"name": "t2", "bus": 0, "device": 5, "slot": 5, "chip": "0xB3",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:00:41", "cable": "wrap"}],
     "ip": {"address": "127.0.24.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1005-4C00-9A00-00005A100005}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

class MacMachine : public lifetest::EngineMachine {
protected:
    void SetUp() override { start(kMachine); }
    // Selects the adapter at 0:device and initialises it as before a test.
    void select(uint32_t device) {
        lifetest::selectCard(device);
        if (HasFatalFailure()) return;
        HxDgInitIo(ctx);
    }
};

TEST_F(MacMachine, PhyRegistersAreWrittenAndReadBackPerFamily) {
    struct Case {
        const char* adapter;
        uint32_t device;
        uint16_t advertisement;  // a value the PHY kind keeps in register 4
    };
    const Case cases[] = {{"xi", 2, 0x01A0}, {"xe", 3, 0x0C01}, {"gc", 4, 0x0DE1}, {"t2", 5, 0x0DE1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        ASSERT_NO_FATAL_FAILURE(select(c.device));
        ASSERT_EQ(HxMacPhyWrite(ctx, ctx, 0, 4, c.advertisement), HXMAC_PHY_OK);
        uint16_t v = 0;
        ASSERT_EQ(HxMacPhyRead(ctx, ctx, 0, 4, &v), HXMAC_PHY_OK);
        EXPECT_EQ(v, c.advertisement);
    }
}

TEST_F(MacMachine, AStuckPhyInterfaceTimesOut) {
    struct Case {
        const char* adapter;
        uint32_t device;
        const char* fault;
    };
    const Case cases[] = {{"xe", 3, "xe.phy.stuck"}, {"gc", 4, "gc.smi.stuck"}, {"t2", 5, "t2.smi.stuck"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        ASSERT_NO_FATAL_FAILURE(select(c.device));
        sim::setFault(c.fault, 1);
        uint16_t v = 0;
        EXPECT_EQ(HxMacPhyRead(ctx, ctx, 0, 2, &v), HXMAC_PHY_TIMEOUT);
        sim::clearFaults();
    }
}

TEST_F(MacMachine, BoardStartBringsLinksUpOverTheCabling) {
    struct Case {
        const char* adapter;
        uint32_t device;
        uint32_t mode;
    };
    const Case cases[] = {
        {"xe", 3, HXDG_LOOP_REPEATER},
        {"gc", 4, HXDG_LOOP_REPEATER},
        {"t2", 5, HXDG_LOOP_WRAP},
        {"gc", 4, HXDG_LOOP_PHY},
        {"xi", 2, HXDG_LOOP_PHY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.adapter) + " mode " + std::to_string(c.mode));
        ASSERT_NO_FATAL_FAILURE(select(c.device));
        EXPECT_EQ(HxDgStartBrd(ctx, c.mode, -1, 0, 0, 0), 0);
        EXPECT_EQ(ctx->Port[0].LinkUp, 1);
    }
}

TEST_F(MacMachine, ALinkThatNeverComesUpEndsWithTheUsersAnswer) {
    ASSERT_NO_FATAL_FAILURE(select(4));
    sim::setFault("gc.link.down", 1);
    ctx->Callbacks.Question = [](HxDgMessageCode, HxDgButtonCode, HxDgButtonCode, HxDgButtonCode) {
        return int(HXDG_BTN_ABORT);
    };
    EXPECT_EQ(HxDgStartBrd(ctx, HXDG_LOOP_REPEATER, -1, 0, 0, 0), HXDG_SB_LINK_ABORT);
    EXPECT_EQ(ctx->Port[0].LinkUp, 0);
}

}  // namespace

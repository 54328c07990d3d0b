// Board start's set-up steps: the queue sizes in buffer RAM and the link
// parameters of a port.
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "enginetest.h"

namespace {

using enginetest::EngineTest;

// One call of HxDgSetQueueSizes and the sizes it must leave in the two ports. Sizes are in KB like
// ramKb: the first row's 64 + 32 + 32 uses up its 128. A port outside first..last is expected to
// stay at 0.
struct QueueCase {
    const char* what;
    uint32_t chip;
    uint32_t ramKb;
    uint32_t ports;
    int first, last, txSync, tune;
    // Goes to port A only; port B is given 1 in every row. The row with 3 expects a receive queue
    // of 64 where the default is 32, and the asynchronous queue unchanged at 16.
    int32_t portUsageA;
    // Since 0 means default, a row cannot ask for a queue of size 0 here. The tuned 0xB6 row
    // writes 0 for both synchronous queues, which sets their defaults; it still expects 0 because
    // txSync is 0.
    uint32_t params[6];  // QSizePARx .. QSizePBSx; 0 = default
    int result;
    int32_t a[3], b[3];  // receive, asynchronous, synchronous
};

// The order must match QueueCase::params, as both are walked with one index: port A's three queues
// first, then port B's.
const char* const kParams[6] = {"QSizePARx", "QSizePAAx", "QSizePASx", "QSizePBRx", "QSizePBAx", "QSizePBSx"};

class QueueSizes : public EngineTest {};

// Calls the sizing step alone on a context filled by hand, with no board started. Untuned, the
// ports in use share the RAM: 128 KB for two ports of 0xB2 is 64 each, split 32, 16 and 16 with a
// synchronous queue. From 0xB3 on, the two-port rows give each port the full ramKb.
TEST_F(QueueSizes, SizesFollowTheRamThePortsAndTheParameters) {
    const QueueCase cases[] = {
        {"one port with sync queue", 0xB2, 128, 2, 0, 0, 1, 0, 1, {}, 0, {64, 32, 32}, {0, 0, 0}},
        {"one port without sync queue", 0xB2, 128, 2, 0, 0, 0, 0, 1, {}, 0, {96, 32, 0}, {0, 0, 0}},
        {"port B only", 0xB2, 128, 2, 1, 1, 0, 0, 1, {}, 0, {0, 0, 0}, {96, 32, 0}},
        {"two ports with sync queues", 0xB2, 128, 2, 0, 1, 1, 0, 1, {}, 0, {32, 16, 16}, {32, 16, 16}},
        // The transmit queue takes the rest of the port's share, not of the RAM.
        {"two ports of a small RAM", 0xB0, 48, 2, 0, 1, 0, 0, 1, {}, 0, {12, 12, 0}, {12, 12, 0}},
        {"one port of a small RAM", 0xB0, 24, 1, 0, 0, 0, 0, 1, {}, 0, {12, 12, 0}, {0, 0, 0}},
        {"tuned, but 4 KB of RAM", 0xB7, 4, 1, 0, 0, 0, 1, 1, {64, 64, 64, 64, 64, 64}, 0, {2, 2, 0}, {0, 0, 0}},
        {"tuned: the parameters", 0xB2, 128, 2, 0, 1, 1, 1, 1, {40, 8, 16, 32, 16, 16}, 0, {40, 8, 16}, {32, 16, 16}},
        {"tuned XMAC: parameters in 8 KB units", 0x0A, 1024, 2, 0, 1, 1, 1, 1, {}, 0, {256, 128, 128},
         {256, 128, 128}},
        {"tuned, large frames on port A", 0xB2, 128, 2, 0, 0, 0, 1, 3, {}, 0, {64, 16, 0}, {0, 0, 0}},
        {"tuned above the RAM", 0x0A, 512, 2, 0, 1, 1, 1, 1, {}, 1, {256, 128, 128}, {256, 128, 128}},
        {"0xB3, two ports, a RAM each", 0xB3, 64, 2, 0, 1, 0, 0, 1, {}, 0, {32, 32, 0}, {32, 32, 0}},
        // 0xB6 has no synchronous queue; its two ports have a RAM each too.
        {"0xB6, two ports, sync asked", 0xB6, 64, 2, 0, 1, 1, 0, 1, {}, 0, {48, 16, 0}, {48, 16, 0}},
        {"0xB6, two ports tuned above both RAMs", 0xB6, 64, 2, 0, 1, 0, 1, 1, {64, 16, 0, 64, 16, 0}, 1,
         {64, 16, 0}, {64, 16, 0}},
    };
    // Read before the first row overwrites them. Parameters belong to no context, so clearing *ctx
    // does not bring them back.
    uint32_t defaults[6];
    for (int i = 0; i < 6; ++i) defaults[i] = HxDgParaGet(kParams[i]);
    for (const QueueCase& c : cases) {
        *ctx = HxDgAdapterContext{};
        ctx->ChipId = c.chip;
        ctx->IsXmac = c.chip == 0x0A;
        ctx->IsGmac = !ctx->IsXmac;
        // Follows the chip number alone: 0xB0 and 0xB2 stay below the limit, while 0xB3, 0xB6 and
        // 0xB7 are at or above it.
        ctx->IsT2 = c.chip >= 0xB3;
        ctx->RamSize = c.ramKb;
        ctx->NumPorts = c.ports;
        ctx->Port[0].PortUsage = c.portUsageA;
        ctx->Port[1].PortUsage = 1;
        ctx->Callbacks.Print = enginetest::CapturePrint;
        enginetest::g_printed.clear();
        // All six are written for each row, so no value carries over from the row before.
        for (int i = 0; i < 6; ++i) HxDgParaSet(kParams[i], c.params[i] != 0 ? c.params[i] : defaults[i]);
        EXPECT_EQ(HxDgSetQueueSizes(ctx, c.first, c.last, c.last - c.first + 1, c.txSync, c.tune), c.result)
            << c.what;
        const HxGePort* p = ctx->Port;
        EXPECT_EQ(p[0].PRxQSize, c.a[0]) << c.what;
        EXPECT_EQ(p[0].PXAQSize, c.a[1]) << c.what;
        EXPECT_EQ(p[0].PXSQSize, c.a[2]) << c.what;
        EXPECT_EQ(p[1].PRxQSize, c.b[0]) << c.what;
        EXPECT_EQ(p[1].PXAQSize, c.b[1]) << c.what;
        EXPECT_EQ(p[1].PXSQSize, c.b[2]) << c.what;
        // Sizes that do not fit are still stored, and the message gives their sum over both ports:
        // 1024 for the 512 KB row. The 0xB6 row prints 160 although each port has its own 64 KB,
        // which its 80 exceeds.
        if (c.result != 0) {
            const int sum = c.a[0] + c.a[1] + c.a[2] + c.b[0] + c.b[1] + c.b[2];
            EXPECT_EQ(enginetest::g_printed, "\nInvalid Queue Size (" + std::to_string(sum) + "), Test aborted\n")
                << c.what;
        } else {
            EXPECT_EQ(enginetest::g_printed, "") << c.what;
        }
    }
}

// The expected settings are mostly the parameter plus one: speed 2 becomes 3, flow mode 0 becomes
// 1. capMask is 15 for a port with 1000 Mbit/s and 6 for a 10/100 port.
struct LinkCase {
    const char* what;
    uint32_t mode;
    uint32_t speed, linkMode, autoNeg, flow, ms;  // the parameters
    uint8_t capMask;
    uint8_t speedCfg, modeCfg, flowCfg, msCfg;      // expected
};

// Modes 4 to 6 take over all the parameters, while the loops 1 to 3 leave flow control and the
// master setting alone. The ASIC loop row proves it: flow 0 and ms 2 would give 1 and 3, but the
// defaults 4 and 1 remain.
TEST_F(EngineTest, LinkParametersBecomeThePortsLinkSettings) {
    // Port defaults before: LinkModeCfg 4, FlowModeCfg 4, MsModeCfg 1.
    const LinkCase cases[] = {
        {"auto everything", 6, 0, 4, 1, 3, 0, 15, 1, 5, 4, 1},
        {"speed 7 is auto", 6, 7, 4, 1, 3, 0, 15, 1, 5, 4, 1},
        {"forced 100 full, symmetric pause, master", 5, 2, 1, 1, 2, 1, 15, 3, 2, 3, 2},
        {"no flow control, slave", 4, 3, 4, 1, 0, 2, 15, 4, 5, 1, 3},
        {"flow mode 1", 4, 3, 4, 1, 1, 0, 15, 4, 5, 2, 1},
        {"auto-negotiation off: full duplex, flow untouched", 6, 0, 4, 0, 0, 0, 15, 1, 2, 4, 1},
        {"ASIC loop: only the speed", 1, 2, 0, 1, 0, 2, 15, 3, 4, 4, 1},
        {"MAC loop: auto speed becomes 1000, full", 2, 0, 4, 1, 3, 0, 15, 4, 2, 4, 1},
        {"PHY loop: 1000 without the capability is 100", 3, 3, 0, 1, 3, 0, 6, 3, 1, 4, 1},
        {"PHY loop: auto on a 10/100 port is 100", 3, 0, 3, 1, 3, 0, 6, 3, 2, 4, 1},
    };
    for (const LinkCase& c : cases) {
        HxGePort& p = ctx->Port[0];
        p = HxGePort{};
        p.LinkModeCfg = 4;
        p.FlowModeCfg = 4;
        p.MsModeCfg = 1;
        p.SpeedCapMask = c.capMask;
        HxDgParaSet("LinkSpeed", c.speed);
        HxDgParaSet("LinkMode", c.linkMode);
        HxDgParaSet("LinkAutoNeg", c.autoNeg);
        HxDgParaSet("LinkFlowMode", c.flow);
        HxDgParaSet("LinkMSConfig", c.ms);
        HxDgSetLinkParams(ctx, 0, c.mode);
        EXPECT_EQ(p.LinkSpeedCfg, c.speedCfg) << c.what;
        EXPECT_EQ(p.LinkModeCfg, c.modeCfg) << c.what;
        EXPECT_EQ(p.FlowModeCfg, c.flowCfg) << c.what;
        EXPECT_EQ(p.MsModeCfg, c.msCfg) << c.what;
    }
}

}  // namespace

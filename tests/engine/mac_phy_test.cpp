// PHY register access of both MAC families: the transfer protocol, its
// bounded waits and the answers of a PHY interface that is stuck, dead or
// refusing.
#include <gtest/gtest.h>

#include <string>

#include "engine/hardware/hxgeinit.h"
#include "engine/hardware/hxxmac2.h"
#include "mactest.h"

namespace {

using mactest::MacTest;
using mactest::Smi;

struct PhyCase {
    const char* what;
    const inittest::ChipBoard* board;
    Smi smi;
    bool write;
    uint32_t timerStart, timerStep;
    int result;
    uint16_t value;  // read: the value delivered; write: the PHY register afterwards
};

TEST_F(MacTest, PhyTransfersFinishFailOrTimeOut) {
    const PhyCase cases[] = {
        {"SMI read", &mactest::kB2, Smi::Answers, false, 0, 0, HXMAC_PHY_OK, 0x1234},
        {"SMI write", &mactest::kB2, Smi::Answers, true, 0, 0, HXMAC_PHY_OK, 0xBEEF},
        // The time-stamp timer stands unless switched on: the engine clock ends the wait.
        {"SMI read stuck busy", &mactest::kB2, Smi::Stuck, false, 0, 0, HXMAC_PHY_TIMEOUT, 0x0000},
        {"SMI write stuck busy", &mactest::kB2, Smi::Stuck, true, 0, 0, HXMAC_PHY_TIMEOUT, 0x0000},
        {"SMI read, timer running", &mactest::kB2, Smi::Stuck, false, 5, 1000, HXMAC_PHY_TIMEOUT, 0x0000},
        {"SMI read, timer wraps", &mactest::kB2, Smi::Answers, false, 0xFFFFFF00u, 0x100, HXMAC_PHY_OK, 0x1234},
        {"SMI dead read", &mactest::kB2, Smi::Dead, false, 0, 0, HXMAC_PHY_DEAD, 0xFFFF},
        {"SMI dead write", &mactest::kB2, Smi::Dead, true, 0, 0, HXMAC_PHY_DEAD, 0x0000},
        {"SMI refuses the read", &mactest::kB2, Smi::Refuses, false, 0, 0, HXMAC_PHY_DEAD, 0xFFFF},
        {"XMAC internal read", &mactest::kXmacInt, Smi::Stuck, false, 0, 0, HXMAC_PHY_OK, 0x1234},
        {"XMAC external read", &mactest::kXmacBc, Smi::Answers, false, 0, 0, HXMAC_PHY_OK, 0x1234},
        {"XMAC external write", &mactest::kXmacBc, Smi::Answers, true, 0, 0, HXMAC_PHY_OK, 0xBEEF},
        // The transfer never completes: "PHY Data" still holds what it held before.
        {"XMAC external read stuck", &mactest::kXmacBc, Smi::Stuck, false, 0, 0, HXMAC_PHY_TIMEOUT, 0x0BAD},
        {"XMAC external write stuck", &mactest::kXmacBc, Smi::Stuck, true, 0, 0, HXMAC_PHY_TIMEOUT, 0x0000},
    };
    const int reg = 0x11;
    for (const PhyCase& c : cases) {
        ASSERT_NO_FATAL_FAILURE(start(*c.board));
        phy.phy[1][reg] = 0x1234;
        put16(mactest::xm(1, 0x38), 0x0BAD);  // "PHY Data" from an earlier transfer
        phy.smi = c.smi;
        phy.timer = c.timerStart;
        phy.timerStep = c.timerStep;
        int r = 0;
        if (c.write) {
            r = HxMacPhyWrite(ctx, ctx, 1, reg, 0xBEEF);
            EXPECT_EQ(phy.phy[1][reg], c.smi == Smi::Answers ? 0xBEEF : 0x1234) << c.what;
        } else {
            uint16_t v = 0x5555;
            r = HxMacPhyRead(ctx, ctx, 1, reg, &v);
            if (c.result != HXMAC_PHY_TIMEOUT || ctx->IsXmac) {
                EXPECT_EQ(v, c.value) << c.what;
            }
        }
        EXPECT_EQ(r, c.result) << c.what;
        if (c.smi != Smi::Dead) {
            EXPECT_EQ(phy.lastReg, reg) << c.what << ": the register field of the command";
        }
    }
}

TEST_F(MacTest, ASmiTimeoutStillDeliversTheDataRegister) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    phy.smi = Smi::Stuck;
    phy.bytes[0x3884] = 0x34;  // port 1 "SMI Data"
    phy.bytes[0x3885] = 0x12;
    uint16_t v = 0;
    EXPECT_EQ(HxGmPhyRead(ctx, ctx, 1, 2, &v), HXMAC_PHY_TIMEOUT);
    EXPECT_EQ(v, 0x1234);
}

TEST_F(MacTest, PhyAccessOutsideTheTwoPortsIsRefused) {
    ASSERT_NO_FATAL_FAILURE(start(mactest::kB2));
    uint16_t v = 0;
    EXPECT_EQ(HxGmPhyRead(ctx, ctx, 2, 0, &v), HXMAC_PHY_DEAD);
    EXPECT_EQ(v, 0xFFFF);
    EXPECT_EQ(HxXmPhyWrite(ctx, ctx, -1, 0, 0), HXMAC_PHY_DEAD);
}

}  // namespace

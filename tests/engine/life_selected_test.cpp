// A fully selected adapter: what the selection fills in, the shortcut for the
// selected card, failed selections, the driver going away, deselection and
// shutdown, each watched from the machine's side.
#include <ostream>
#include <string>

#include "engine/frame/hxdgtests.h"
#include "engine/probeengine.h"
#include "hwaccess/hwaccess.h"
#include "lifetest.h"
#include "sim/arena.h"
#include "sim/sim.h"

namespace {

using lifetest::cfgRead;
using lifetest::cfgWrite;
using lifetest::claimed;
using lifetest::driverState;
using lifetest::Life;

constexpr uint8_t kIdle = 0, kRun = 1, kAttached = 2;

TEST_F(Life, SelectionHandsTheAdapterOverAndDescribesIt) {
    struct Case {
        uint32_t device;
        const char* adapter;
        const char* mac;
        uint32_t busWidth, busClock;
    };
    const Case cases[] = {
        {2, "g1", "02 1d 5a 00 00 11 ", 32, 33},
        {3, "e1", "02 1d 5a 00 00 21 ", 0, 0},  // PCI Express: no width or clock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.adapter);
        HxDgCardInfo* info = card(0, c.device);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(HxDgSelectCard(info), 0);
        EXPECT_EQ(ctx->PciBus, 0);
        EXPECT_EQ(ctx->PciDevice, c.device);
        EXPECT_EQ(driverState(c.adapter), kAttached);
        EXPECT_TRUE(claimed(0, c.device));
        EXPECT_EQ(g_HxDg.LockDepth, 0);
        EXPECT_STREQ(info->MacText, c.mac);
        EXPECT_EQ(info->BusWidth, c.busWidth);
        EXPECT_EQ(info->BusClock, c.busClock);
        if (c.device == 2) {
            EXPECT_EQ(info->FlashPresent, 1) << "GMAC boards carry a parallel flash";
        }
        EXPECT_STREQ(info->PortCountText, "1");
        EXPECT_STREQ(info->RomBaseText, "Inactive");
        EXPECT_EQ(g_HxDg.CommandWord, cfgRead(c.device, 0x04, 2));
    }
    // Selecting e1 gave g1 back to its driver.
    EXPECT_EQ(driverState("g1"), kIdle);
    EXPECT_FALSE(claimed(0, 2));
}

TEST_F(Life, SelectingTheSelectedCardAgainTouchesNothing) {
    HxDgCardInfo* g1 = card(0, 2);
    ASSERT_EQ(HxDgSelectCard(g1), 0);
    // Any access to the driver or a new mapping would fail now.
    sim::setFault("g1.netdrv.refuse-set", 1);
    sim::setFault("hwaccdrv.map-fail", -1);
    EXPECT_EQ(HxDgSelectCard(g1), 0);
    EXPECT_EQ(driverState("g1"), kAttached);
}

// A selection that failed half-way is redone, not taken for a selection.
TEST_F(Life, TheShortcutNeedsACompleteSelection) {
    HxDgCardInfo* g1 = card(0, 2);
    uint32_t command = cfgRead(2, 0x04, 2);
    cfgWrite(2, 0x04, 2, command & ~0x2u);  // memory space off: identification fails
    EXPECT_EQ(HxDgSelectCard(g1), HXDG_ADAPTER_INIT_FAILED);
    cfgWrite(2, 0x04, 2, command);
    sim::setFault("hwaccdrv.map-fail", -1);
    EXPECT_EQ(HxDgSelectCard(g1), HXDG_MMAP_FAILED) << "the same card was selected again, not skipped";
    sim::clearFaults();
    EXPECT_EQ(driverState("g1"), kIdle);
    EXPECT_FALSE(claimed(0, 2));
    EXPECT_EQ(HxDgSelectCard(g1), 0);
}

// The adapter's management firmware runs: the engine does not take the
// adapter from it. The refused adapter stays attached and mapped until it is
// deselected, and asking again is refused again.
TEST_F(Life, AnAdapterWhoseAsfFirmwareRunsIsRefused) {
    sim::setFault("e1.asf.running", 1);
    HxDgCardInfo* e1 = card(0, 3);
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(HxDgSelectCard(e1), HXDG_ASF_FIRMWARE_RUNNING);
    EXPECT_EQ(e1->AsfCapable, 1);
    EXPECT_EQ(driverState("e1"), kAttached);
    EXPECT_NE(ctx->Regs, 0u);
    EXPECT_EQ(HxDgSelectCard(e1), HXDG_ASF_FIRMWARE_RUNNING);
    EXPECT_EQ(HxDgDeselectCard(e1), 0);
    EXPECT_EQ(driverState("e1"), kIdle);
    EXPECT_FALSE(claimed(0, 3));
    sim::clearFaults();
    EXPECT_EQ(HxDgSelectCard(e1), 0);
}

// Without the network driver the engine may take the adapter from the
// firmware: it holds the firmware (state field 10) while it has the adapter.
TEST_F(Life, WithoutItsDriverTheEngineHoldsTheRunningFirmware) {
    sim::setFault("e1.asf.running", 1);
    sim::setFault("e1.netdrv.absent", 1);
    HxDgCardInfo* e1 = card(0, 3);
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(HxDgSelectCard(e1), 0);
    EXPECT_EQ(g_HxDg.FirmwareHold, 1);
    EXPECT_EQ(HxRd32(ctx, 0x0E68) & 0xC, 0x8u);
    EXPECT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(HxRd32(ctx, 0x0E68) & 0x1C, 0x8u);
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(HxDgDeselectCard(e1), 0);
    EXPECT_FALSE(claimed(0, 3));
    EXPECT_EQ(g_HxDg.FirmwareHold, 0) << "the hold ends with the selection, not with the next adapter's";
}

// A selection that takes the firmware and then fails its identification
// hands the firmware back at once: nothing else would.
TEST_F(Life, AFailedIdentificationHandsTheHeldFirmwareBack) {
    sim::setFault("e1.asf.running", 1);
    sim::setFault("e1.netdrv.absent", 1);
    const uint32_t irq = cfgRead(3, 0x3C, 1);
    cfgWrite(3, 0x3C, 1, 255);  // no IRQ line: the driverless hand-over keeps it
    HxDgCardInfo* e1 = card(0, 3);
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(HxDgSelectCard(e1), HXDG_ADAPTER_INIT_FAILED);
    ASSERT_NE(ctx->Regs, 0u) << "a refused identification keeps the window";
    EXPECT_EQ(HxRd32(ctx, 0x0E68) & 0xC, 0x4u) << "the firmware runs again";
    EXPECT_EQ(g_HxDg.FirmwareHold, 0);
    cfgWrite(3, 0x3C, 1, irq);
    EXPECT_EQ(HxDgDeselectCard(e1), 0);
    EXPECT_FALSE(claimed(0, 3));
}

// A test run re-initialises the selected adapter's I/O after it passed, and
// before the test when it is asked to (even for a number that names no test);
// a failed run leaves the adapter as the test left it, for the user to see.
TEST_F(Life, TestRunsReinitialiseTheSelectedAdapter) {
    HxDgCardInfo* g1 = card(0, 2);
    ASSERT_EQ(HxDgSelectCard(g1), 0);
    static int bodyResult;
    const HxDgTestBody previous =
        HxDgInstallTestBody(HXDG_BODY_PROGRESS, [](HxDgAdapterContext*, int, int) { return bodyResult; });
    struct Case {
        const char* what;
        int number;
        uint8_t reinit;
        int bodyResult;
        bool reinitialised;
    };
    const Case cases[] = {
        {"passed", 1901, 0, 0, true},
        {"failed", 1901, 0, 7, false},
        {"failed, re-initialised before", 1901, 1, 7, true},
        {"no such test, re-initialised before", 2300, 1, 0, true},
        {"no such test", 2300, 0, 0, false},
    };
    for (const Case& c : cases) {
        bodyResult = c.bodyResult;
        ctx->Port[0].PortState = 3;  // as a test that brought its port up leaves it
        ctx->TestErrors = 5;
        const HxDgRunOptions options{0, c.reinit};
        HxDgCoreDispatch(c.number, &options, nullptr);
        EXPECT_EQ(ctx->Port[0].PortState, c.reinitialised ? 0 : 3) << c.what;
        EXPECT_EQ(ctx->TestErrors, c.reinitialised ? 0u : 5u) << c.what;
        EXPECT_EQ(ctx->InitLevel, 1u) << c.what;
    }
    HxDgInstallTestBody(HXDG_BODY_PROGRESS, previous);
    EXPECT_EQ(driverState("g1"), kAttached);
    EXPECT_EQ(g_HxDg.LockDepth, 0);
}

// ---- the driver goes away and comes back

TEST_F(Life, WhenTheDriverGoesAwayTheEngineRestoresTheConfigurationAndGoesOnAlone) {
    HxDgCardInfo* g1 = card(0, 2);
    ASSERT_EQ(HxDgSelectCard(g1), 0);
    uint32_t bar0 = cfgRead(2, 0x10, 4), bar1 = cfgRead(2, 0x14, 4), command = cfgRead(2, 0x04, 2);
    // The driver unloaded and the function lost its configuration meanwhile.
    sim::setFault("g1.netdrv.absent", 1);
    cfgWrite(2, 0x4C, 2, 0x0003);
    cfgWrite(2, 0x04, 2, 0);
    cfgWrite(2, 0x10, 4, 0);
    cfgWrite(2, 0x14, 4, 0);
    EXPECT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(cfgRead(2, 0x4C, 2) & 3, 0u) << "power state D0";
    EXPECT_EQ(cfgRead(2, 0x10, 4), bar0);
    EXPECT_EQ(cfgRead(2, 0x14, 4), bar1);
    EXPECT_EQ(cfgRead(2, 0x04, 2), command);
    EXPECT_EQ(g_HxDg.DriverlessFlag, 1);
    EXPECT_EQ(g_HxDg.LockDepth, 2) << "the selection's own level and the lock's";
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    // Back again: the next lock hands the adapter over to it properly.
    sim::clearFaults();
    EXPECT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(g_HxDg.DriverlessFlag, 0);
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    EXPECT_EQ(driverState("g1"), kRun);
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(HxDgDeselectCard(g1), 0);
    EXPECT_EQ(driverState("g1"), kIdle);
}

// ---- deselection and shutdown

TEST_F(Life, DeselectionLeavesTheDriverAsItFoundIt) {
    struct Case {
        uint32_t device;
        const char* adapter;
    };
    // g1 hands over through DIAG_STATE; s1's driver does not take part, so
    // hwaccess disables its device for the selection.
    for (const Case& c : {Case{2, "g1"}, Case{6, "s1"}}) {
        SCOPED_TRACE(c.adapter);
        HxDgCardInfo* info = card(0, c.device);
        ASSERT_EQ(HxDgSelectCard(info), 0);
        ASSERT_EQ(HxDgLockAdapter(), 0);
        ASSERT_EQ(HxDgUnlockAdapter(), 0);
        EXPECT_EQ(HxDgDeselectCard(info), 0);
        EXPECT_EQ(ctx->PciBus, 0xFFFF);
        EXPECT_EQ(driverState(c.adapter), kIdle);
        EXPECT_TRUE(sim::nodeEnabled(c.adapter));
        EXPECT_FALSE(claimed(0, c.device));
        EXPECT_EQ(g_HxDg.LockDepth, 0);
        EXPECT_EQ(g_HxDg.DriverlessFlag, 0);
    }
}

TEST_F(Life, ShutdownStopsAndGivesBackTheSelectedAdapterBeforeFreeingItsMemory) {
    HxDgCardInfo* g1 = card(0, 2);
    ASSERT_EQ(HxDgSelectCard(g1), 0);
    ctx->ChipRev = 7;
    EXPECT_EQ(HxDgCoreDeinit(), 0);
    started = false;
    EXPECT_EQ(ctx->ChipRev, 0u) << "the adapter went through its stop";
    EXPECT_EQ(driverState("g1"), kIdle);
    EXPECT_FALSE(claimed(0, 2));
    EXPECT_EQ(ctx->PciBus, 0xFFFF);
    EXPECT_EQ(ctx->DmaArea, 0u);
    HxDgHandle other = 0;
    ASSERT_EQ(HxDgInit(&other), 0u);
    EXPECT_NE(HxDgAllocContiguousMemory(other, sim::kArenaSize), 0u) << "the DMA areas are back in the arena";
    HxDgDeinit(other);
}

}  // namespace

// Selection, the engine lock and deselection through the engine's exports,
// watched from the network driver's side (its DIAG_STATE), the claim table
// and the device node.
#include <ostream>
#include <string>

#include "engine/frame/hxdgframe.h"
#include "engine/frame/hxdgselect.h"
#include "engine/frame/hxdgtests.h"
#include "engine/probeengine.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace {

using lifetest::driverState;
using lifetest::Life;

constexpr uint8_t kIdle = 0, kRun = 1, kAttached = 2;

// Attaches g1 the way the selection does, without its identification (the
// shutdown of Life detaches it again).
class Attached : public Life {
protected:
    void SetUp() override {
        Life::SetUp();
        ctx->PciBus = 0;
        ctx->PciDevice = 2;
        ASSERT_EQ(HxDgAttachAdapter(), 0);
        ASSERT_EQ(driverState("g1"), kAttached);
    }
};

TEST_F(Attached, AttachHandsTheAdapterOverAndClaimsIt) {
    EXPECT_TRUE(lifetest::claimed(0, 2));
    EXPECT_EQ(g_HxDg.LockDepth, 0);
    EXPECT_EQ(g_HxDg.DriverlessFlag, 0);
    EXPECT_EQ(HxDgDetachAdapter(), 0);
    EXPECT_EQ(driverState("g1"), kIdle);
    EXPECT_FALSE(lifetest::claimed(0, 2));
}

// Inner levels only count: with every set refused they still succeed, so
// they sent none.
TEST_F(Attached, NestedLocksMoveTheDriverOnceEachWay) {
    ASSERT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(driverState("g1"), kRun);
    sim::setFault("g1.netdrv.refuse-set", 1);
    EXPECT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 2);
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    sim::clearFaults();
    EXPECT_EQ(driverState("g1"), kRun);
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(driverState("g1"), kAttached);
    EXPECT_EQ(g_HxDg.LockDepth, 0);
    sim::setFault("g1.netdrv.refuse-set", 1);
    EXPECT_EQ(HxDgUnlockAdapter(), 0) << "an unlock at depth 0 sends nothing";
    EXPECT_EQ(g_HxDg.LockDepth, 0);
}

TEST_F(Attached, DispatchTakesALockLevelAroundTheTest) {
    HxDgInstallFrameHooks();
    static uint8_t seen = 0xFF;
    seen = 0xFF;
    HxDgTestBody previous = HxDgInstallTestBody(HXDG_BODY_PROGRESS, [](HxDgAdapterContext*, int, int) {
        seen = sim::netDriverState("g1");
        return 0;
    });
    EXPECT_EQ(HxDgCoreDispatch(1901, nullptr, nullptr), 0);
    HxDgInstallTestBody(HXDG_BODY_PROGRESS, previous);
    EXPECT_EQ(seen, kRun);
    EXPECT_EQ(driverState("g1"), kAttached);
    EXPECT_EQ(g_HxDg.LockDepth, 0);
}

// The driver restarted and forgot the engine: the next lock attaches it again
// and takes its level; the level is given back by the unlock, so the driver
// is not left locked.
TEST_F(Attached, ADriverThatRestartedIsAttachedAgainAndTheDepthStaysSound) {
    lifetest::setDriverState("g1", kIdle);
    EXPECT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(driverState("g1"), kRun);
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(driverState("g1"), kAttached);
    EXPECT_EQ(g_HxDg.LockDepth, 0);
}

// ---- a driver that does not take part

TEST_F(Life, WithoutTheDriversHelpTheAdapterCountsAsLockedForTheWholeSelection) {
    ctx->PciBus = 0;
    ctx->PciDevice = 6;  // s1: its driver does not know the diagnostics state
    ASSERT_EQ(HxDgAttachAdapter(), 0);
    EXPECT_EQ(g_HxDg.DriverlessFlag, 1);
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    EXPECT_FALSE(sim::nodeEnabled("s1")) << "hwaccess disabled the device to take it from its driver";
    EXPECT_EQ(HxDgLockAdapter(), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 2);
    EXPECT_EQ(HxDgUnlockAdapter(), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 1);
    EXPECT_EQ(HxDgDetachAdapter(), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 0);
    EXPECT_EQ(g_HxDg.DriverlessFlag, 0);
    EXPECT_TRUE(sim::nodeEnabled("s1"));
    EXPECT_FALSE(lifetest::claimed(0, 6));
    ctx->PciBus = ctx->PciDevice = 0xFFFF;
}

// A function the device installer does not list cannot be handed over, but
// whatever the engine believed about it, deselecting it forgets every level.
TEST_F(Life, DeselectingACardThatIsNotValidForgetsEveryLevel) {
    HxDgCardInfo* h1 = card(0, 5);
    ASSERT_NE(h1, nullptr);
    ASSERT_EQ(h1->Valid, 0);
    EXPECT_EQ(HxDgSelectCard(h1), HXDG_ADAPTER_INIT_FAILED);
    ctx->PciBus = 0;
    ctx->PciDevice = 5;
    g_HxDg.LockDepth = 3;
    g_HxDg.DriverlessFlag = 1;
    g_HxDg.LastDiagState = 1;
    EXPECT_EQ(HxDgDeselectCard(h1), 0);
    EXPECT_EQ(g_HxDg.LockDepth, 0);
    EXPECT_EQ(g_HxDg.DriverlessFlag, 0);
    EXPECT_EQ(g_HxDg.LastDiagState, 0);
    EXPECT_EQ(h1->InUse, 0);
    EXPECT_EQ(ctx->PciBus, 0xFFFF);
    EXPECT_EQ(HxDgDeselectCard(h1), 0) << "nothing selected: nothing to do";
}

}  // namespace

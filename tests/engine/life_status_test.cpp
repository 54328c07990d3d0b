// The statuses of the life-cycle exports under injected faults, as one table:
// the step the fault meets (start-up, selection of g1, its lock or unlock),
// what is set up before, and the status that step reports. Every failed step
// leaves nothing half done behind.
#include <ostream>
#include <string>

#include "engine/probeengine.h"
#include "hwaccess/hwaccess.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace {

using lifetest::claimed;
using lifetest::driverState;

// Runs each table row against a freshly booted machine: the engine is brought up to the step under
// test, the fault, if there is one, is armed, and the step's return value is compared. Start rows
// stop after the init, Select rows go on to undo the selection, and Lock and Unlock rows work on a
// fully selected g1. The fault is armed after the preparation, so that no earlier step can meet
// it. The depth and the driver's state are then compared with what they should be after a failure.
constexpr uint8_t kIdle = 0, kRun = 1, kAttached = 2;

enum class Step { Start, Select, Lock, Unlock };
// EmptyMachine takes effect at the boot. The last three are looked at only for Select rows,
// between the listing and the selection.
enum class Before { Nothing, EmptyMachine, DriverInDiagnostics, ClaimedElsewhere, ConfigChanged };

struct StatusCase {
    // Also the suffix of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* what;
    Step step;
    const char* fault;  // null: none
    int64_t value;
    Before before;
    // The low cfgLength bytes of cfgValue go to cfgOffset of 0:2. For example, 0x0005 in the
    // command register keeps I/O space (bit 0) and bus mastering (bit 2) but clears memory space
    // (bit 1).
    uint32_t cfgOffset, cfgLength, cfgValue;  // for ConfigChanged
    int32_t status;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.what; }

const char* const kEmptyMachine = R"({"adapters": [], "devices": []})";

// The same fault gives a different status at a different step: g1.netdrv.stuck-state is
// HXDG_ADAPTER_INIT_FAILED during the attach but HXDG_ADAPTER_IN_WRONG_DIAG_STATE at a lock or
// unlock.
const StatusCase kCases[] = {
    {"NoAdminRights", Step::Start, "admin.denied", 1, Before::Nothing, 0, 0, 0, HXDG_CALLER_NOT_ROOT},
    {"DriverMissing", Step::Start, "hwaccdrv.missing", 1, Before::Nothing, 0, 0, 0, HXDG_OPEN_DEVICE_FAILED},
    {"NoPciFunctions", Step::Start, nullptr, 0, Before::EmptyMachine, 0, 0, 0, HXDG_NO_PCI_DEVICES_FOUND},
    // A scan whose reply is cut short returns an error code, not a count.
    {"ScanFails", Step::Start, "hwaccdrv.scan-length", 5, Before::Nothing, 0, 0, 0, HXDG_NO_PCI_DEVICES_FOUND},
    {"ContiguousMemoryFails", Step::Start, "hwaccdrv.alloc-fail", -1, Before::Nothing, 0, 0, 0, HXDG_OUT_OF_MEMORY},
    {"MappingFails", Step::Select, "hwaccdrv.map-fail", -1, Before::Nothing, 0, 0, 0, HXDG_MMAP_FAILED},
    {"DriverAlreadyInDiagnostics", Step::Select, nullptr, 0, Before::DriverInDiagnostics, 0, 0, 0,
     HXDG_ADAPTER_INIT_FAILED},
    {"DriverStateDoesNotMoveAtAttach", Step::Select, "g1.netdrv.stuck-state", 1, Before::Nothing, 0, 0, 0,
     HXDG_ADAPTER_INIT_FAILED},
    {"NoDriverAndClaimedElsewhere", Step::Select, "g1.netdrv.absent", 1, Before::ClaimedElsewhere, 0, 0, 0,
     HXDG_ADAPTER_INIT_FAILED},
    {"PowerStateD3", Step::Select, nullptr, 0, Before::ConfigChanged, 0x4C, 2, 0x0003, HXDG_ADAPTER_INIT_FAILED},
    {"MemorySpaceOff", Step::Select, nullptr, 0, Before::ConfigChanged, 0x04, 2, 0x0005, HXDG_ADAPTER_INIT_FAILED},
    {"IrqLine0", Step::Select, nullptr, 0, Before::ConfigChanged, 0x3C, 1, 0, HXDG_ADAPTER_INIT_FAILED},
    {"IrqLine255", Step::Select, nullptr, 0, Before::ConfigChanged, 0x3C, 1, 255, HXDG_ADAPTER_INIT_FAILED},
    // DIAG_STATE gets fail while its sets and every other OID answer.
    {"LockStateUnreadable", Step::Lock, "g1.netdrv.refuse-diag-get", 1, Before::Nothing, 0, 0, 0,
     HXDG_GET_OID_FAILED},
    {"UnlockStateUnreadable", Step::Unlock, "g1.netdrv.refuse-diag-get", 1, Before::Nothing, 0, 0, 0,
     HXDG_GET_OID_FAILED},
    {"LockStateNotSettable", Step::Lock, "g1.netdrv.refuse-set", 1, Before::Nothing, 0, 0, 0, HXDG_SET_OID_FAILED},
    {"LockStateDoesNotMove", Step::Lock, "g1.netdrv.stuck-state", 1, Before::Nothing, 0, 0, 0,
     HXDG_ADAPTER_IN_WRONG_DIAG_STATE},
    {"UnlockStateNotSettable", Step::Unlock, "g1.netdrv.refuse-set", 1, Before::Nothing, 0, 0, 0,
     HXDG_SET_OID_FAILED},
    {"UnlockStateDoesNotMove", Step::Unlock, "g1.netdrv.stuck-state", 1, Before::Nothing, 0, 0, 0,
     HXDG_ADAPTER_IN_WRONG_DIAG_STATE},
};

class Status : public ::testing::TestWithParam<StatusCase> {
protected:
    // Lock and Unlock rows end with g1 still selected. The faults go first, or a refused set would
    // also meet the shutdown when it hands g1 back.
    void TearDown() override {
        sim::clearFaults();
        HxDgCoreDeinit();
    }
    // The start-up kept nothing: no session, no DMA memory, nothing scanned.
    void expectNothingKept() {
        EXPECT_EQ(g_HxDg.Handle, 0u);
        EXPECT_EQ(g_HxDgCtx->DmaArea, 0u);
        EXPECT_EQ(g_HxDgCtx->DescPoolRaw, 0u);
        const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
        EXPECT_EQ(HxDgListCards(ids), nullptr);
    }
    // A refused selection holds no lock level, no stale driverless flag, and
    // once deselected (when it stayed attached) g1 is its driver's again.
    void expectSelectionUndone(HxDgCardInfo* g1) {
        // Both are read before the deselection below, which resets them and would hide a leftover.
        EXPECT_EQ(g_HxDg.LockDepth, 0);
        EXPECT_EQ(g_HxDg.DriverlessFlag, 0);
        sim::clearFaults();
        // Taken when the refusal came after the attach, as with IrqLine0. The faults are already
        // cleared, so the driver can accept the hand-back.
        if (g_HxDgCtx->PciBus != 0xFFFF) {
            EXPECT_EQ(driverState("g1"), kAttached) << "identification failed: still attached";
            EXPECT_EQ(HxDgDeselectCard(g1), 0);
        }
        EXPECT_EQ(g_HxDgCtx->PciBus, 0xFFFF);
        EXPECT_EQ(g_HxDgCtx->Regs, 0u);
    }
    // Session that holds the rival claim; it stays 0 unless the row is ClaimedElsewhere.
    HxDgHandle other_ = 0;
};

TEST_P(Status, TheFailedStepReportsItsStatus) {
    const StatusCase& c = GetParam();
    lifetest::boot(c.before == Before::EmptyMachine ? kEmptyMachine : lifetest::kMachine);
    if (c.step == Step::Start) {
        if (c.fault) sim::setFault(c.fault, c.value);
        EXPECT_EQ(HxDgCoreInit(), c.status);
        expectNothingKept();
        return;
    }
    ASSERT_EQ(HxDgCoreInit(), 0);
    const HxDgPciIdPair ids[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* g1 = HxDgListCards(ids);  // g1 is the first of our adapters
    ASSERT_NE(g1, nullptr);
    // The preparations and faults below name g1 and 0:2 outright, so another card in first place
    // would make the rows meaningless.
    ASSERT_EQ(g1->Device, 2u);
    if (c.step == Step::Select) {
        if (c.before == Before::DriverInDiagnostics) {
            // Idle to attached to run is the path an attach and a lock would take; the driver is
            // left in run.
            lifetest::setDriverState("g1", kAttached);
            lifetest::setDriverState("g1", kRun);
        } else if (c.before == Before::ClaimedElsewhere) {
            ASSERT_EQ(HxDgInit(&other_), 0u);
            ASSERT_EQ(HxDgSelectDevice(other_, 0, 2), 0u);
        } else if (c.before == Before::ConfigChanged) {
            ASSERT_TRUE(sim::configWrite(0, 2, 0, c.cfgOffset, &c.cfgValue, c.cfgLength));
        }
        if (c.fault) sim::setFault(c.fault, c.value);
        EXPECT_EQ(HxDgSelectCard(g1), c.status);
        expectSelectionUndone(g1);
        // The rival claim has to go before the check below, which would otherwise find 0:2 still
        // claimed.
        if (other_) {
            HxDgDeselectDevice(other_, 0, 2);
            HxDgDeinit(other_);
        }
        EXPECT_FALSE(claimed(0, 2));
        // In that row the test itself put the driver in run, and the refused selection leaves it
        // to its owner.
        if (c.before != Before::DriverInDiagnostics) {
            EXPECT_EQ(driverState("g1"), kIdle);
        }
        return;
    }
    ASSERT_EQ(HxDgSelectCard(g1), 0);
    // Only the unlock that drops the last level reaches the driver. One lock makes the depth 1 and
    // the state run, while a Lock row starts from 0 and attached.
    if (c.step == Step::Unlock) {
        ASSERT_EQ(HxDgLockAdapter(), 0);
    }
    const int32_t depth = g_HxDg.LockDepth;
    const uint8_t state = driverState("g1");
    // Passed on without a null check: a Lock or Unlock row must name a fault.
    sim::setFault(c.fault, c.value);
    EXPECT_EQ(c.step == Step::Lock ? HxDgLockAdapter() : HxDgUnlockAdapter(), c.status);
    EXPECT_EQ(g_HxDg.LockDepth, depth) << "a failed lock or unlock keeps the depth";
    EXPECT_EQ(driverState("g1"), state);
}

INSTANTIATE_TEST_SUITE_P(Faults, Status, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace

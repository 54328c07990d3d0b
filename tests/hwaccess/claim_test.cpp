// Adapter claims in the shared table and the hand-over from the network
// driver around them.
#include <sys/wait.h>
#include <unistd.h>

#include "hwaccess/hxdgshared.h"
#include "oidaccess/hxoidtable.h"
#include "platform/devinst.h"
#include "platform/section.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// Checks how sessions claim adapters by bus and device in a shared table, and what claim and
// release do to the adapter's device node and configuration header. The fixture builds one fake
// adapter, opens a session and notes each node change with its place in the configuration log. The
// first tests look at rows, owners and return codes. The later ones compare the log with a copy of
// the header taken beforehand, since a hand-over reads the header, switches the node and writes
// the header back.
bool nodeEnabled(int node) {
    uint32_t problem = 0;
    return plat::getDevStatus(node, &problem) == 0 && problem == plat::kProblemNone;
}

class Claims : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        FakeFunction f = makeFunction(2, 1, 0, 0x1D5A, 0x4320, 0, 0x1D5A, 0x0011, 0xF0000000);
        // Gives each header byte after the first four its own value, for example 0xD0 at offset
        // 0x10, so a byte restored to the wrong place shows up.
        for (uint32_t i = 0x04; i < 0x40; ++i) f.config[i] = uint8_t(0xC0 ^ i);
        // Not zero, so that the clearing of 0x4C and 0x4D can be seen.
        f.config[0x4C] = 0x5A;
        f.config[0x4D] = 0xA5;
        driver.functions.push_back(f);
        adapter = &addNetAdapter(2, 1, "{6A8B3C10-0000-4000-8000-000000000001}");
        plat::setDevNodeListener(&Claims::heard, this);
        h = openSession();
    }
    void TearDown() override {
        // The listener holds a pointer to this fixture, so it is removed before the base class
        // takes its surroundings down.
        plat::setDevNodeListener(nullptr, nullptr);
        HwAccessTest::TearDown();
    }
    // The position in the configuration log at which the node changed.
    static void heard(void* ctx, int, bool enabled) {
        auto* self = static_cast<Claims*>(ctx);
        // The log size is the number of requests made so far: position 64 means that 64 requests
        // came before the node change.
        self->changes.push_back({self->driver.configLog.size(), enabled});
    }
    struct Change {
        size_t configPosition;
        bool enabled;
    };
    std::vector<Change> changes;
    NetAdapter* adapter = nullptr;
    HxDgHandle h = 0;
};

// Claiming again finds the session's own row and succeeds without using a second one. Asking with
// all bits set in both numbers returns the first free row, counted from one, here 2.
TEST_F(Claims, SameSessionClaimsTwiceInOneRow) {
    EXPECT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_EQ(HxDgIsCardSelected(h, 2, 1), 1);
    EXPECT_EQ(HxDgIsCardSelected(h, 0xFFFFFFFF, 0xFFFFFFFF), 2) << "the next free row";
}

// A claim belongs to the session handle, not to the process: both sessions live in this one, yet
// the second is refused with 7 until the first releases. The query shows the row to either
// session.
TEST_F(Claims, AnotherSessionWaitsForTheRelease) {
    HxDgHandle other = openSession();
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_EQ(HxDgSelectDevice(other, 2, 1), 7u);
    EXPECT_EQ(HxDgGetLastError(other), 7u);
    EXPECT_EQ(HxDgDeselectDevice(other, 2, 1), 7u) << "not its claim";
    EXPECT_EQ(HxDgIsCardSelected(other, 2, 1), 1);
    EXPECT_EQ(HxDgDeselectDevice(h, 2, 1), 0u);
    EXPECT_EQ(HxDgIsCardSelected(other, 2, 1), 0);
    EXPECT_EQ(HxDgSelectDevice(other, 2, 1), 0u);
}

TEST_F(Claims, ReleaseOfAnAdapterNeverClaimedChangesNothing) {
    size_t logged = driver.configLog.size();
    EXPECT_EQ(HxDgDeselectDevice(h, 2, 1), 7u);
    EXPECT_EQ(driver.configLog.size(), logged);
    EXPECT_TRUE(changes.empty());
}

// Devices 5, 6 and 7 take rows 1, 2 and 3. An adapter without a claim gives 0 and an unknown
// handle gives -1, so a caller must not treat every nonzero answer as a claim.
TEST_F(Claims, IndexIsTheOneBasedRow) {
    for (uint32_t d = 5; d < 8; ++d) addPlainNode(plat::kClassNull, 4, d);
    for (uint32_t d = 5; d < 8; ++d) ASSERT_EQ(HxDgSelectDevice(h, 4, d), 0u);
    EXPECT_EQ(HxDgIsCardSelected(h, 4, 7), 3);
    EXPECT_EQ(HxDgIsCardSelected(h, 4, 9), 0);
    EXPECT_EQ(HxDgIsCardSelected(h + 50, 4, 7), -1);
}

TEST_F(Claims, AdapterWithoutADeviceNodeCannotBeClaimed) {
    EXPECT_EQ(HxDgSelectDevice(h, 9, 9), 7u);
    EXPECT_EQ(HxDgIsCardSelected(h, 9, 9), 0);
    EXPECT_EQ(HxDgIsCardSelected(h, 0xFFFFFFFF, 0xFFFFFFFF), 1) << "the row stays free";
}

// The table has 20 rows. Each successful claim switches a node, which makes 20 changes, and the
// count must stay there when the next claim fails with 22. Releasing device 4 empties row 5, and
// device 20 then lands in that row rather than at the end.
TEST_F(Claims, FullTableRefusesTheTwentyFirstClaim) {
    for (uint32_t d = 0; d < 21; ++d) addPlainNode(plat::kClassNull, 6, d);
    for (uint32_t d = 0; d < 20; ++d) ASSERT_EQ(HxDgSelectDevice(h, 6, d), 0u) << d;
    ASSERT_EQ(changes.size(), 20u);
    EXPECT_EQ(HxDgSelectDevice(h, 6, 20), 22u);
    EXPECT_EQ(changes.size(), 20u) << "a refused claim does not take the adapter from its driver";
    EXPECT_EQ(HxDgIsCardSelected(h, 6, 20), 0);
    for (uint32_t d = 0; d < 20; ++d) EXPECT_EQ(HxDgIsCardSelected(h, 6, d), int32_t(d + 1)) << "rows untouched";
    EXPECT_EQ(HxDgDeselectDevice(h, 6, 4), 0u);
    EXPECT_EQ(HxDgSelectDevice(h, 6, 20), 0u);
    EXPECT_EQ(HxDgIsCardSelected(h, 6, 20), 5);
}

// A process id that is no longer in use.
uint32_t deadProcessId() {
    pid_t child = fork();
    // The child leaves through _exit, so it does not run the test program's exit handlers or flush
    // its copied buffers.
    if (child == 0) _exit(0);
    // The child has to be reaped: until then its process id stays in use as a zombie.
    waitpid(child, nullptr, 0);
    return uint32_t(child);
}

TEST_F(Claims, ClaimOfADeadProcessIsFree) {
    HxDgSharedSection* s = HxDgShared();
    ASSERT_NE(s, nullptr);
    {
        // The row is planted under the shared lock, and the block gives the lock back before the
        // library is called.
        HxDgCrossLock lock;
        s->SelectedPid[0] = deadProcessId();
        s->Data.Selected[0] = HxDgSelectEntry{2, 1, 0x7777};
    }
    EXPECT_EQ(HxDgIsCardSelected(h, 2, 1), 0) << "the listing drops the dead owner's row";
    EXPECT_EQ(s->SelectedPid[0], 0u);
    EXPECT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_EQ(HxDgIsCardSelected(h, 2, 1), 1);
    // The reused row carries the new session's handle and this process's id; the id is what tells
    // a live owner from a dead one.
    EXPECT_EQ(s->Data.Selected[0].Owner, h);
    EXPECT_EQ(s->SelectedPid[0], plat::currentProcessId());
}

TEST_F(Claims, HalfFilledRowOfADeadProcessIsFreed) {
    HxDgSharedSection* s = HxDgShared();
    {
        HxDgCrossLock lock;
        s->SelectedPid[0] = deadProcessId();
        // Only the bus is filled in, as if the owner had died halfway through a claim. Pruning has
        // to go by the process id, since the rest of the row looks free.
        s->Data.Selected[0] = HxDgSelectEntry{2, kHxDgFree, kHxDgFree};
    }
    ASSERT_EQ(HxDgSelectDevice(h, 3, 3), 7u) << "no node there; but the dead row was pruned first";
    EXPECT_EQ(s->Data.Selected[0].Bus, kHxDgFree);
}

TEST_F(Claims, InvalidHandle) {
    EXPECT_EQ(HxDgSelectDevice(h + 1, 2, 1), 4u);
    EXPECT_EQ(HxDgDeselectDevice(h + 1, 2, 1), 4u);
    // A call with a bad handle returns 4 but leaves the valid session's last error alone.
    EXPECT_EQ(HxDgGetLastError(h), 0u);
}

// ---- the hand-over -----------------------------------------------------------

// The configuration requests of one hand-over with a node change: the header
// read byte by byte, then 0x4C cleared, the header written back in order and
// the command register set.
void expectHeaderKept(const std::vector<ConfigAccess>& log, size_t from, const FakeFunction& before) {
    // 64 reads, one clear, 64 writes and one command write make 130 requests. `from` is the log
    // size before the hand-over, so a second hand-over can be checked in the same log.
    ASSERT_EQ(log.size() - from, 64u + 1 + 64 + 1);
    for (uint32_t i = 0; i < 64; ++i) {
        const ConfigAccess& a = log[from + i];
        EXPECT_FALSE(a.write) << i;
        EXPECT_EQ(a.offset, i);
        EXPECT_EQ(a.length, 1u);
    }
    const ConfigAccess& clear = log[from + 64];
    EXPECT_TRUE(clear.write);
    EXPECT_EQ(clear.offset, 0x4Cu);
    // One write of two bytes, which clears 0x4C and 0x4D together.
    EXPECT_EQ(clear.length, 2u);
    EXPECT_EQ(clear.data, 0u);
    for (uint32_t i = 0; i < 64; ++i) {
        const ConfigAccess& a = log[from + 65 + i];
        EXPECT_TRUE(a.write) << i;
        EXPECT_EQ(a.offset, i);
        EXPECT_EQ(a.length, 1u);
        EXPECT_EQ(a.data, before.config[i]) << "byte 0x" << std::hex << i;
    }
    // The command register comes last because the restored header has just put the old byte back
    // at 0x04. The value 0x07 turns on I/O space, memory space and bus mastering.
    const ConfigAccess& command = log.back();
    EXPECT_TRUE(command.write);
    EXPECT_EQ(command.offset, 0x04u);
    EXPECT_EQ(command.length, 1u);
    EXPECT_EQ(command.data, 0x07u);
}

TEST_F(Claims, DriverWithoutDiagnosticsStateIsUnboundAroundAKeptHeader) {
    adapter->driver->answersDiag = false;
    // A copy, because the hand-over changes the live configuration.
    FakeFunction before = driver.functions[0];
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_FALSE(nodeEnabled(adapter->node));
    expectHeaderKept(driver.configLog, 0, before);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].enabled);
    EXPECT_EQ(changes[0].configPosition, 64u) << "the node changes between saving and restoring";
    EXPECT_EQ(driver.functions[0].config[0x04], 0x07);
    EXPECT_EQ(driver.functions[0].config[0x4C], 0);
    EXPECT_EQ(driver.functions[0].config[0x4D], 0);

    size_t from = driver.configLog.size();
    // Copied afresh: the claim left 0x07 at offset 0x04, where the first copy has 0xC4, and the
    // release saves and restores the header as it is now.
    before = driver.functions[0];
    ASSERT_EQ(HxDgDeselectDevice(h, 2, 1), 0u);
    EXPECT_TRUE(nodeEnabled(adapter->node));
    expectHeaderKept(driver.configLog, from, before);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(changes[1].enabled);
}

// A driver that reports itself attached is asked once and keeps its node, and no configuration
// request is made.
TEST_F(Claims, DriverThatHandsOverItselfIsLeftAlone) {
    adapter->driver->diagState = hxoid::DIAG_ATTACHED;
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_EQ(adapter->driver->diagGets, 1);
    EXPECT_TRUE(nodeEnabled(adapter->node));
    EXPECT_TRUE(driver.configLog.empty()) << "the header is not rewritten";
    // The release must go by what the claim did, not by the driver's present state: the driver is
    // idle now, but its node was not switched, so there is nothing to put back.
    adapter->driver->diagState = hxoid::DIAG_IDLE;  // the engine detached it
    ASSERT_EQ(HxDgDeselectDevice(h, 2, 1), 0u);
    EXPECT_TRUE(driver.configLog.empty());
    EXPECT_TRUE(changes.empty());
}

// The same idle state found at the claim does lead to a switch: the node is disabled, and the
// release enables it again.
TEST_F(Claims, IdleDriverOnAClaimIsUnbound) {
    adapter->driver->diagState = hxoid::DIAG_IDLE;
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_FALSE(nodeEnabled(adapter->node));
    ASSERT_EQ(HxDgDeselectDevice(h, 2, 1), 0u);
    EXPECT_TRUE(nodeEnabled(adapter->node));
}

TEST_F(Claims, NodeDisabledBeforeTheClaimStaysDisabled) {
    plat::changeDevState(adapter->node, false);
    // The test's own change was heard by the listener too, so it is dropped before counting.
    changes.clear();
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_TRUE(changes.empty()) << "no change due";
    EXPECT_EQ(driver.configLog.size(), 130u) << "the header steps still run";
    ASSERT_EQ(HxDgDeselectDevice(h, 2, 1), 0u);
    EXPECT_FALSE(nodeEnabled(adapter->node));
    // The release does set the node, but to the disabled state found at the claim, so one change
    // is heard and the node stays off.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_FALSE(changes[0].enabled) << "the release puts back the state found at the claim";
}

// A node that has a problem of its own (here: it could not start) has no
// running network driver to take the adapter from: claim and release leave
// the node alone, while the header steps still run.
TEST_F(Claims, NodeWithAnotherProblemIsLeftAsItIs) {
    constexpr uint32_t kProblemFailedStart = 10;
    // The second adapter needs a PCI function of its own, or the header steps would have no
    // configuration to work on.
    driver.functions.push_back(makeFunction(2, 2, 0, 0x1D5A, 0x4320, 0, 0x1D5A, 0x0012, 0xF0100000));
    int node = addPlainNode(plat::kClassNet, 2, 2, true, kProblemFailedStart);
    ASSERT_EQ(HxDgSelectDevice(h, 2, 2), 0u);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(driver.configLog.size(), 130u);
    ASSERT_EQ(HxDgDeselectDevice(h, 2, 2), 0u);
    EXPECT_TRUE(changes.empty());
    // Claim and release each make the full 130 requests although the node is not touched.
    EXPECT_EQ(driver.configLog.size(), 260u);
    uint32_t problem = 0;
    ASSERT_EQ(plat::getDevStatus(node, &problem), 0u);
    EXPECT_EQ(problem, kProblemFailedStart);
}

// A header byte whose read failed is not written back: writing back a byte
// that was never read would overwrite the adapter's header with garbage.
TEST_F(Claims, HeaderBytesThatCannotBeReadAreNotWrittenBack) {
    adapter->driver->answersDiag = false;
    FakeFunction before = driver.functions[0];
    // Makes every configuration read fail while writes still work.
    driver.failWith[IOCTL_HXDG_PCI_READ_CONFIG] = plat::kErrGenFailure;
    ASSERT_EQ(HxDgSelectDevice(h, 2, 1), 0u);
    EXPECT_FALSE(nodeEnabled(adapter->node)) << "the hand-over still happens";
    ASSERT_EQ(driver.configLog.size(), 2u) << "only 0x4C is cleared and the command register set";
    EXPECT_EQ(driver.configLog[0].offset, 0x4Cu);
    EXPECT_EQ(driver.configLog[1].offset, 0x04u);
    for (uint32_t i = 0; i < 0x40; ++i) {
        // Offset 0x04 is skipped because the command write changes it even when no header byte was
        // saved.
        if (i == 0x04) continue;
        EXPECT_EQ(driver.functions[0].config[i], before.config[i]) << "byte 0x" << std::hex << i;
    }
}

TEST_F(Claims, SwitchDeviceStateAlwaysChangesTheNode) {
    FakeFunction before = driver.functions[0];
    EXPECT_EQ(HxDgLibSwitchDeviceState(2, 1, 0), 0);
    EXPECT_FALSE(nodeEnabled(adapter->node));
    // Has to come before the second switch, because the check takes the rest of the log as a
    // single hand-over.
    expectHeaderKept(driver.configLog, 0, before);
    EXPECT_EQ(HxDgLibSwitchDeviceState(2, 1, 1), 0);
    EXPECT_TRUE(nodeEnabled(adapter->node));
    // No device node exists at this position, so the call returns -1.
    EXPECT_EQ(HxDgLibSwitchDeviceState(8, 8, 1), -1);
}

}  // namespace

// Port set-up and stop: the queue checks, running ports, the RAM buffer
// programming, the synchronous arbiter's parameters, the bounded stop waits
// and the chip's de-initialisation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chipwindow.h"
#include "engine/hardware/hxgeinit.h"

namespace {

using inittest::ChipBoard;
using inittest::ChipTest;

// The two ports of this chip share one RAM: queue sizes of 128 + 64 + 64 = 256 KB fill it, as the
// size checks below show.
const ChipBoard kB2TwoPorts = {0xB2, 0x20, 0x40, 4, 0, 'T', 'J', 0x100, 0, 0};
// Here each port has 128 KB of its own, so 100 + 28 KB fits for both ports at once and 100 + 29 KB
// does not fit for one.
const ChipBoard kB3Pci = {0xB3, 0x20, 0x20, 0, 0x03, 'T', 'J', 0, 1u << 26, 0};
const ChipBoard kXmac = {0x0A, 0x00, 3, 0, 0, 'S', 'C', 0x300, 0, 0};

// Shared by the MAC hooks, which are plain function pointers and cannot capture. bringUp() empties
// it.
std::vector<std::string> g_steps;

class Ports : public ChipTest {
protected:
    // Starts the chip and gives both ports a valid 64 KB receive and 64 KB asynchronous queue. The
    // log and the steps are cleared afterwards, so a test sees only the accesses of its own calls.
    // It may be called again within a test to begin from a fresh chip.
    void bringUp(const ChipBoard& b) {
        ASSERT_NO_FATAL_FAILURE(startChip(b));
        for (int p = 0; p < 2; ++p) setQueues(p, 64, 0, 64);
        chip.clearLog();
        g_steps.clear();
        g_HxGeLayerHooks.MacSoftRst = [](HxDgAdapterContext*, HxDgAdapterContext*, int p) {
            g_steps.push_back("soft" + std::to_string(p));
        };
        g_HxGeLayerHooks.MacHardRst = [](HxDgAdapterContext*, HxDgAdapterContext*, int p) {
            g_steps.push_back("hard" + std::to_string(p));
        };
    }
    // Sizes are in KB, in the order receive, synchronous transmit, asynchronous transmit.
    void setQueues(int p, int32_t rx, int32_t xs, int32_t xa) {
        ctx->Port[p].PRxQSize = rx;
        ctx->Port[p].PXSQSize = xs;
        ctx->Port[p].PXAQSize = xa;
    }
    int initPort(int port, std::string* said) {
        testing::internal::CaptureStdout();
        int r = HxGeInitPort(ctx, ctx, port);
        *said = testing::internal::GetCapturedStdout();
        return r;
    }
    // Counts the reads at exactly this offset, whatever their width. The stop tests use it to
    // measure how often a wait has polled.
    int reads(uint32_t offset) const {
        int n = 0;
        for (const enginetest::Access& a : chip.log) n += !a.write && a.offset == offset;
        return n;
    }
    // Direction 1 is transmit, 2 is receive and 3 is both. Mode 1 ends in a soft reset of the MAC
    // and mode 2 in a hard one.
    std::string stopPort(int port, uint32_t direction, uint32_t mode) {
        testing::internal::CaptureStdout();
        HxGeStopPort(ctx, ctx, port, direction, mode);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Ports, ARunningPortIsRefusedAndItsQueuesMayNotMove) {
    bringUp(kB2TwoPorts);
    std::string said;
    ASSERT_EQ(initPort(0, &said), 0);
    EXPECT_EQ(said, "");
    chip.clearLog();
    EXPECT_EQ(initPort(0, &said), 2);
    EXPECT_EQ(said, "HxGeInitPort(): cannot init running ports");
    // The total stays at 128 KB, so only the changed split can be the reason for a refusal. It is
    // found while port 1 is initialised, because the check covers the queues of both ports.
    setQueues(0, 32, 0, 96);
    EXPECT_EQ(initPort(1, &said), 1);
    EXPECT_EQ(said,
              "HxGeInitPort(): cfg changed for running queue"
              "HxGeInitPort(): Queue Size illegal configured");
    // 0xFFFF is the last byte of the 64 KB queue with which the port was started; with the new 32
    // KB it would have been 0x7FFF.
    EXPECT_EQ(ctx->Port[0].RxRamEnd, 0xFFFFu) << "a running port keeps its place";
    EXPECT_TRUE(chip.log.empty()) << "a refused port writes nothing";
}

TEST_F(Ports, QueueSizesAreCheckedAgainstTheRam) {
    struct Case {
        const char* what;
        const ChipBoard* board;
        int32_t q0[3], q1[3];
        int result;
    };
    // The rows isolate one rule each. {-8, 0, 72} has multiples of 8 and adds up to only 64 KB, so
    // nothing but the sign can refuse it. The 100 and 28 KB of the 0xB3 are accepted, which shows
    // that the 8 KB step does not bind the second generation.
    const Case cases[] = {
        {"not a multiple of 8 KB", &kB2TwoPorts, {20, 0, 8}, {0, 0, 0}, 1},
        {"both ports together above the RAM", &kB2TwoPorts, {128, 0, 64}, {64, 0, 8}, 1},
        {"both ports fill the RAM", &kB2TwoPorts, {128, 0, 0}, {64, 0, 64}, 0},
        {"negative size", &kB2TwoPorts, {-8, 0, 72}, {0, 0, 0}, 1},
        {"second generation: each port its own RAM", &kB3Pci, {100, 0, 28}, {100, 0, 28}, 0},
        {"second generation: one port above its RAM", &kB3Pci, {100, 0, 29}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        // An accepted row leaves port 0 running, and a running port refuses to be initialised, so
        // every row starts the chip anew.
        bringUp(*c.board);
        setQueues(0, c.q0[0], c.q0[1], c.q0[2]);
        setQueues(1, c.q1[0], c.q1[1], c.q1[2]);
        std::string said;
        EXPECT_EQ(initPort(0, &said), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(said,
                      "HxGeInitPort(): invalid Queue Size specified"
                      "HxGeInitPort(): Queue Size illegal configured")
                << c.what;
            // The sizes are checked before the first register is written.
            EXPECT_TRUE(chip.log.empty()) << c.what;
        }
    }
}

TEST_F(Ports, PortSetUpProgramsFifosRamBuffersAndQueueUnits) {
    bringUp(kB2TwoPorts);
    // The queues lie one after another in the RAM: receive from 0, synchronous from 16 KB,
    // asynchronous from 24 KB.
    setQueues(0, 16, 8, 40);
    std::string said;
    ASSERT_EQ(initPort(0, &said), 0);
    EXPECT_EQ(chip.lastWrite(0x0C48, 2), 0x0088);
    EXPECT_EQ(chip.lastWrite(0x0C50, 2), 11);
    EXPECT_EQ(chip.lastWrite(0x0D48, 2), 8);
    // Receive queue of 16 KB: small-queue thresholds.
    EXPECT_EQ(chip.lastWrite(0x0810, 4), (0x4000 - 0x2000) / 8);
    // RAM buffer registers count in units of 8 bytes. The lower threshold of a small queue is 10
    // KB below its size: 16 KB - 10 KB = 6144 bytes, and 6144 / 8 = 768.
    EXPECT_EQ(chip.lastWrite(0x0814, 4), 768);
    // The synchronous queue follows at 16 KB and gets the arbiter.
    EXPECT_EQ(chip.lastWrite(0x0A00, 4), 0x4000 / 8);
    EXPECT_EQ(chip.lastWrite(0x0210, 1), 0x80);
    // 64-bit bus: full flag word; all three queue units started.
    EXPECT_EQ(chip.lastWrite(0x0434, 4), 0x002AAA00);
    EXPECT_EQ(chip.lastWrite(0x0438, 4), 0x600);
    EXPECT_EQ(chip.lastWrite(0x0634, 4), 0x002AAA00);
    EXPECT_EQ(chip.lastWrite(0x06B8, 4), 0x600);
}

TEST_F(Ports, SecondGenerationQueueUnitsAndReceiveFifo) {
    struct Case {
        const char* what;
        ChipBoard board;
        int syncUnitWrites;  // "BMU CSR" writes of port 0's synchronous queue
        int64_t rxFifoThreshold;
    };
    // All rows ask for a 16 KB synchronous queue, so the 0 writes for 0xB6 come from the chip and
    // not from the queue sizes.
    const Case cases[] = {
        {"0xB3 has a synchronous queue", {0xB3, 0x00, 0x20, 0, 0, 'T', 'J', 0, 1u << 26, 0}, 3, 10},
        {"0xB6 has none", {0xB6, 0x00, 0x20, 0, 0, 'T', 'J', 0, 0, 0}, 0, 10},
        {"0xB6 with ASF firmware", {0xB6, 0x00, 0x20, 0, 0, 'T', 'J', 1u << 13, 0, 0}, 0, 8},
    };
    for (const Case& c : cases) {
        bringUp(c.board);
        // Together 128 KB, the most that one port of these boards can take.
        setQueues(0, 64, 16, 48);
        std::string said;
        ASSERT_EQ(initPort(0, &said), 0) << c.what;
        EXPECT_EQ(chip.writes(0x0634), c.syncUnitWrites) << c.what;
        // The asynchronous queue has base 0x280, so its control word is at 0x0434 + 0x280 =
        // 0x06B4. It is started on both chips.
        EXPECT_EQ(chip.lastWrite(0x06B4, 4), 0x80) << c.what;
        EXPECT_EQ(chip.lastWrite(0x06C0, 4), 0x600) << c.what;
        EXPECT_EQ(chip.lastWrite(0x0C50, 2), c.rxFifoThreshold) << c.what;
        // Receive queue above 10 KB: full thresholds.
        EXPECT_EQ(chip.lastWrite(0x0814, 4), (64 * 1024 - 16384) / 8) << c.what;
    }
}

TEST_F(Ports, RamBufferProgramming) {
    bringUp(kXmac);
    struct Case {
        const char* what;
        uint32_t start, end, kind;
        std::vector<enginetest::Access> writes;
    };
    // Start and end are byte addresses, with the end included, and are divided by 8 for the
    // registers: 0x13FFF becomes 0x27FF. That queue holds 80 KB, or 0x2800 units. Its upper
    // threshold lies 8 KB below (0x2400); the lower one lies 10 KB below for kind 1 (0x2300) and
    // 16 KB below for kind 2 (0x2000).
    const Case cases[] = {
        {"empty queue: reset only", 0x4000, 0x4000, 2, {{true, 0x0828, 1, 1}}},
        {"small receive queue",
         0,
         0x13FFF,
         1,
         {{true, 0x0828, 1, 2},
          {true, 0x0800, 4, 0},
          {true, 0x0804, 4, 0x27FF},
          {true, 0x0808, 4, 0},
          {true, 0x080C, 4, 0},
          {true, 0x0810, 4, 0x2400},
          {true, 0x0814, 4, 0x2300},
          {true, 0x0828, 1, 8}}},
        {"receive queue",
         0x8000,
         0x1BFFF,
         2,
         {{true, 0x0828, 1, 2},
          {true, 0x0800, 4, 0x1000},
          {true, 0x0804, 4, 0x37FF},
          {true, 0x0808, 4, 0x1000},
          {true, 0x080C, 4, 0x1000},
          {true, 0x0810, 4, 0x2400},
          {true, 0x0814, 4, 0x2000},
          {true, 0x0828, 1, 8}}},
        {"XMAC transmit queue, normal frames",
         0,
         0xFFFF,
         3,
         {{true, 0x0828, 1, 2},
          {true, 0x0800, 4, 0},
          {true, 0x0804, 4, 0x1FFF},
          {true, 0x0808, 4, 0},
          {true, 0x080C, 4, 0},
          {true, 0x0828, 1, 8}}},
    };
    for (const Case& c : cases) {
        chip.clearLog();
        HxGeInitRamBuffer(ctx, ctx, 0, c.start, c.end, c.kind);
        // Asserted because the loop indexes the log by the length of the expected list.
        ASSERT_EQ(chip.log.size(), c.writes.size()) << c.what;
        for (size_t i = 0; i < c.writes.size(); ++i) {
            EXPECT_EQ(chip.log[i].offset, c.writes[i].offset) << c.what << " " << i;
            EXPECT_EQ(chip.log[i].value, c.writes[i].value) << c.what << " " << i;
        }
    }
    // Large frames: transmit queues store and forward.
    ctx->Port[1].PortUsage = 3;
    chip.clearLog();
    // Setting the usage of port 1 is enough to switch the queue with base 0x280. Its operation
    // register is at 0x0800 + 0x280 + 0x28 = 0x0AA8, and the 0x20 comes just before the final
    // write.
    HxGeInitRamBuffer(ctx, ctx, 0x280, 0, 0xFFFF, 3);
    EXPECT_EQ(chip.writes(0x0AA8), 3);
    EXPECT_EQ(chip.log[chip.log.size() - 2].value, 0x20u);
}

TEST_F(Ports, SyncArbiterParameters) {
    bringUp(kB2TwoPorts);
    struct Case {
        const char* what;
        int32_t syncQueue;
        uint32_t interval, limit, mode;
        int result;
        const char* said;
        // -1 stands for a register that is not written; the refused rows use it throughout.
        int64_t timer, lim, lastCtrl;
    };
    const char* const kInvalid = "HxGeCfgSync() called with invalid parameters";
    // The timer is (interval / 2) x 125 / 100 and the limit is counted in units of 8. Interval
    // 1000 gives 500 x 125 / 100 = 625, and limit 800 gives 100. Interval 0x10000000 gives
    // 167772160, above the largest 24-bit value of 16777215. Interval 68719478 gives a product of
    // 4294967375, which is 79 above 2^32; its true timer, 42949673, is too large as well.
    const Case cases[] = {
        {"interval 0 with a limit", 8, 0, 100, 0, 1, kInvalid, -1, -1, -1},
        {"limit above interval", 8, 100, 200, 0, 1, kInvalid, -1, -1, -1},
        {"no synchronous queue", 0, 100, 50, 0, 2, "HxGeCfgSync() called although PXSQSize zero", -1, -1, -1},
        {"both 0: arbiter off, mode kept", 8, 0, 0, 0x3F, 0, "", 0, 0, 0x30},
        {"timer and limit set", 8, 1000, 800, 0x10, 0, "", 625, 100, 0x48},
        {"timer beyond its 24 bits", 8, 0x10000000, 8, 0, 1, kInvalid, -1, -1, -1},
        // (interval / 2) x 125 passes 2^32 here: a 32-bit product would wrap
        // to a timer of 0 and program it.
        {"timer product beyond 32 bits", 8, 68719478, 8, 0, 1, kInvalid, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // The synchronous queue size decides whether the arbiter may be set at all, so each row
        // brings its own.
        ctx->Port[0].PXSQSize = c.syncQueue;
        chip.clearLog();
        testing::internal::CaptureStdout();
        EXPECT_EQ(HxGeCfgSync(ctx, ctx, 0, c.interval, c.limit, c.mode), c.result) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said) << c.what;
        if (c.result != 0) {
            EXPECT_TRUE(chip.log.empty()) << c.what;
            // A refused call has no register values to compare.
            continue;
        }
        EXPECT_EQ(chip.lastWrite(0x0200, 4), c.timer) << c.what;
        EXPECT_EQ(chip.lastWrite(0x0208, 4), c.lim) << c.what;
        EXPECT_EQ(chip.lastWrite(0x0210, 1), c.lastCtrl) << c.what;
    }
}

TEST_F(Ports, SecondGenerationReceiveStopGivesUpAfterItsPollsSilently) {
    bringUp(kB3Pci);
    // The stop waits until these two level bytes are equal, which pinning them to 1 and 2
    // prevents.
    chip.fix(0x0846, 1);
    chip.fix(0x084A, 2);  // the level bytes never agree
    EXPECT_EQ(stopPort(0, 2, 2), "");
    EXPECT_EQ(reads(0x0846), 65534);
    // The wait running out does not end the stop: queue unit, prefetch unit and RAM buffer are
    // still reset.
    EXPECT_EQ(chip.lastWrite(0x0434, 4), 0x11);
    EXPECT_EQ(chip.lastWrite(0x0450, 4), 1);
    EXPECT_EQ(chip.lastWrite(0x0828, 1), 1);
}

TEST_F(Ports, OlderChipReceiveStopEndsAtItsPollLimitWithAMessage) {
    // Nothing makes the receive unit look idle here, so the limit ends the wait. The resets
    // checked below follow in spite of the message.
    bringUp(kB2TwoPorts);
    EXPECT_EQ(stopPort(0, 2, 2), "FATAL: HxGeStopPort() does not terminate (Rx)");
    EXPECT_EQ(reads(0x0434), 100) << "100 probes; the unit shows its stop bit, so each reads once";
    EXPECT_EQ(chip.lastWrite(0x0434, 4), 0x00155500);
    EXPECT_EQ(chip.lastWrite(0x0C48, 1), 1);
}

TEST_F(Ports, ReceiveStopOfAnIdleQueueEndsAtOnce) {
    bringUp(kB2TwoPorts);
    chip.fix(0x0434, 0);
    // Byte 0x0437 is the top byte of the control word at 0x0434, so on a little-endian host the
    // word reads with bit 24 set and its low byte 0. The first probe accepts that as idle.
    chip.fix(0x0437, 0x01);  // reads "idle" whatever is written
    EXPECT_EQ(stopPort(0, 2, 2), "");
    EXPECT_EQ(reads(0x0434), 1);
}

TEST_F(Ports, TransmitStopWaitIsBoundedByTheEngineClock) {
    bringUp(kB2TwoPorts);
    ctx->Port[0].PortState = 2;
    EXPECT_EQ(stopPort(0, 1, 2), "");
    // Neither queue ever goes idle: after the first stretch each gets one
    // start command, after the second the wait gives up.
    for (uint32_t csr : {0x06B4u, 0x0634u}) {
        int starts = 0;
        // Counts the writes of 0x10, the start command, to one queue's control register. More than
        // one would mean that the wait repeats its attempt to get the queue moving.
        for (const enginetest::Access& a : chip.log) starts += a.write && a.offset == csr && a.value == 0x10;
        EXPECT_EQ(starts, 1) << std::hex << csr;
    }
    EXPECT_EQ(g_steps, std::vector<std::string>{"hard0"});
    // A hard stop leaves the port in state 0 even though its queues did not drain.
    EXPECT_EQ(ctx->Port[0].PortState, 0);
    EXPECT_EQ(chip.lastWrite(0x0210, 1), 0x54);
    EXPECT_EQ(chip.lastWrite(0x0634, 4), 0x00155500);
    EXPECT_EQ(chip.lastWrite(0x0F00, 1), 4);
}

TEST_F(Ports, SoftStopOfXmacPortAndTheSharedResetErratum) {
    bringUp(kXmac);
    ctx->Port[1].PortState = 2;
    stopPort(1, 3, 1);
    EXPECT_EQ(g_steps, std::vector<std::string>{"soft1"});
    // A soft stop ends in state 1, where the hard stop above ends in 0.
    EXPECT_EQ(ctx->Port[1].PortState, 1);
    EXPECT_EQ(chip.lastWrite(0x0D9C, 1), 1);
    EXPECT_EQ(chip.lastWrite(0x0C9C, 1), 1);

    bringUp(kB3Pci);
    // Bit 12 of this flag word marks chips on which resetting port 0's MAC also disturbs port 1.
    // It is set by hand, and port 1 is put in a running state so that the rule applies.
    ctx->ChipFlags[1] |= 1u << 12;
    ctx->Port[0].PortState = 2;
    ctx->Port[1].PortState = 3;
    stopPort(0, 1, 2);
    EXPECT_TRUE(g_steps.empty()) << "port 0's MAC is not reset while port 1 runs";
    EXPECT_EQ(chip.lastWrite(0x0F04, 1), 1);
    // Port 0 counts as stopped although the reset of its MAC was left out.
    EXPECT_EQ(ctx->Port[0].PortState, 0);
    EXPECT_EQ(ctx->Port[1].PortState, 3);
}

TEST_F(Ports, DeInitStopsInitialisedPortsAndResetsTheChip) {
    bringUp(kB3Pci);
    // Port 0 is in the state that a soft stop leaves and port 1 is initialised, so only port 1 has
    // to be stopped, and its hard reset is the one step recorded.
    ctx->Port[0].PortState = 1;
    ctx->Port[1].PortState = 2;
    ctx->InitLevel = 2;
    HxGeDeInit(ctx, ctx);
    EXPECT_EQ(g_steps, std::vector<std::string>{"hard1"});
    EXPECT_EQ(ctx->InitLevel, 0u);
    const auto& last = chip.log.back();
    // The reset has to be the last access of all, since it comes after the PCI error bits are
    // cleared and the configuration write enable is switched off again.
    EXPECT_TRUE(last.write && last.offset == 0x0004 && last.value == 1);
    EXPECT_EQ(chip.lastWrite(0x1C06, 2) & 0xF100, 0xF100);
    EXPECT_EQ(chip.lastWrite(0x0158, 1), 1);
}

}  // namespace

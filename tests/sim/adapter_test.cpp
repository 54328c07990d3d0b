// The adapter model's registers with side effects: resets, the timer on
// the platform clock, interrupt and hardware-error sources with their
// masks, the RAM interface, the queues' stop, the configuration mirror and
// the faults that the engine's start-up must detect.
#include <gtest/gtest.h>

#include "adaptertest.h"
#include "platform/clock.h"
#include "regmap/blocks.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

using simtest::Window;

class Adapter : public ::testing::Test {
protected:
    // Each test boots a new machine, so register values and faults left by one test do not reach
    // the next.
    void SetUp() override { simtest::boot(); }
};

// ---- resets --------------------------------------------------------------------

struct ResetCase {
    const char* what;
    const char* adapter;
    // Written one after the other to the byte at 0x004. A soft reset goes in with 0x01 and out
    // with 0x02, a master reset in with 0x04 and out with 0x08, so 0x0A releases both at once.
    uint32_t enter, leave;  // control/status values that enter and leave the reset
    // The test leaves 0x02 here before the reset: a soft reset must keep it, a master reset must
    // put back 0x01, which closes configuration writes again.
    uint8_t testControlAfter;
    uint8_t powerCtrlAfter;  // "Power Ctrl" was 0x12 before: a soft reset keeps it
};

// gtest finds this by overload and prints the case's text in its messages instead of the raw bytes
// of the struct.
void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.what; }

const ResetCase kResets[] = {
    {"XMAC soft reset", "x1", 0x01, 0x02, 0x02, 0x12},
    {"XMAC master reset", "x1", 0x04, 0x08, 0x01, 0x00},
    {"GMAC soft reset", "g1", 0x01, 0x02, 0x02, 0x12},
    {"second-generation master reset", "p1", 0x04, 0x08, 0x01, 0x55},
    {"PCI Express soft reset", "e1", 0x01, 0x02, 0x02, 0x12},
    {"PCI Express master reset", "e1", 0x04, 0x08, 0x01, 0xA9},
};

class Reset : public ::testing::TestWithParam<ResetCase> {
protected:
    void SetUp() override { simtest::boot(); }
};

TEST_P(Reset, ResetsTheRegistersAndKeepsTheIdentityBytes) {
    const ResetCase& c = GetParam();
    Window w = simtest::window(c.adapter);
    w.wr(0x004, 1, 0x0A);  // both resets off
    w.wr(0x158, 1, 0x02);  // open configuration writes
    w.wr(0x11D, 1, 0x77);  // takes on second-generation chips only
    // Taken after the write to 0x11D, so on a chip where that byte took 0x77 the reset has to keep
    // 0x77 too, not the value from power-on.
    std::vector<uint32_t> identity;
    for (uint32_t at = 0x100; at < 0x120; at += 4) identity.push_back(w.rd(at));
    // Every register checked below first gets a value that differs from its expected one after the
    // reset, apart from those a soft reset keeps. At 0x828, for example, 0x0A and 0x15 share no
    // bit.
    w.wr(0x00C, 4, 0x12345678);
    w.wr(0x180, 4, 0x10);
    w.wr(0x828, 1, 0x0A);
    w.wr(0x007, 1, 0x12);
    w.wr(0x004, 1, c.enter);
    w.wr(0x004, 1, c.leave);
    EXPECT_EQ(w.rd(0x00C), 0u) << "interrupt mask";
    EXPECT_EQ(w.rd(0x180), 0u) << "RAM address";
    EXPECT_EQ(w.rd(0x828, 1), 0x15u) << "RAM buffer control";
    EXPECT_EQ(w.rd(0x158, 1), c.testControlAfter) << "Test Control 1";
    EXPECT_EQ(w.rd(0x007, 1), c.powerCtrlAfter) << "Power Ctrl";
    std::vector<uint32_t> after;
    for (uint32_t at = 0x100; at < 0x120; at += 4) after.push_back(w.rd(at));
    EXPECT_EQ(after, identity);
}

// gtest allows only letters, digits and underscores in these names, while the texts hold spaces
// and hyphens, so they pass through caseName. Two cases must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Cases, Reset, ::testing::ValuesIn(kResets),
                         [](const auto& c) { return simtest::caseName(c.param.what); });

TEST_F(Adapter, SecondGenerationEpromByteTakesWritesWhileConfigurationWritesAreOpen) {
    Window w = simtest::window("p1");
    w.wr(0x158, 1, 0x02);
    w.wr(0x11D, 1, 0x77);
    w.wr(0x158, 1, 0x01);
    // Configuration writes are closed again by now, so this 0x00 must be dropped and the 0x77
    // stay.
    w.wr(0x11D, 1, 0x00);
    EXPECT_EQ(w.rd(0x11D, 1), 0x77u);
}

// ---- the timer -------------------------------------------------------------------

TEST_F(Adapter, TimerCountsDownAtTheCoreClockInSimulatedTime) {
    Window w = simtest::window("g1");  // 125 MHz
    // At 125 counts per microsecond this lasts 104 ms, so the sleeps below stay far from zero and
    // the timer's interrupt bit must still be clear at the end.
    const uint32_t init = 13000000;
    w.wr(0x130, 4, init);
    // Read before the start, and again after the count is read, so the elapsed time covers the
    // timer's whole run. The 1000 us of sleep alone take 125000 counts, so v can be at most
    // 12875000.
    uint64_t before = plat::clockNowUs();
    w.wr(0x138, 1, 0x04);
    plat::clockSleepUs(1000);
    uint32_t v = w.rd(0x134);
    uint64_t elapsed = plat::clockNowUs() - before;
    EXPECT_LE(v, init - 1000u * 125) << "slept 1000 us";
    EXPECT_GE(v, init - uint32_t(elapsed) * 125) << "at most the time that passed";
    w.wr(0x138, 1, 0x02);  // stop
    uint32_t stopped = w.rd(0x134);
    plat::clockSleepUs(1000);
    EXPECT_EQ(w.rd(0x134), stopped);
    EXPECT_EQ(w.rd(0x008) & regmap::kIrqTimer, 0u);
}

TEST_F(Adapter, TimerAtZeroRaisesItsInterruptAndStartsAgain) {
    Window w = simtest::window("p1");  // 250 MHz
    w.wr(0x130, 4, 250000);            // 1 ms
    w.wr(0x138, 1, 0x04);
    // The count reaches zero after 1000 us and reloads. The other 250 us take 62500 counts, which
    // leaves a little under 187500, between the two bounds below.
    plat::clockSleepUs(1250);
    EXPECT_NE(w.rd(0x008) & regmap::kIrqTimer, 0u);
    EXPECT_LT(w.rd(0x134), 250000u);
    EXPECT_GT(w.rd(0x134), 250000u / 2) << "reloaded a quarter period ago";
    w.wr(0x138, 1, 0x03);  // stop and clear
    EXPECT_EQ(w.rd(0x008) & regmap::kIrqTimer, 0u);
}

// A poll on the interrupt source is served from the model's published bytes
// while nothing is due (plat::mmioReadDirect); the timer's interrupt still
// shows at the first read after the count reaches zero, not before.
TEST_F(Adapter, DirectReadsShowTheTimerInterruptWhenItIsDue) {
    for (const char* adapter : {"g1", "p1"}) {
        Window w = simtest::window(adapter);
        const uint32_t mhz = w.model->personality().hostClockMhz;
        // 12500 counts on g1 at 125 MHz and 25000 on p1 at 250 MHz, so the time bounds below fit
        // both chips.
        w.wr(0x130, 4, 100 * mhz);  // 100 us
        w.wr(0x138, 1, 0x04);
        const uint64_t start = plat::clockPeekNs();
        uint32_t irq = 0;
        // Nothing in the loop sleeps, so the reads themselves have to carry the clock to 100 us.
        // The limit ends the loop if the bit never shows.
        int polls = 0;
        while (!(irq & regmap::kIrqTimer) && polls++ < 1000) ASSERT_TRUE(plat::mmioRead(w.base + 0x008, 4, &irq));
        // A read can fall just before the count ends, and only the next one shows the bit. The
        // upper bound therefore leaves room for two bus accesses.
        const uint64_t took = plat::clockPeekNs() - start;
        EXPECT_GE(took, 100000u) << adapter << ": not before the count ends";
        EXPECT_LE(took, 100000u + 2 * plat::kBusAccessNs) << adapter << ": at the first read after it";
        EXPECT_NE(w.model->mmioDirect()->openUntilNs.load(), 0u) << adapter << ": direct reads open up to the next count";
        w.wr(0x138, 1, 0x03);  // stop and clear
        EXPECT_EQ(w.rd(0x008) & regmap::kIrqTimer, 0u) << adapter << ": a direct read after the write sees the clear";
        w.wr(0x3FFC, 4, 0x5A5A0001);  // storage no register declares
        EXPECT_EQ(w.rd(0x3FFC), 0x5A5A0001u);
        EXPECT_EQ(w.rd(0x3FFC), 0x5A5A0001u) << adapter << ": read again directly";
    }
}

// The engine's wait on the timer: stop, read, load the value read, start,
// until enough counts have passed.
TEST_F(Adapter, WaitOnTheTimerTakesItsCountsOfSimulatedTime) {
    Window w = simtest::window("e1");  // 202 MHz
    // 187500 counts at 202 MHz are about 928 us, and the start value is large enough that the
    // count does not reach zero on the way.
    const uint32_t start = 13000000, counts = 187500;
    uint64_t before = plat::clockNowUs();
    w.wr(0x130, 4, start);
    w.wr(0x138, 1, 0x04);
    uint32_t v = start;
    int polls = 0;
    // The timer counts down, so start - v is the number of counts taken so far. The poll limit
    // ends the loop if the timer stands still.
    while (start - v <= counts && polls++ < 100000) {
        w.wr(0x138, 1, 0x02);
        v = w.rd(0x134);
        // The next start counts from this register. Were it left at 13000000, each round would
        // begin from the top again and the difference would never add up.
        w.wr(0x130, 4, v);
        w.wr(0x138, 1, 0x04);
    }
    w.wr(0x138, 1, 0x03);
    EXPECT_GT(start - v, counts);
    // Simulated time also passes while the timer is stopped between rounds, so the clock may show
    // more than the 928 us counted, but not less.
    EXPECT_GE(plat::clockNowUs() - before, counts / 202);
}

// ---- interrupts and hardware errors ------------------------------------------------

TEST_F(Adapter, HardwareErrorShowsInTheInterruptSourceOnlyUnderItsMask) {
    // Two masks stand in a row: 0x014 lets an error from 0x010 into the interrupt source at 0x008,
    // and 0x00C lets that source assert the interrupt. The test opens them one at a time and
    // checks each stage.
    Window w = simtest::window("g1");
    w.model->raiseHwError(regmap::kHwErrRamReadParity);
    EXPECT_EQ(w.rd(0x010), regmap::kHwErrRamReadParity);
    EXPECT_EQ(w.rd(0x008), 0u) << "hardware-error mask clear";
    w.wr(0x014, 4, regmap::kHwErrRamReadParity);
    EXPECT_EQ(w.rd(0x008), regmap::kIrqHwError);
    EXPECT_FALSE(w.model->interruptAsserted()) << "interrupt mask clear";
    w.wr(0x00C, 4, regmap::kIrqHwError);
    EXPECT_TRUE(w.model->interruptAsserted());
    w.wr(0x1A0, 2, 0x0100);  // acknowledges the write parity error: not this one
    EXPECT_EQ(w.rd(0x010), regmap::kHwErrRamReadParity);
    // Acknowledging the error at the RAM interface drops the interrupt although both masks are
    // still open.
    w.wr(0x1A0, 2, 0x0200);
    EXPECT_EQ(w.rd(0x010), 0u);
    EXPECT_FALSE(w.model->interruptAsserted());
}

TEST_F(Adapter, SecondRamInterfaceAcknowledgesItsOwnParityErrors) {
    Window w = simtest::window("p1");
    // The second interface's error bits are the first one's shifted up by kHwErrRamParityStep. Its
    // acknowledge register lies 0x40 above the first, at 0x1E0, and takes the same value 0x0100.
    uint32_t second = regmap::kHwErrRamWriteParity << regmap::kHwErrRamParityStep;
    w.model->raiseHwError(second | regmap::kHwErrRamWriteParity);
    w.wr(0x1E0, 2, 0x0100);
    EXPECT_EQ(w.rd(0x010), regmap::kHwErrRamWriteParity);
}

TEST_F(Adapter, SoftwareInterruptOfTheSecondGeneration) {
    Window w = simtest::window("e1");
    // The software interrupt needs only this mask. Unlike a hardware error it does not pass
    // through the one at 0x014.
    w.wr(0x00C, 4, regmap::kIrqSoftware);
    w.wr(0x004, 1, 0x80);
    EXPECT_EQ(w.rd(0x008), regmap::kIrqSoftware);
    EXPECT_TRUE(w.model->interruptAsserted());
    w.wr(0x004, 1, 0x40);  // the acknowledge of the engine's interrupt table
    EXPECT_EQ(w.rd(0x008), 0u);
}

// ---- RAM interface and queues -------------------------------------------------------

TEST_F(Adapter, RamInterfaceStoresQuadWordsInTheBoardsRam) {
    Window w = simtest::window("g1");  // 64 KB: 8192 quad words
    w.wr(0x180, 4, 0x1234);
    w.wr(0x184, 4, 0x89ABCDEF);
    w.wr(0x188, 4, 0x01234567);
    // Using another cell in between overwrites the data registers with zeros, so the values read
    // back at 0x1234 must come from the RAM and not from the last write.
    w.wr(0x180, 4, 0x0001);
    w.wr(0x184, 4, 0);
    w.wr(0x188, 4, 0);
    w.wr(0x180, 4, 0x1234);
    EXPECT_EQ(w.rd(0x184), 0x89ABCDEFu);
    EXPECT_EQ(w.rd(0x188), 0x01234567u);
}

TEST_F(Adapter, RamIsTheDescribedSize) {
    Window w = simtest::window("x1");  // 1 MB: 131072 quad words, 19 address bits
    w.wr(0x180, 4, 0x1FFFF);
    w.wr(0x184, 4, 0x11111111);
    w.wr(0x188, 4, 0x22222222);
    // 0x3FFFF still fits in the 19 address bits but lies past the 0x20000 quad words. Taken modulo
    // the size it is 0x1FFFF, the last cell.
    w.wr(0x180, 4, 0x20000 + 0x1FFFF);  // past the RAM: the same cell
    EXPECT_EQ(w.rd(0x184), 0x11111111u);
    EXPECT_EQ(w.rd(0x188), 0x22222222u);
    w.wr(0x180, 4, 0x1FFFE);
    EXPECT_EQ(w.rd(0x184), 0u) << "the neighbouring cell";
}

TEST_F(Adapter, EachSecondGenerationPortHasItsOwnRam) {
    Window w = simtest::window("p1");
    for (uint32_t iface : {0u, 1u}) {
        w.wr(0x180 + iface * 0x40, 4, 7);
        // Both interfaces use address 7. With one shared RAM the second pass would replace 0x100
        // by 0x101, and the first check below would fail.
        w.wr(0x184 + iface * 0x40, 4, 0x100 + iface);
        w.wr(0x188 + iface * 0x40, 4, 0x200 + iface);
    }
    EXPECT_EQ(w.rd(0x184), 0x100u);
    EXPECT_EQ(w.rd(0x1C4), 0x101u);
    EXPECT_EQ(w.rd(0x1C8), 0x201u);
}

TEST_F(Adapter, StoppedQueueReadsIdleWithoutAPendingStop) {
    struct Queue {
        const char* adapter;
        // On x1 and g1 the mask holds the stop bit 0x20 as well as the idle bit, so the comparison
        // also requires the stop to have cleared itself. On p1 it covers the idle bit alone.
        uint32_t csr, stop, idleMask, idle;
    };
    const Queue queues[] = {
        {"x1", 0x634, 0x20, 0x01000020, 0x01000000},
        {"g1", 0x434, 0x20, 0x01000020, 0x01000000},
        {"p1", 0x6B4, 0x200, 0x80000000, 0x80000000},
    };
    for (const Queue& q : queues) {
        Window w = simtest::window(q.adapter);
        // In all three queues the start bit is the one just below stop: 0x10 for 0x20, and 0x100
        // for 0x200.
        w.wr(q.csr, 4, q.stop >> 1);  // start
        w.wr(q.csr, 4, q.stop);
        EXPECT_EQ(w.rd(q.csr) & q.idleMask, q.idle) << q.adapter;
    }
}

// ---- the configuration mirror --------------------------------------------------------

struct MirrorCase {
    const char* adapter;
    uint32_t mirror;
};

const MirrorCase kMirrors[] = {{"x1", 0x380}, {"g1", 0x380}, {"p1", 0x1C00}, {"e1", 0x1C00}};

TEST_F(Adapter, MirrorShowsTheConfigurationSpace) {
    for (const MirrorCase& c : kMirrors) {
        Window w = simtest::window(c.adapter);
        // The four bytes at 0x4A straddle the dwords at 0x48 and 0x4C, so the mirror has to serve
        // reads that are not aligned as well.
        for (uint32_t offset : {0x00u, 0x08u, 0x2Cu, 0x40u, 0x44u, 0x4Au, 0x7Cu})
            EXPECT_EQ(w.rd(c.mirror + offset), simtest::configValue(c.adapter, offset, 4))
                << c.adapter << std::hex << " config 0x" << offset;
        EXPECT_EQ(w.rd(c.mirror + 0x06, 2), simtest::configValue(c.adapter, 0x06, 2)) << c.adapter;
    }
}

TEST_F(Adapter, MirrorWritesNeedTheWriteEnableOfTestControl1) {
    for (const MirrorCase& c : kMirrors) {
        Window w = simtest::window(c.adapter);
        // The value is checked through a configuration read rather than the mirror, which shows
        // that a write reached the function's own register and not just a copy.
        uint32_t before = simtest::configValue(c.adapter, 0x0C, 1);
        w.wr(c.mirror + 0x0C, 1, 0x10);
        EXPECT_EQ(simtest::configValue(c.adapter, 0x0C, 1), before) << c.adapter << ": closed";
        w.wr(0x158, 1, 0x02);
        w.wr(c.mirror + 0x0C, 1, 0x10);
        w.wr(0x158, 1, 0x01);
        EXPECT_EQ(simtest::configValue(c.adapter, 0x0C, 1), 0x10u) << c.adapter << ": open";
    }
}

TEST_F(Adapter, MirrorClearsTheExpressErrorStatusWithOnes) {
    Window w = simtest::window("e1");
    const sim::AdapterDesc* a = sim::findAdapter(sim::description(), "e1");
    // Sets the error bits as the device would. Plain storage would read back 0xFFFFFFFF after the
    // write of ones, so the 0 expected at the end shows that the ones cleared them.
    ASSERT_TRUE(sim::configRaise(a->loc.bus, a->loc.device, a->loc.function, 0x104, 4, 0x00001010));
    w.wr(0x158, 1, 0x02);
    w.wr(0x1C00 + 0x104, 4, 0xFFFFFFFF);
    w.wr(0x158, 1, 0x01);
    EXPECT_EQ(w.rd(0x1C00 + 0x104), 0u);
}

// ---- faults the engine must find -------------------------------------------------------

TEST_F(Adapter, RunningAsfFirmwareShowsUntilTheHostTakesIt) {
    Window w = simtest::window("e1");
    // The two bits 0xC carry the firmware's state: 0x4 while it runs, 0x8 while the host holds it.
    // Bit 13 of the control/status register follows the running state.
    EXPECT_EQ(w.rd(0xE68) & 0xC, 0u) << "healthy: no firmware running";
    EXPECT_EQ(w.rd(0x004) & (1u << 13), 0u);
    sim::setFault("e1.asf.running", 1);
    EXPECT_EQ(w.rd(0xE68) & 0xC, 0x4u);
    EXPECT_NE(w.rd(0x004) & (1u << 13), 0u) << "control/status shows the firmware";
    w.wr(0xE68, 4, (w.rd(0xE68) & ~0xCu) | 0x8);  // hold it
    EXPECT_EQ(w.rd(0xE68) & 0xC, 0x8u);
    EXPECT_EQ(w.rd(0x004) & (1u << 13), 0u);
    w.wr(0xE68, 4, 0x4);  // let it run again
    EXPECT_NE(w.rd(0x004) & (1u << 13), 0u);
}

TEST_F(Adapter, ReadBackOfTheModerationInitValueFailsUnderItsFault) {
    Window w = simtest::window("g1");
    // The same write reads back correctly before the fault is set, so the mismatch afterwards can
    // only come from the fault.
    w.wr(0x140, 4, 0x11335577);
    EXPECT_EQ(w.rd(0x140), 0x11335577u);
    sim::setFault("g1.init.readback", 1);
    w.wr(0x140, 4, 0x11335577);
    EXPECT_NE(w.rd(0x140), 0x11335577u);
}

TEST_F(Adapter, UndeclaredRegistersAreStorage) {
    Window w = simtest::window("x1");
    w.wr(0x3FFC, 4, 0xCAFEF00D);
    // A 16-bit write at 0x2002 fills the upper half of the dword at 0x2000. The lower half was not
    // written since the boot and reads zero.
    w.wr(0x2002, 2, 0xBEEF);
    EXPECT_EQ(w.rd(0x3FFC), 0xCAFEF00Du);
    EXPECT_EQ(w.rd(0x2000), 0xBEEF0000u);
}

}  // namespace

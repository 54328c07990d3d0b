/*
 * Checks memory-mapped register windows: routing reads and writes at 32-bit addresses to a device,
 * and serving reads straight from bytes the device publishes. Registers logs what reaches it, so
 * an empty log means the access was refused or was answered without the device. A window refers to
 * its device by pointer and is unmapped before that object is destroyed.
 */
#include "platform/mmio.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/clock.h"

namespace {

// A register file that records what reached it.
class Registers : public plat::MmioDevice {
public:
    struct Access {
        uint32_t offset;
        unsigned width;
        uint32_t value;
        bool write;
    };
    uint32_t mmioRead(uint32_t offset, unsigned width) override {
        log.push_back({offset, width, 0, false});
        // The offset is part of the answer, so the caller can tell which register replied: 0x3FFC
        // reads as 0xA0003FFC.
        return 0xA0000000u | offset;
    }
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override { log.push_back({offset, width, value, true}); }
    std::vector<Access> log;
};

constexpr uint32_t kWindowSize = 0x4000;

class MmioTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = plat::mmioMapWindow(kWindowSize, &regs);
        ASSERT_NE(base, 0u);
    }
    void TearDown() override { plat::mmioUnmapWindow(base); }
    Registers regs;
    uint32_t base = 0;
};

// The sum is made in 64 bits, since in 32 bits a window near the top could wrap and pass.
TEST_F(MmioTest, WindowLiesInTheLowTwoGigabytes) { EXPECT_LE(uint64_t(base) + kWindowSize, 0x80000000ull); }

TEST_F(MmioTest, OnlyAccessesWhollyInsideReachTheDevice) {
    struct Case {
        uint32_t offset;
        unsigned width;
        bool reaches;
    };
    // Offset plus width may not exceed 0x4000: 0x3FFE with 2 ends exactly there, with 4 it would
    // end at 0x4002.
    const Case cases[] = {
        {0, 4, true},
        {0x3FFC, 4, true},            // last dword
        {0x3FFF, 1, true},            // last byte
        {0x3FFE, 2, true},
        {0x3FFE, 4, false},           // straddles the end
        {0x3FFF, 2, false},
        {0x4000, 1, false},           // just past the end
        {0x10, 3, false},             // no such width
        {0x10, 0, false},
        {0x10, 8, false},
    };
    for (const Case& c : cases) {
        regs.log.clear();
        uint32_t v = 0x55;
        EXPECT_EQ(plat::mmioRead(base + c.offset, c.width, &v), c.reaches) << c.offset << "/" << c.width;
        EXPECT_EQ(plat::mmioWrite(base + c.offset, c.width, 0x11223344u), c.reaches) << c.offset << "/" << c.width;
        if (c.reaches) {
            ASSERT_EQ(regs.log.size(), 2u);
            EXPECT_EQ(v, 0xA0000000u | c.offset);
            EXPECT_EQ(regs.log[0].offset, c.offset);
            EXPECT_EQ(regs.log[0].width, c.width);
            EXPECT_TRUE(regs.log[1].write);
            EXPECT_EQ(regs.log[1].value, 0x11223344u);
        } else {
            EXPECT_TRUE(regs.log.empty()) << c.offset << "/" << c.width;
            EXPECT_EQ(v, 0x55u) << "nothing done";
        }
    }
    uint32_t v;
    EXPECT_FALSE(plat::mmioRead(base - 1, 1, &v));
    // In 32 bits this address plus 4 wraps to 3, so comparing the end alone would not be enough.
    EXPECT_FALSE(plat::mmioRead(0xFFFFFFFFu, 4, &v));
}

TEST_F(MmioTest, AccessesGoToTheirOwnWindowAndAccountBusTime) {
    Registers other;
    uint32_t second = plat::mmioMapWindow(100, &other);
    ASSERT_NE(second, 0u);
    plat::clockSetMode(plat::ClockMode::Fast);
    uint64_t before = plat::clockNowNs();
    uint32_t v;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(plat::mmioRead(base + 8, 4, &v));
        ASSERT_TRUE(plat::mmioWrite(second + 96, 4, 7));
    }
    // Three turns of one read and one write make six bus accesses; the closing reading adds its
    // own step.
    EXPECT_EQ(plat::clockNowNs() - before, 6 * plat::kBusAccessNs + plat::kTickReadNs);
    EXPECT_EQ(regs.log.size(), 3u);
    EXPECT_EQ(other.log.size(), 3u);
    EXPECT_FALSE(plat::mmioWrite(second + 100, 1, 0)) << "a window ends at the size asked, not the page";

    EXPECT_TRUE(plat::mmioUnmapWindow(second));
    EXPECT_FALSE(plat::mmioUnmapWindow(second));
    EXPECT_FALSE(plat::mmioWrite(second + 96, 4, 7)) << "unmapped";
    EXPECT_TRUE(plat::mmioRead(base + 8, 4, &v)) << "the other window stays";
}

// A device that publishes a direct-read record over its own bytes.
class Published : public Registers {
public:
    Published() {
        // The record keeps raw pointers into both vectors, so neither may be resized after this.
        bytes.assign(kWindowSize, 0);
        widths.assign(kWindowSize, 0);
        record.bytes = bytes.data();
        record.widths = widths.data();
        record.size = kWindowSize;
    }
    plat::MmioDirect* mmioDirect() override { return &record; }
    std::vector<uint8_t> bytes, widths;
    plat::MmioDirect record;
};

TEST(MmioDirect, ServedFromThePublishedBytesOnlyWhileOpenAndUnchanged) {
    plat::clockSetMode(plat::ClockMode::Fast);
    Published dev;
    const uint32_t base = plat::mmioMapWindow(kWindowSize, &dev);
    ASSERT_NE(base, 0u);
    dev.bytes[0x10] = 0x44, dev.bytes[0x11] = 0x33, dev.bytes[0x12] = 0x22, dev.bytes[0x13] = 0x11;
    // Widths are bits kept by offset: 4 | 1 allows a dword and a byte at 0x10, but no word. The
    // bytes above are little-endian and read as 0x11223344.
    dev.widths[0x10] = 4 | 1;
    uint32_t v = 0;
    ASSERT_TRUE(plat::mmioRead(base + 0x10, 4, &v)) << "the first read finds the window";
    EXPECT_EQ(dev.log.size(), 1u) << "closed at mapping: the device answers";

    const auto openUntil = [&dev](uint64_t ns) { plat::mmioDirectOpen(dev.record, plat::mmioDirectEpoch(), ns); };
    const auto open = [&] { openUntil(plat::clockPeekNs() + 1000000); };
    struct Case {
        const char* what;
        std::function<void()> before;
        uint32_t offset;
        unsigned width;
        bool direct;
    };
    // The cases run in order on one device. The lock case leaves seq at 1, so the next stores 2
    // first, to be refused for the closing and not for the lock. A horizon equal to the present
    // time counts as reached.
    const Case cases[] = {
        {"open, a published width", open, 0x10, 4, true},
        {"a byte of it", open, 0x10, 1, true},
        {"a width not published", open, 0x10, 2, false},
        {"an offset not published", open, 0x14, 4, false},
        {"the horizon reached", [&] { openUntil(plat::clockPeekNs()); }, 0x10, 4, false},
        {"the device's lock held", [&] { open(); dev.record.seq.store(1); }, 0x10, 4, false},
        {"closed for every window", [&] { dev.record.seq.store(2); open(); plat::mmioDirectCloseAll(); }, 0x10, 4, false},
        {"the epoch moved on during the look",
         [&] {
             // The epoch is taken before the closing, which makes this opening out of date: the
             // close must win although the open comes after it.
             const uint64_t epoch = plat::mmioDirectEpoch();
             plat::mmioDirectCloseAll();
             plat::mmioDirectOpen(dev.record, epoch, plat::clockPeekNs() + 1000000);
         },
         0x10, 4, false},
        {"real time", [&] { open(); plat::clockSetMode(plat::ClockMode::Real); open(); }, 0x10, 4, false},
    };
    for (const Case& c : cases) {
        plat::clockSetMode(plat::ClockMode::Fast);
        c.before();
        dev.log.clear();
        // Peeking costs no time, so the difference below is the bus time alone.
        const uint64_t start = plat::clockPeekNs();
        v = 0;
        // The device path takes over when the direct one declines, so each case gets a value and
        // the log tells which path gave it.
        EXPECT_TRUE(plat::mmioReadDirect(base + c.offset, c.width, &v) || plat::mmioRead(base + c.offset, c.width, &v));
        EXPECT_EQ(dev.log.empty(), c.direct) << c.what;
        if (c.direct) {
            EXPECT_EQ(v, c.width == 4 ? 0x11223344u : 0x44u) << c.what;
            EXPECT_EQ(plat::clockPeekNs() - start, plat::kBusAccessNs) << c.what << ": the bus time as through the device";
        } else {
            EXPECT_EQ(v, 0xA0000000u | c.offset) << c.what;
        }
    }
    plat::clockSetMode(plat::ClockMode::Fast);
    // Open again, so that the refusals below come from the address and not from a closed record.
    open();
    EXPECT_FALSE(plat::mmioReadDirect(base + kWindowSize, 1, &v)) << "past the window";
    EXPECT_FALSE(plat::mmioReadDirect(base - 4, 4, &v)) << "below the window";
    ASSERT_TRUE(plat::mmioUnmapWindow(base));
    EXPECT_FALSE(plat::mmioReadDirect(base + 0x10, 4, &v)) << "unmapped";
}

TEST_F(MmioTest, DirectLoadFromTheWindowFaults) {
    // volatile keeps the unused load from being dropped. EXPECT_DEATH runs it in a child process,
    // so the fault does not end the test run.
    volatile uint32_t* p = reinterpret_cast<volatile uint32_t*>(uintptr_t(base));
    EXPECT_DEATH((void)*p, "");
}

}  // namespace

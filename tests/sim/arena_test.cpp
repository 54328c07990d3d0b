// DMA memory: blocks the driver hands out are reached by the device side
// through their physical addresses, and nothing outside the arena is.
#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hxdgioctl.h"
#include "platform/devio.h"
#include "sim/arena.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

class Arena : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::boot();
        h_ = simtest::openDriver();
    }
    // The request must succeed and fill the whole structure. A failure is recorded but does not
    // stop the test, which then goes on with whatever the block holds.
    HxDgContiguousBlock alloc(uint32_t size) {
        HxDgContiguousBlock b{};
        uint32_t returned = 0;
        EXPECT_EQ(plat::deviceRequest(h_, IOCTL_HXDG_ALLOC_CONTIGUOUS, &size, 4, &b, sizeof b, &returned), 0u);
        EXPECT_EQ(returned, sizeof b);
        return b;
    }
    uint32_t release(const HxDgContiguousBlock& b) {
        uint32_t returned = 0;
        return plat::deviceRequest(h_, IOCTL_HXDG_FREE_CONTIGUOUS, &b, sizeof b, nullptr, 0, &returned);
    }
    plat::DevHandle h_ = plat::kInvalidDevHandle;
};

TEST_F(Arena, PhysicalAndProcessViewsAreOneMemory) {
    HxDgContiguousBlock b = alloc(10000);
    // 10000 bytes are rounded up to whole pages of 4096: three pages, 12288 bytes.
    EXPECT_EQ(b.Length, 12288u);
    EXPECT_NE(b.UserAddress, b.PhysicalAddress);
    EXPECT_EQ(b.UserAddress % 4096, b.PhysicalAddress % 4096);
    EXPECT_LT(b.UserAddress, 0x80000000u);
    auto* mem = reinterpret_cast<uint8_t*>(uintptr_t(b.UserAddress));
    for (uint32_t i = 0; i < b.Length; ++i) ASSERT_EQ(mem[i], 0) << "block not zeroed at " << i;

    for (uint32_t i = 0; i < b.Length; ++i) mem[i] = uint8_t(i * 13 + 1);
    std::vector<uint8_t> seen(b.Length);
    ASSERT_TRUE(sim::dmaRead(b.PhysicalAddress, seen.data(), b.Length));
    EXPECT_EQ(std::memcmp(seen.data(), mem, b.Length), 0);

    const char frame[] = "received frame";
    ASSERT_TRUE(sim::dmaWrite(b.PhysicalAddress + 4000, frame, sizeof frame));
    EXPECT_EQ(std::memcmp(mem + 4000, frame, sizeof frame), 0);
}

TEST_F(Arena, AccessOutsideTheArenaIsRefused) {
    uint8_t buf[32] = {};
    uint32_t end = sim::kArenaPhysBase + sim::kArenaSize;
    // The last 16 bytes end exactly at the arena's end, which is still inside.
    EXPECT_TRUE(sim::dmaRead(end - 16, buf, 16));
    EXPECT_FALSE(sim::dmaRead(end - 8, buf, 16));   // runs past the end
    EXPECT_FALSE(sim::dmaWrite(end, buf, 1));
    // Starts 4 bytes below the arena and ends 4 bytes inside it, so checking only the end of the
    // range would let it through.
    EXPECT_FALSE(sim::dmaRead(sim::kArenaPhysBase - 4, buf, 8));
    EXPECT_FALSE(sim::dmaRead(0x000E0000, buf, 4));  // firmware, not DMA memory
    // In 32 bits the end of this range comes to 0x10, which a plain comparison with the arena's
    // end would accept.
    EXPECT_FALSE(sim::dmaWrite(0xFFFFFFF0, buf, 32));  // wraps past 4 GB
}

TEST_F(Arena, FreedBlocksAreHandedOutAgain) {
    // The second block stays allocated behind the first, so the first leaves a hole when freed,
    // and the small block must land at its start.
    HxDgContiguousBlock a = alloc(1 << 20), b = alloc(82000);
    EXPECT_GE(b.PhysicalAddress, a.PhysicalAddress + a.Length);
    EXPECT_EQ(release(a), 0u);
    HxDgContiguousBlock c = alloc(4096);
    EXPECT_EQ(c.PhysicalAddress, a.PhysicalAddress);  // first fit
    // The whole arena can be had again once everything is freed.
    EXPECT_EQ(release(b), 0u);
    EXPECT_EQ(release(c), 0u);
    // Succeeds only if the freed pieces have joined into one range again.
    HxDgContiguousBlock all = alloc(sim::kArenaSize);
    EXPECT_EQ(all.Length, sim::kArenaSize);
}

TEST_F(Arena, NoRoomIsAFailedRequest) {
    HxDgContiguousBlock a = alloc(sim::kArenaSize - 4096);
    // Only 4096 bytes are left, too few for 8192. The count starts at 99 so that the 0 below must
    // come from the request.
    uint32_t size = 8192, returned = 99;
    HxDgContiguousBlock b{};
    EXPECT_EQ(plat::deviceRequest(h_, IOCTL_HXDG_ALLOC_CONTIGUOUS, &size, 4, &b, sizeof b, &returned), 8u);
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(release(a), 0u);
}

}  // namespace

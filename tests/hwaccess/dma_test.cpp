// Contiguous DMA blocks and the address translations over them.
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// Opens one session per test; h is its handle, and the stored error is read back through it.
class Dma : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        h = openSession();
    }
    HxDgHandle h = 0;
};

// With 0x100000 bytes the last valid offset is 0xFFFFF. Both directions are tried one byte before
// the block and one byte past it, where they must give 0.
TEST_F(Dma, TranslationsCoverExactlyTheBlock) {
    uint32_t a = HxDgAllocContiguousMemory(h, 0x100000);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    uint32_t p = HxDgVirt2Phys(h, a);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(HxDgVirt2Phys(h, a + 0xFFFFF), p + 0xFFFFF);
    // A translation that succeeds leaves 0 as the stored error, so the 17 below can only come from
    // the call just before it.
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    EXPECT_EQ(HxDgVirt2Phys(h, a + 0x100000), 0u);
    EXPECT_EQ(HxDgGetLastError(h), 17u);
    EXPECT_EQ(HxDgVirt2Phys(h, a - 1), 0u);
    EXPECT_EQ(HxDgPhys2Virt(h, p + 0x100000), 0u);
    EXPECT_EQ(HxDgPhys2Virt(h, p - 1), 0u);
}

TEST_F(Dma, PhysToVirtUndoesVirtToPhysInEveryBlock) {
    // 82000 is not a whole number of 4096-byte pages: 20 pages hold 81920 bytes, so the fake hands
    // out 21. The largest offset below, 81999, is the last byte asked for and is valid in both
    // blocks.
    uint32_t blocks[2] = {HxDgAllocContiguousMemory(h, 0x100000), HxDgAllocContiguousMemory(h, 82000)};
    for (uint32_t base : blocks) {
        ASSERT_NE(base, 0u);
        for (uint32_t off : {0u, 1u, 0x7FFu, 0x1000u, 82000u - 1}) {
            uint32_t x = base + off;
            EXPECT_EQ(HxDgPhys2Virt(h, HxDgVirt2Phys(h, x)), x) << std::hex << x;
        }
    }
    // The block really is memory of this process.
    *reinterpret_cast<volatile uint32_t*>(uintptr_t(blocks[1])) = 0x12345678;
    // Volatile makes the compiler perform a real load instead of reusing the constant just stored.
    EXPECT_EQ(*reinterpret_cast<volatile uint32_t*>(uintptr_t(blocks[1])), 0x12345678u);
}

TEST_F(Dma, BlocksAreTheSessionsOwn) {
    uint32_t a = HxDgAllocContiguousMemory(h, 4096);
    // The second session knows nothing of the first one's block, and the 17 is stored under the
    // handle that asked.
    HxDgHandle other = openSession();
    EXPECT_EQ(HxDgVirt2Phys(other, a), 0u);
    EXPECT_EQ(HxDgGetLastError(other), 17u);
}

// A zero failWith or replyBytes leaves that override unset; stored is the error the session must
// hold once the retries are used up.
struct FailCase {
    const char* what;
    uint32_t failWith;
    uint32_t replyBytes;  // 0: as the driver answers
    uint32_t stored;
};

// In the last two rows the driver reports success and only the size of its answer is odd. That is
// retried like a refusal and ends as error 3.
const FailCase kFailures[] = {
    {"driver always refuses", plat::kErrNotEnoughMemory, 0, plat::kErrNotEnoughMemory},
    {"driver fails", plat::kErrGenFailure, 0, plat::kErrGenFailure},
    {"record of 24 bytes", 0, 24, 3},
    {"record of 32 bytes", 0, 32, 3},
};

TEST_F(Dma, AllocationGivesUpAfterAThousandRequests) {
    for (const FailCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        driver.counts.clear();
        // The overrides of the previous row must go: a leftover failWith entry is returned before
        // any replyBytes entry is considered, so the record-size rows would never be tested.
        driver.failWith.clear();
        driver.replyBytes.clear();
        if (c.failWith) driver.failWith[IOCTL_HXDG_ALLOC_CONTIGUOUS] = c.failWith;
        if (c.replyBytes) driver.replyBytes[IOCTL_HXDG_ALLOC_CONTIGUOUS] = c.replyBytes;
        EXPECT_EQ(HxDgAllocContiguousMemory(h, 4096), 0u);
        EXPECT_EQ(driver.counts[IOCTL_HXDG_ALLOC_CONTIGUOUS], 1000);
        EXPECT_EQ(HxDgGetLastError(h), c.stored);
    }
}

TEST_F(Dma, AllocationStopsAtTheFirstSuccess) {
    uint32_t a = HxDgAllocContiguousMemory(h, 4096);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(driver.counts[IOCTL_HXDG_ALLOC_CONTIGUOUS], 1);
}

TEST_F(Dma, FreeingTwiceStores17TheSecondTime) {
    uint32_t a = HxDgAllocContiguousMemory(h, 4096);
    HxDgFreeContiguousMemory(h, a);
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    EXPECT_EQ(HxDgVirt2Phys(h, a), 0u) << "the block is gone";
    HxDgFreeContiguousMemory(h, a);
    EXPECT_EQ(HxDgGetLastError(h), 17u);
    // The second free is refused without asking the driver, so the count stays at 1.
    EXPECT_EQ(driver.counts[IOCTL_HXDG_FREE_CONTIGUOUS], 1);
}

TEST_F(Dma, FailedFreeKeepsTheBlock) {
    uint32_t a = HxDgAllocContiguousMemory(h, 4096);
    driver.failWith[IOCTL_HXDG_FREE_CONTIGUOUS] = plat::kErrGenFailure;
    HxDgFreeContiguousMemory(h, a);
    EXPECT_EQ(HxDgGetLastError(h), plat::kErrGenFailure);
    // The session still translates the address after the driver refused, which is what lets the
    // second free below succeed.
    EXPECT_NE(HxDgVirt2Phys(h, a), 0u);
    driver.failWith.clear();
    HxDgFreeContiguousMemory(h, a);
    EXPECT_EQ(HxDgGetLastError(h), 0u);
}

TEST_F(Dma, Flushes) {
    uint32_t a = HxDgAllocContiguousMemory(h, 4096);
    // An address inside the block is not enough; a + 4 is refused because the flush wants the
    // block's start.
    EXPECT_EQ(HxDgFlushDMABuffers(h, a + 4, 1), 17u);
    EXPECT_EQ(HxDgGetLastError(h), 17u);
    EXPECT_EQ(HxDgFlushDMABuffers(h, a, 1), 0u);
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    driver.failWith[IOCTL_HXDG_FLUSH_DMA] = plat::kErrGenFailure;
    EXPECT_EQ(HxDgFlushDMABuffers(h, a, 1), plat::kErrGenFailure);
    // The driver failure is still set here, so getting 4 shows that the bad handle decides the
    // result.
    EXPECT_EQ(HxDgFlushDMABuffers(h + 9, a, 1), 4u);
    HxDgFlushBuffers(h);
    // HxDgFlushBuffers is judged by the stored error, which a success sets to 0.
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    driver.failWith[IOCTL_HXDG_FLUSH_BUFFERS] = plat::kErrAccessDenied;
    HxDgFlushBuffers(h);
    EXPECT_EQ(HxDgGetLastError(h), plat::kErrAccessDenied);
}

TEST_F(Dma, InvalidHandleGetsNothingAndStoresNothing) {
    uint32_t a = HxDgAllocContiguousMemory(h, 4096);
    EXPECT_EQ(HxDgAllocContiguousMemory(h + 3, 4096), 0u);
    EXPECT_EQ(HxDgVirt2Phys(h + 3, a), 0u);
    // The inner call uses the valid handle, so the physical address is good and only h + 3 can
    // cause the 0.
    EXPECT_EQ(HxDgPhys2Virt(h + 3, HxDgVirt2Phys(h, a)), 0u);
    // The one request counted is the valid allocation at the top.
    EXPECT_EQ(driver.counts[IOCTL_HXDG_ALLOC_CONTIGUOUS], 1);
    EXPECT_EQ(HxDgGetLastError(h), 0u);
}

}  // namespace

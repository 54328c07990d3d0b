// The register accessors hand every access to the window's device model,
// at the window base plus the offset within the 16 KB window.
#include <iterator>

#include "enginetest.h"

namespace {

using enginetest::EngineTest;

// The fixture's device keeps its storage and a log of accesses, so a test can check both the value
// that comes back and the exact request that reached the model.
class Registers : public EngineTest {};

TEST_F(Registers, AccessesReachTheDeviceWithOffsetWidthAndValue) {
    selectFakeAdapter();
    HxWr32(ctx, 0x0100, 0xCAFEF00D);
    HxWr16(ctx, 0x0F04, 0xBEEF);
    HxWr8(ctx, 0x4158, 0x02);  // beyond the window: wraps to 0x0158
    EXPECT_EQ(HxRd32(ctx, 0x0100), 0xCAFEF00Du);
    // The window is little-endian: the 32-bit value at 0x0100 has its upper half, 0xCAFE, two
    // bytes further on.
    EXPECT_EQ(HxRd16(ctx, 0x0102), 0xCAFEu);
    EXPECT_EQ(HxRd8(ctx, 0x0158), 0x02);
    // The high bits of an offset drop out as well: 0xFFFF0F04 modulo 0x4000 is 0x0F04, where
    // 0xBEEF was written.
    EXPECT_EQ(HxRd16(ctx, 0xFFFF0F04), 0xBEEFu);
    struct Expected {
        bool write;
        uint32_t offset;
        unsigned width;
        uint32_t value;
    };
    const Expected expected[] = {{true, 0x100, 4, 0xCAFEF00D}, {true, 0xF04, 2, 0xBEEF}, {true, 0x158, 1, 2},
                                 {false, 0x100, 4, 0xCAFEF00D}, {false, 0x102, 2, 0xCAFE}, {false, 0x158, 1, 2},
                                 {false, 0xF04, 2, 0xBEEF}};
    // This has to be an ASSERT, because the loop below indexes the log by the expected count.
    ASSERT_EQ(device.log.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(device.log[i].write, expected[i].write) << i;
        EXPECT_EQ(device.log[i].offset, expected[i].offset) << i;
        EXPECT_EQ(device.log[i].width, expected[i].width) << i;
        EXPECT_EQ(device.log[i].value, expected[i].value) << i;
    }
}

TEST_F(Registers, WithoutAWindowNothingIsAccessedAndReadsAreAllOnes) {
    // A base of zero stands for no window.
    ctx->Regs = 0;
    EXPECT_EQ(HxRd32(ctx, 0x11B), 0xFFFFFFFFu);
    EXPECT_EQ(HxRd16(ctx, 0x11B), 0xFFFFu);
    EXPECT_EQ(HxRd8(ctx, 0x11B), 0xFFu);
    HxWr32(ctx, 0x0004, 2);  // dropped, and no fault
}

TEST_F(Registers, AReadThePlatformRefusesIsAllOnes) {
    selectFakeAdapter();
    ASSERT_TRUE(plat::mmioUnmapWindow(window));
    // Only the fixture's handle is cleared. ctx->Regs is not touched here, so unlike the test
    // above the refusal comes from the platform and not from a zero base.
    window = 0;
    EXPECT_EQ(HxRd32(ctx, 0x100), 0xFFFFFFFFu);
    EXPECT_EQ(HxRd8(ctx, 0x100), 0xFFu);
    HxWr32(ctx, 0x100, 1);
    EXPECT_TRUE(device.log.empty());
}

}  // namespace

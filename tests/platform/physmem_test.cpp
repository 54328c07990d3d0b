/*
 * Checks opening the physical memory section and mapping views of it, against a one-megabyte
 * reader installed with setPhysReader. The fixture installs the reader before a test and
 * afterwards closes the section before taking the reader away. Because a byte's value follows from
 * its address, a view's first and last bytes show whether it came from the right place.
 */
#include "platform/physmem.h"

#include <gtest/gtest.h>

#include "platform/winerr.h"

namespace {

// One megabyte of physical memory whose bytes are their address's low byte.
bool readPattern(void*, uint32_t offset, void* dst, uint32_t length) {
    // The sum is taken in 64 bits: offset 0xFFFFFFFF with length 2 gives 0x100000001 and is
    // refused, where 32 bits would wrap to 1 and pass.
    if (uint64_t(offset) + length > 0x100000) return false;
    for (uint32_t i = 0; i < length; ++i) static_cast<uint8_t*>(dst)[i] = uint8_t(offset + i);
    return true;
}

class PhysMemTest : public ::testing::Test {
protected:
    void SetUp() override { plat::setPhysReader(readPattern, nullptr); }
    void TearDown() override {
        plat::physCloseSection(section);
        plat::setPhysReader(nullptr, nullptr);
    }
    plat::PhysSection* section = nullptr;
};

TEST_F(PhysMemTest, OnlyThePhysicalMemorySectionOpens) {
    EXPECT_EQ(plat::physOpenSection("\\Device\\Nothing", &section), plat::kErrFileNotFound);
    ASSERT_EQ(plat::physOpenSection("\\Device\\PhysicalMemory", &section), 0u);
    // With no reader installed even the right name gives kErrFileNotFound. The section opened
    // above stays for TearDown to close.
    plat::setPhysReader(nullptr, nullptr);
    plat::PhysSection* second = nullptr;
    EXPECT_EQ(plat::physOpenSection("\\device\\physicalmemory", &second), plat::kErrFileNotFound)
        << "a machine without physical memory";
}

TEST_F(PhysMemTest, ViewsAreCopiesOfTheProvidedRange) {
    ASSERT_EQ(plat::physOpenSection("\\device\\physicalmemory", &section), 0u);
    struct Case {
        uint32_t offset, length, expect;
    };
    // 0xFFFFF + 1 ends exactly at 0x100000 and still maps; one byte more is refused.
    const Case cases[] = {
        {0xF0000, 0x10000, 0},
        {0xFFFFF, 1, 0},
        {0xFFFFF, 2, plat::kErrInvalidParameter},
        {0xFFFFFFFFu, 2, plat::kErrInvalidParameter},
        {0, 0, plat::kErrInvalidParameter},
    };
    for (const Case& c : cases) {
        const uint8_t* view = nullptr;
        ASSERT_EQ(plat::physMapView(section, c.offset, c.length, &view), c.expect) << std::hex << c.offset;
        if (c.expect != 0) continue;
        EXPECT_EQ(view[0], uint8_t(c.offset));
        EXPECT_EQ(view[c.length - 1], uint8_t(c.offset + c.length - 1));
        EXPECT_EQ(plat::physUnmapView(section, view), 0u);
        EXPECT_EQ(plat::physUnmapView(section, view), plat::kErrInvalidParameter) << "unmapped twice";
    }
}

}  // namespace

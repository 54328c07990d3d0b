/*
 * Checks port reads and writes against a permission bitmap and a recording device registered for
 * eight ports from 0xCF8. An access first has to pass the bitmap; it then reaches the device as an
 * offset into its range, or reads all ones where no device is registered. A test that doesn't call
 * allow() runs with no bitmap installed.
 */
#include "platform/portio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/mmio.h"

namespace {

class PortDevice : public plat::MmioDevice {
public:
    uint32_t mmioRead(uint32_t offset, unsigned width) override {
        reads.push_back(offset);
        // Width 4 is handled apart because shifting 1u by 32 is undefined. Width 2 gives the mask
        // 0xFFFF and so 0x5678.
        return 0x12345678u & (width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1);
    }
    void mmioWrite(uint32_t offset, unsigned, uint32_t value) override { writes.push_back({offset, value}); }
    std::vector<uint32_t> reads;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
};

class PortIoTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::registerIoRange(0xCF8, 8, &dev);
        // A set bit denies its port, so 0xFF throughout denies all 65536 ports (8192 * 8).
        std::memset(map, 0xFF, sizeof map);
    }
    void TearDown() override {
        plat::clearIoRanges();
        plat::setIoPermissionMap(nullptr);
    }
    void allow(uint32_t first, uint32_t count) {
        // Port 0xCF8 is bit 0 of byte 0x19F, because 0xCF8 / 8 = 0x19F with no remainder.
        for (uint32_t p = first; p < first + count; ++p) map[p / 8] &= uint8_t(~(1u << (p % 8)));
        plat::setIoPermissionMap(map);
    }
    PortDevice dev;
    uint8_t map[8192];
};

TEST_F(PortIoTest, EveryPortIsDeniedAtStart) {
    uint32_t v = 0;
    EXPECT_FALSE(plat::portIn(0xCF8, 4, &v));
    EXPECT_FALSE(plat::portOut(0xCF8, 4, 0));
    EXPECT_TRUE(dev.reads.empty());
}

TEST_F(PortIoTest, PermittedPortsReachTheMachine) {
    allow(0xCF8, 8);
    allow(0x80, 4);
    allow(0xFFFF, 1);
    struct Case {
        uint32_t port;
        unsigned width;
        bool ok;
        uint32_t value;
    };
    const Case cases[] = {
        {0xCF8, 4, true, 0x12345678u},
        {0xCFC, 2, true, 0x5678u},
        {0xCF9, 1, true, 0x78u},
        {0x80, 1, true, 0xFFu},     // nothing behind it: all ones
        {0x80, 2, true, 0xFFFFu},
        {0x80, 4, true, 0xFFFFFFFFu},
        {0x82, 4, false, 0},        // two of its bytes are denied
        {0xCF6, 4, false, 0},
        {0xFFFF, 2, false, 0},      // beyond the port space
        {0x80, 3, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t v = 0xDEAD;
        EXPECT_EQ(plat::portIn(c.port, c.width, &v), c.ok) << std::hex << c.port << "/" << c.width;
        if (c.ok) { EXPECT_EQ(v, c.value) << std::hex << c.port << "/" << c.width; }
    }
    // These are ports 0xCF8, 0xCFC and 0xCF9 less the base 0xCF8. Refused reads and reads of port
    // 0x80 must leave no entry.
    EXPECT_EQ(dev.reads, (std::vector<uint32_t>{0, 4, 1}));
    EXPECT_TRUE(plat::portOut(0xCFC, 4, 0x80000000u));
    ASSERT_EQ(dev.writes.size(), 1u);
    EXPECT_EQ(dev.writes[0], (std::pair<uint32_t, uint32_t>{4, 0x80000000u}));
}

}  // namespace

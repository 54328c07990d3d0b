// I/O ports: a session's own map, the merged map the driver gets, and the
// platform's refusal of a port the process's map denies.
#include "platform/portio.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

class Ports : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        plat::registerIoRange(0x300, 0x20, &io);
        for (uint32_t i = 0; i < 0x20; ++i) io.bytes[i] = uint8_t(0x40 + i);
        h = openSession();
    }
    void TearDown() override {
        plat::clearIoRanges();
        HwAccessTest::TearDown();
    }
    bool driverPermits(uint32_t port) const {
        return !driver.lastPortMap.empty() && !((driver.lastPortMap[port / 8] >> (port % 8)) & 1);
    }
    FakeRegisters io{0x20};
    HxDgHandle h = 0;
};

TEST_F(Ports, FreshSessionDeniesEveryPort) {
    EXPECT_EQ(HxDgPortInU8(h, 0x300), 16u);
    EXPECT_EQ(HxDgGetLastError(h), 16u);
    HxDgPortOutU8(h, 0x301, 0x99);
    EXPECT_EQ(io.bytes[1], 0x41);
}

TEST_F(Ports, RangeOpensBaseThroughBasePlusCount) {
    ASSERT_EQ(HxDgInitPortRange(h, 0x300, 7), 0u);
    for (uint32_t p = 0x300; p <= 0x307; ++p) {
        EXPECT_EQ(HxDgPortInU8(h, p), 0x40 + (p - 0x300)) << std::hex << p;
        EXPECT_TRUE(driverPermits(p));
    }
    EXPECT_EQ(HxDgGetLastError(h), 0u) << "success leaves the last error";
    EXPECT_EQ(HxDgPortInU8(h, 0x308), 16u);
    EXPECT_FALSE(driverPermits(0x308));
    EXPECT_FALSE(driverPermits(0x2FF));
    // A word at the last opened port touches one that is not.
    EXPECT_EQ(HxDgPortInU16(h, 0x307), 16u);
    EXPECT_EQ(HxDgPortInU16(h, 0x306), 0x4746u);
    HxDgPortOutU32(h, 0x304, 0x11223344);
    EXPECT_EQ(io.mmioRead(0x04, 4), 0x11223344u);
}

TEST_F(Ports, RangePastTheLastPortIsRefused) {
    EXPECT_EQ(HxDgInitPortRange(h, 0xFFFF, 1), 17u);
    EXPECT_EQ(HxDgGetLastError(h), 17u);
    EXPECT_EQ(HxDgInitPortRange(h, 0xFFFFFFFF, 0xFFFFFFFF), 17u);
    EXPECT_EQ(driver.counts[IOCTL_HXDG_SET_PORT_MAP], 0);
    EXPECT_EQ(HxDgInitPortRange(h, 0xFFFF, 0), 0u);
    EXPECT_TRUE(driverPermits(0xFFFF));
}

// The map has bits for ports 0-65535 only: an access that reaches past the
// last port is denied, never looked up past the map's end.
TEST_F(Ports, AccessReachingPastTheLastPortIsDenied) {
    ASSERT_EQ(HxDgInitPortRange(h, 0xFFF0, 0xF), 0u);
    EXPECT_NE(HxDgPortInU8(h, 0xFFFF), 16u) << "the last port itself is open";
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    EXPECT_EQ(HxDgPortInU16(h, 0xFFFF), 16u);
    EXPECT_EQ(HxDgPortInU32(h, 0xFFFD), 16u);
    EXPECT_EQ(HxDgPortInU8(h, 0x10000), 16u);
    EXPECT_EQ(HxDgPortInU8(h, 0xFFFFFFFF), 16u);
    EXPECT_EQ(HxDgGetLastError(h), 16u);
}

TEST_F(Ports, ProcessMayUseAPortOnlyWhereEverySessionPermitsIt) {
    HxDgHandle other = openSession();
    ASSERT_EQ(HxDgInitPortRange(h, 0x300, 7), 0u);
    ASSERT_EQ(HxDgInitPortRange(other, 0x304, 7), 0u);
    // Merged: only 0x304-0x307 are open in both.
    for (uint32_t p = 0x2FF; p <= 0x30C; ++p) EXPECT_EQ(driverPermits(p), p >= 0x304 && p <= 0x307) << std::hex << p;
    // The session opened 0x300, but the process's map denies it: the
    // instruction is refused like a port the session never opened.
    EXPECT_EQ(HxDgPortInU8(h, 0x300), 16u);
    EXPECT_EQ(HxDgGetLastError(h), 16u);
    EXPECT_EQ(HxDgPortInU8(h, 0x305), 0x45u);
    EXPECT_EQ(HxDgPortInU8(other, 0x305), 0x45u);
}

TEST_F(Ports, FreedPortsAreRefusedAgainWithoutARequest) {
    ASSERT_EQ(HxDgInitPortRange(h, 0x300, 7), 0u);
    int sent = driver.counts[IOCTL_HXDG_SET_PORT_MAP];
    EXPECT_EQ(HxDgFreePortRange(h, 0x302, 1), 0u);
    EXPECT_EQ(driver.counts[IOCTL_HXDG_SET_PORT_MAP], sent);
    EXPECT_EQ(HxDgPortInU8(h, 0x302), 16u);
    EXPECT_EQ(HxDgPortInU8(h, 0x303), 16u);
    EXPECT_EQ(HxDgPortInU8(h, 0x304), 0x44u);
    EXPECT_EQ(HxDgFreePortRange(h + 77, 0x300, 1), 4u);
}

TEST_F(Ports, FreedPortsAreRefusedWhateverOtherSessionsHold) {
    ASSERT_EQ(HxDgInitPortRange(h, 0x300, 7), 0u);
    // Two more sessions that deny every port: the freed ports still go.
    openSession();
    openSession();
    ASSERT_EQ(HxDgFreePortRange(h, 0x300, 7), 0u);
    for (uint32_t p = 0x300; p <= 0x307; ++p) EXPECT_EQ(HxDgPortInU8(h, p), 16u) << std::hex << p;
}

TEST_F(Ports, DriverFailureIsTheResult) {
    driver.failWith[IOCTL_HXDG_SET_PORT_MAP] = plat::kErrAccessDenied;
    EXPECT_EQ(HxDgInitPortRange(h, 0x300, 0), plat::kErrAccessDenied);
    EXPECT_EQ(HxDgGetLastError(h), plat::kErrAccessDenied);
}

TEST_F(Ports, InvalidHandleGivesFourAsTheValue) {
    EXPECT_EQ(HxDgPortInU32(h + 5, 0x300), 4u);
    EXPECT_EQ(HxDgInitPortRange(h + 5, 0x300, 1), 4u);
}

}  // namespace

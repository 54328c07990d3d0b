// Register windows: mapping, the bounds of an access, several windows, release.
#include "platform/mmio.h"
#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// Checks register access through windows mapped on two fake adapters. A session maps a BAR with
// HxDgInitMMIO and then reads and writes by offset alone, and the library picks the window from
// that session's list. Results are compared both as return values and through HxDgGetLastError,
// the only report a write gives. The adapters' register storage is also read and written directly,
// to show what really reached the device.
constexpr uint32_t kBarA = 0xF0000000;
constexpr uint32_t kBarB = 0xF0100000;

class Windows : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        driver.functions.push_back(makeFunction(2, 1, 0, 0x1D5A, 0x4320, 0, 0x1D5A, 0x0001, kBarA));
        driver.functions.push_back(makeFunction(3, 4, 0, 0x1D5A, 0x4360, 0, 0x1D5A, 0x0002, kBarB));
        h = openSession();
    }
    // The index follows the order of the push_back calls in SetUp.
    FakeRegisters& regsA() { return *driver.functions[0].registers; }
    FakeRegisters& regsB() { return *driver.functions[1].registers; }
    // A failed mapping is recorded but does not stop the test; the caller then goes on with
    // address 0.
    uint32_t map(uint32_t bus, uint32_t bar, uint32_t size) {
        uint32_t address = 0;
        EXPECT_EQ(HxDgInitMMIO(h, 0, 0, bus, bar, size, &address), 0u);
        return address;
    }
    HxDgHandle h = 0;
};

struct AccessCase {
    unsigned width;
    // The last byte counts too: 4 bytes at 0x3FFC end at 0x3FFF and fit, while at 0x3FFD they
    // would need 0x4000. For 0xFFFFFFFC, offset plus width wraps to 0 in 32 bits, so a bound check
    // on that sum would wrongly accept it.
    uint32_t offset;
    uint32_t result;
};

// A 16 KB window: an access must lie wholly inside it.
const AccessCase kAccesses[] = {
    {4, 0x0000, 0},  {4, 0x3FFC, 0},  {4, 0x4000, 13}, {4, 0x3FFE, 13}, {4, 0x3FFD, 13},
    {2, 0x3FFE, 0},  {2, 0x3FFF, 13}, {1, 0x3FFF, 0},  {1, 0x4000, 13},
    {4, 0xFFFFFFFC, 13}, {1, 0x80000000, 13}, {2, 0xFFFFFFFF, 13},
};

// For widths 1 and 2 the value passes through a local, so *value is overwritten even when the read
// fails. Only the 32-bit path shows what the library itself does to the output.
uint32_t readAt(HxDgHandle h, unsigned width, uint32_t offset, uint32_t* value) {
    switch (width) {
    case 1: {
        uint8_t v = 0;
        uint32_t r = HxDgReadRegisterU8(h, offset, &v);
        *value = v;
        return r;
    }
    case 2: {
        uint16_t v = 0;
        uint32_t r = HxDgReadRegisterU16(h, offset, &v);
        *value = v;
        return r;
    }
    default: return HxDgReadRegisterU32(h, offset, value);
    }
}

// Writes return nothing, so the caller has to ask for the last error. Widths other than 1, 2 and 4
// do nothing.
void writeAt(HxDgHandle h, unsigned width, uint32_t offset, uint32_t value) {
    if (width == 1) HxDgWriteRegisterU8(h, offset, uint8_t(value));
    if (width == 2) HxDgWriteRegisterU16(h, offset, uint16_t(value));
    if (width == 4) HxDgWriteRegisterU32(h, offset, value);
}

TEST_F(Windows, AccessMustLieInsideTheWindow) {
    map(2, kBarA, 0x4000);
    for (const AccessCase& c : kAccesses) {
        SCOPED_TRACE(::testing::Message() << "width " << c.width << " offset 0x" << std::hex << c.offset);
        // Cuts the pattern to the access width: 0x87 for one byte, 0xE187 for two. Width 4 has its
        // own branch because shifting a 32-bit value by 32 is undefined.
        uint32_t pattern = 0xA5C3E187u & (c.width == 4 ? 0xFFFFFFFFu : (1u << (8 * c.width)) - 1);
        writeAt(h, c.width, c.offset, pattern);
        // Also shows that a successful access resets the last error, since the table has successes
        // right after failures.
        EXPECT_EQ(HxDgGetLastError(h), c.result);
        uint32_t v = 0x12345678;
        EXPECT_EQ(readAt(h, c.width, c.offset, &v), c.result);
        EXPECT_EQ(HxDgGetLastError(h), c.result);
        if (c.result == 0) {
            EXPECT_EQ(v, pattern);
        }
    }
}

TEST_F(Windows, ReadsAndWritesReachTheDevice) {
    map(2, kBarA, 0x4000);
    regsA().mmioWrite(0x3FFC, 4, 0xCAFEF00D);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x3FFC, &v), 0u);
    EXPECT_EQ(v, 0xCAFEF00Du);
    HxDgWriteRegisterU16(h, 0x10, 0xBEEF);
    EXPECT_EQ(regsA().mmioRead(0x10, 2), 0xBEEFu);
}

// Offset 0x100 is the first byte past this 256-byte window.
TEST_F(Windows, FailedReadLeavesTheOutputUnchanged) {
    map(2, kBarA, 0x100);
    uint32_t v = 0x55AA55AA;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x100, &v), 13u);
    EXPECT_EQ(v, 0x55AA55AAu);
}

// Both windows hold 0x80, and the one mapped first answers. 0x200 lies past the first window's
// 0x100 bytes, so the second answers, with the offset counted from its own start and not reduced
// by the first one's size.
TEST_F(Windows, FirstWindowThatHoldsTheOffsetIsUsed) {
    map(2, kBarA, 0x100);
    map(3, kBarB, 0x4000);
    regsA().mmioWrite(0x80, 4, 0xAAAA0080);
    regsB().mmioWrite(0x80, 4, 0xBBBB0080);
    regsB().mmioWrite(0x200, 4, 0xBBBB0200);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x80, &v), 0u);
    EXPECT_EQ(v, 0xAAAA0080u);
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x200, &v), 0u);
    EXPECT_EQ(v, 0xBBBB0200u);
}

TEST_F(Windows, WindowsAreTheSessionsOwn) {
    map(2, kBarA, 0x4000);
    HxDgHandle other = openSession();
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(other, 0, &v), 13u);
}

TEST_F(Windows, ReleaseOfAnUnknownAddressIsRefusedAndKeepsTheList) {
    uint32_t a = map(2, kBarA, 0x4000);
    // The address is inside the window but is not its start, and only the start identifies a
    // window.
    EXPECT_EQ(HxDgReleaseMMIO(h, a + 4), 16u);
    EXPECT_EQ(HxDgGetLastError(h), 16u);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0, &v), 0u);
    EXPECT_EQ(HxDgReleaseMMIO(h, a), 0u);
    EXPECT_EQ(HxDgReadRegisterU32(h, 0, &v), 13u);
    // One request in all: the refused release never reached the driver.
    EXPECT_EQ(driver.counts[IOCTL_HXDG_UNMAP_MMIO], 1);
}

TEST_F(Windows, ReleaseTheDriverRefusesKeepsTheWindow) {
    uint32_t a = map(2, kBarA, 0x4000);
    driver.failWith[IOCTL_HXDG_UNMAP_MMIO] = plat::kErrGenFailure;
    // The window has to stay listed when the driver refuses, or the retry below would have nothing
    // to release.
    EXPECT_EQ(HxDgReleaseMMIO(h, a), 12u);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0, &v), 0u);
    driver.failWith.clear();
    EXPECT_EQ(HxDgReleaseMMIO(h, a), 0u);
}

struct MapCase {
    const char* what;
    uint32_t bar;
    uint32_t size;
    bool nullOut;
    uint32_t failWith;
    // The address is four bytes long, so the table tries a shorter and a longer reply; both must
    // be refused although the request itself succeeds.
    uint32_t replyBytes;  // 0: as the driver answers
    uint32_t result;
};

const MapCase kMapCases[] = {
    {"size 0", kBarA, 0, false, 0, 0, 17},
    {"no place for the address", kBarA, 0x4000, true, 0, 0, 17},
    {"driver refuses", kBarA, 0x4000, false, plat::kErrInvalidParameter, 0, 11},
    {"reply of 2 bytes", kBarA, 0x4000, false, 0, 2, 11},
    {"reply of 8 bytes", kBarA, 0x4000, false, 0, 8, 11},
    {"no such BAR", 0xE0000000, 0x4000, false, 0, 0, 11},
};

TEST_F(Windows, MappingFailures) {
    for (const MapCase& c : kMapCases) {
        SCOPED_TRACE(c.what);
        // Settings from the previous case would otherwise carry over, and a left-over driver
        // failure would hide the reply-length cases.
        driver.failWith.clear();
        driver.replyBytes.clear();
        if (c.failWith) driver.failWith[IOCTL_HXDG_MAP_MMIO] = c.failWith;
        if (c.replyBytes) driver.replyBytes[IOCTL_HXDG_MAP_MMIO] = c.replyBytes;
        uint32_t address = 0x1234;
        EXPECT_EQ(HxDgInitMMIO(h, 0, 0, 2, c.bar, c.size, c.nullOut ? nullptr : &address), c.result);
        EXPECT_EQ(HxDgGetLastError(h), c.result);
        EXPECT_EQ(address, 0x1234u) << "the caller's address is left as it was";
        uint32_t v = 0;
        EXPECT_EQ(HxDgReadRegisterU32(h, 0, &v), 13u) << "no window was recorded";
    }
}

// The window's address no longer leads to a mapped window (the mapping went
// away behind the session's back): the access is refused, never made.
TEST_F(Windows, AccessToAWindowThatIsNoLongerMappedGives11) {
    uint32_t a = map(2, kBarA, 0x4000);
    regsA().mmioWrite(0x10, 4, 0x01020304);
    // Goes past the library, so the session still lists the window. That is why the accesses give
    // 11 and not 13, the result when no listed window holds the offset.
    ASSERT_TRUE(plat::mmioUnmapWindow(a));
    uint32_t v = 0x55AA55AA;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x10, &v), 11u);
    EXPECT_EQ(v, 0x55AA55AAu);
    HxDgWriteRegisterU32(h, 0x10, 0xFFFFFFFF);
    EXPECT_EQ(HxDgGetLastError(h), 11u);
    // Read from the storage directly, since the library can no longer reach it.
    EXPECT_EQ(regsA().mmioRead(0x10, 4), 0x01020304u);
}

TEST_F(Windows, InvalidHandleStoresNothing) {
    uint32_t address = 0;
    EXPECT_EQ(HxDgInitMMIO(h + 99, 0, 0, 2, kBarA, 0x4000, &address), 4u);
    EXPECT_EQ(HxDgReleaseMMIO(h + 99, address), 4u);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(h + 99, 0, &v), 4u);
    // The failures belong to no session, so the valid session's last error stays 0.
    EXPECT_EQ(HxDgGetLastError(h), 0u);
    // The handle is checked before anything is sent to the driver.
    EXPECT_EQ(driver.counts[IOCTL_HXDG_MAP_MMIO], 0);
}

}  // namespace

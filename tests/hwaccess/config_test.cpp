// Configuration space requests: the record sent, the bytes handed back, and
// the checks and failures.
#include <cstring>

#include "platform/winerr.h"
#include "testmachine.h"

namespace {

// Two functions of one device, on bus 2, that differ in their device ids, so a request that
// reaches the wrong one shows up in the value read. Function 0 goes in first because the tests
// look at its bytes through driver.functions[0].
class Config : public HwAccessTest {
protected:
    void SetUp() override {
        HwAccessTest::SetUp();
        driver.functions.push_back(makeFunction(2, 1, 0, 0x1D5A, 0x4320, 0, 0x1D5A, 0x0001, 0xF0000000));
        driver.functions.push_back(makeFunction(2, 1, 1, 0x1D5A, 0x4321, 0, 0x1D5A, 0x0001, 0xF0100000));
        openSession();
    }
};

TEST_F(Config, ReadOfTheDeviceIdAddressesFunctionZero) {
    uint16_t id = 0;
    ASSERT_EQ(HxDgPCIReadConfigData(2, 1, 0x02, &id, 2), 0u);
    EXPECT_EQ(id, 0x4320);
    ASSERT_EQ(driver.configLog.size(), 1u);
    // The record packs the function above the five device bits: 1 is device 1, function 0, while
    // function 1 would be 1 | 1 << 5 = 0x21.
    EXPECT_EQ(driver.configLog[0].device, 1u);
    EXPECT_EQ(driver.configLog[0].offset, 0x02u);
    EXPECT_EQ(driver.configLog[0].length, 2u);
}

TEST_F(Config, WriteStoresTheBytesAndHandsBackTheReply) {
    uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_EQ(HxDgPCIWriteConfigData(2, 1, 0x40, bytes, 3), 0u);
    EXPECT_EQ(driver.functions[0].config[0x40], 0x11);
    EXPECT_EQ(driver.functions[0].config[0x42], 0x33);
    EXPECT_EQ(driver.functions[0].config[0x43], 0x00) << "only Length bytes are written";
    // Byte 3 lies past Length = 3, so the caller's copy has to keep its value.
    EXPECT_EQ(bytes[3], 0x44);
}

// One row drives both a read and a write; requests is the count expected for each of the two
// codes.
struct LengthCase {
    uint32_t length;
    bool nullBuffer;
    uint32_t result;
    int requests;
};

// 4 and 5 sit on either side of the limit. 0xFFFFFFFF would pass as -1 if the length were compared
// as a signed number.
const LengthCase kLengths[] = {
    {0, false, 0, 1}, {1, false, 0, 1}, {4, false, 0, 1},
    {5, false, 17, 0}, {0xFFFFFFFF, false, 17, 0}, {2, true, 17, 0},
};

TEST_F(Config, LengthAndBufferChecks) {
    for (const LengthCase& c : kLengths) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << (c.nullBuffer ? " null buffer" : ""));
        // Only the counts start afresh for each row. The configuration bytes carry over, and the
        // checks after the loop rely on that.
        driver.counts.clear();
        uint8_t readBuf[8], writeBuf[8];
        std::memset(readBuf, 0xEE, sizeof readBuf);
        // The fill byte tells which row wrote: length 4 leaves 0x34, and a refused length 5 would
        // have left 0x35.
        std::memset(writeBuf, uint8_t(0x30 + c.length), sizeof writeBuf);
        EXPECT_EQ(HxDgPCIReadConfigData(2, 1, 0, c.nullBuffer ? nullptr : readBuf, c.length), c.result);
        EXPECT_EQ(HxDgPCIWriteConfigData(2, 1, 0x40, c.nullBuffer ? nullptr : writeBuf, c.length), c.result);
        EXPECT_EQ(driver.counts[IOCTL_HXDG_PCI_READ_CONFIG], c.requests);
        EXPECT_EQ(driver.counts[IOCTL_HXDG_PCI_WRITE_CONFIG], c.requests);
        if (c.length == 0) {
            EXPECT_EQ(readBuf[0], 0xEE) << "nothing read";
        }
    }
    // Writes of 0, 1 and 4 bytes went through, in that order; the refused ones did not.
    EXPECT_EQ(driver.functions[0].config[0x40], 0x34);
    // Offset 0x43 is the fourth byte, which only the 4-byte write reaches; 0x44 would change only
    // if a fifth byte were written.
    EXPECT_EQ(driver.functions[0].config[0x43], 0x34);
    EXPECT_EQ(driver.functions[0].config[0x44], 0x00);
}

TEST_F(Config, ReplyOfAnotherSizeIsAnInternalError) {
    // The fake carries out the request and fills the record as usual; only the reported byte count
    // is replaced, so that count alone has to cause the 3.
    for (uint32_t bytes : {0u, 16u, 19u, 21u}) {
        driver.replyBytes[IOCTL_HXDG_PCI_READ_CONFIG] = bytes;
        driver.replyBytes[IOCTL_HXDG_PCI_WRITE_CONFIG] = bytes;
        uint16_t v = 0x7777;
        EXPECT_EQ(HxDgPCIReadConfigData(2, 1, 0, &v, 2), 3u) << bytes;
        EXPECT_EQ(v, 0x7777) << "nothing copied from a malformed reply";
        EXPECT_EQ(HxDgPCIWriteConfigData(2, 1, 0x40, &v, 2), 3u) << bytes;
    }
}

TEST_F(Config, DriverFailureIsTheSystemError) {
    uint32_t v = 0;
    EXPECT_EQ(HxDgPCIReadConfigData(7, 7, 0, &v, 4), plat::kErrInvalidParameter) << "no such function";
    // The override covers the write code only and is returned before the fake looks at the
    // request.
    driver.failWith[IOCTL_HXDG_PCI_WRITE_CONFIG] = plat::kErrGenFailure;
    EXPECT_EQ(HxDgPCIWriteConfigData(2, 1, 0x40, &v, 4), plat::kErrGenFailure);
}

}  // namespace

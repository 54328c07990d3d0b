// OID requests through the exported functions to a fake network driver:
// what is sent for each operation, what comes back, and how the driver's
// failures and oversized requests are reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakenetdriver.h"
#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"
#include "platform/devio.h"

namespace {

using namespace hxoid;
using Bytes = std::vector<uint8_t>;

// Stands for any ordinary OID. The set and pre-set operations add their flag bits to it.
constexpr uint32_t kOid = OID_LINK_STATUS;

class OidRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver has to be registered before the open, which gives null for a device that is
        // not there.
        plat::registerDevice("\\Device\\NetX", &driver);
        device = HxOidAccessOpenDevice("NetX");
        ASSERT_NE(device, nullptr);
    }
    // Closes the device while its driver is still registered. The DOS name is removed by hand
    // because closing leaves it defined, and it would otherwise carry over into the next test.
    // After a failed open the handle is null, which the close ignores.
    void TearDown() override {
        HxOidAccessCloseDevice(device);
        plat::unregisterDevice("\\Device\\NetX");
        plat::removeDosName("NetX");
    }
    FakeNetDriver driver;
    HxOidAccessDevice* device = nullptr;
};

TEST_F(OidRequest, GetReturnsTheReplyAndItsLength) {
    driver.answers[OID_MDB_VERSION] = {0x01, 0x00, 0x03, 0x00};
    Bytes buf(16, 0xEE);
    // len carries the room in and the reply's length out: 16 becomes 4 here.
    uint32_t len = 16;
    ASSERT_EQ(HxOidAccessGetOid(device, OID_MDB_VERSION, buf.data(), &len), HXOIDACCESS_SUCCESS);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), Bytes({0x01, 0x00, 0x03, 0x00}));
    EXPECT_EQ(Bytes(buf.begin() + 4, buf.end()), Bytes(12, 0xEE)) << "bytes beyond the reply touched";
    ASSERT_EQ(driver.sent.size(), 1u);
    EXPECT_EQ(driver.sent[0].code, IOCTL_NDIS_QUERY_GLOBAL_STATS);
    EXPECT_EQ(driver.sent[0].oid, OID_MDB_VERSION);
    EXPECT_EQ(driver.sent[0].outLen, 16u);
}

TEST_F(OidRequest, GetOfAnyAnsweredOidSucceedsWithZero) {
    driver.answers[0xFF020300] = {9};
    uint8_t buf[4] = {};
    uint32_t len = sizeof buf;
    EXPECT_EQ(HxOidAccessGetOid(device, 0xFF020300, buf, &len), HXOIDACCESS_SUCCESS);
    EXPECT_EQ(len, 1u);
}

using SingleOp = HxOidAccessResult (*)(HxOidAccessDevice*, uint32_t, void*, uint32_t*);
using FullOp = HxOidAccessResult (*)(HxOidAccessDevice*, void*, uint32_t*);

// Lets one loop drive both function signatures. op and oidSent are what the driver must see, and
// copiesBack says whether the reply reaches the caller's buffer.
struct OpCase {
    const char* what;
    SingleOp single;  // one of the two is set
    FullOp full;
    uint32_t op;       // the request block's operation
    uint32_t oidSent;
    bool copiesBack;
};

// Set and pre-set copy the reply back just as get does, so a caller's value can be overwritten by
// a successful store.
const OpCase kOps[] = {
    {"get", HxOidAccessGetOid, nullptr, 1, kOid, true},
    {"set", HxOidAccessSetOid, nullptr, 2, kOid | kOidFlagSet, true},
    {"pre-set", HxOidAccessPreSetOid, nullptr, 3, kOid | kOidFlagPreSet, true},
    // The full-record requests: one OID, no flag bit, no reply copied back.
    {"full get", nullptr, HxOidAccessGetFullMibStruct, 4, 0xFFFFFFFF, false},
    {"full set", nullptr, HxOidAccessSetFullMibStruct, 5, 0xFFFFFFFF, false},
    {"full pre-set", nullptr, HxOidAccessPreSetFullMibStruct, 6, 0xFFFFFFFF, false},
};

// The full-record functions take no OID, so kOid goes unused for them.
HxOidAccessResult run(const OpCase& op, HxOidAccessDevice* dev, void* buf, uint32_t* len) {
    return op.single ? op.single(dev, kOid, buf, len) : op.full(dev, buf, len);
}

TEST_F(OidRequest, EachOperationSendsItsFlagAndTheCallersValue) {
    const Bytes reply = {0x11, 0x22, 0x33};
    for (const OpCase& op : kOps) {
        SCOPED_TRACE(op.what);
        driver.sent.clear();
        driver.answers.clear();
        // The fake driver looks its answers up by the OID with its flag bits, so a request with a
        // wrong flag finds nothing and fails. Clearing the table first keeps an earlier
        // operation's answer from standing in.
        driver.answers[op.oidSent] = reply;
        Bytes value = {1, 2, 3, 4, 5, 6, 7, 8};
        Bytes buf = value;
        uint32_t len = uint32_t(buf.size());
        ASSERT_EQ(run(op, device, buf.data(), &len), HXOIDACCESS_SUCCESS);
        ASSERT_EQ(driver.sent.size(), 1u);
        EXPECT_EQ(driver.sent[0].oid, op.oidSent);
        EXPECT_EQ(driver.sent[0].op, op.op);
        EXPECT_EQ(driver.sent[0].outLen, value.size());
        EXPECT_EQ(driver.sent[0].value, value) << "the value travels in the output area";
        // The length is the reply's 3 bytes even for the full-record operations, whose buffer
        // keeps the caller's 8 bytes unchanged.
        EXPECT_EQ(len, reply.size());
        Bytes expected = value;
        // Only the reply's length is overwritten: 11 22 33, then the caller's 4 to 8.
        if (op.copiesBack) std::copy(reply.begin(), reply.end(), expected.begin());
        EXPECT_EQ(buf, expected);
    }
}

TEST_F(OidRequest, DriverFailuresMapToResultsAndLeaveTheBufferAlone) {
    const struct {
        uint32_t error;
        HxOidAccessResult result;
    } cases[] = {
        {plat::kErrMoreData, HXOIDACCESS_BUFFER_TOO_SMALL},
        {plat::kErrInvalidParameter, HXOIDACCESS_INVALID_OID},
        {plat::kErrGenFailure, HXOIDACCESS_GEN_FAILURE},
        {plat::kErrAccessDenied, HXOIDACCESS_DRIVER_FAILURE},
        {plat::kErrNotFound, HXOIDACCESS_DRIVER_FAILURE},
    };
    // failWith is looked at before the answers, so this entry is never used for a reply; it rules
    // out a missing answer as the cause of the failure.
    driver.answers[kOid] = {1, 2};
    for (const auto& c : cases) {
        for (const OpCase& op : kOps) {
            SCOPED_TRACE(std::string(op.what) + " failing with " + std::to_string(c.error));
            driver.failWith = c.error;
            Bytes buf(8, 0xEE);
            uint32_t len = 8;
            EXPECT_EQ(run(op, device, buf.data(), &len), c.result);
            EXPECT_EQ(len, 0u);
            // The fake driver has filled its output area with 0xA5 by now. The surviving 0xEE
            // shows that the caller's buffer was not the area handed to the driver, or was not
            // copied to after a failure.
            EXPECT_EQ(buf, Bytes(8, 0xEE));
        }
    }
}

TEST_F(OidRequest, ReplyLongerThanTheBufferIsMoreData) {
    // The driver itself finds that 20 bytes do not fit in 16 and fails with kErrMoreData, so this
    // reaches the same result through a real reply instead of failWith.
    driver.answers[kOid] = Bytes(20, 1);
    Bytes buf(16, 0xEE);
    uint32_t len = 16;
    EXPECT_EQ(HxOidAccessGetOid(device, kOid, buf.data(), &len), HXOIDACCESS_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(buf, Bytes(16, 0xEE));
}

TEST_F(OidRequest, DriverThatThrowsIsADriverFailure) {
    // The driver scribbles over its output area and then throws. The exception must end inside the
    // library and be reported as a driver failure, with the same zero length and untouched buffer
    // as an ordinary error.
    driver.throws = true;
    for (const OpCase& op : kOps) {
        SCOPED_TRACE(op.what);
        Bytes buf(8, 0xEE);
        uint32_t len = 8;
        EXPECT_EQ(run(op, device, buf.data(), &len), HXOIDACCESS_DRIVER_FAILURE);
        EXPECT_EQ(len, 0u);
        EXPECT_EQ(buf, Bytes(8, 0xEE));
    }
}

TEST_F(OidRequest, DriverOverstatingItsReplyCannotOverrunTheBuffer) {
    driver.answers[kOid] = Bytes(8, 1);
    // The driver writes 8 bytes but reports 8 + 100 = 108. Taken at its word, the library would
    // copy far past the 8 bytes offered, so both the length and the copy have to be held to the
    // caller's room.
    driver.overstate = 100;
    Bytes buf(16, 0xEE);
    uint32_t len = 8;  // the caller offers 8 bytes of a larger buffer
    ASSERT_EQ(HxOidAccessGetOid(device, kOid, buf.data(), &len), HXOIDACCESS_SUCCESS);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(Bytes(buf.begin() + 8, buf.end()), Bytes(8, 0xEE));
}

TEST_F(OidRequest, RequestsLargerThanTheRequestBlockAreRefusedUnsent) {
    driver.answers[kOid] = {1};
    driver.answers[0xFFFFFFFF] = {1};
    Bytes buf(23001, 0);
    for (const OpCase& op : kOps) {
        SCOPED_TRACE(op.what);
        driver.sent.clear();
        uint32_t len = 23001;
        // One byte over the limit is refused by the library itself, before the driver sees
        // anything, and the length is still set to 0.
        EXPECT_EQ(run(op, device, buf.data(), &len), HXOIDACCESS_BUFFER_TOO_SMALL);
        EXPECT_EQ(len, 0u);
        EXPECT_TRUE(driver.sent.empty());

        len = 23000;  // the largest request the block holds
        // The result is left unchecked on purpose: set and pre-set send flagged OIDs for which no
        // answer is stored, so they fail in the driver. What counts is that a request of this size
        // is sent at all. len has to be set again because the refused call cleared it.
        run(op, device, buf.data(), &len);
        ASSERT_EQ(driver.sent.size(), 1u);
        EXPECT_EQ(driver.sent[0].outLen, 23000u);
    }
}

TEST_F(OidRequest, NullArgumentsSendNothing) {
    uint8_t buf[4];
    uint32_t len = 4;
    for (const OpCase& op : kOps) {
        SCOPED_TRACE(op.what);
        // Each call leaves out one argument and keeps the others valid; the check after the loop
        // then covers all of them at once.
        EXPECT_EQ(run(op, nullptr, buf, &len), HXOIDACCESS_NULL_ARGUMENT);
        EXPECT_EQ(run(op, device, nullptr, &len), HXOIDACCESS_NULL_ARGUMENT);
        EXPECT_EQ(run(op, device, buf, nullptr), HXOIDACCESS_NULL_ARGUMENT);
    }
    EXPECT_TRUE(driver.sent.empty());
}

// Opening: the DOS name, the Path field's limit, and drivers that are not there.
class OpenDevice : public ::testing::Test {
protected:
    // Undoes every name passed to add, whether or not the test got as far as opening it.
    void TearDown() override {
        for (const std::string& n : names) {
            plat::unregisterDevice(("\\Device\\" + n).c_str());
            plat::removeDosName(n.c_str());
        }
    }
    // Registers the driver only, without a DOS name, so that a test can see whether the open
    // defines one or finds one already there.
    void add(const std::string& name, FakeNetDriver* dev) {
        names.push_back(name);
        plat::registerDevice(("\\Device\\" + name).c_str(), dev);
    }
    std::vector<std::string> names;
};

TEST_F(OpenDevice, DefinesTheDosNameAndLeavesItDefined) {
    FakeNetDriver dev;
    add("NetA", &dev);
    HxOidAccessDevice* d = HxOidAccessOpenDevice("NetA");
    ASSERT_NE(d, nullptr);
    HxOidAccessCloseDevice(d);
    std::string target;
    // Asked after the close, so it shows that the name outlives the handle.
    ASSERT_EQ(plat::queryDosName("NetA", &target), 0u);
    EXPECT_EQ(target, "\\Device\\NetA");
}

TEST_F(OpenDevice, KeepsADosNameThatIsAlreadyDefined) {
    FakeNetDriver named, other;
    add("NetA", &named);
    add("Elsewhere", &other);
    // Has to come before the open, which defines a name only when there is none yet.
    plat::defineDosName("NetA", "\\Device\\Elsewhere");
    HxOidAccessDevice* d = HxOidAccessOpenDevice("NetA");
    ASSERT_NE(d, nullptr);
    uint8_t buf[4];
    uint32_t len = 4;
    // The result does not matter, as neither driver has an answer. The request is sent only to see
    // which of the two receives it.
    HxOidAccessGetOid(d, kOid, buf, &len);
    HxOidAccessCloseDevice(d);
    EXPECT_EQ(other.sent.size(), 1u) << "the request should reach the device the DOS name points to";
    EXPECT_TRUE(named.sent.empty());
    std::string target;
    plat::queryDosName("NetA", &target);
    EXPECT_EQ(target, "\\Device\\Elsewhere");
}

TEST_F(OpenDevice, NamesUpToWhatPathHoldsOpen) {
    FakeNetDriver fits, tooLong;
    const std::string name59(59, 'n'), name60(60, 'm');
    // Both names are registered, so the longer one can only be refused for its length and not for
    // a missing driver.
    add(name59, &fits);
    add(name60, &tooLong);
    HxOidAccessDevice* d = HxOidAccessOpenDevice(name59.c_str());
    EXPECT_NE(d, nullptr);
    HxOidAccessCloseDevice(d);
    EXPECT_EQ(HxOidAccessOpenDevice(name60.c_str()), nullptr);
    EXPECT_NE(plat::queryDosName(name60.c_str(), nullptr), 0u) << "a refused name is not defined";
}

TEST_F(OpenDevice, MissingDriverOrNullNameGivesNull) {
    EXPECT_EQ(HxOidAccessOpenDevice(nullptr), nullptr);
    EXPECT_EQ(HxOidAccessOpenDevice("NoSuchNet"), nullptr);
    // Has TearDown remove the DOS name in case the failed open left one behind.
    names.push_back("NoSuchNet");
    HxOidAccessCloseDevice(nullptr);  // ignored
}

}  // namespace

// The default machine as the two access libraries see it: every function of
// the description in the scan with its ids, slot and listing; every listed
// adapter in the network-adapter enumeration; and the network drivers'
// single-OID answers equal to what the full record holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hwaccess.h"
#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"
#include "sim/description.h"
#include "sim/sim.h"

namespace {

// Every test boots the machine of data/machine.json and then takes its expected values from the
// same parsed description, so the checks follow the data file when adapters are added, removed or
// changed there.
class DefaultMachine : public ::testing::Test {
protected:
    void SetUp() override { sim::bootFromFile(NP_SOURCE_DIR "/data/machine.json"); }
    const sim::MachineDesc& desc() { return sim::description(); }
};

// What the scan has to show for one described adapter. Bus, device and function pick the scan
// entry; the remaining fields are compared with it.
struct Expected {
    uint32_t bus, device, function;
    uint16_t vendor, deviceId;
    int slot;  // -1: no routing-table entry
    bool listed;
};

TEST_F(DefaultMachine, ScanShowsEveryDescribedFunctionWithItsSlotAndListing) {
    // The optional slot is read only when it is set: a slot of 5 becomes 5, an absent one becomes
    // -1.
    std::vector<Expected> want;
    for (const auto& a : desc().adapters)
        want.push_back({a.loc.bus, a.loc.device, a.loc.function, a.vendorId, a.deviceId,
                        a.slot ? int(*a.slot) : -1, a.listed});
    HxDgHandle h = 0;
    ASSERT_EQ(HxDgInit(&h), 0u);
    int count = HxDgPCIScan();
    // The scan counts the description's other devices along with its adapters, so count may be
    // larger than want.size().
    ASSERT_EQ(count, int(desc().adapters.size() + desc().devices.size()));
    size_t seen = 0;
    for (int i = 0; i < count; ++i) {
        HxDgPCIScanEntry e{};
        uint32_t rc = HxDgPCIScanGetEntry(uint32_t(i), &e);
        // Both codes mean the entry was filled in and can be compared. Which of the two is right
        // depends on the listing and is checked once the adapter is matched; for a device that is
        // no adapter this is the only check.
        ASSERT_TRUE(rc == 0 || rc == 15) << "entry " << i << " gave " << rc;
        for (const Expected& w : want) {
            if (w.bus != e.Bus || w.device != e.Device || w.function != e.Function) continue;
            // Counts matches, not scan entries, because a device that is no adapter has no row in
            // want.
            ++seen;
            SCOPED_TRACE(std::to_string(w.bus) + ":" + std::to_string(w.device));
            EXPECT_EQ(e.VendorId, w.vendor);
            EXPECT_EQ(e.DeviceId, w.deviceId);
            EXPECT_EQ(rc, w.listed ? 0u : 15u);
            // An unlisted adapter still has its ids checked above, but nothing is required of its
            // slot.
            if (w.listed) {
                EXPECT_EQ(e.Slot, w.slot);
            }
        }
    }
    EXPECT_EQ(seen, want.size()) << "an adapter of the description is missing from the scan";
    EXPECT_EQ(HxDgDeinit(h), 0u);
}

// Checks both directions: each listed adapter has to be found by its position, and the equal
// counts at the end leave no room for an extra entry.
TEST_F(DefaultMachine, EnumerationListsEveryListedAdapterWithItsInstanceId) {
    std::vector<HxOidAccessAdapter> list(200);
    int n = HxOidAccessEnumerate(list.data(), int(list.size()));
    size_t listed = 0;
    for (const auto& a : desc().adapters) {
        if (!a.listed) continue;
        ++listed;
        bool found = false;
        for (int i = 0; i < n; ++i) {
            // The match uses bus and device only; the function number is not compared.
            if (list[i].Bus != a.loc.bus || list[i].Device != a.loc.device) continue;
            found = true;
            EXPECT_EQ(std::string(list[i].NetCfgInstanceId), a.instanceId) << a.name;
        }
        EXPECT_TRUE(found) << a.name << " is not enumerated";
    }
    // A negative n also fails here: the inner loop finds nothing and the cast turns n into a huge
    // size_t.
    EXPECT_EQ(size_t(n), listed);
}

// Rows the driver answers itself rather than from a region of the record.
bool answeredByTheDriver(uint32_t oid) {
    return oid == hxoid::OID_MDB_VERSION || oid == hxoid::OID_SUPPORTED_LIST ||
           oid == hxoid::OID_802_3_PERMANENT_ADDRESS || oid == hxoid::OID_802_3_CURRENT_ADDRESS ||
           oid == hxoid::OID_ALL_DATA;
}

TEST_F(DefaultMachine, SingleOidAnswersAgreeWithTheFullRecord) {
    std::vector<HxOidAccessAdapter> list(200);
    int n = HxOidAccessEnumerate(list.data(), int(list.size()));
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        HxOidAccessDevice* dev = HxOidAccessOpenDevice(list[i].DeviceName);
        ASSERT_NE(dev, nullptr) << list[i].DeviceName;
        // The record is read once per adapter and serves all rows of the table. The comparison
        // therefore relies on values standing still between this read and the single requests; a
        // counter that moved in between would show as a mismatch.
        std::vector<uint8_t> mib(hxoid::kFullMibSize);
        uint32_t mibLen = uint32_t(mib.size());
        ASSERT_EQ(HxOidAccessGetOid(dev, hxoid::OID_ALL_DATA, mib.data(), &mibLen), 0);
        ASSERT_EQ(mibLen, hxoid::kFullMibSize);
        for (const auto& row : hxoid::HxOidAccessOidTable) {
            if (row.CopyRule == hxoid::Copy::None || answeredByTheDriver(row.Oid)) continue;
            SCOPED_TRACE(std::string(list[i].DeviceName) + " " + row.Name);
            // The lengths go in as the room in the buffers and come back as the size of the
            // answer, so both are set up anew for each row.
            std::vector<uint8_t> single(4096), picked(4096);
            uint32_t singleLen = uint32_t(single.size()), pickedLen = uint32_t(picked.size());
            // A copy for each row, because the length is passed by pointer and mibLen has to stay
            // intact for the next one.
            uint32_t recLen = mibLen;
            ASSERT_EQ(HxOidAccessGetOid(dev, row.Oid, single.data(), &singleLen), 0);
            ASSERT_EQ(HxOidAccessGetOidFromFullMibStruct(row.Oid, picked.data(), &pickedLen, mib.data(), &recLen), 0);
            // The sizes have to agree first, since the comparison below covers singleLen bytes of
            // both buffers.
            ASSERT_EQ(singleLen, pickedLen);
            EXPECT_EQ(0, std::memcmp(single.data(), picked.data(), singleLen));
        }
        HxOidAccessCloseDevice(dev);
    }
}

// The same value goes through the pre-set and then the set, with the MTU read back after each: the
// first has to leave it alone, the second has to raise it.
TEST_F(DefaultMachine, SetChangesAWritableOidAndPreSetOnlyChecks) {
    std::vector<HxOidAccessAdapter> list(200);
    ASSERT_GT(HxOidAccessEnumerate(list.data(), int(list.size())), 0);
    HxOidAccessDevice* dev = HxOidAccessOpenDevice(list[0].DeviceName);
    ASSERT_NE(dev, nullptr);
    // Asks the driver each time, so the checks see its present state and not a remembered value.
    auto mtu = [&] {
        uint32_t v = 0, len = 4;
        EXPECT_EQ(HxOidAccessGetOid(dev, hxoid::OID_MTU, &v, &len), 0);
        EXPECT_EQ(len, 4u);
        return v;
    };
    uint32_t before = mtu();
    // The value must differ from the current one, or a pre-set that wrote it would go unnoticed.
    // An MTU of 1500, for example, would be asked to become 2000.
    uint32_t value = before + 500, len = 4;
    ASSERT_EQ(HxOidAccessPreSetOid(dev, hxoid::OID_MTU, &value, &len), 0);
    EXPECT_EQ(mtu(), before);
    // Set again because the pre-set received len by pointer and may have changed it.
    len = 4;
    ASSERT_EQ(HxOidAccessSetOid(dev, hxoid::OID_MTU, &value, &len), 0);
    EXPECT_EQ(mtu(), before + 500);
    uint8_t pmd = 1;
    len = 1;
    EXPECT_EQ(HxOidAccessSetOid(dev, hxoid::OID_PMD, &pmd, &len), 2) << "a read-only OID is refused";
    HxOidAccessCloseDevice(dev);
}

// The three full-record requests reach the driver under one OID and are
// told apart there: the pre-set only checks, the set takes the record's
// settings over; none hands the reply back, the length says what came.
TEST_F(DefaultMachine, FullRecordRequestsAreToldApartByTheirOperation) {
    std::vector<HxOidAccessAdapter> list(200);
    ASSERT_GT(HxOidAccessEnumerate(list.data(), int(list.size())), 0);
    HxOidAccessDevice* dev = HxOidAccessOpenDevice(list[0].DeviceName);
    ASSERT_NE(dev, nullptr);
    // Reads the driver's record through the plain OID request, which does fill the buffer. The
    // full-record get tested below hands nothing back and could not serve for this.
    auto record = [&] {
        std::vector<uint8_t> mib(hxoid::kFullMibSize);
        uint32_t len = uint32_t(mib.size());
        EXPECT_EQ(HxOidAccessGetOid(dev, hxoid::OID_ALL_DATA, mib.data(), &len), 0);
        return mib;
    };
    // Picks the MTU out of a record in memory without asking the driver, so it works on saved
    // copies as well.
    auto mtuOf = [](const std::vector<uint8_t>& mib) {
        uint32_t v = 0, len = 4, mibLen = uint32_t(mib.size());
        EXPECT_EQ(HxOidAccessGetOidFromFullMibStruct(hxoid::OID_MTU, &v, &len, mib.data(), &mibLen), 0);
        return v;
    };
    const std::vector<uint8_t> before = record();
    std::vector<uint8_t> changed = before;
    uint32_t mtu = mtuOf(before) + 500, len = 4, mibLen = uint32_t(changed.size());
    // Edits the local copy only; the driver learns of the new MTU when the record is sent to it.
    ASSERT_EQ(HxOidAccessSetOidInFullMibStruct(hxoid::OID_MTU, changed.data(), &mibLen, &mtu, &len), 0);

    // The requests work on a copy so that changed stays as the reference for the comparison after
    // the set.
    std::vector<uint8_t> buf = changed;
    len = uint32_t(buf.size());
    ASSERT_EQ(HxOidAccessPreSetFullMibStruct(dev, buf.data(), &len), 0);
    EXPECT_EQ(len, hxoid::kFullMibSize);
    EXPECT_EQ(mtuOf(record()), mtuOf(before)) << "a pre-set changed the driver's record";

    // The 0xEE fill makes a write visible: a reply copied into the buffer would break the
    // comparison below, while len still has to report the full size.
    std::vector<uint8_t> got(hxoid::kFullMibSize, 0xEE);
    len = uint32_t(got.size());
    ASSERT_EQ(HxOidAccessGetFullMibStruct(dev, got.data(), &len), 0);
    EXPECT_EQ(len, hxoid::kFullMibSize);
    EXPECT_EQ(got, std::vector<uint8_t>(hxoid::kFullMibSize, 0xEE)) << "the get copied a reply back";

    len = uint32_t(buf.size());
    ASSERT_EQ(HxOidAccessSetFullMibStruct(dev, buf.data(), &len), 0);
    EXPECT_EQ(len, hxoid::kFullMibSize);
    // The same buffer went through the pre-set before, so this comparison covers both requests.
    EXPECT_EQ(buf, changed) << "the set copied a reply back";
    EXPECT_EQ(mtuOf(record()), mtu);
    HxOidAccessCloseDevice(dev);
}

// A bad default description met while a session starts (the shared section
// locked) stops the process with its message instead of hanging in the
// libraries' unload steps.
TEST(DefaultMachineDeathTest, BadDescriptionDuringSessionStartStopsWithStatus2) {
    // In this style the child process runs the test binary afresh up to this statement, so it does
    // not inherit threads or library state from tests that ran before. The environment change
    // stays in the child too. The case uses no fixture because booting a good description first
    // would defeat it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("NICPROBE_MACHINE", "/nonexistent/machine.json", 1);
            HxDgHandle h{};
            HxDgInit(&h);
        },
        ::testing::ExitedWithCode(2), "/nonexistent/machine.json");
}

}  // namespace

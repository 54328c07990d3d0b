// Adapter enumeration over device nodes, registry values and fake network
// drivers set up per case: which adapters qualify, what their entries hold,
// and how the location text is read.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fakenetdriver.h"
#include "oidaccess/hxoidenum.h"
#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"
#include "platform/devinst.h"
#include "platform/devio.h"
#include "platform/registry.h"

namespace {

using namespace hxoid;

// Ends in a backslash so that a node's driver key can follow directly.
constexpr char kClassKey[] = "SYSTEM\\CurrentControlSet\\Control\\Class\\";

// The defaults describe an adapter that qualifies, so a case changes just the property it is about
// and a missing entry can be traced to that property.
struct AdapterSetup {
    std::string name;  // device object name after "\Device\"
    uint32_t mdbVersion = kMdbVersion;  // 0: the driver does not answer MDB_VERSION
    std::string location = "PCI bus 3, device 0, function 0";
    std::string instanceId = "{11111111-2222-3333-4444-555555555555}";
    // A false flag leaves the node's object name or driver key empty, or the registry value
    // unwritten; everything else is still set up.
    bool hasPdo = true, hasInstanceId = true, hasDriverKey = true;
    const char* classGuid = plat::kClassNet;
    const char* enumerator = "PCI";
    bool present = true;
};

AdapterSetup adapter(const std::string& name) {
    AdapterSetup a;
    a.name = name;
    return a;
}

// Applies change to an otherwise qualifying adapter, which keeps each case's difference visible in
// the table.
template <typename F>
AdapterSetup adapter(const std::string& name, F change) {
    AdapterSetup a = adapter(name);
    change(a);
    return a;
}

// Device nodes, registry and registered devices live outside the fixture object, so they are
// cleared before and after each test. The fixture owns the fake drivers and keeps them alive while
// they are registered.
class Enumerate : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clearDevNodes();
        plat::regClear();
    }
    void TearDown() override {
        for (const AdapterSetup& a : added) {
            plat::unregisterDevice(("\\Device\\" + a.name).c_str());
            plat::removeDosName(a.name.c_str());
        }
        plat::clearDevNodes();
        plat::regClear();
    }

    // Gives a fresh start within one test. TearDown has to run first: it walks added to unregister
    // the devices, and only then may the drivers they point to be destroyed.
    void reset() {
        TearDown();
        added.clear();
        drivers.clear();
    }

    // Sets up the three places the enumeration draws on: a registered driver, a device node and
    // the instance id in the registry.
    void install(const AdapterSetup& a) {
        added.push_back(a);
        // Held by pointer because the address is registered below and has to stay valid when the
        // vector grows with the next adapter.
        drivers.push_back(std::make_unique<FakeNetDriver>());
        FakeNetDriver& drv = *drivers.back();
        if (a.mdbVersion) {
            uint32_t v = a.mdbVersion;
            // The answer is the version's four bytes, lowest first: 0x00030002 becomes 02 00 03
            // 00.
            drv.answers[OID_MDB_VERSION] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        }
        // Registered even when the node gets no object name, so in that case the missing name
        // alone keeps the adapter out.
        plat::registerDevice(("\\Device\\" + a.name).c_str(), &drv);

        // Numbers the driver keys by order of installation, padded to four digits: the first
        // adapter gets 0001, the twelfth 0012. The padding holds for up to 9999 adapters; beyond
        // that the subtraction would wrap.
        std::string instance = std::to_string(added.size());
        instance.insert(0, 4 - instance.size(), '0');
        std::string driverKey = std::string(plat::kClassNet) + "\\" + instance;
        plat::DevNode node;
        node.classGuid = a.classGuid;
        node.enumerator = a.enumerator;
        node.present = a.present;
        node.pdoName = a.hasPdo ? "\\Device\\" + a.name : "";
        node.location = a.location;
        node.driverKey = a.hasDriverKey ? driverKey : "";
        plat::addDevNode(node);
        // Written under the driver key even when the node does not name that key, so the "no
        // driver key" case fails for want of the link and not of the value. The added null
        // character is stored as part of the string data.
        if (a.hasInstanceId)
            plat::regPut(plat::RegRoot::LocalMachine, (kClassKey + driverKey).c_str(), "NetCfgInstanceId",
                         plat::kRegSz, a.instanceId + '\0');
    }

    // Runs parallel to drivers: the entry at an index describes the adapter whose fake driver has
    // the same index there.
    std::vector<AdapterSetup> added;
    std::vector<std::unique_ptr<FakeNetDriver>> drivers;
};

// One row of the table: the adapters installed in order, the limit passed to the enumeration, and
// the names it must list in that order.
struct EnumCase {
    const char* what;
    std::vector<AdapterSetup> adapters;
    int32_t max;
    std::vector<std::string> listed;  // names, in order
};

// One character more than an entry can hold. The case using it also installs an adapter with the
// first character cut off, and those 63 characters must be listed whole.
const std::string kLongId = "{" + std::string(62, 'i') + "}";  // 64 characters

// Several rows put a rejected adapter ahead of a good one, so the enumeration has to go on past
// the rejection instead of stopping. The two length rows mark the limits from both sides: a
// 32-character name is left out and a 31-character one is listed, never a shortened form.
const std::vector<EnumCase>& enumCases() {
    static const std::vector<EnumCase> cases = {
        {"one qualifying adapter", {adapter("NetA")}, 200, {"NetA"}},
        {"driver of another version", {adapter("NetA", [](AdapterSetup& a) { a.mdbVersion = 0x00030002; }),
                                       adapter("NetB")}, 200, {"NetB"}},
        {"driver that does not answer MDB_VERSION", {adapter("NetA", [](AdapterSetup& a) { a.mdbVersion = 0; })},
         200, {}},
        {"no NetCfgInstanceId", {adapter("NetA", [](AdapterSetup& a) { a.hasInstanceId = false; }), adapter("NetB")},
         200, {"NetB"}},
        {"no physical device object name", {adapter("NetA", [](AdapterSetup& a) { a.hasPdo = false; })}, 200, {}},
        {"no driver key", {adapter("NetA", [](AdapterSetup& a) { a.hasDriverKey = false; })}, 200, {}},
        {"no location", {adapter("NetA", [](AdapterSetup& a) { a.location = ""; })}, 200, {}},
        {"max 1 with two qualifying adapters", {adapter("NetA"), adapter("NetB")}, 1, {"NetA"}},
        {"all of several, in node order", {adapter("NetB"), adapter("NetA"), adapter("NetC")}, 200,
         {"NetB", "NetA", "NetC"}},
        {"a node that is not present still counts", {adapter("NetA", [](AdapterSetup& a) { a.present = false; })}, 200,
         {"NetA"}},
        {"other classes and enumerators are not looked at",
         {adapter("NetA", [](AdapterSetup& a) { a.classGuid = plat::kClassNull; }),
          adapter("NetB", [](AdapterSetup& a) { a.enumerator = "ROOT"; })}, 200, {}},
        {"a name DeviceName cannot hold whole", {adapter(std::string(32, 'n')), adapter(std::string(31, 'm'))}, 200,
         {std::string(31, 'm')}},
        {"an instance id NetCfgInstanceId cannot hold whole",
         {adapter("NetA", [](AdapterSetup& a) { a.instanceId = kLongId; }),
          adapter("NetB", [](AdapterSetup& a) { a.instanceId = kLongId.substr(1); })}, 200, {"NetB"}},
    };
    return cases;
}

TEST_F(Enumerate, ListsTheAdaptersWhoseDriverQualifies) {
    for (const EnumCase& c : enumCases()) {
        SCOPED_TRACE(c.what);
        // All rows run in one test and so share the fixture; without this the adapters of earlier
        // rows would be listed again.
        reset();
        for (const AdapterSetup& a : c.adapters) install(a);

        // Has room for 200 entries whatever the row's limit is, so in the row with max 1 it is the
        // limit and not the space that keeps the second adapter out.
        std::vector<HxOidAccessAdapter> list(200);
        int32_t n = HxOidAccessEnumerate(list.data(), c.max);
        // Stops the test on a wrong count, because the loop below uses n to index the expected
        // names.
        ASSERT_EQ(n, int32_t(c.listed.size()));
        for (int32_t i = 0; i < n; ++i) {
            const AdapterSetup* setup = nullptr;
            for (const AdapterSetup& a : c.adapters)
                if (a.name == c.listed[i]) setup = &a;
            ASSERT_NE(setup, nullptr);
            EXPECT_STREQ(list[i].DeviceName, setup->name.c_str());
            EXPECT_STREQ(list[i].NetCfgInstanceId, setup->instanceId.c_str());
            // Bus 3 and device 0 come from the default location text, which the rows that expect
            // an entry leave unchanged.
            EXPECT_EQ(list[i].Bus, 3u);
            EXPECT_EQ(list[i].Device, 0u);
        }
    }
}

TEST_F(Enumerate, EntriesCarryLocationAndInstanceIdOfTheirOwnAdapter) {
    install(adapter("NetA", [](AdapterSetup& a) {
        a.location = "PCI bus 12, device 31, function 7";
        a.instanceId = "{AAAAAAAA-0000-0000-0000-000000000001}";
    }));
    // A location text longer than a first guess at its size.
    install(adapter("NetB", [](AdapterSetup& a) {
        // The padding brings the text to 431 characters. Bus and device stand before it, so the
        // entry comes out right once the long text is fetched at all.
        a.location = "PCI bus 4, device 2, " + std::string(400, ' ') + "function 0";
        a.instanceId = "{BBBBBBBB-0000-0000-0000-000000000002}";
    }));
    HxOidAccessAdapter list[2] = {};
    ASSERT_EQ(HxOidAccessEnumerate(list, 2), 2);
    EXPECT_STREQ(list[0].DeviceName, "NetA");
    EXPECT_EQ(list[0].Bus, 12u);
    EXPECT_EQ(list[0].Device, 31u);
    EXPECT_STREQ(list[0].NetCfgInstanceId, "{AAAAAAAA-0000-0000-0000-000000000001}");
    EXPECT_STREQ(list[1].DeviceName, "NetB");
    EXPECT_EQ(list[1].Bus, 4u);
    EXPECT_EQ(list[1].Device, 2u);
    EXPECT_STREQ(list[1].NetCfgInstanceId, "{BBBBBBBB-0000-0000-0000-000000000002}");
}

TEST_F(Enumerate, NullListAndNonPositiveMax) {
    install(adapter("NetA"));
    HxOidAccessAdapter list[1];
    // The fill shows whether a call that should list nothing wrote to the entry: the first byte
    // must still be 0x5A afterwards.
    std::memset(list, 0x5A, sizeof list);
    EXPECT_EQ(HxOidAccessEnumerate(nullptr, 5), -1);
    EXPECT_EQ(HxOidAccessEnumerate(list, 0), 0);
    EXPECT_EQ(HxOidAccessEnumerate(list, -3), 0);
    EXPECT_EQ(static_cast<unsigned char>(list[0].DeviceName[0]), 0x5A);
    // Although a qualifying adapter is installed, its driver received no request: all three calls
    // returned before asking it for its version.
    EXPECT_TRUE(drivers[0]->sent.empty());
}

// Digits are read as decimal even with leading zeros, so "0255" gives 255 and not the octal 173. A
// third run, the function number, is ignored, and a run that is missing gives 0: "bus 7" yields
// bus 7 and device 0.
TEST(ParseLocation, TakesTheFirstTwoRunsOfDigits) {
    const struct {
        const char* text;
        uint32_t bus, device;
    } cases[] = {
        {"PCI bus 3, device 0, function 0", 3, 0},
        {"PCI bus 12, device 31, function 7", 12, 31},
        {"bus 7", 7, 0},
        {"no numbers here", 0, 0},
        {"", 0, 0},
        {"PCI bus 0255,device 009", 255, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from a value no row expects, so a result of 0 proves that the parser wrote it.
        uint32_t bus = 99, device = 99;
        HxOidAccessParseLocation(c.text, &bus, &device);
        EXPECT_EQ(bus, c.bus);
        EXPECT_EQ(device, c.device);
    }
}

}  // namespace

// What a boot puts into the platform's tables: device nodes, registry values,
// switches, the kernel driver; and a stop with status 2 for a bad default
// description.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/boot.h"
#include "platform/clock.h"
#include "platform/devinst.h"
#include "platform/registry.h"
#include "platform/service.h"
#include "platform/winerr.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

// Any error gives an empty string, so a missing property looks the same as an empty one.
std::string property(int node, plat::DevProperty p) {
    char buf[256];
    uint32_t required = 0;
    return plat::getDevProperty(node, p, buf, sizeof buf, &required) == 0 ? buf : "";
}

// Keeps the order in which the set lists its nodes, so the tests that compare whole vectors check
// the order too. The first index that returns an error ends the list.
std::vector<std::string> locations(const char* cls) {
    plat::DevSet* set = nullptr;
    EXPECT_EQ(plat::getClassDevs(cls, "PCI", false, &set), 0u);
    std::vector<std::string> out;
    int node;
    for (uint32_t i = 0; plat::enumDevSet(set, i, &node) == 0; ++i) out.push_back(property(node, plat::DevProperty::Location));
    plat::destroyDevSet(set);
    return out;
}

// Gives the value's raw bytes, terminating zeros included, which is why the expected strings spell
// them out. A missing key and a missing value give different texts; without a key, the type is
// left untouched.
std::string regValue(const std::string& key, const char* name, uint32_t* type = nullptr) {
    plat::RegKey* k = nullptr;
    if (plat::regOpenKey(plat::RegRoot::LocalMachine, key.c_str(), false, &k) != 0) return "<no key>";
    char buf[512];
    uint32_t size = sizeof buf, t = 0;
    uint32_t e = plat::regQueryValue(k, name, &t, buf, &size);
    plat::regCloseKey(k);
    if (type) *type = t;
    return e == 0 ? std::string(buf, size) : "<no value>";
}

using namespace std::string_literals;

TEST(Boot, AdaptersAreNetworkNodesInBusOrder) {
    simtest::boot();
    EXPECT_EQ(locations(plat::kClassNet),
              (std::vector<std::string>{"PCI bus 0, device 1, function 0", "PCI bus 0, device 2, function 0",
                                        "PCI bus 0, device 6, function 0", "PCI bus 1, device 0, function 0"}));
    // The adapter the device installer does not list has no node.
    EXPECT_EQ(sim::nodeOfAdapter("h1"), -1);
    int g1 = sim::nodeOfAdapter("g1");
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(property(g1, plat::DevProperty::PdoName).rfind("\\Device\\NTPNP_PCI", 0), 0u);
    EXPECT_EQ(property(g1, plat::DevProperty::DriverKey), std::string(plat::kClassNet) + "\\0001");
    EXPECT_TRUE(sim::nodeEnabled("g1"));
}

TEST(Boot, OtherDevicesAreInTheirOwnClasses) {
    simtest::boot();
    // Device 4 appears in both lists, function 0 here and function 1 below: the class belongs to
    // the function, not to the device.
    EXPECT_EQ(locations("{4D36E97D-E325-11CE-BFC1-08002BE10318}"),
              (std::vector<std::string>{"PCI bus 0, device 0, function 0", "PCI bus 0, device 3, function 0",
                                        "PCI bus 0, device 4, function 0"}));
    EXPECT_EQ(locations("{36FC9E60-C465-11CF-8056-444553540000}"),
              (std::vector<std::string>{"PCI bus 0, device 4, function 1"}));
}

TEST(Boot, RegistryHoldsInstanceIdsAndIpSettings) {
    simtest::boot();
    int x1 = sim::nodeOfAdapter("x1");
    // The node's DriverKey property is the path below the Class key, so this follows the link from
    // the device node to its registry entry.
    std::string classKey = "SYSTEM\\CurrentControlSet\\Control\\Class\\" + property(x1, plat::DevProperty::DriverKey);
    EXPECT_EQ(regValue(classKey, "NetCfgInstanceId"), "{6A1F3B20-1001-4C00-9A00-00005A100001}"s + '\0');
    std::string ifs = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Parameters\\Interfaces\\";
    std::string x1If = ifs + "{6A1F3B20-1001-4C00-9A00-00005A100001}";
    std::string g1If = ifs + "{6A1F3B20-1002-4C00-9A00-00005A100002}";
    uint32_t type = 0;
    // A DWORD comes back as four bytes, lowest first: four zeros on x1, where DHCP is off, and 1
    // followed by three zeros on g1.
    EXPECT_EQ(regValue(x1If, "EnableDHCP", &type), std::string(4, '\0'));
    EXPECT_EQ(type, uint32_t(plat::kRegDword));
    // A multi-string ends each entry with a zero and the list with one more. The s suffix is
    // needed, as a string built from the plain literal would stop at the first zero.
    EXPECT_EQ(regValue(x1If, "IPAddress", &type), "127.0.20.1\0\0"s);
    EXPECT_EQ(type, uint32_t(plat::kRegMultiSz));
    EXPECT_EQ(regValue(x1If, "SubnetMask"), "255.0.0.0\0\0"s);
    EXPECT_EQ(regValue(g1If, "EnableDHCP"), "\1\0\0\0"s);
    EXPECT_EQ(regValue(g1If, "DhcpIPAddress", &type), "127.0.21.1\0"s);
    EXPECT_EQ(type, uint32_t(plat::kRegSz));
    EXPECT_EQ(regValue(g1If, "DhcpSubnetMask"), "255.255.0.0\0"s);
    // p1 is not bound to TCP/IP.
    EXPECT_EQ(regValue("SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Linkage", "Bind"),
              "\\Device\\{6A1F3B20-1001-4C00-9A00-00005A100001}\0"
              "\\Device\\{6A1F3B20-1002-4C00-9A00-00005A100002}\0"
              "\\Device\\{6A1F3B20-1004-4C00-9A00-00005A100004}\0\0"s);
}

TEST(Boot, ReplacingTheMachineReplacesItsTables) {
    simtest::boot();
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(simtest::kMachine);
    j["adapters"].erase(0);  // without x1
    j["clock"] = "real";
    simtest::boot(j.dump());
    EXPECT_EQ(locations(plat::kClassNet).size(), 3u);
    EXPECT_EQ(regValue("SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Parameters\\Interfaces\\"
                       "{6A1F3B20-1001-4C00-9A00-00005A100001}", "IPAddress"), "<no key>");
    EXPECT_EQ(plat::clockMode(), plat::ClockMode::Real);
    // Booting the standard description again must also bring back the fast clock.
    simtest::boot();
    EXPECT_EQ(plat::clockMode(), plat::ClockMode::Fast);
}

TEST(Boot, AdministratorRightsFollowTheDescriptionAndTheFault) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(simtest::kMachine);
    j["admin"] = false;
    simtest::boot(j.dump());
    plat::ScManager* m = nullptr;
    EXPECT_EQ(plat::scOpenManager(true, &m), plat::kErrAccessDenied);
    simtest::boot();
    ASSERT_EQ(plat::scOpenManager(true, &m), 0u);
    plat::scCloseManager(m);
    // The fault acts on the running machine without a new boot, and clearing it gives the rights
    // back just as directly.
    sim::setFault("admin.denied", 1);
    EXPECT_EQ(plat::scOpenManager(true, &m), plat::kErrAccessDenied);
    sim::clearFaults();
    ASSERT_EQ(plat::scOpenManager(true, &m), 0u);
    plat::scCloseManager(m);
}

TEST(Boot, MissingKernelDriverCannotStart) {
    simtest::boot();
    sim::setFault("hwaccdrv.missing", 1);
    plat::ScManager* m = nullptr;
    ASSERT_EQ(plat::scOpenManager(true, &m), 0u);
    uint32_t e = plat::scCreateKernelService(m, "hwaccdrv", "/proc/self/exe");
    // The service may already exist from an earlier test in this process. Creating it works in
    // spite of the fault; the missing driver shows only at the start.
    ASSERT_TRUE(e == 0 || e == plat::kErrServiceExists);
    // The result is ignored because the service may not be running. It has to be stopped here so
    // that the start below is a real one.
    plat::scStopService(m, "hwaccdrv");  // started by an earlier test of this process
    EXPECT_EQ(plat::scStartService(m, "hwaccdrv"), plat::kErrFileNotFound);
    sim::clearFault("hwaccdrv.missing");
    EXPECT_EQ(plat::scStartService(m, "hwaccdrv"), 0u);
    plat::scCloseManager(m);
}

TEST(Boot, FaultsAreKnownByName) {
    simtest::boot();
    EXPECT_THROW(sim::setFault("hwaccdrv.nothing", 1), std::invalid_argument);
    // The fault itself is known, but no adapter is called zz.
    EXPECT_THROW(sim::setFault("zz.netdrv.absent", 1), std::invalid_argument);
    sim::setFault("g1.netdrv.absent", 1);
    EXPECT_EQ(sim::faultValue("g1.netdrv.absent"), 1);
    // A new boot starts with the description's faults only, named at the
    // machine or at their adapter.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(simtest::kMachine);
    j["faults"] = {{"hwaccdrv.alloc-fail", 3}};
    // The first adapter is x1, so a fault named here without a prefix is found as
    // x1.netdrv.refuse-set.
    j["adapters"][0]["faults"] = {{"netdrv.refuse-set", 1}};
    simtest::boot(j.dump());
    EXPECT_EQ(sim::faultValue("g1.netdrv.absent"), 0);
    EXPECT_EQ(sim::faultValue("hwaccdrv.alloc-fail"), 3);
    EXPECT_EQ(sim::faultValue("x1.netdrv.refuse-set"), 1);
    // This fault belongs to the whole machine, so naming it at an adapter makes the description
    // invalid and the boot throws.
    j["adapters"][0]["faults"] = {{"admin.denied", 1}};
    EXPECT_THROW(simtest::boot(j.dump()), sim::DescriptionError);
}

TEST(BootDeathTest, BadDefaultDescriptionStopsWithStatus2) {
    // In this style the child process runs the test program anew instead of going on from a fork,
    // so no machine booted by an earlier test is present and ensureMachine has to load the default
    // description. The environment variable is set only in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("NICPROBE_MACHINE", "/nonexistent/machine.json", 1);
            plat::ensureMachine();
        },
        ::testing::ExitedWithCode(2), "/nonexistent/machine.json");
}

}  // namespace

// The library as built, on the simulated machine: the driver service, the
// scan with slots, register windows, configuration space, DMA blocks the
// machine can reach, claims with the network driver's hand-over, and the IP
// settings of a claimed adapter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hwaccess.h"
#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"
#include "platform/devinst.h"
#include "platform/service.h"
#include "platform/winerr.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace {

// Bus 0: host bridge 0:0, adapter "g1" at 0:2 (slot 2, DHCP), adapter "s1" at
// 0:3 (slot 4, static, a network driver without the diagnostics state), "h1"
// at 0:5 that the device installer does not list, a two-function device at
// 0:6 (a bridge and a serial bus controller), "u1" at 0:7 not bound to
// TCP/IP, and a communication device at 0:8 in slot 7. The device installer
// files the host bridge and the 0:6 functions under classes the library does
// not search, so they count as not listed.
const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "ip": {"dhcp": true, "address": "127.0.21.1", "mask": "255.255.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"},
    {"name": "s1", "bus": 0, "device": 3, "slot": 4, "chip": "0xB1", "subsystem": "0x4322",
     "ports": [{"mac": "02:1D:5A:00:00:21"}],
     "ip": {"address": "127.0.22.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A100003}",
     "netdrv": {"diagState": false}},
    {"name": "h1", "bus": 0, "device": 5, "chip": "0xB2", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:31"}]},
    {"name": "u1", "bus": 0, "device": 7, "slot": 6, "chip": "0xB0",
     "ports": [{"mac": "02:1D:5A:00:00:41"}],
     "ip": {"address": "127.0.24.1", "mask": "255.0.0.0", "bound": false},
     "instanceId": "{6A1F3B20-1004-4C00-9A00-00005A100004}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"},
    {"name": "multi0", "bus": 0, "device": 6, "function": 0, "vendor": "0x1C0A", "deviceId": "0x0120", "class": "0x060100"},
    {"name": "multi1", "bus": 0, "device": 6, "function": 1, "vendor": "0x1C0A", "deviceId": "0x0121", "class": "0x0C0300"},
    {"name": "modem", "bus": 0, "device": 8, "slot": 7, "vendor": "0x1C0A", "deviceId": "0x0130", "class": "0x078000"}
  ]
})";

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        sim::bootFromText(kMachine, nptest::stateDir());
        ASSERT_EQ(HxDgInit(&h), 0u);
    }
    void TearDown() override { HxDgDeinit(h); }

    // The adapter's memory BAR, as configuration space says.
    uint32_t bar0(uint32_t device) {
        uint32_t bar = 0;
        EXPECT_EQ(HxDgPCIReadConfigData(0, device, 0x10, &bar, 4), 0u);
        return bar & ~0xFu;
    }
    // Hands the adapter over through the diagnostics state, as the engine
    // does before it claims one.
    void attachThroughDiagState(const char* adapter) {
        int node = sim::nodeOfAdapter(adapter);
        char pdo[64];
        uint32_t required = 0;
        ASSERT_EQ(plat::getDevProperty(node, plat::DevProperty::PdoName, pdo, sizeof pdo, &required), 0u);
        HxOidAccessDevice* dev = HxOidAccessOpenDevice(pdo + 8);
        ASSERT_NE(dev, nullptr);
        uint8_t state[hxoid::kDiagStateLen] = {hxoid::DIAG_ATTACHED};
        uint32_t len = sizeof state;
        EXPECT_EQ(HxOidAccessSetOid(dev, hxoid::OID_DIAG_STATE, state, &len), HXOIDACCESS_SUCCESS);
        HxOidAccessCloseDevice(dev);
        ASSERT_EQ(sim::netDriverState(adapter), hxoid::DIAG_ATTACHED);
    }
    HxDgHandle h = 0;
};

TEST_F(Machine, InitInstallsAndStartsTheDriverFromTheMarker) {
    plat::ServiceStatus st{};
    ASSERT_EQ(plat::scQueryService("hwaccdrv", &st), 0u);
    EXPECT_EQ(st.state, plat::ServiceState::Running);
    std::string image = st.imagePath;
    EXPECT_EQ(image.substr(image.rfind('/') + 1), "hwaccdrv.sys");
    uint32_t lib = 0, drv = 0;
    EXPECT_EQ(HxDgGetVersion(&lib, &drv), 0u);
    EXPECT_EQ(lib, 0x00010000u);
}

TEST_F(Machine, ScanListsEveryFunctionWithSlotsAndListing) {
    int32_t n = HxDgPCIScan();
    ASSERT_EQ(n, 8);
    struct Expect {
        uint32_t device, function;
        uint32_t result;
        int32_t slot;
        uint16_t vendor;
    };
    // An unlisted function (15) keeps the driver's slot number: device | function << 5.
    const Expect expected[] = {
        {0, 0, 15, 0, 0x1C0A}, {2, 0, 0, 2, 0x1D5A},  {3, 0, 0, 4, 0x1D5A},       {5, 0, 15, 5, 0x1D5A},
        {6, 0, 15, 6, 0x1C0A}, {6, 1, 15, 38, 0x1C0A}, {7, 0, 0, 6, 0x1D5A},      {8, 0, 0, 7, 0x1C0A},
    };
    for (int32_t i = 0; i < n; ++i) {
        const Expect& x = expected[i];
        HxDgPCIScanEntry e{};
        EXPECT_EQ(HxDgPCIScanGetEntry(uint32_t(i), &e), x.result) << i;
        EXPECT_EQ(e.Bus, 0u);
        EXPECT_EQ(e.Device, x.device) << i;
        EXPECT_EQ(e.Function, x.function) << i;
        EXPECT_EQ(e.VendorId, x.vendor) << i;
        EXPECT_EQ(e.Slot, x.slot) << i;
    }
    HxDgPCIScanEntry e{};
    ASSERT_EQ(HxDgPCIScanGetEntry(1, &e), 0u);
    EXPECT_EQ(e.SubsystemVendorId, 0x1D5A);
    EXPECT_EQ(e.SubsystemId, 0x4321);
    EXPECT_EQ(HxDgPCIScanGetEntry(uint32_t(n), &e), plat::kErrInvalidParameter);
}

TEST_F(Machine, ConfigurationReadGivesTheDeviceId) {
    uint16_t vendor = 0, device = 0;
    ASSERT_EQ(HxDgPCIReadConfigData(0, 2, 0x00, &vendor, 2), 0u);
    ASSERT_EQ(HxDgPCIReadConfigData(0, 2, 0x02, &device, 2), 0u);
    std::vector<uint8_t> cfg = sim::configSnapshot(0, 2, 0);
    EXPECT_EQ(vendor, 0x1D5A);
    EXPECT_EQ(device, uint16_t(cfg[2] | cfg[3] << 8));
    uint32_t v = 0;
    EXPECT_EQ(HxDgPCIReadConfigData(0, 9, 0x00, &v, 4), plat::kErrInvalidParameter) << "no function there";
}

TEST_F(Machine, RegisterWindowOfTheAdapter) {
    uint32_t address = 0;
    ASSERT_EQ(HxDgInitMMIO(h, 0, 2, 0, bar0(2), 0x4000, &address), 0u);
    EXPECT_NE(address, 0u);
    uint32_t v = 0;
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x3FFC, &v), 0u);
    EXPECT_EQ(HxDgReadRegisterU32(h, 0x4000, &v), 13u);
    EXPECT_EQ(HxDgReleaseMMIO(h, address), 0u);
    EXPECT_EQ(HxDgReadRegisterU32(h, 0, &v), 13u);
    EXPECT_EQ(HxDgInitMMIO(h, 0, 2, 0, bar0(2) + 0x1000, 0x4000, &address), 11u) << "not the BAR's base";
}

TEST_F(Machine, DmaBlockIsMemoryTheMachineReachesAtItsPhysicalAddress) {
    uint32_t a = HxDgAllocContiguousMemory(h, 0x100000);
    ASSERT_NE(a, 0u) << HxDgGetLastError(h);
    uint32_t p = HxDgVirt2Phys(h, a + 0x1234);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(HxDgPhys2Virt(h, p), a + 0x1234);
    auto* bytes = reinterpret_cast<volatile uint8_t*>(uintptr_t(a));
    for (int i = 0; i < 8; ++i) bytes[0x1234 + i] = uint8_t(0xA0 + i);
    uint8_t seen[8] = {};
    ASSERT_TRUE(sim::dmaRead(p, seen, sizeof seen));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(seen[i], 0xA0 + i);
    EXPECT_EQ(HxDgVirt2Phys(h, a + 0x100000), 0u);
    HxDgFreeContiguousMemory(h, a);
    EXPECT_EQ(HxDgGetLastError(h), 0u);
}

TEST_F(Machine, ClaimUnbindsADriverThatDoesNotHandOverAndKeepsTheHeader) {
    std::vector<uint8_t> before = sim::configSnapshot(0, 3, 0);
    ASSERT_EQ(HxDgSelectDevice(h, 0, 3), 0u);
    EXPECT_FALSE(sim::nodeEnabled("s1"));
    std::vector<uint8_t> after = sim::configSnapshot(0, 3, 0);
    for (uint32_t i = 0x08; i < 0x40; ++i) EXPECT_EQ(after[i], before[i]) << "header byte 0x" << std::hex << i;
    EXPECT_EQ(after[0x04] & 0x07, 0x07) << "I/O, memory and bus master enabled";
    ASSERT_EQ(HxDgDeselectDevice(h, 0, 3), 0u);
    EXPECT_TRUE(sim::nodeEnabled("s1"));
}

TEST_F(Machine, DriverInDiagnosticsModeKeepsItsNodeAndGivesTheIpSettings) {
    attachThroughDiagState("g1");
    ASSERT_EQ(HxDgSelectDevice(h, 0, 2), 0u);
    EXPECT_TRUE(sim::nodeEnabled("g1"));
    char isStatic = 'x';
    const char* address = HxDgLibGetIPAddr(0, &isStatic);
    ASSERT_NE(address, nullptr);
    EXPECT_STREQ(address, "127.0.21.1");
    EXPECT_EQ(isStatic, 0);
    const char* mask = HxDgLibGetSubnetMask(0);
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask, "255.255.0.0");
    ASSERT_EQ(HxDgDeselectDevice(h, 0, 2), 0u);
    EXPECT_EQ(HxDgLibGetIPAddr(0, &isStatic), nullptr);
}

TEST_F(Machine, AdapterNotBoundToTcpipHasNoAddress) {
    attachThroughDiagState("u1");
    ASSERT_EQ(HxDgSelectDevice(h, 0, 7), 0u);
    EXPECT_EQ(HxDgLibGetIPAddr(0, nullptr), nullptr);
    EXPECT_EQ(HxDgLibGetSubnetMask(0), nullptr);
}

TEST_F(Machine, SwitchDeviceStateTurnsTheNetworkDriverOffAndOn) {
    EXPECT_EQ(HxDgLibSwitchDeviceState(0, 2, 0), 0);
    EXPECT_FALSE(sim::nodeEnabled("g1"));
    EXPECT_EQ(HxDgLibSwitchDeviceState(0, 2, 1), 0);
    EXPECT_TRUE(sim::nodeEnabled("g1"));
    EXPECT_EQ(HxDgLibSwitchDeviceState(0, 5, 1), -1) << "the device installer does not list h1";
}

// The library's section is opened as the library loads; a prefix a program
// sets later (in its main, before any call) does not split its sections: the
// service manager's section, opened at the first session, takes the same one.
TEST(SharedMemoryPrefix, IsOneForEverySectionOfTheProcess) {
    const char* given = std::getenv("NICPROBE_SHM_PREFIX");
    ASSERT_NE(given, nullptr) << "run under tests/isolate.sh";
    const std::string prefix = given;
    setenv("NICPROBE_SHM_PREFIX", (prefix + "-late").c_str(), 1);
    sim::bootFromText(kMachine, nptest::stateDir());
    HxDgHandle h = 0;
    ASSERT_EQ(HxDgInit(&h), 0u);
    EXPECT_EQ(access(("/dev/shm/" + prefix + "-services").c_str(), F_OK), 0) << "the prefix at load";
    EXPECT_NE(access(("/dev/shm/" + prefix + "-late-services").c_str(), F_OK), 0) << "a second prefix";
    EXPECT_EQ(HxDgDeinit(h), 0u);
}

}  // namespace

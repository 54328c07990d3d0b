// The machine the library's unit tests run on: the fake driver "hwaccdrv" as
// the process's built-in driver, the driver marker in a directory of the
// test's own (named as the library's folder), and helpers that add device
// nodes, network drivers and registry settings as the machine would.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakehwdriver.h"
#include "hwaccess/hwaccess.h"
#include "platform/devinst.h"

// A network driver that speaks the private OID interface: answers the
// interface version and (when told to) its diagnostics state. It exists only
// while its device node is enabled, as a driver that is unbound when its
// node is disabled.
class FakeNetDriver : public plat::DeviceObject {
public:
    bool present() override;
    uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                     uint32_t* returned) override;
    int node = -1;
    bool answersDiag = true;
    uint8_t diagState = 0;
    int diagGets = 0;
};

struct NetAdapter {
    uint32_t bus, device;
    std::string instanceId;     // NetCfgInstanceId
    std::string name;           // device object name without "\Device\"
    int node;
    std::unique_ptr<FakeNetDriver> driver;
};

class HwAccessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A session; fails the test when HxDgInit does not give one.
    HxDgHandle openSession();
    // A device node of the network class at (bus, device) with its network
    // driver and the registry's class key for it; returns the adapter.
    NetAdapter& addNetAdapter(uint32_t bus, uint32_t device, const std::string& instanceId);
    // A node without a network driver, with the device installer's problem code.
    int addPlainNode(const char* classGuid, uint32_t bus, uint32_t device, bool present = true,
                     uint32_t problem = plat::kProblemNone);
    void removeMarker();

    FakeHwDriver driver;
    std::string dir;  // where the library "lives": the marker is here
    std::vector<std::unique_ptr<NetAdapter>> adapters;
    std::vector<HxDgHandle> sessions;
};

std::string locationText(uint32_t bus, uint32_t device, uint32_t function = 0);

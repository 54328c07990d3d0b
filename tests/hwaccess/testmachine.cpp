/*
 * Builds a simulated machine for each test and takes it down again. SetUp creates a temporary
 * folder with the driver marker, points the library at it and registers the fake driver; the
 * helpers then add nodes, devices and registry values to tables the whole process shares. TearDown
 * has to empty those tables, and its order counts: claims are released while their sessions are
 * open, and the service is removed while the fake driver is still registered. FakeNetDriver stands
 * behind each added network adapter and answers its OID queries.
 */
#include "testmachine.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hwaccess/hxdgdriver.h"
#include "hwaccess/hxdgscan.h"
#include "hwaccess/hxdgshared.h"
#include "oidaccess/hxoidtable.h"
#include "platform/physmem.h"
#include "platform/portio.h"
#include "platform/registry.h"
#include "platform/section.h"
#include "platform/service.h"
#include "platform/winerr.h"

bool FakeNetDriver::present() {
    uint32_t problem = 0;
    // Looked up on each call instead of kept as a flag, so disabling the node is enough to make
    // the device vanish, and enabling it brings the device back.
    return plat::getDevStatus(node, &problem) == 0 && problem == plat::kProblemNone;
}

uint32_t FakeNetDriver::request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                                uint32_t* returned) {
    *returned = 0;
    // The input is exactly one 4-byte OID. A known OID with too small an output buffer matches
    // neither branch below and ends in the same error, with nothing written.
    if (code != hxoid::IOCTL_NDIS_QUERY_GLOBAL_STATS || inLen != 4) return plat::kErrInvalidParameter;
    uint32_t oid = 0;
    std::memcpy(&oid, in, 4);
    if (oid == hxoid::OID_MDB_VERSION && outLen >= 4) {
        std::memcpy(out, &hxoid::kMdbVersion, 4);
        *returned = 4;
        return 0;
    }
    if (oid == hxoid::OID_DIAG_STATE && answersDiag && outLen >= hxoid::kDiagStateLen) {
        // Counts answered queries only; those refused because answersDiag is off or the buffer is
        // short are not included.
        ++diagGets;
        std::memset(out, 0, hxoid::kDiagStateLen);
        static_cast<uint8_t*>(out)[0] = diagState;
        *returned = hxoid::kDiagStateLen;
        return 0;
    }
    return plat::kErrInvalidParameter;
}

std::string locationText(uint32_t bus, uint32_t device, uint32_t function) {
    return "PCI bus " + std::to_string(bus) + ", device " + std::to_string(device) + ", function " +
           std::to_string(function);
}

void HwAccessTest::SetUp() {
    // Has to be a writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/np-hwaccess-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    std::FILE* f = std::fopen((dir + "/hwaccdrv.sys").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("marker\n", f);
    std::fclose(f);
    HxDgSetLibraryPath(dir + "/libhwaccess.so");
    plat::setAdminRights(true);
    driver.registerAsBuiltin();
}

void HwAccessTest::TearDown() {
    // What the test's sessions claimed is released, so that the next test
    // (in this process, when the tests run in one) starts with nothing claimed.
    if (HxDgSharedSection* s = HxDgShared()) {
        // Only claims owned by this test's sessions are released here; the shared table may also
        // hold those of other processes.
        for (const HxDgSelectEntry& e : s->Data.Selected)
            for (HxDgHandle h : sessions)
                if (e.Owner == h) HxDgDeselectDevice(h, e.Bus, e.Device);
    }
    // Results are ignored on purpose: a test may have closed a handle itself, and closing it again
    // merely returns an error.
    for (HxDgHandle h : sessions) HxDgDeinit(h);
    if (HxDgSharedSection* s = HxDgShared()) {
        HxDgCrossLock lock;
        // Catches claims made through handles that never got into `sessions`, by matching the
        // process id instead of the owner. The lock is held until the end of this block.
        for (uint32_t row = 0; row < kHxDgSelectRows; ++row) {
            if (s->SelectedPid[row] == plat::currentProcessId()) HxDgFreeRow(s, row);
        }
    }
    HxDgCloseDriver();
    // A test may have switched the rights off, so they are restored before the service is removed.
    plat::setAdminRights(true);
    ManageDriver(kHxDgServiceName, "", kHxDgStopAndRemove);
    FakeHwDriver::unregisterBuiltin();
    HxDgClearScanList();
    // The platform was given raw pointers to the drivers, so they are unregistered before the
    // fixture's members are destroyed.
    for (auto& a : adapters) plat::unregisterDevice(("\\Device\\" + a->name).c_str());
    plat::clearDevNodes();
    plat::regClear();
    plat::setPhysReader(nullptr, nullptr);
    plat::setIoPermissionMap(nullptr);
    std::filesystem::remove_all(dir);
}

HxDgHandle HwAccessTest::openSession() {
    HxDgHandle h = 0;
    EXPECT_EQ(HxDgInit(&h), 0u);
    if (h) sessions.push_back(h);
    return h;
}

NetAdapter& HwAccessTest::addNetAdapter(uint32_t bus, uint32_t device, const std::string& instanceId) {
    auto a = std::make_unique<NetAdapter>();
    a->bus = bus;
    a->device = device;
    a->instanceId = instanceId;
    // The number comes from the adapters added so far: the first is NTPNP_PCI1000, the next
    // NTPNP_PCI1001.
    a->name = "NTPNP_PCI" + std::to_string(1000 + adapters.size());
    std::string driverKey = std::string(plat::kClassNet) + "\\" + std::to_string(adapters.size());
    plat::DevNode node;
    node.classGuid = plat::kClassNet;
    node.enumerator = "PCI";
    node.pdoName = "\\Device\\" + a->name;
    node.location = locationText(bus, device);
    node.driverKey = driverKey;
    a->node = plat::addDevNode(node);
    a->driver = std::make_unique<FakeNetDriver>();
    a->driver->node = a->node;
    plat::registerDevice(node.pdoName.c_str(), a->driver.get());
    // Joins node and adapter: the node's driverKey names this class key, and the value under it
    // holds the instance id.
    plat::regPut(plat::RegRoot::LocalMachine, ("SYSTEM\\CurrentControlSet\\Control\\Class\\" + driverKey).c_str(),
                 "NetCfgInstanceId", plat::kRegSz, instanceId + std::string(1, '\0'));
    adapters.push_back(std::move(a));
    // The reference stays valid when more adapters are added, since the vector moves only the
    // owning pointers.
    return *adapters.back();
}

int HwAccessTest::addPlainNode(const char* classGuid, uint32_t bus, uint32_t device, bool present,
                               uint32_t problem) {
    plat::DevNode node;
    node.classGuid = classGuid;
    node.enumerator = "PCI";
    node.present = present;
    node.problem = problem;
    node.location = locationText(bus, device);
    return plat::addDevNode(node);
}

void HwAccessTest::removeMarker() { std::filesystem::remove(dir + "/hwaccdrv.sys"); }

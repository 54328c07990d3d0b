/*
 * Gives the simulator tests a machine to boot, open handles to its drivers and a few byte and
 * naming helpers. A test boots first, since the network driver is found through a node of the
 * running machine. Both open functions then go through the platform layer and end in a device name
 * of the form \\.\name. Problems on the way are reported with EXPECT, because ASSERT cannot be
 * used in a function that returns a value; the caller still gets a handle and has to look at it.
 */
#include "simtest.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/devinst.h"
#include "platform/service.h"
#include "platform/winerr.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace simtest {

// Tests reach adapters by their "name" here, as openNetDriver does. The bridge's secondaryBus of 1
// is what gives e1, on bus 1, a place in the tree. Only x1 has sensors, and its second port has no
// cable.
const char* const kMachine = R"({
  "adapters": [
    {"name": "x1", "bus": 0, "device": 1, "slot": 1, "chip": "0x0A", "subsystem": "0x4301",
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:00:01"},
               {"phy": "xmac-internal", "mac": "02:1D:5A:00:00:02", "cable": "none"}],
     "vpd": {"size": 512, "name": "Test Adapter X1", "readOnly": {"PN": "P-X1", "EC": "Rev. 1.1", "SN": "SX1"},
             "readWrite": {"V1": "rw-x1"}},
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 400, "warnHigh": 600, "errLow": -100, "errHigh": 700},
                 {"name": "Voltage PCI", "type": "voltage", "value": 5000, "errLow": 4500, "errHigh": 5500}],
     "ip": {"address": "127.0.20.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1001-4C00-9A00-00005A100001}"},
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "chipRev": 2, "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "vpd": {"name": "Test Adapter G1", "readOnly": {"PN": "P-G1"}},
     "ip": {"dhcp": true, "address": "127.0.21.1", "mask": "255.255.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"},
    {"name": "h1", "bus": 0, "device": 5, "chip": "0xB2", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:21"}]},
    {"name": "p1", "bus": 0, "device": 6, "chip": "0xB3", "busKind": "pcix",
     "ports": [{"mac": "02:1D:5A:00:00:31"}, {"mac": "02:1D:5A:00:00:32"}],
     "ip": {"address": "127.0.22.1", "mask": "255.0.0.0", "bound": false},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A100003}",
     "netdrv": {"diagState": false}},
    {"name": "e1", "bus": 1, "device": 0, "slot": 3, "chip": "0xB6", "busWidth": 4,
     "ports": [{"mac": "02:1D:5A:00:00:41"}],
     "ip": {"address": "127.0.23.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1004-4C00-9A00-00005A100004}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"},
    {"name": "bridge", "kind": "pci-bridge", "bus": 0, "device": 3, "vendor": "0x1C0A", "deviceId": "0x0110",
     "secondaryBus": 1},
    {"name": "multi0", "bus": 0, "device": 4, "function": 0, "vendor": "0x1C0A", "deviceId": "0x0120", "class": "0x060100"},
    {"name": "multi1", "bus": 0, "device": 4, "function": 1, "vendor": "0x1C0A", "deviceId": "0x0121", "class": "0x0C0300"}
  ]
})";

void boot(const std::string& json) { sim::bootFromText(json, nptest::stateDir()); }

plat::DevHandle openDriver() {
    plat::ScManager* m = nullptr;
    EXPECT_EQ(plat::scOpenManager(true, &m), 0u);
    // The image file must exist; what runs is the built-in driver.
    uint32_t e = plat::scCreateKernelService(m, "hwaccdrv", "/proc/self/exe");
    // A service left over from an earlier call is accepted, here and at the start below, so that
    // several tests in one process can each call this.
    EXPECT_TRUE(e == 0 || e == plat::kErrServiceExists) << e;
    e = plat::scStartService(m, "hwaccdrv");
    EXPECT_TRUE(e == 0 || e == plat::kErrServiceAlreadyRunning) << e;
    plat::scCloseManager(m);
    plat::DevHandle h = plat::kInvalidDevHandle;
    EXPECT_EQ(plat::deviceOpen("\\\\.\\hwaccdrv", &h), 0u);
    return h;
}

// Goes from adapter to device node, from the node to its PDO name, and then defines a DOS name for
// that PDO so that it can be opened like a file. The result of the open is not asserted.
plat::DevHandle openNetDriver(const std::string& adapter) {
    int node = sim::nodeOfAdapter(adapter);
    char pdo[64];
    uint32_t required = 0;
    EXPECT_EQ(plat::getDevProperty(node, plat::DevProperty::PdoName, pdo, sizeof pdo, &required), 0u);
    // The prefix is 8 characters long, so "\Device\abc" gives "abc". A shorter name would make
    // substr throw.
    std::string name = std::string(pdo).substr(8);  // after "\Device\"
    plat::defineDosName(name.c_str(), pdo);
    plat::DevHandle h = plat::kInvalidDevHandle;
    plat::deviceOpen(("\\\\.\\" + name).c_str(), &h);
    return h;
}

// Replaces each character GoogleTest refuses in a case name. Descriptions that differ only in
// punctuation or spaces give the same name, which a suite does not accept twice. The cast matters
// because isalnum is undefined for negative values.
std::string caseName(const char* what) {
    std::string n;
    for (const char* p = what; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

std::vector<uint8_t> bytes(std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); }

// Little-endian: the bytes 78 56 34 12 give 0x12345678. The caller must make sure that four bytes
// exist from `at`, as the index is not checked.
uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace simtest

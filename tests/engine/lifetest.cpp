/*
 * Puts a simulated machine under the engine and lets tests look at it from two sides: through the
 * simulator's own calls and through the functions that the engine and the driver access library
 * export. A test boots a machine from JSON text, starts the engine on it and then selects a card
 * from a new listing. A failed ASSERT in a helper ends just that helper, so a caller that must
 * stop too needs ASSERT_NO_FATAL_FAILURE around the call.
 */
#include "lifetest.h"

#include "engine/probeengine.h"
#include "enginetest.h"
#include "hwaccess/hwaccess.h"
#include "oidaccess/oidaccess.h"
#include "platform/clock.h"
#include "platform/devinst.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace lifetest {

const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "vpd": {"name": "Gigabit Test Adapter", "readOnly": {"PN": "HX-1"}},
     "ip": {"address": "127.0.21.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"},
    {"name": "e1", "bus": 0, "device": 3, "slot": 3, "chip": "0xB6", "irq": 5,
     "ports": [{"mac": "02:1D:5A:00:00:21"}],
     "vpd": {"name": "E"},
     "ip": {"address": "127.0.22.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A100003}"},
    {"name": "h1", "bus": 0, "device": 5, "chip": "0xB2", "listed": false,
     "ports": [{"mac": "02:1D:5A:00:00:31"}]},
    {"name": "s1", "bus": 0, "device": 6, "slot": 4, "chip": "0xB1",
     "ports": [{"mac": "02:1D:5A:00:00:41"}],
     "ip": {"address": "127.0.24.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1004-4C00-9A00-00005A100004}",
     "netdrv": {"diagState": false}}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"},
    {"name": "modem", "bus": 0, "device": 8, "slot": 7, "vendor": "0x1C0A", "deviceId": "0x0130", "class": "0x078000"}
  ]
})";

void boot(const std::string& json) {
    plat::clockSetMode(plat::ClockMode::Fast);
    sim::bootFromText(json, nptest::stateDir());
}

uint8_t driverState(const std::string& adapter) { return sim::netDriverState(adapter); }

void setDriverState(const std::string& adapter, uint8_t state) {
    int node = sim::nodeOfAdapter(adapter);
    char pdo[64];
    uint32_t required = 0;
    ASSERT_EQ(plat::getDevProperty(node, plat::DevProperty::PdoName, pdo, sizeof pdo, &required), 0u);
    HxOidAccessDevice* dev = HxOidAccessOpenDevice(pdo + 8);  // after "\Device\"
    ASSERT_NE(dev, nullptr);
    // The state travels in byte 0; the initialiser sets the other 15 bytes to zero.
    uint8_t buf[16] = {state};
    uint32_t len = sizeof buf;
    // EXPECT and not ASSERT: after a refused request the close below must still run, or the device
    // would stay open.
    EXPECT_EQ(HxOidAccessSetOid(dev, 0xFF020204, buf, &len), HXOIDACCESS_SUCCESS);
    HxOidAccessCloseDevice(dev);
    // Read back from the simulator, so a request that reports success but changes nothing still
    // fails the test.
    ASSERT_EQ(sim::netDriverState(adapter), state);
}

uint32_t cfgRead(uint32_t device, uint32_t offset, unsigned width) {
    uint32_t v = 0;
    EXPECT_TRUE(sim::configRead(0, device, 0, offset, &v, width));
    return v;
}

void cfgWrite(uint32_t device, uint32_t offset, unsigned width, uint32_t value) {
    ASSERT_TRUE(sim::configWrite(0, device, 0, offset, &value, width));
}

bool claimed(uint32_t bus, uint32_t device) {
    HxDgHandle h = 0;
    EXPECT_EQ(HxDgInit(&h), 0u);
    int32_t row = HxDgIsCardSelected(h, bus, device);
    HxDgDeinit(h);
    // A positive row means claimed; zero and negative answers both read as not claimed.
    return row > 0;
}

void selectCard(uint32_t device, HxDgCardInfo** card) {
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ours);
    ASSERT_NE(list, nullptr);
    // The listing carries no count: a record with VendorId 0 ends it.
    for (HxDgCardInfo* c = list; c->VendorId != 0; ++c) {
        if (c->Bus == 0 && c->Device == device) {
            ASSERT_EQ(HxDgSelectCard(c), 0) << "the card at 0:" << device;
            if (card) *card = c;
            return;
        }
    }
    FAIL() << "no card at 0:" << device;
}

void EngineMachine::start(const std::string& json) {
    boot(json);
    ASSERT_EQ(HxDgCoreInit(), 0);
    // Set after the assertion, so a start-up that failed is not followed by a shutdown in
    // TearDown.
    started = true;
}

void EngineMachine::TearDown() {
    // The cancel request and the faults go first, so that the shutdown does not run under them.
    g_HxDg.CancelFlag = 0;
    sim::clearFaults();
    if (started) HxDgCoreDeinit();
}

void Life::SetUp() { start(kMachine); }

HxDgCardInfo* Life::card(uint32_t bus, uint32_t device) {
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ours);
    // The ASSERT macros need a void function and this one returns a value, so the loop checks for
    // a null list itself and the caller gets nullptr.
    EXPECT_NE(list, nullptr);
    for (HxDgCardInfo* c = list; c && (c->VendorId != 0); ++c)
        if (c->Bus == bus && c->Device == device) return c;
    ADD_FAILURE() << "no card at " << bus << ":" << device;
    return nullptr;
}

}  // namespace lifetest

/*
 * Gives sensor tests a simulated machine and a running engine, and undoes afterwards what a test
 * did to them. SetUp boots the simulator from kMachine and starts the engine on it. A test then
 * calls select or hold with a device number from 2 to 9, the range kMachine fills with adapters on
 * bus 0. Those two leave their traces in `selected` and `locked`, and TearDown reads these to
 * release the lock, the card, the simulator's faults and the engine, in that order. caseName
 * stands apart and only serves parameterised tests.
 */
#include "sensortest.h"

#include <cctype>
#include <string>

#include "engine/probeengine.h"
#include "platform/clock.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace sensortest {

// Readings as the LM80 converts them: voltages in 22 mV steps (3300 and
// 3520 mV exactly), temperatures in half degrees.
const char* const kMachine = R"({
  "adapters": [
    {"name": "xf", "bus": 0, "device": 2, "chip": "0x0A",
     "ports": [{"phy": "xmac-internal", "mac": "02:1D:5A:00:02:01"}, {"phy": "xmac-internal", "mac": "02:1D:5A:00:02:02"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 360, "errLow": 0, "errHigh": 800},
                 {"name": "Voltage PCI", "type": "voltage", "value": 5016, "errLow": 4422, "errHigh": 5588},
                 {"name": "Voltage PCI-IO", "type": "voltage", "value": 5016, "errLow": 4422, "errHigh": 5588}],
     "ip": {"address": "127.0.30.2", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2002-4C00-9A00-00005A200002}"},
    {"name": "xc", "bus": 0, "device": 3, "chip": "0x0A",
     "ports": [{"phy": "xmac-external", "mac": "02:1D:5A:00:03:01"}, {"phy": "xmac-external", "mac": "02:1D:5A:00:03:02"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 255, "errLow": 0, "errHigh": 800},
                 {"name": "Voltage PCI-IO", "type": "voltage", "value": 3300, "errLow": 2772, "errHigh": 5566},
                 {"name": "Speed Fan", "type": "fan", "value": 5000, "errLow": 4550, "errHigh": 20000}],
     "ip": {"address": "127.0.30.3", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2003-4C00-9A00-00005A200003}"},
    {"name": "xc1", "bus": 0, "device": 4, "chip": "0x0A",
     "ports": [{"phy": "xmac-external", "mac": "02:1D:5A:00:04:01"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 300, "errLow": 0, "errHigh": 800},
                 {"name": "Speed Fan", "type": "fan", "value": 0, "errLow": 0, "errHigh": 20000}],
     "ip": {"address": "127.0.30.4", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2004-4C00-9A00-00005A200004}"},
    {"name": "g0", "bus": 0, "device": 5, "chip": "0xB0",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:05:01"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 410, "errLow": -100, "errHigh": 800},
                 {"name": "Voltage PCI", "type": "voltage", "value": 5016, "errLow": 4422, "errHigh": 5588},
                 {"name": "Voltage PCI-IO", "type": "voltage", "value": 3300, "errLow": 3000, "errHigh": 3600},
                 {"name": "Voltage VMAIN", "type": "voltage", "value": 3300, "errLow": 2970, "errHigh": 3630},
                 {"name": "Voltage VAUX", "type": "voltage", "value": 3300, "errLow": 2970, "errHigh": 3630},
                 {"name": "Speed Fan", "type": "fan", "value": 6000, "errLow": 4550, "errHigh": 20000}],
     "ip": {"address": "127.0.30.5", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2005-4C00-9A00-00005A200005}"},
    {"name": "g2", "bus": 0, "device": 6, "chip": "0xB2", "chipRev": 1,
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:06:01"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 402, "errLow": 0, "errHigh": 800},
                 {"name": "Voltage VAUX", "type": "voltage", "value": 3520, "errLow": 2970, "errHigh": 3630},
                 {"name": "Voltage PHY 2V5", "type": "voltage", "value": 2508, "errLow": 2250, "errHigh": 2750}],
     "ip": {"address": "127.0.30.6", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2006-4C00-9A00-00005A200006}"},
    {"name": "t3", "bus": 0, "device": 7, "chip": "0xB3", "busKind": "pcix",
     "ports": [{"mac": "02:1D:5A:00:07:01"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": -55, "errLow": -100, "errHigh": 800},
                 {"name": "Voltage PHY 1V5", "type": "voltage", "value": 1496, "errLow": 1350, "errHigh": 1650}],
     "ip": {"address": "127.0.30.7", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2007-4C00-9A00-00005A200007}"},
    {"name": "t4", "bus": 0, "device": 8, "chip": "0xB4", "chipRev": 1,
     "ports": [{"mac": "02:1D:5A:00:08:01"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 455, "errLow": 0, "errHigh": 800},
                 {"name": "Voltage PCI", "type": "voltage", "value": 3300, "errLow": 0, "errHigh": 5588},
                 {"name": "Voltage PHY 1V5", "type": "voltage", "value": 1496, "errLow": 1350, "errHigh": 1650}],
     "ip": {"address": "127.0.30.8", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2008-4C00-9A00-00005A200008}"},
    {"name": "t6", "bus": 0, "device": 9, "chip": "0xB6",
     "ports": [{"mac": "02:1D:5A:00:09:01"}],
     "sensors": [{"name": "Temperature", "type": "temperature", "value": 470, "errLow": 0, "errHigh": 800}],
     "ip": {"address": "127.0.30.9", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-2009-4C00-9A00-00005A200009}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised case, so
// each other character becomes an underscore. Different texts can meet in one name: "a-b" and "a
// b" both give "a_b". Descriptions in one table must therefore differ in more than punctuation.
// `what` must not be null.
std::string caseName(const char* what) {
    std::string s;
    // The cast matters for characters above 127: where char is signed they are negative, and
    // isalnum is undefined for such values.
    for (const char* p = what; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

// The clock mode and the machine have to be in place before the engine initialises, so
// HxDgCoreInit comes last. If it fails, GoogleTest skips the test body but still calls TearDown.
void Sensors::SetUp() {
    plat::clockSetMode(plat::ClockMode::Fast);
    sim::bootFromText(kMachine, nptest::stateDir());
    ASSERT_EQ(HxDgCoreInit(), 0);
}

// Works from the two members, so it suits a test that selected nothing as well as one that holds
// an adapter. The lock goes before the card it was taken on, and faults a test set are cleared
// here so that the test need not do it.
void Sensors::TearDown() {
    if (locked) HxDgUnlockAdapter();
    if (selected) HxDgDeselectCard(selected);
    sim::clearFaults();
    HxDgCoreDeinit();
}

// The assertions return from this function only, not from the test. A caller should wrap the call
// in ASSERT_NO_FATAL_FAILURE, or it runs on without a card.
void Sensors::select(uint32_t device) {
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ours);
    ASSERT_NE(list, nullptr);
    // An entry with vendor 0 ends the list. Each adapter of kMachine has its own device number, so
    // at most one entry matches: 5 finds g0. `selected` points into the list, which must stay
    // valid until TearDown has used it.
    for (HxDgCardInfo* c = list; c->VendorId != 0; ++c)
        if (c->Bus == 0 && c->Device == device) selected = c;
    ASSERT_NE(selected, nullptr) << "no card at 0:" << device;
    ASSERT_EQ(HxDgSelectCard(selected), 0);
}

// `locked` is set only after the lock call returned 0, so TearDown never releases a level that was
// not taken. It is a flag and not a count: call this once per test at most.
void Sensors::hold(uint32_t device) {
    select(device);
    ASSERT_EQ(HxDgLockAdapter(), 0);
    locked = true;
}

}  // namespace sensortest

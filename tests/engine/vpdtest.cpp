/*
 * Builds the simulated machine for the VPD tests and drives the engine on it. The adapter
 * description is booted first, then the engine is initialised, and only then can a card be listed
 * and selected. EEPROM contents go in as a state file before the engine starts, because the boot
 * picks them up. The fixture remembers the machine, the engine's state and the chosen card, so
 * that teardown undoes only what was done.
 */
#include "vpdtest.h"

#include <fstream>

#include "engine/probeengine.h"
#include "platform/clock.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

namespace vpdtest {

const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "vpd": {"name": "Gigabit Test Adapter",
             "readOnly": {"PN": "HX-1", "EC": "Rev 2", "MN": "1D5A", "V9": "fixed"},
             "readWrite": {"V1": "first", "YA": "asset 7"}},
     "ip": {"address": "127.0.21.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A200002}"},
    {"name": "e1", "bus": 0, "device": 3, "slot": 3, "chip": "0xB6",
     "ports": [{"mac": "02:1D:5A:00:00:21"}],
     "vpd": {"name": "Express Board", "readOnly": {"PN": "HX-6"}, "readWrite": {"V2": "e"}},
     "ip": {"address": "127.0.22.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A200003}"},
    {"name": "x1", "bus": 0, "device": 4, "slot": 4, "chip": "0x0A",
     "ports": [{"mac": "02:1D:5A:00:00:31"}],
     "vpd": {"size": 512, "name": "XMAC Fibre Board", "readOnly": {"PN": "HX-X"}, "readWrite": {"V1": "x"}},
     "ip": {"address": "127.0.23.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1004-4C00-9A00-00005A200004}"},
    {"name": "n1", "bus": 0, "device": 5, "slot": 5, "chip": "0xB6",
     "ports": [{"mac": "02:1D:5A:00:00:41"}],
     "vpd": {"size": 2048, "name": "Plain Board", "readOnly": {"PN": "HX-N"}},
     "ip": {"address": "127.0.24.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1005-4C00-9A00-00005A200005}"}
  ]
})";

// Device numbers must match kMachine, since select() finds the card by them. The last value is the
// image length, not the EEPROM size: n1 has 2048 bytes but an image of 256.
const Board kG1{"g1", 2, 256}, kE1{"e1", 3, 256}, kX1{"x1", 4, 512}, kN1{"n1", 5, 256};

void reseal(std::vector<uint8_t>& e, uint32_t rvData) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < rvData; ++i) sum = uint8_t(sum + e[i]);
    // The bytes up to and including this one then add up to 0 modulo 256: a sum of 0xF0 stores
    // 0x10.
    e[rvData] = uint8_t(-sum);
}

uint32_t rvDataOf(const std::vector<uint8_t>& e, uint32_t half) {
    for (uint32_t i = 0; i + 2 < half; ++i)
        if (e[i] == 'R' && e[i + 1] == 'V') return i + 3;
    return 0;
}

void Vpd::SetUp() { start(); }

void Vpd::TearDown() {
    sim::clearFaults();
    stop();
}

void Vpd::boot(const std::string& machine) {
    machine_ = machine;
    plat::clockSetMode(plat::ClockMode::Fast);
    sim::bootFromText(machine_, nptest::stateDir());
}

void Vpd::start(const std::string& machine) {
    boot(machine);
    ASSERT_EQ(HxDgCoreInit(), 0);
    // Not reached when the assertion above fails, so stop() does not deinitialise an engine that
    // never started.
    started_ = true;
}

void Vpd::stop() {
    if (started_) HxDgCoreDeinit();
    started_ = false;
    selected_ = nullptr;
}

void Vpd::plant(const Board& b, const std::vector<uint8_t>& eeprom) {
    ASSERT_FALSE(started_) << "the machine cannot boot again under a running engine";
    std::ofstream out(nptest::stateDir() + "/vpd-" + b.adapter + ".bin", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(eeprom.data()), std::streamsize(eeprom.size()));
    out.close();
    // Checked after close(), so that a failed flush is noticed too.
    ASSERT_TRUE(out.good());
    start(machine_);
}

bool Vpd::select(const Board& b) {
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ours);
    for (HxDgCardInfo* c = list; c && c->VendorId != 0; ++c) {
        if (c->Bus != 0 || c->Device != b.device) continue;
        // Kept even if the selection below fails; deselect() then still hands this card back.
        selected_ = c;
        return HxDgSelectCard(c) == 0;
    }
    ADD_FAILURE() << "no card for " << b.adapter;
    return false;
}

void Vpd::deselect() {
    if (selected_) {
        EXPECT_EQ(HxDgDeselectCard(selected_), 0);
    }
    selected_ = nullptr;
}

}  // namespace vpdtest

/*
 * Brings up one simulated board for a fuzz target: the description text is booted on the fast
 * clock, then the engine is initialised and its card list is searched for the board to select. The
 * machine has to be booted before the engine starts, because the engine looks for its cards there.
 * Failures end in exit status 1.
 */
#include "fuzzmachine.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/probeengine.h"
#include "platform/clock.h"
#include "sim/sim.h"

namespace fuzzmachine {
namespace {

// The bus and device numbers here must match the test in startAndSelect, or no card is chosen.
const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "vpd": {"name": "Gigabit Fuzz Adapter",
             "readOnly": {"PN": "HX-1", "EC": "Rev 2", "MN": "1D5A"},
             "readWrite": {"V1": "first", "YA": "asset 7"}},
     "ip": {"address": "127.0.21.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A300002}"}
  ]
})";

[[noreturn]] void giveUp(const char* what) {
    std::fprintf(stderr, "fuzz machine: %s\n", what);
    std::exit(1);
}

// An empty variable counts as unset. mkdtemp fills in the X's in place, so the template is a
// writable array.
std::string stateDir() {
    const char* dir = std::getenv("NICPROBE_STATE_DIR");
    if (dir && *dir) return dir;
    char tmpl[] = "/tmp/np-fuzz.XXXXXX";
    if (!mkdtemp(tmpl)) giveUp("no state folder");
    return tmpl;
}

}  // namespace

void startAndSelect() {
    plat::clockSetMode(plat::ClockMode::Fast);
    sim::bootFromText(kMachine, stateDir());
    if (HxDgCoreInit() != 0) giveUp("the engine did not start");
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    HxDgCardInfo* list = HxDgListCards(ours);
    // An entry with vendor 0 ends the list; a null list goes straight to giveUp.
    for (HxDgCardInfo* c = list; c && c->VendorId != 0; ++c)
        if (c->Bus == 0 && c->Device == 2 && HxDgSelectCard(c) == 0) return;
    giveUp("the board could not be selected");
}

}  // namespace fuzzmachine

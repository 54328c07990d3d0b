/*
 * Describes a three-adapter machine with the same cabling wish on each port, and boots engine
 * tests on it. One board table serves both the name look-up and the generated description, so the
 * two agree. Booting starts the engine on that description, selects a card by device number and
 * then sends printed text to the shared capture buffer.
 */
#include "desctest.h"

#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace desctest {

namespace {

struct Board {
    const char* name;
    uint32_t device;
    const char* chip;
    const char* phy;
    unsigned ports;
};
const Board kBoards[] = {
    {"x2", kX2, "0x0A", "xmac-internal", 2},
    {"g0", kG0, "0xB0", "gm-copper", 1},
    {"b2", kB2, "0xB2", "gm-fibre", 2},
};

std::string cableOf(const Board& b, unsigned port, Cabling cabling) {
    switch (cabling) {
    case Cabling::Repeater:
        return "repeater";
    case Cabling::None:
        return "none";
    case Cabling::PortToPort:
        // The other port is 1 - port, so port 0 of x2 gets "port:x2/1". A one-port board has no
        // partner and gets a wrap plug.
        if (b.ports == 2) return std::string("port:") + b.name + "/" + (port ? "0" : "1");
        return "wrap";
    case Cabling::Wrap:
        break;
    }
    return "wrap";
}

}  // namespace

const char* adapterName(uint32_t device) {
    for (const Board& b : kBoards)
        if (b.device == device) return b.name;
    return "";
}

std::string machine(Cabling cabling) {
    std::vector<machinejson::Adapter> adapters;
    for (const Board& b : kBoards) {
        machinejson::Adapter a{b.name, b.device, b.chip, b.phy, {}};
        for (unsigned p = 0; p < b.ports; ++p) a.cables.push_back(cableOf(b, p, cabling));
        adapters.push_back(a);
    }
    return machinejson::machine(adapters);
}

void DescMachine::boot(Cabling cabling, uint32_t device) {
    start(machine(cabling));
    // A fatal assertion in start returns from start alone, so it is checked here before a card is
    // selected.
    if (HasFatalFailure()) return;
    lifetest::selectCard(device);
    if (HasFatalFailure()) return;
    callbacks.Print = enginetest::CapturePrint;
    ctx->Callbacks.Print = enginetest::CapturePrint;
    // Cleared last, so tests see just what is printed after the boot.
    enginetest::g_printed.clear();
}

}  // namespace desctest

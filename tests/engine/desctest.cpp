#include "desctest.h"

#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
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
    std::string json = "{\"adapters\": [";
    for (const Board& b : kBoards) {
        const std::string dev = std::to_string(b.device);
        json += std::string(b.device == kX2 ? "" : ",") + "{\"name\": \"" + b.name + "\", \"bus\": 0, \"device\": " +
                dev + ", \"slot\": " + dev + ", \"chip\": \"" + b.chip + "\", \"ports\": [";
        for (unsigned p = 0; p < b.ports; ++p)
            json += std::string(p ? "," : "") + "{\"phy\": \"" + b.phy + "\", \"mac\": \"02:1D:5A:00:0D:" + dev +
                    std::to_string(p) + "\", \"cable\": \"" + cableOf(b, p, cabling) + "\"}";
        json += "], \"ip\": {\"address\": \"127.0.61." + dev +
                "\", \"mask\": \"255.0.0.0\"}, \"instanceId\": \"{6A1F3B20-1D0" + dev +
                "-4C00-9A00-00005A1D0000}\"}";
    }
    json += "], \"devices\": [{\"name\": \"host\", \"kind\": \"host-bridge\", \"bus\": 0, \"device\": 0, "
            "\"vendor\": \"0x1C0A\", \"deviceId\": \"0x0100\"}]}";
    return json;
}

void DescMachine::boot(Cabling cabling, uint32_t device) {
    start(machine(cabling));
    if (HasFatalFailure()) return;
    lifetest::selectCard(device);
    if (HasFatalFailure()) return;
    callbacks.Print = enginetest::CapturePrint;
    ctx->Callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
}

}  // namespace desctest

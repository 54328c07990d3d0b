/*
 * Boots a fixed two-board machine for the list-element tests and, in select, readies one board so
 * that a test can call engine functions on it directly.
 */
#include "letest.h"

#include "engine/hardware/hxdginit.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace letest {

// b3's second port and e1's only port are cabled to each other, and each names the other end; b3's
// first port is wrapped.
const char* const kMachine = R"({
  "adapters": [
    {"name": "b3", "bus": 0, "device": 2, "slot": 2, "chip": "0xB3", "busKind": "pcix",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:09:01", "cable": "wrap"},
               {"phy": "gm-copper", "mac": "02:1D:5A:00:09:02", "cable": "port:e1/0"}],
     "ip": {"address": "127.0.51.1", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1302-4C00-9A00-00005A130002}"},
    {"name": "e1", "bus": 0, "device": 3, "slot": 3, "chip": "0xB6",
     "ports": [{"phy": "gm-copper", "mac": "02:1D:5A:00:09:11", "cable": "port:b3/1"}],
     "ip": {"address": "127.0.51.2", "mask": "255.0.0.0"},
     "instanceId": "{6A1F3B20-1303-4C00-9A00-00005A130003}"}
  ],
  "devices": [
    {"name": "host", "kind": "host-bridge", "bus": 0, "device": 0, "vendor": "0x1C0A", "deviceId": "0x0100"}
  ]
})";

void LeMachine::SetUp() { start(kMachine); }

void LeMachine::select(uint32_t device) {
    lifetest::selectCard(device);
    if (HasFatalFailure()) return;
    HxDgInitIo(ctx);
    // Print goes into the context, as the tests call the engine with ctx and pass no callbacks.
    ctx->Callbacks.Print = enginetest::CapturePrint;
    enginetest::g_printed.clear();
}

}  // namespace letest

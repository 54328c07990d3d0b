// The person at the bench. Before a test that needs a wrap plug, a repeater
// station or a cable between the ports, the engine asks the user to plug it
// in; once the user has confirmed, the engine tells the operating-system layer
// which prompt that was and for which adapter. On real hardware the cable is
// in place by then and nothing is left to do; the simulated machine re-plugs
// the cables it leaves to the operator.
#pragma once
#include <cstdint>

namespace plat {

// The prompts, numbered as the engine's message codes: the cabling prompts
// before a test, and the steps of the power-management tests (ready for the
// magic packet: the port is cabled to the repeater station that holds it
// back; the link checked; the cable removed; removed and plugged in again;
// plugged in).
enum class CablingPrompt : uint32_t {
    ExtRepeater = 0,
    WrapPlug = 1,
    LoopCable = 2,
    ReadyForMagic = 23,
    CheckLink = 25,
    RemoveCable = 26,
    RemoveAndPlug = 27,
    PlugCable = 28,
};

// The user confirmed `prompt` for the adapter at bus/device/function. Other
// numbers are ignored.
void cablingConfirmed(uint32_t bus, uint32_t device, uint32_t function, uint32_t prompt);

// The machine's side (none: a no-op).
using CablingHook = void (*)(void* ctx, uint32_t bus, uint32_t device, uint32_t function, CablingPrompt prompt);
void setCablingHook(CablingHook hook, void* ctx);

}  // namespace plat

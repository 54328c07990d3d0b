// Putting a machine into the platform's tables and taking it out again: the
// clock mode, the administrator switch, the device nodes, the registry (with
// the values users wrote, kept in the state directory), the physical memory
// reader, the kernel driver and the network drivers.
#pragma once
#include "sim/machine.h"

namespace sim {

void fillPlatform(Machine& m);
// Empties the tables the machine fills (before the first boot too, so that a
// test's own entries do not mix with the machine's); `old` is the machine
// being replaced, if any.
void clearPlatform(Machine* old);
// The switches the fault table drives: administrator rights, and whether
// the kernel driver is there.
void applySwitches(Machine& m);

}  // namespace sim

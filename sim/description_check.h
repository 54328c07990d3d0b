// Checks of a description that involve more than one record: unique names,
// locations, MAC addresses and instance ids; functions 1-7 only beside a
// function 0; buses behind bridges; slots per device; both ends of a cable.
#pragma once
#include "sim/description.h"

namespace sim {

// Throws DescriptionError at the place of the second record of a clash.
void checkMachine(const MachineDesc& m);

}  // namespace sim

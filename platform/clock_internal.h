// Clock entries for this library's own hot paths.
#pragma once
#include <cstdint>

namespace plat {

// Accounts bus time of one register access: advances fast time, calls no
// listener (the device model catches up by itself on each access).
void clockAccountBusNs(uint64_t ns);

}  // namespace plat

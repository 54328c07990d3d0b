// The state directory of a test process, for the machines its tests boot.
#pragma once
#include <string>

namespace nptest {

// The directory tests/isolate.sh gives this test process (NICPROBE_STATE_DIR),
// "state" when the program is run by hand.
std::string stateDir();

}  // namespace nptest

/*
 * Reads the state directory from the environment; an empty value counts as unset.
 */
#include "tests/common/teststate.h"

#include <cstdlib>

namespace nptest {

std::string stateDir() {
    const char* dir = std::getenv("NICPROBE_STATE_DIR");
    return dir && *dir ? dir : "state";
}

}  // namespace nptest

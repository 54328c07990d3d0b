// The built engine library exports exactly the 25 names of
// probeengine.exports, and that list carries their fixed ordinals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/exportcheck.h"

namespace {

// Ordinal n is kExports[n - 1].
const std::vector<const char*> kExports = {
    "HxDgCoreDispatch", "HxDgListCards",    "HxDgCoreDeinit",    "HxDgCoreInit",      "HxDgPollSensors",
    "HxDgVpdWrite",     "HxDgVpdRead",      "HxDgVpdKeys",       "HxDgSelectCard",    "HxDgLoadFProm",
    "HxDgSaveFProm",    "HxDgEraseFProm",   "HxDgTestCancel",    "HxDgDoAdvancedTest", "HxDgSetupSensors",
    "HxDgVpdDelete",    "HxDgGetInfoByOid", "HxDgLockAdapter",   "HxDgUnlockAdapter", "HxDgOpenAdapter",
    "HxDgCloseAdapter", "HxDgGetIPAddress", "HxDgGetSubnetMask", "HxDgLocateNIC",     "HxDgDeselectCard",
};

TEST(Exports, LibraryExportsExactlyTheListedNamesWithTheirOrdinals) {
    nptest::expectExactExports(PROBEENGINE_LIBRARY, std::string(NP_SOURCE_DIR) + "/engine/probeengine.exports",
                               kExports);
}

}  // namespace

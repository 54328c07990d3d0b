// The built library exports exactly the names of hwaccess.exports, the list
// carries the fixed ordinals 1..41 in order, and there is no entry-point
// symbol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/exportcheck.h"

namespace {

// Ordinal n is kExports[n - 1].
const std::vector<const char*> kExports = {
    "HxDgInit", "HxDgDeinit", "HxDgGetErrString", "HxDgGetLastError", "HxDgGetVersion",
    "HxDgInitMMIO", "HxDgReleaseMMIO",
    "HxDgReadRegisterU8", "HxDgReadRegisterU16", "HxDgReadRegisterU32",
    "HxDgWriteRegisterU8", "HxDgWriteRegisterU16", "HxDgWriteRegisterU32",
    "HxDgPortInU8", "HxDgPortInU16", "HxDgPortInU32",
    "HxDgPortOutU8", "HxDgPortOutU16", "HxDgPortOutU32",
    "HxDgPCIReadConfigData", "HxDgPCIWriteConfigData",
    "HxDgPCIScan", "HxDgPCIScanGetEntry",
    "HxDgSetDebugLevel", "HxDgGetDebugLevel",
    "HxDgFlushBuffers",
    "HxDgAllocContiguousMemory", "HxDgFreeContiguousMemory",
    "HxDgInitPortRange", "HxDgFreePortRange",
    "HxDgFlushDMABuffers",
    "HxDgVirt2Phys", "HxDgPhys2Virt",
    "HxDgSelectDevice", "HxDgDeselectDevice", "HxDgIsCardSelected",
    "HxDgDelayMs", "HxDgSleep",
    "HxDgLibGetIPAddr", "HxDgLibGetSubnetMask",
    "HxDgLibSwitchDeviceState",
};

TEST(Exports, LibraryExportsExactlyTheListedNamesWithTheirOrdinals) {
    nptest::expectExactExports(HWACCESS_LIBRARY, std::string(NP_SOURCE_DIR) + "/hwaccess/hwaccess.exports", kExports);
}

}  // namespace

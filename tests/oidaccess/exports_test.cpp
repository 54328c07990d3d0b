// The built library exports exactly the names of oidaccess.exports, and that
// list carries the fixed ordinals 1..11 in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/exportcheck.h"

namespace {

const std::vector<const char*> kExports = {
    "HxOidAccessOpenDevice",          "HxOidAccessCloseDevice",      "HxOidAccessEnumerate",
    "HxOidAccessGetOidFromFullMibStruct", "HxOidAccessSetOidInFullMibStruct", "HxOidAccessGetOid",
    "HxOidAccessSetOid",              "HxOidAccessPreSetOid",        "HxOidAccessGetFullMibStruct",
    "HxOidAccessSetFullMibStruct",    "HxOidAccessPreSetFullMibStruct",
};

TEST(Exports, LibraryExportsExactlyTheListedNamesWithTheirOrdinals) {
    nptest::expectExactExports(OIDACCESS_LIBRARY, std::string(NP_SOURCE_DIR) + "/oidaccess/oidaccess.exports", kExports);
}

}  // namespace

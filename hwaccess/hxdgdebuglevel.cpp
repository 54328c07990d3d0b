// The debug level, kept in the registry for the library and for the driver
// service. Nothing in the system reads it back but HxDgGetDebugLevel.
#include "hwaccess/hwaccess.h"
#include "platform/registry.h"
#include "platform/winerr.h"

namespace {

constexpr const char* kLibraryKey = "Software\\FELDRUN\\HWACCESS\\Parameters";
// The Parameters key of the driver service that the library installs.
constexpr const char* kDriverKey = "System\\CurrentControlSet\\Services\\hwaccdrv\\Parameters";
constexpr const char* kValueName = "DebugLevel";

uint32_t setLevel(const char* path, uint32_t level) {
    plat::RegKey* key = nullptr;
    uint32_t e = plat::regOpenKey(plat::RegRoot::LocalMachine, path, true, &key);
    if (e != plat::kErrSuccess) return e;
    e = plat::regSetValue(key, kValueName, plat::kRegDword, &level, sizeof level);
    plat::regCloseKey(key);
    return e;
}

}  // namespace

extern "C" HXDG_API uint32_t HxDgSetDebugLevel(uint32_t level) {
    uint32_t result = 0;
    if (uint32_t e = setLevel(kLibraryKey, level)) result = e;
    if (uint32_t e = setLevel(kDriverKey, level)) result = e;
    return result;
}

extern "C" HXDG_API uint32_t HxDgGetDebugLevel(void) {
    plat::RegKey* key = nullptr;
    uint32_t e = plat::regOpenKey(plat::RegRoot::LocalMachine, kLibraryKey, false, &key);
    if (e != plat::kErrSuccess) return e;
    uint32_t level = 0, type = 0, size = sizeof level;
    e = plat::regQueryValue(key, kValueName, &type, &level, &size);
    plat::regCloseKey(key);
    return e == plat::kErrSuccess ? level : e;
}

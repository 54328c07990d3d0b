// The IP address and subnet mask of the adapter this process claimed last, as
// the TCP/IP settings in the registry give them. The texts live in buffers of
// the calling thread: two threads never share one, and each call overwrites
// only its own thread's text.
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hwaccess.h"
#include "hwaccess/hxdgclaim.h"
#include "oidaccess/oidaccess.h"
#include "platform/registry.h"
#include "platform/winerr.h"

namespace {

constexpr const char* kLinkageKey = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Linkage";
constexpr const char* kInterfacesKey = "SYSTEM\\CurrentControlSet\\Services\\TcpIp\\Parameters\\Interfaces\\";
constexpr int32_t kMaxAdapters = 200;
constexpr uint32_t kTextSize = 256;

thread_local char t_address[kTextSize];
thread_local char t_mask[kTextSize];

// The listed adapter at the location this process claimed last; -1 when none.
int HxDgFindSelectedAdapter(HxOidAccessAdapter* out) {
    std::vector<HxOidAccessAdapter> list(kMaxAdapters);
    int32_t count = HxOidAccessEnumerate(list.data(), kMaxAdapters);
    if (count <= 0) return -1;
    uint32_t bus = 0, device = 0;
    HxDgLastSelected(&bus, &device);
    for (int32_t i = 0; i < count; ++i) {
        if (list[i].Bus == bus && list[i].Device == device) {
            *out = list[i];
            return 0;
        }
    }
    return -1;
}

// 1 when a string of the Linkage "Bind" value contains the adapter's instance
// id (a bind entry is a device path ending in the id), else 0.
int HxDgIsBoundToTcpip(const HxOidAccessAdapter* adapter) {
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(plat::RegRoot::LocalMachine, kLinkageKey, false, &key) != plat::kErrSuccess) return 0;
    uint32_t type = 0, size = 0;
    int bound = 0;
    if (plat::regQueryValue(key, "Bind", &type, nullptr, &size) == plat::kErrSuccess && size > 0) {
        std::vector<char> data(size + 2, '\0');  // two NULs end the walk even on a value without them
        if (plat::regQueryValue(key, "Bind", &type, data.data(), &size) == plat::kErrSuccess) {
            for (const char* p = data.data(); *p && !bound; p += std::strlen(p) + 1)
                bound = std::strstr(p, adapter->NetCfgInstanceId) != nullptr;
        }
    }
    plat::regCloseKey(key);
    return bound;
}

// Reads the adapter's "EnableDHCP" and then the DHCP or static value into
// `text` (kTextSize bytes). False, and `text` unchanged, on any failure.
bool readSetting(const char* dhcpName, const char* staticName, char* text, bool* isStatic) {
    HxOidAccessAdapter adapter{};
    if (HxDgFindSelectedAdapter(&adapter) != 0 || !HxDgIsBoundToTcpip(&adapter)) return false;
    std::string path = std::string(kInterfacesKey) + adapter.NetCfgInstanceId;
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(plat::RegRoot::LocalMachine, path.c_str(), false, &key) != plat::kErrSuccess) return false;
    uint32_t enableDhcp = 0, type = 0, size = sizeof enableDhcp;
    bool ok = plat::regQueryValue(key, "EnableDHCP", &type, &enableDhcp, &size) == plat::kErrSuccess;
    char value[kTextSize] = {};
    size = kTextSize - 1;  // the last byte stays NUL
    ok = ok && plat::regQueryValue(key, enableDhcp ? dhcpName : staticName, &type, value, &size) == plat::kErrSuccess;
    plat::regCloseKey(key);
    if (!ok) return false;
    // A multi-text value gives its first text.
    std::memcpy(text, value, kTextSize);
    *isStatic = enableDhcp == 0;
    return true;
}

}  // namespace

extern "C" HXDG_API char* HxDgLibGetIPAddr(uint32_t, char* isStatic) {
    bool staticAddress = false;
    if (!readSetting("DhcpIPAddress", "IPAddress", t_address, &staticAddress)) return nullptr;
    if (isStatic) *isStatic = staticAddress ? 1 : 0;
    return t_address;
}

extern "C" HXDG_API char* HxDgLibGetSubnetMask(uint32_t) {
    bool staticAddress = false;
    if (!readSetting("DhcpSubnetMask", "SubnetMask", t_mask, &staticAddress)) return nullptr;
    return t_mask;
}

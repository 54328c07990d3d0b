// Network adapter enumeration: the network class devices on the PCI bus whose
// driver answers MDB_VERSION with the version this library speaks, with their
// device name, network configuration instance id and PCI location.
#include "oidaccess/hxoidenum.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "oidaccess/hxoiddevice.h"
#include "oidaccess/hxoidtable.h"
#include "platform/registry.h"
#include "platform/winerr.h"

namespace {

constexpr char kClassKey[] = "SYSTEM\\CurrentControlSet\\Control\\Class";
constexpr char kInstanceIdValue[] = "NetCfgInstanceId";
constexpr uint32_t kKernelPrefixLen = sizeof kHxOidAccessKernelPrefix - 1;
constexpr uint32_t kInstanceIdRoom = 256;
// A property that keeps growing past this is not a name or a location.
constexpr uint32_t kMaxPropertySize = 64 * 1024;

bool driverSpeaksOurVersion(const std::string& name) {
    HxOidAccessDevice* dev = HxOidAccessCreateDevice(name.c_str());
    if (!dev) return false;
    uint8_t buf[16] = {};
    uint32_t len = sizeof buf;
    HxOidAccessResult r = HxOidAccessDoRequest(dev, kHxOidOpGet, hxoid::OID_MDB_VERSION, buf, &len);
    HxOidAccessDestroyDevice(dev);
    uint32_t version = uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 24;
    return r == HXOIDACCESS_SUCCESS && version == hxoid::kMdbVersion;
}

// The value "NetCfgInstanceId" of the driver key under the network class
// keys; false when a key or the value is missing.
bool readInstanceId(const std::string& driverKey, std::string* id) {
    plat::RegKey* classes = nullptr;
    if (plat::regOpenKey(plat::RegRoot::LocalMachine, kClassKey, false, &classes) != plat::kErrSuccess) return false;
    plat::RegKey* key = nullptr;
    if (plat::regOpenSubKey(classes, driverKey.c_str(), false, &key) != plat::kErrSuccess) {
        plat::regCloseKey(classes);
        return false;
    }
    char buf[kInstanceIdRoom] = {};
    uint32_t type = 0;
    uint32_t size = sizeof buf;
    bool ok = plat::regQueryValue(key, kInstanceIdValue, &type, buf, &size) == plat::kErrSuccess;
    if (ok) id->assign(buf, strnlen(buf, size < sizeof buf ? size : sizeof buf));
    plat::regCloseKey(key);
    plat::regCloseKey(classes);
    return ok;
}

// Copies a text that is known to fit, NUL included.
template <size_t N>
void copyText(char (&dst)[N], const std::string& src) {
    std::memset(dst, 0, N);
    std::memcpy(dst, src.data(), src.size() < N ? src.size() : N - 1);
}

}  // namespace

bool HxOidAccessGetDeviceProperty(int node, plat::DevProperty prop, std::string* out) {
    std::vector<char> buf(256);
    for (;;) {
        uint32_t required = 0;
        std::fill(buf.begin(), buf.end(), '\0');
        uint32_t err = plat::getDevProperty(node, prop, buf.data(), uint32_t(buf.size()), &required);
        if (err == plat::kErrSuccess) break;
        if (err != plat::kErrInsufficientBuffer || required <= buf.size() || required > kMaxPropertySize)
            return false;
        buf.resize(required);
    }
    out->assign(buf.data(), strnlen(buf.data(), buf.size()));
    return true;
}

void HxOidAccessParseLocation(const char* text, uint32_t* bus, uint32_t* device) {
    uint32_t* numbers[2] = {bus, device};
    *bus = 0;
    *device = 0;
    int found = 0;
    const char* p = text;
    while (*p && found < 2) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        uint32_t v = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) v = v * 10 + uint32_t(*p - '0');
        *numbers[found++] = v;
    }
}

int32_t HxOidAccessEnumAdapters(HxOidAccessAdapter* list, int32_t max) {
    plat::DevSet* set = nullptr;
    if (plat::getClassDevs(plat::kClassNet, "PCI", false, &set) != plat::kErrSuccess) return 0;
    int32_t count = 0;
    int node = 0;
    for (uint32_t index = 0; count < max && plat::enumDevSet(set, index, &node) == plat::kErrSuccess; ++index) {
        HxOidAccessAdapter& entry = list[count];
        std::string pdo;
        if (!HxOidAccessGetDeviceProperty(node, plat::DevProperty::PdoName, &pdo) || pdo.size() <= kKernelPrefixLen)
            continue;
        // A name that DeviceName cannot hold whole would open another device.
        std::string name = pdo.substr(kKernelPrefixLen);
        if (name.size() >= sizeof entry.DeviceName) continue;
        if (!driverSpeaksOurVersion(name)) continue;
        copyText(entry.DeviceName, name);

        std::string location;
        if (!HxOidAccessGetDeviceProperty(node, plat::DevProperty::Location, &location)) continue;
        HxOidAccessParseLocation(location.c_str(), &entry.Bus, &entry.Device);

        std::string driverKey, id;
        if (!HxOidAccessGetDeviceProperty(node, plat::DevProperty::DriverKey, &driverKey)) continue;
        if (!readInstanceId(driverKey, &id) || id.size() >= sizeof entry.NetCfgInstanceId) continue;
        copyText(entry.NetCfgInstanceId, id);
        ++count;
    }
    plat::destroyDevSet(set);
    return count;
}

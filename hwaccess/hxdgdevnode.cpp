/*
 * Finds the device node at a PCI bus and device number by going through four setup classes and
 * comparing the numbers in each node's location text. The search reads that text through a buffer
 * that grows on demand, parses it and stops at the first match. Nothing is cached, so each lookup
 * enumerates afresh.
 */
#include "hwaccess/hxdgdevnode.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/winerr.h"

const char* const kHxDgSetupClasses[4] = {
    plat::kClassNull,
    plat::kClassNet,
    "{4D36E976-E325-11CE-BFC1-08002BE10318}",
    "{4D36E97E-E325-11CE-BFC1-08002BE10318}",
};

namespace {
// A property that keeps asking for more than this is not a name or a location.
constexpr uint32_t kMaxPropertySize = 64 * 1024;
}  // namespace

bool HxDgGetDeviceProperty(int node, plat::DevProperty property, std::string* out) {
    std::vector<char> buf;
    uint32_t size = 0;
    for (;;) {
        buf.assign(size, '\0');
        uint32_t required = 0;
        uint32_t e = plat::getDevProperty(node, property, size ? buf.data() : nullptr, size, &required);
        if (e == plat::kErrSuccess) break;
        // Each retry must ask for more than the last and stay within the cap, so the loop ends.
        if (e != plat::kErrInsufficientBuffer || required <= size || required > kMaxPropertySize) return false;
        size = required;
    }
    out->assign(buf.data(), strnlen(buf.data(), buf.size()));
    return true;
}

// Takes the first two runs of digits: "PCI bus 3, device 12, function 0" gives 3 and 12. A number
// not found stays 0.
void HxDgParseLocation(const char* text, uint32_t* bus, uint32_t* device) {
    uint32_t* numbers[2] = {bus, device};
    *bus = 0;
    *device = 0;
    int found = 0;
    for (const char* p = text; *p && found < 2;) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        uint32_t v = 0;
        for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) v = v * 10 + uint32_t(*p - '0');
        *numbers[found++] = v;
    }
}

int HxDgFindDeviceNode(uint32_t bus, uint32_t device, bool presentOnly) {
    for (const char* cls : kHxDgSetupClasses) {
        plat::DevSet* set = nullptr;
        // A class that cannot be enumerated ends the whole search, and later classes are not
        // tried.
        if (plat::getClassDevs(cls, "PCI", presentOnly, &set) != plat::kErrSuccess) return -1;
        int node = -1;
        for (uint32_t i = 0; plat::enumDevSet(set, i, &node) == plat::kErrSuccess; ++i) {
            std::string location;
            if (!HxDgGetDeviceProperty(node, plat::DevProperty::Location, &location)) continue;
            uint32_t b = 0, d = 0;
            HxDgParseLocation(location.c_str(), &b, &d);
            if (b == bus && d == device) {
                plat::destroyDevSet(set);
                return node;
            }
        }
        plat::destroyDevSet(set);
    }
    return -1;
}

// Returns 0 for listed and -1 for not, so don't test it as a boolean.
int HxDgIsDeviceListed(uint32_t bus, uint32_t device) { return HxDgFindDeviceNode(bus, device, true) >= 0 ? 0 : -1; }

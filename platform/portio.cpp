// Port instructions. The permission map is the process's I/O bitmap (a set
// bit denies the port); the machine's I/O space is a list of ranges answered
// by device models with offset = port - base. Bytes of an access that no
// range backs read as all ones, as on an open bus.
#include "platform/portio.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/boot.h"
#include "platform/mmio.h"

namespace plat {
namespace {

constexpr uint32_t kPortCount = 65536;
constexpr size_t kMapBytes = kPortCount / 8;

struct IoRange {
    uint32_t base;
    uint32_t length;
    MmioDevice* dev;
};

struct PortState {
    std::mutex mutex;
    uint8_t denied[kMapBytes];
    std::vector<IoRange> ranges;
    PortState() { std::memset(denied, 0xFF, sizeof denied); }
};

PortState& ports() {
    static PortState* p = new PortState;
    return *p;
}

bool validWidth(unsigned width) { return width == 1 || width == 2 || width == 4; }

bool portDenied(const PortState& p, uint32_t port) { return (p.denied[port / 8] >> (port % 8)) & 1u; }

// Whether every byte of the access is in the port space and permitted.
bool permitted(uint32_t port, unsigned width) {
    if (!validWidth(width) || uint64_t(port) + width > kPortCount) return false;
    PortState& p = ports();
    std::lock_guard<std::mutex> lock(p.mutex);
    for (unsigned i = 0; i < width; ++i)
        if (portDenied(p, port + i)) return false;
    return true;
}

// The range that backs [port, port + width), or (for an access that straddles
// ranges) none, then the access is done byte by byte.
bool findRange(uint32_t port, unsigned width, IoRange* out) {
    PortState& p = ports();
    std::lock_guard<std::mutex> lock(p.mutex);
    for (const IoRange& r : p.ranges)
        if (port >= r.base && uint64_t(port - r.base) + width <= r.length) {
            *out = r;
            return true;
        }
    return false;
}

}  // namespace

void setIoPermissionMap(const uint8_t* map) {
    PortState& p = ports();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (map)
        std::memcpy(p.denied, map, kMapBytes);
    else
        std::memset(p.denied, 0xFF, kMapBytes);
}

bool portIn(uint32_t port, unsigned width, uint32_t* value) {
    ensureMachine();
    if (!value || !permitted(port, width)) return false;
    IoRange r;
    if (findRange(port, width, &r)) {
        *value = r.dev->mmioRead(port - r.base, width);
        return true;
    }
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) {
        uint32_t b = 0xFF;
        if (findRange(port + i, 1, &r)) b = r.dev->mmioRead(port + i - r.base, 1) & 0xFF;
        v |= b << (8 * i);
    }
    *value = v;
    return true;
}

bool portOut(uint32_t port, unsigned width, uint32_t value) {
    ensureMachine();
    if (!permitted(port, width)) return false;
    IoRange r;
    if (findRange(port, width, &r)) {
        r.dev->mmioWrite(port - r.base, width, value);
        return true;
    }
    for (unsigned i = 0; i < width; ++i)
        if (findRange(port + i, 1, &r)) r.dev->mmioWrite(port + i - r.base, 1, (value >> (8 * i)) & 0xFF);
    return true;
}

void registerIoRange(uint32_t base, uint32_t length, MmioDevice* dev) {
    if (length == 0 || !dev) return;
    PortState& p = ports();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.ranges.push_back(IoRange{base, length, dev});
}

void clearIoRanges() {
    PortState& p = ports();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.ranges.clear();
}

}  // namespace plat

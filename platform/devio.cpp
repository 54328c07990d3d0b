// Device namespace and device requests, per process.
//
// Every registration of a device object (a kernel name, or the device a
// built-in driver made) gets a serial number, and a handle remembers the
// serial it was opened on. A request on a handle whose registration is gone
// (device unregistered, driver unregistered) fails with kErrGenFailure: the
// device the handle was opened on went away, whatever is registered now. A
// device that is still registered but not present fails with kErrFileNotFound.
// A handle to a built-in driver's device keeps working after its service
// stops, as a loaded driver keeps serving open handles until they close.
//
// Objects are owned by whoever registered them (devices) or by the driver
// (factory results); the caller unregisters only when no request is in flight.
#include "platform/devio.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/boot.h"
#include "platform/service.h"
#include "platform/service_internal.h"
#include "platform/textcase.h"
#include "platform/winerr.h"

namespace plat {
namespace {

constexpr const char* kDevicePrefix = "\\\\.\\";

struct Registration {
    DeviceObject* dev;
    uint64_t serial;
};

struct DriverDevice {
    DeviceObject* dev;
    uint64_t serial;        // of this registration
    uint64_t driverSerial;  // of the driver registration that made it
};

struct Tables {
    std::mutex mutex;
    std::map<std::string, Registration> kernel;  // lower-case kernel name
    std::map<std::string, std::string> dos;      // lower-case DOS name -> target as given
    std::map<std::string, DriverDevice> drivers; // lower-case driver name
    std::map<uint64_t, DeviceObject*> live;      // serial -> device
    std::vector<uint64_t> handles;               // index = handle - 1; 0 = free slot
    uint64_t nextSerial = 1;
};

Tables& tables() {
    static Tables* t = new Tables;  // never destroyed: used from other libraries' destructors
    return *t;
}

DevHandle addHandle(Tables& t, uint64_t serial) {
    for (size_t i = 0; i < t.handles.size(); ++i)
        if (t.handles[i] == 0) {
            t.handles[i] = serial;
            return DevHandle(i + 1);
        }
    t.handles.push_back(serial);
    return DevHandle(t.handles.size());
}

uint64_t handleSerial(Tables& t, DevHandle h) {
    if (h <= 0 || size_t(h) > t.handles.size()) return 0;
    return t.handles[size_t(h) - 1];
}

// The device a running built-in driver service of this name offers, made
// once per process per driver registration. The factory runs without our
// lock (it may register devices of its own).
bool driverDevice(Tables& t, const std::string& name, DeviceObject** dev, uint64_t* serial) {
    BuiltinDriver driver;
    if (!findBuiltinDriver(name.c_str(), &driver)) return false;
    std::string key = lowerText(name);
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.drivers.find(key);
        if (it != t.drivers.end() && it->second.driverSerial == driver.serial) {
            *dev = it->second.dev;
            *serial = it->second.serial;
            return true;
        }
    }
    DeviceObject* made = driver.factory(driver.ctx);
    if (!made) return false;
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.drivers.find(key);
    if (it == t.drivers.end() || it->second.driverSerial != driver.serial) {
        // First open since this driver registered (or it was registered anew).
        if (it != t.drivers.end()) t.live.erase(it->second.serial);
        uint64_t s = t.nextSerial++;
        t.drivers[key] = DriverDevice{made, s, driver.serial};
        t.live[s] = made;
    }
    *dev = t.drivers[key].dev;
    *serial = t.drivers[key].serial;
    return true;
}

// Forgets driver devices whose driver is no longer registered, so their
// handles go stale. Called with the mutex held.
void dropUnregisteredDrivers(Tables& t) {
    for (auto it = t.drivers.begin(); it != t.drivers.end();) {
        BuiltinDriver driver;
        if (findBuiltinDriver(it->first.c_str(), &driver) && driver.serial == it->second.driverSerial) {
            ++it;
            continue;
        }
        t.live.erase(it->second.serial);
        it = t.drivers.erase(it);
    }
}

}  // namespace

void registerDevice(const char* kernelName, DeviceObject* dev) {
    if (!kernelName || !*kernelName || !dev) return;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::string key = lowerText(kernelName);
    auto it = t.kernel.find(key);
    if (it != t.kernel.end()) t.live.erase(it->second.serial);
    uint64_t s = t.nextSerial++;
    t.kernel[key] = Registration{dev, s};
    t.live[s] = dev;
}

void unregisterDevice(const char* kernelName) {
    if (!kernelName) return;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.kernel.find(lowerText(kernelName));
    if (it == t.kernel.end()) return;
    t.live.erase(it->second.serial);
    t.kernel.erase(it);
}

uint32_t queryDosName(const char* dosName, std::string* target) {
    ensureMachine();
    if (!dosName || !*dosName) return kErrFileNotFound;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.dos.find(lowerText(dosName));
    if (it == t.dos.end()) return kErrFileNotFound;
    if (target) *target = it->second;
    return kErrSuccess;
}

uint32_t defineDosName(const char* dosName, const char* target) {
    ensureMachine();
    if (!dosName || !*dosName || !target || !*target) return kErrInvalidParameter;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.dos[lowerText(dosName)] = target;
    return kErrSuccess;
}

void removeDosName(const char* dosName) {
    ensureMachine();
    if (!dosName) return;
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.dos.erase(lowerText(dosName));
}

uint32_t deviceOpen(const char* path, DevHandle* out) {
    ensureMachine();
    if (!out) return kErrInvalidParameter;
    *out = kInvalidDevHandle;
    size_t prefixLen = std::strlen(kDevicePrefix);
    if (!path || std::strncmp(path, kDevicePrefix, prefixLen) != 0) return kErrInvalidParameter;
    std::string name = path + prefixLen;
    if (name.empty()) return kErrFileNotFound;

    // The service table lives in a shared section; ask it before taking our lock.
    ServiceStatus status;
    bool serviceRunning = scQueryService(name.c_str(), &status) == kErrSuccess && status.state == ServiceState::Running;

    Tables& t = tables();
    DeviceObject* dev = nullptr;
    uint64_t serial = 0;
    bool isDosName = false;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        auto dos = t.dos.find(lowerText(name));
        if (dos != t.dos.end()) {
            isDosName = true;
            auto k = t.kernel.find(lowerText(dos->second));
            if (k == t.kernel.end()) return kErrFileNotFound;
            dev = k->second.dev;
            serial = k->second.serial;
        }
    }
    if (!isDosName && (!serviceRunning || !driverDevice(t, name, &dev, &serial))) return kErrFileNotFound;
    // present() may take the model's own locks: ask without ours.
    if (!dev->present()) return kErrFileNotFound;
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.live.count(serial)) return kErrFileNotFound;  // went away meanwhile
    *out = addHandle(t, serial);
    return kErrSuccess;
}

uint32_t deviceRequest(DevHandle h, uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                       uint32_t* returned) {
    ensureMachine();
    if (returned) *returned = 0;
    Tables& t = tables();
    DeviceObject* dev = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        uint64_t serial = handleSerial(t, h);
        if (serial == 0) return kErrInvalidHandle;
        dropUnregisteredDrivers(t);
        auto it = t.live.find(serial);
        if (it == t.live.end()) return kErrGenFailure;
        dev = it->second;
    }
    if (!dev->present()) return kErrFileNotFound;
    uint32_t ignored = 0;
    return dev->request(code, in, inLen, out, outLen, returned ? returned : &ignored);
}

void deviceClose(DevHandle h) {
    ensureMachine();
    Tables& t = tables();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (handleSerial(t, h) != 0) t.handles[size_t(h) - 1] = 0;
}

}  // namespace plat

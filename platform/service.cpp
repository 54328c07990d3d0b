// Service control manager stand-in. The service table is machine-wide state,
// so it lives in the shared section "services" and every process of the
// machine sees one table; the table's lock is the section's robust lock.
// What a service runs is a built-in driver registered in each process, so the
// driver table (name -> factory) is per process.
//
// A deleted service that still runs stays "marked for deletion" until it
// stops. With the stuck switch set for a name, its deletion never completes
// (as when some handle to it stays open): the service stays marked, stopped,
// and a new service of that name cannot be created.
#include "platform/service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/boot.h"
#include "platform/section.h"
#include "platform/service_internal.h"
#include "platform/textcase.h"
#include "platform/winerr.h"

namespace plat {
namespace {

constexpr size_t kMaxServices = 64;
constexpr size_t kMaxStuckNames = 16;
constexpr size_t kNameSize = 257;  // the platform allows 256 characters
constexpr size_t kPathSize = sizeof(ServiceStatus::imagePath);

struct ServiceRow {
    uint8_t used;
    uint8_t markedForDelete;
    uint8_t stuckMarked;
    uint32_t state;  // ServiceState
    char name[kNameSize];
    char imagePath[kPathSize];
};

struct ServiceTable {
    ServiceRow rows[kMaxServices];
    // Names set stuck before their service exists (the machine sets the
    // switch at boot, the installer creates the service later).
    char stuckNames[kMaxStuckNames][kNameSize];
};

Section* g_section = nullptr;
uint32_t g_sectionErr = kErrSuccess;
std::once_flag g_sectionOnce;
bool g_adminRights = true;
std::mutex g_driverMutex;
std::map<std::string, BuiltinDriver>* g_drivers = new std::map<std::string, BuiltinDriver>;
uint64_t g_driverSerial = 0;

// The open table, or null (and the reason) when the section cannot be had.
ServiceTable* openTable(uint32_t* err) {
    std::call_once(g_sectionOnce, [] { g_section = sectionOpen("services", sizeof(ServiceTable), nullptr, &g_sectionErr); });
    if (!g_section) {
        *err = g_sectionErr ? g_sectionErr : kErrGenFailure;
        return nullptr;
    }
    return static_cast<ServiceTable*>(sectionData(g_section));
}

// Holds the table's lock for one operation.
class TableLock {
public:
    TableLock() : t_(openTable(&err_)) {
        if (t_ && sectionLock(g_section)) repair(t_);
    }
    ~TableLock() {
        if (t_) sectionUnlock(g_section);
    }
    ServiceTable* table() const { return t_; }
    uint32_t error() const { return err_; }

private:
    // A process died inside an update: drop a row it left half written.
    static void repair(ServiceTable* t) {
        for (ServiceRow& r : t->rows) {
            bool stateOk = r.state == uint32_t(ServiceState::Stopped) || r.state == uint32_t(ServiceState::Running);
            if (r.used && (!r.name[0] || !r.imagePath[0] || !stateOk)) std::memset(&r, 0, sizeof r);
        }
    }
    uint32_t err_ = kErrSuccess;
    ServiceTable* t_;
};

bool validName(const char* name) { return name && *name && std::strlen(name) < kNameSize; }

ServiceRow* findRow(ServiceTable* t, const char* name) {
    for (ServiceRow& r : t->rows)
        if (r.used && sameTextNoCase(r.name, name)) return &r;
    return nullptr;
}

bool nameStuck(ServiceTable* t, const char* name) {
    for (const char* n : t->stuckNames)
        if (*n && sameTextNoCase(n, name)) return true;
    return false;
}

void removeRow(ServiceRow* r) { std::memset(r, 0, sizeof *r); }

bool readableFile(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

void copyText(char* dst, size_t size, const char* src) {
    size_t n = strnlen(src, size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

struct ScManager {
    bool fullAccess;
};

uint32_t scOpenManager(bool fullAccess, ScManager** out) {
    ensureMachine();
    if (!out) return kErrInvalidParameter;
    *out = nullptr;
    if (fullAccess && !adminRights()) return kErrAccessDenied;
    uint32_t err = kErrSuccess;
    if (!openTable(&err)) return err;
    *out = new ScManager{fullAccess};
    return kErrSuccess;
}

void scCloseManager(ScManager* m) { delete m; }

// Checks common to every change of the table.
static uint32_t checkChange(ScManager* m, const char* name) {
    if (!m) return kErrInvalidHandle;
    if (!m->fullAccess) return kErrAccessDenied;
    if (!validName(name)) return kErrInvalidParameter;
    return kErrSuccess;
}

uint32_t scCreateKernelService(ScManager* m, const char* name, const char* imagePath) {
    ensureMachine();
    if (uint32_t e = checkChange(m, name)) return e;
    if (!imagePath || !*imagePath || std::strlen(imagePath) >= kPathSize) return kErrInvalidParameter;
    TableLock lock;
    ServiceTable* t = lock.table();
    if (!t) return lock.error();
    if (ServiceRow* r = findRow(t, name)) return r->markedForDelete ? kErrServiceMarkedForDelete : kErrServiceExists;
    for (ServiceRow& r : t->rows) {
        if (r.used) continue;
        r.state = uint32_t(ServiceState::Stopped);
        r.markedForDelete = 0;
        r.stuckMarked = nameStuck(t, name);
        copyText(r.name, sizeof r.name, name);
        copyText(r.imagePath, sizeof r.imagePath, imagePath);
        r.used = 1;  // last, so that a creator dying midway leaves no row
        return kErrSuccess;
    }
    return kErrNotEnoughMemory;
}

// Runs `change` on the row of an existing service, under the table's lock,
// after the checks every change makes.
template <typename Change>
static uint32_t changeService(ScManager* m, const char* name, Change change) {
    ensureMachine();
    if (uint32_t e = checkChange(m, name)) return e;
    TableLock lock;
    ServiceTable* t = lock.table();
    if (!t) return lock.error();
    ServiceRow* r = findRow(t, name);
    if (!r) return kErrServiceDoesNotExist;
    return change(r);
}

uint32_t scStartService(ScManager* m, const char* name) {
    return changeService(m, name, [](ServiceRow* r) -> uint32_t {
        if (r->markedForDelete) return kErrServiceMarkedForDelete;
        if (r->state == uint32_t(ServiceState::Running)) return kErrServiceAlreadyRunning;
        BuiltinDriver driver;
        if (!readableFile(r->imagePath) || !findBuiltinDriver(r->name, &driver)) return kErrFileNotFound;
        r->state = uint32_t(ServiceState::Running);
        return kErrSuccess;
    });
}

uint32_t scStopService(ScManager* m, const char* name) {
    return changeService(m, name, [](ServiceRow* r) -> uint32_t {
        if (r->state != uint32_t(ServiceState::Running)) return kErrServiceNotActive;
        r->state = uint32_t(ServiceState::Stopped);
        if (r->markedForDelete && !r->stuckMarked) removeRow(r);
        return kErrSuccess;
    });
}

uint32_t scDeleteService(ScManager* m, const char* name) {
    return changeService(m, name, [](ServiceRow* r) -> uint32_t {
        if (r->markedForDelete) return kErrServiceMarkedForDelete;
        if (r->state == uint32_t(ServiceState::Running) || r->stuckMarked)
            r->markedForDelete = 1;
        else
            removeRow(r);
        return kErrSuccess;
    });
}

uint32_t scQueryService(const char* name, ServiceStatus* out) {
    ensureMachine();
    if (!validName(name) || !out) return kErrInvalidParameter;
    TableLock lock;
    ServiceTable* t = lock.table();
    if (!t) return lock.error();
    ServiceRow* r = findRow(t, name);
    if (!r) return kErrServiceDoesNotExist;
    out->state = ServiceState(r->state);
    out->markedForDelete = r->markedForDelete != 0;
    copyText(out->imagePath, sizeof out->imagePath, r->imagePath);
    return kErrSuccess;
}

void setAdminRights(bool haveRights) {
    std::lock_guard<std::mutex> lock(g_driverMutex);
    g_adminRights = haveRights;
}

bool adminRights() {
    std::lock_guard<std::mutex> lock(g_driverMutex);
    return g_adminRights;
}

void setServiceStuckMarked(const char* name, bool stuck) {
    if (!validName(name)) return;
    TableLock lock;
    ServiceTable* t = lock.table();
    if (!t) return;
    char* listed = nullptr;
    char* freeSlot = nullptr;
    for (char* n : t->stuckNames) {
        if (*n && sameTextNoCase(n, name))
            listed = n;
        else if (!*n && !freeSlot)
            freeSlot = n;
    }
    if (stuck && !listed && freeSlot) copyText(freeSlot, kNameSize, name);
    if (!stuck && listed) *listed = '\0';
    ServiceRow* r = findRow(t, name);
    if (!r) return;
    r->stuckMarked = stuck;
    // Releasing a stuck deletion lets it complete, as closing the last handle would.
    if (!stuck && r->markedForDelete && r->state != uint32_t(ServiceState::Running)) removeRow(r);
}

void registerBuiltinDriver(const char* name, DriverFactory factory, void* ctx) {
    if (!name || !*name || !factory) return;
    std::lock_guard<std::mutex> lock(g_driverMutex);
    (*g_drivers)[lowerText(name)] = BuiltinDriver{factory, ctx, ++g_driverSerial};
}

void unregisterBuiltinDriver(const char* name) {
    if (!name) return;
    std::lock_guard<std::mutex> lock(g_driverMutex);
    g_drivers->erase(lowerText(name));
}

bool findBuiltinDriver(const char* name, BuiltinDriver* out) {
    if (!name) return false;
    std::lock_guard<std::mutex> lock(g_driverMutex);
    auto it = g_drivers->find(lowerText(name));
    if (it == g_drivers->end()) return false;
    *out = it->second;
    return true;
}

}  // namespace plat

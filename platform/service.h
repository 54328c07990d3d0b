// Service control manager stand-in: a machine-wide table of kernel-driver
// services (kept in a shared section, so every process sees one state).
// A service's image file must exist when it starts; what runs is the built-in
// driver of the same name (registered with registerBuiltinDriver), never the
// file. While a service runs, its device "\\.\<name>" can be opened (devio.h).
#pragma once
#include <cstdint>

namespace plat {

enum class ServiceState : uint32_t { Stopped = 1, Running = 4 };

struct ServiceStatus {
    ServiceState state;
    bool markedForDelete;
    char imagePath[260];
};

struct ScManager;

// Opens the manager. Full access is refused with kErrAccessDenied while the
// machine's "no administrator rights" switch is on (setAdminRights).
// A manager opened without full access may only query: create, start, stop and
// delete through it give kErrAccessDenied.
uint32_t scOpenManager(bool fullAccess, ScManager** out);
void scCloseManager(ScManager* m);

// Creates a demand-start kernel-driver service. kErrServiceExists when it
// exists; kErrServiceMarkedForDelete while a deleted one is still running.
uint32_t scCreateKernelService(ScManager* m, const char* name, const char* imagePath);
// kErrServiceAlreadyRunning, kErrServiceDoesNotExist, kErrServiceMarkedForDelete,
// kErrFileNotFound (image file missing or no built-in driver of that name).
uint32_t scStartService(ScManager* m, const char* name);
// kErrServiceNotActive when stopped; a stopped service marked for deletion is removed.
uint32_t scStopService(ScManager* m, const char* name);
// Deletes a stopped service at once; a running one is marked and removed when it stops.
uint32_t scDeleteService(ScManager* m, const char* name);
// kErrServiceDoesNotExist when absent.
uint32_t scQueryService(const char* name, ServiceStatus* out);

// Machine switches.
void setAdminRights(bool haveRights);
bool adminRights();
// A stop that leaves the service marked for deletion forever (for the bounded
// retry of installers). May be set before the service exists; deleting a
// stopped stuck service also leaves it marked. Clearing the switch completes a
// pending deletion of a stopped service.
void setServiceStuckMarked(const char* name, bool stuck);

// Built-in kernel drivers: `open` is called to make the device object when a
// process opens "\\.\<name>" of a running service (see devio.h).
class DeviceObject;
using DriverFactory = DeviceObject* (*)(void* ctx);
void registerBuiltinDriver(const char* name, DriverFactory factory, void* ctx);
void unregisterBuiltinDriver(const char* name);

}  // namespace plat

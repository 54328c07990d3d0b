#include "hwaccess/hxdgdriver.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "hwaccess/hxdgioctl.h"
#include "platform/devio.h"
#include "platform/service.h"
#include "platform/winerr.h"

namespace {

std::atomic<plat::DevHandle> g_device{plat::kInvalidDevHandle};

// Never destroyed: read from the process detach step after static destructors.
struct Paths {
    std::mutex mutex;
    std::string library;
    std::string driverFile;
};

Paths& paths() {
    static Paths* p = new Paths;
    return *p;
}

void note(uint32_t* error, uint32_t code) {
    if (error) *error = code;
}

// Opens the manager with full access; false and the error when refused.
bool openManager(plat::ScManager** m, uint32_t* error) {
    uint32_t e = plat::scOpenManager(true, m);
    if (e == plat::kErrSuccess) return true;
    note(error, e);
    return false;
}

// Stopping or deleting a service that cannot be opened (does not exist) is skipped.
void stopService(plat::ScManager* m, const char* name) { plat::scStopService(m, name); }
void deleteService(plat::ScManager* m, const char* name) { plat::scDeleteService(m, name); }

// Creates the demand-start kernel-driver service; an existing one counts as
// created. While an old service of the name is marked for deletion, reopen the
// manager, stop the old one and try again, a bounded number of times.
bool createService(plat::ScManager** m, const char* name, const char* path, uint32_t* error) {
    for (int attempt = 0; attempt < kHxDgMarkedForDeleteTries; ++attempt) {
        uint32_t e = plat::scCreateKernelService(*m, name, path);
        if (e == plat::kErrSuccess || e == plat::kErrServiceExists) return true;
        note(error, e);
        if (e != plat::kErrServiceMarkedForDelete) return false;
        plat::scCloseManager(*m);
        *m = nullptr;
        if (!openManager(m, error)) return false;
        stopService(*m, name);
    }
    return false;
}

bool startService(plat::ScManager* m, const char* name, uint32_t* error) {
    uint32_t e = plat::scStartService(m, name);
    if (e == plat::kErrSuccess || e == plat::kErrServiceAlreadyRunning) return true;
    note(error, e);
    return false;
}

std::string directoryOf(const std::string& path) {
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

int ManageDriver(const char* serviceName, const char* driverPath, uint16_t mode, uint32_t* error) {
    note(error, plat::kErrSuccess);
    if (!serviceName || !driverPath) {
        note(error, plat::kErrInvalidParameter);
        return 0;
    }
    plat::ScManager* m = nullptr;
    if (!openManager(&m, error)) return 0;
    int result = 0;
    switch (mode) {
    case kHxDgInstallAndStart:
        result = createService(&m, serviceName, driverPath, error) && startService(m, serviceName, error);
        break;
    case kHxDgStopAndRemove:
        stopService(m, serviceName);
        deleteService(m, serviceName);
        plat::scCloseManager(m);
        m = nullptr;
        if (openManager(&m, error)) stopService(m, serviceName);
        result = 1;
        break;
    case kHxDgStop:
        stopService(m, serviceName);
        result = 1;
        break;
    default:
        note(error, plat::kErrInvalidParameter);
        break;
    }
    plat::scCloseManager(m);
    return result;
}

int HxDgFindDriverFile() {
    std::string library = HxDgLibraryPath();
    if (library.empty()) return 0;
    std::string file = directoryOf(library) + kHxDgDriverFileName;
    {
        Paths& p = paths();
        std::lock_guard<std::mutex> lock(p.mutex);
        p.driverFile = file;
    }
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

std::string HxDgDriverFilePath() {
    Paths& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.driverFile;
}

HxDgError HxDgOpenDriver() {
    plat::DevHandle h = plat::kInvalidDevHandle;
    uint32_t e = plat::deviceOpen(kHxDgDevicePath, &h);
    if (e == plat::kErrSuccess) {
        g_device.store(h);
        return HXDG_SUCCESS;
    }
    if (e != plat::kErrFileNotFound) return HXDG_ERR_DRIVER_FILE;
    if (!HxDgFindDriverFile()) return HXDG_ERR_DRIVER_FILE;
    std::string file = HxDgDriverFilePath();
    uint32_t installError = plat::kErrSuccess;
    if (ManageDriver(kHxDgServiceName, file.c_str(), kHxDgInstallAndStart, &installError)) {
        if (plat::deviceOpen(kHxDgDevicePath, &h) != plat::kErrSuccess) return HXDG_ERR_DRIVER_FILE;
        g_device.store(h);
        return HXDG_SUCCESS;
    }
    // Remove what the failed installation left; its error was taken above,
    // so the clean-up cannot change the answer.
    ManageDriver(kHxDgServiceName, file.c_str(), kHxDgStopAndRemove);
    return installError == plat::kErrAccessDenied ? HXDG_ERR_NO_ADMIN : HXDG_ERR_DRIVER_FILE;
}

bool HxDgDriverIsOpen() { return g_device.load() != plat::kInvalidDevHandle; }

void HxDgCloseDriver() {
    plat::DevHandle h = g_device.exchange(plat::kInvalidDevHandle);
    if (h != plat::kInvalidDevHandle) plat::deviceClose(h);
}

uint32_t HxDgDriverRequest(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                           uint32_t* returned) {
    return plat::deviceRequest(g_device.load(), code, in, inLen, out, outLen, returned);
}

void HxDgRememberLibraryPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&HxDgRememberLibraryPath), &info) || !info.dli_fname || !*info.dli_fname)
        return;
    // The loader may name the file relative to the directory the program
    // started in; keep a path that later changes of directory do not break.
    char* full = realpath(info.dli_fname, nullptr);
    HxDgSetLibraryPath(full ? full : info.dli_fname);
    free(full);
}

void HxDgSetLibraryPath(const std::string& path) {
    Paths& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    p.library = path;
}

std::string HxDgLibraryPath() {
    Paths& p = paths();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.library;
}

extern "C" HXDG_API uint32_t HxDgGetVersion(uint32_t* libraryVersion, uint32_t* driverVersion) {
    if (!libraryVersion || !driverVersion) return plat::kErrInvalidParameter;
    if (!HxDgDriverIsOpen()) return HXDG_ERR_INTERNAL;
    uint32_t returned = 0;
    uint32_t e = HxDgDriverRequest(IOCTL_HXDG_GET_VERSION, nullptr, 0, driverVersion, 4, &returned);
    if (e != plat::kErrSuccess) return e;
    *libraryVersion = 0x00010000;
    return HXDG_SUCCESS;
}

// The kernel driver "hwaccdrv": its service (installed on demand, removed by
// the last process that unloads the library), the process's device handle and
// the requests sent through it.
//
// The driver file "hwaccdrv.sys" beside libhwaccess.so is a marker: it must
// exist and be readable for the service to be installed, and it is never
// loaded (what runs is the machine's built-in driver of that name).
#pragma once
#include <cstdint>
#include <string>

#include "hwaccess/hwaccess.h"

constexpr const char* kHxDgServiceName = "hwaccdrv";
constexpr const char* kHxDgDevicePath = "\\\\.\\hwaccdrv";
constexpr const char* kHxDgDriverFileName = "hwaccdrv.sys";

// ManageDriver modes.
enum : uint16_t { kHxDgInstallAndStart = 1, kHxDgStopAndRemove = 2, kHxDgStop = 3 };
// Creation attempts while an old service of the name is still marked for
// deletion; then the install fails.
constexpr int kHxDgMarkedForDeleteTries = 20;

// 1 success, 0 failure. *error (when given) receives the system error of the
// step that failed, taken before any clean-up can overwrite it.
int ManageDriver(const char* serviceName, const char* driverPath, uint16_t mode, uint32_t* error = nullptr);

// 1 when the marker beside the library exists and can be opened for reading.
int HxDgFindDriverFile();
// The path built by the last HxDgFindDriverFile.
std::string HxDgDriverFilePath();

// 0, 27 (no driver and no way to install it) or 6 (installation refused).
HxDgError HxDgOpenDriver();
bool HxDgDriverIsOpen();
void HxDgCloseDriver();

// One request through the process's device handle: 0 or the system error
// (the request on a handle that is not open fails as the platform reports it).
uint32_t HxDgDriverRequest(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                           uint32_t* returned);

// The full path of the library's own file, taken at load and unload (dladdr
// on a function of the library). Tests may name another one.
void HxDgRememberLibraryPath();
void HxDgSetLibraryPath(const std::string& path);
std::string HxDgLibraryPath();

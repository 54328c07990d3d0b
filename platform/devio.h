// Device namespace and the device request shim. Drivers register device
// objects under kernel names ("\Device\xyz"); DOS names map a short name to a
// kernel name; callers open "\\.\<dos name>" and send requests with input and
// output buffers, getting the number of bytes returned.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

class DeviceObject {
public:
    virtual ~DeviceObject() = default;
    // Whether the device can be opened now (a network driver exists only while
    // its device node is enabled).
    virtual bool present() { return true; }
    // One synchronous request. Returns 0 or a system error number; *returned is
    // the count of bytes written to `out` (set it also on failure, usually 0).
    virtual uint32_t request(uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                             uint32_t* returned) = 0;
};

// Kernel objects (owned by the caller, which must unregister before freeing).
void registerDevice(const char* kernelName, DeviceObject* dev);
void unregisterDevice(const char* kernelName);

// DOS device names. queryDosName: 0 and the target, or kErrFileNotFound.
uint32_t queryDosName(const char* dosName, std::string* target);
// Defines dosName -> target (a raw kernel path). kErrInvalidParameter for empty names.
uint32_t defineDosName(const char* dosName, const char* target);
void removeDosName(const char* dosName);

using DevHandle = int32_t;
constexpr DevHandle kInvalidDevHandle = -1;

// Opens "\\.\<name>": a DOS name, or the device of a running built-in driver
// service of that name. kErrFileNotFound when nothing answers; kErrInvalidParameter
// for a path without the "\\.\" prefix.
uint32_t deviceOpen(const char* path, DevHandle* out);
// kErrInvalidHandle for an unknown handle; kErrFileNotFound when the device has
// gone (no longer present); kErrGenFailure when the device object the handle
// was opened on was unregistered (or its built-in driver was). A handle to a
// built-in driver's device keeps working after its service stops.
uint32_t deviceRequest(DevHandle h, uint32_t code, const void* in, uint32_t inLen, void* out, uint32_t outLen,
                       uint32_t* returned);
void deviceClose(DevHandle h);

}  // namespace plat

// The opened network driver and the request block that carries one OID
// request to it (library-internal).
#pragma once
#include <cstddef>
#include <cstdint>

#include "oidaccess/oidaccess.h"
#include "platform/devio.h"

// Room for the value of one request: the full record (22016 bytes) and more.
inline constexpr uint32_t kHxOidAccessDataSize = 23000;
// The kernel namespace the driver's device objects live in.
inline constexpr char kHxOidAccessKernelPrefix[] = "\\Device\\";
// "\\.\" + name + NUL must fit Path.
inline constexpr uint32_t kHxOidAccessPathSize = 64;
inline constexpr uint32_t kHxOidAccessMaxNameLen = kHxOidAccessPathSize - 5;

struct HxOidAccessDevice {
    plat::DevHandle Handle;
    char Path[kHxOidAccessPathSize];  // "\\.\<device name>"
};

enum HxOidAccessOp : uint32_t {
    kHxOidOpGet = 1,
    kHxOidOpSet = 2,
    kHxOidOpPreSet = 3,
    kHxOidOpGetFull = 4,
    kHxOidOpSetFull = 5,
    kHxOidOpPreSetFull = 6,
};

struct HxOidAccessRequestBlock {
    uint32_t Op;   // HxOidAccessOp
    uint32_t Oid;  // as the caller gave it (0xFFFFFFFF for the full record)
    uint8_t Data[kHxOidAccessDataSize];  // the value on the way in, the reply on the way out
};
static_assert(sizeof(HxOidAccessRequestBlock) == 23008, "request block layout");
static_assert(offsetof(HxOidAccessRequestBlock, Oid) == 4 && offsetof(HxOidAccessRequestBlock, Data) == 8,
              "request block layout");

// Null for a name that does not fit Path, that cannot be defined as a DOS
// name, or whose device cannot be opened.
HxOidAccessDevice* HxOidAccessCreateDevice(const char* name);
void HxOidAccessDestroyDevice(HxOidAccessDevice* device);

// One request of `op` for `oid`; *len as for HxOidAccessGetOid.
HxOidAccessResult HxOidAccessDoRequest(HxOidAccessDevice* device, uint32_t op, uint32_t oid, void* buffer,
                                       uint32_t* len);
// Sends the block; *len in: the caller's length + 8, out: bytes returned.
HxOidAccessResult HxOidAccessIoctl(HxOidAccessDevice* device, uint32_t oid, HxOidAccessRequestBlock* block,
                                   uint32_t* len);

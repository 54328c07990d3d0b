// OID requests to an adapter's network driver: opening its device, building
// the request block and mapping the driver's answer to a result code.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "oidaccess/hxoiddevice.h"
#include "oidaccess/hxoidtable.h"
#include "platform/winerr.h"

namespace {

constexpr char kDosPrefix[] = "\\\\.\\";

// The bit that tells the driver a set or pre-set of one OID from a get. The
// full-record requests carry none: the driver tells them apart by the
// request block's operation.
uint32_t oidFlagFor(uint32_t op) {
    switch (op) {
    case kHxOidOpSet: return hxoid::kOidFlagSet;
    case kHxOidOpPreSet: return hxoid::kOidFlagPreSet;
    default: return 0;
    }
}

HxOidAccessResult resultForDriverError(uint32_t err) {
    switch (err) {
    case plat::kErrGenFailure: return HXOIDACCESS_GEN_FAILURE;
    case plat::kErrInvalidParameter: return HXOIDACCESS_INVALID_OID;
    case plat::kErrMoreData: return HXOIDACCESS_BUFFER_TOO_SMALL;
    default: return HXOIDACCESS_DRIVER_FAILURE;
    }
}

// Only the single-OID requests hand the driver's reply back to the caller;
// for the full-record requests the caller learns the reply's length only.
bool copiesReplyBack(uint32_t op) {
    return op == kHxOidOpGet || op == kHxOidOpSet || op == kHxOidOpPreSet;
}

}  // namespace

HxOidAccessDevice* HxOidAccessCreateDevice(const char* name) {
    if (std::strlen(name) > kHxOidAccessMaxNameLen) return nullptr;
    std::unique_ptr<HxOidAccessDevice> dev(new (std::nothrow) HxOidAccessDevice());
    if (!dev) return nullptr;
    dev->Handle = plat::kInvalidDevHandle;
    std::strcpy(dev->Path, kDosPrefix);
    std::strcat(dev->Path, name);

    // The DOS name may already point somewhere (an earlier open, or the
    // system's own definition); it is left as it is.
    std::string target;
    if (plat::queryDosName(name, &target) != plat::kErrSuccess) {
        std::string kernelName = std::string(kHxOidAccessKernelPrefix) + name;
        if (plat::defineDosName(name, kernelName.c_str()) != plat::kErrSuccess) return nullptr;
    }
    if (plat::deviceOpen(dev->Path, &dev->Handle) != plat::kErrSuccess) return nullptr;
    return dev.release();
}

void HxOidAccessDestroyDevice(HxOidAccessDevice* device) {
    plat::deviceClose(device->Handle);
    delete device;
}

HxOidAccessResult HxOidAccessIoctl(HxOidAccessDevice* device, uint32_t oid, HxOidAccessRequestBlock* block,
                                   uint32_t* len) {
    uint32_t sent = oid | oidFlagFor(block->Op);
    uint32_t outLen = *len - 8;
    uint32_t returned = 0;
    uint32_t err = plat::deviceRequest(device->Handle, hxoid::IOCTL_NDIS_QUERY_GLOBAL_STATS, &sent, sizeof sent,
                                       block->Data, outLen, &returned);
    if (err != plat::kErrSuccess) {
        *len = 0;
        return resultForDriverError(err);
    }
    // A driver cannot have written more than the output area holds.
    *len = returned < outLen ? returned : outLen;
    return HXOIDACCESS_SUCCESS;
}

HxOidAccessResult HxOidAccessDoRequest(HxOidAccessDevice* device, uint32_t op, uint32_t oid, void* buffer,
                                       uint32_t* len) {
    if (!device || !buffer || !len) return HXOIDACCESS_NULL_ARGUMENT;
    uint32_t callerLen = *len;
    // The block holds 23000 bytes of value: a longer request is refused
    // before anything is copied or sent.
    if (callerLen > kHxOidAccessDataSize) {
        *len = 0;
        return HXOIDACCESS_BUFFER_TOO_SMALL;
    }
    // 23 KB is too much for a caller's stack; the block lives on the heap
    // for the one call.
    std::unique_ptr<HxOidAccessRequestBlock> block(new (std::nothrow) HxOidAccessRequestBlock());
    if (!block) {
        *len = 0;
        return HXOIDACCESS_DRIVER_FAILURE;
    }
    block->Op = op;
    block->Oid = oid;
    std::memcpy(block->Data, buffer, callerLen);

    *len = callerLen + 8;
    HxOidAccessResult result = HXOIDACCESS_DRIVER_FAILURE;
    // The driver is C++ code behind a C interface: whatever it throws ends
    // here as a driver failure, never unwinds into the caller.
    try {
        result = HxOidAccessIoctl(device, oid, block.get(), len);
    } catch (...) {
        *len = 0;
    }
    if (copiesReplyBack(op) && *len != 0) std::memcpy(buffer, block->Data, *len);
    return result;
}

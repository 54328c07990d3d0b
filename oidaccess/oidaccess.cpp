// The library's exported interface: thin C entry points over the request
// path (hxoidrequest.cpp), the full-record functions (hxoidrecord.cpp) and
// the enumeration (hxoidenum.cpp). No exception leaves the library.
#include "oidaccess/oidaccess.h"

#include "oidaccess/hxoiddevice.h"
#include "oidaccess/hxoidenum.h"
#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"

extern "C" {

HxOidAccessDevice* HxOidAccessOpenDevice(const char* deviceName) {
    if (!deviceName) return nullptr;
    try {
        return HxOidAccessCreateDevice(deviceName);
    } catch (...) {
        return nullptr;
    }
}

void HxOidAccessCloseDevice(HxOidAccessDevice* device) {
    if (device) HxOidAccessDestroyDevice(device);
}

int32_t HxOidAccessEnumerate(HxOidAccessAdapter* list, int32_t max) {
    if (!list) return -1;
    if (max <= 0) return 0;
    try {
        return HxOidAccessEnumAdapters(list, max);
    } catch (...) {
        return 0;
    }
}

HxOidAccessResult HxOidAccessGetOidFromFullMibStruct(uint32_t oid, void* value, uint32_t* valueLen, const void* mib,
                                                    uint32_t* mibLen) {
    return HxOidAccessExtractOid(oid, value, valueLen, mib, mibLen);
}

HxOidAccessResult HxOidAccessSetOidInFullMibStruct(uint32_t oid, void* mib, uint32_t* mibLen, const void* value,
                                                  uint32_t* valueLen) {
    return HxOidAccessInsertOid(oid, mib, mibLen, value, valueLen);
}

HxOidAccessResult HxOidAccessGetOid(HxOidAccessDevice* device, uint32_t oid, void* buffer, uint32_t* len) {
    return HxOidAccessDoRequest(device, kHxOidOpGet, oid, buffer, len);
}

HxOidAccessResult HxOidAccessSetOid(HxOidAccessDevice* device, uint32_t oid, void* buffer, uint32_t* len) {
    return HxOidAccessDoRequest(device, kHxOidOpSet, oid, buffer, len);
}

HxOidAccessResult HxOidAccessPreSetOid(HxOidAccessDevice* device, uint32_t oid, void* buffer, uint32_t* len) {
    return HxOidAccessDoRequest(device, kHxOidOpPreSet, oid, buffer, len);
}

// The full record travels under OID 0xFFFFFFFF with no flag bit; the
// request block's operation tells the driver which of the three it is.
HxOidAccessResult HxOidAccessGetFullMibStruct(HxOidAccessDevice* device, void* buffer, uint32_t* len) {
    return HxOidAccessDoRequest(device, kHxOidOpGetFull, hxoid::kOidFullRecord, buffer, len);
}

HxOidAccessResult HxOidAccessSetFullMibStruct(HxOidAccessDevice* device, void* buffer, uint32_t* len) {
    return HxOidAccessDoRequest(device, kHxOidOpSetFull, hxoid::kOidFullRecord, buffer, len);
}

HxOidAccessResult HxOidAccessPreSetFullMibStruct(HxOidAccessDevice* device, void* buffer, uint32_t* len) {
    return HxOidAccessDoRequest(device, kHxOidOpPreSetFull, hxoid::kOidFullRecord, buffer, len);
}

}  // extern "C"

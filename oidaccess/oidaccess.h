// liboidaccess: lists the machine's network adapters whose network driver
// speaks nicprobe's private OID interface, and gets, sets or pre-sets the
// driver's objects (OIDs) one at a time or as the whole statistics record.
// Plain C functions; failures are result codes, never exceptions.
#pragma once
#include <stdint.h>

#if defined(__GNUC__)
#define HXOIDACCESS_API __attribute__((visibility("default")))
#else
#define HXOIDACCESS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// An open network driver (opaque; owned by the library until closed).
typedef struct HxOidAccessDevice HxOidAccessDevice;

// One listed adapter (104 bytes).
typedef struct HxOidAccessAdapter {
    char DeviceName[32];        // driver's device object name without "\Device\", NUL-terminated
    char NetCfgInstanceId[64];  // "NetCfgInstanceId" of the adapter's network class key
    uint32_t Bus;               // PCI bus number from the device's location text
    uint32_t Device;            // PCI device number from the device's location text
} HxOidAccessAdapter;

typedef int32_t HxOidAccessResult;
enum {
    HXOIDACCESS_NULL_ARGUMENT = -1,
    HXOIDACCESS_SUCCESS = 0,
    // The driver answered "more data", a destination is shorter than the value,
    // or the request does not fit the request block (see HxOidAccessGetOid).
    HXOIDACCESS_BUFFER_TOO_SMALL = 1,
    // The driver answered "invalid parameter", or the OID is not in the OID
    // table, or its row may not be stored into a record.
    HXOIDACCESS_INVALID_OID = 2,
    // The driver answered "general failure", or a value's length does not match
    // its row.
    HXOIDACCESS_GEN_FAILURE = 3,
    HXOIDACCESS_DRIVER_FAILURE = 4,  // any other driver failure
    // A full record shorter than 22016 bytes (get), or a row without a count rule.
    HXOIDACCESS_BAD_RECORD = 5,
};

// Opens the network driver whose device object is "\Device\<deviceName>"
// (the name as HxOidAccessEnumerate lists it). Defines the DOS name
// <deviceName> when it is not defined yet and leaves it defined. Null for a
// null name, a name longer than 59 characters, or a driver that cannot be
// opened.
HXOIDACCESS_API HxOidAccessDevice* HxOidAccessOpenDevice(const char* deviceName);
// Null is ignored.
HXOIDACCESS_API void HxOidAccessCloseDevice(HxOidAccessDevice* device);

// Fills up to `max` entries of `list` with the qualifying adapters in device
// installer order; returns the count, -1 for a null list, 0 for max <= 0.
// Entries at and beyond the count are undefined.
HXOIDACCESS_API int32_t HxOidAccessEnumerate(HxOidAccessAdapter* list, int32_t max);

// Picks the values of `oid` out of the full record `mib` (`*mibLen` bytes)
// into `value`; *valueLen in: the room, out: the bytes written.
// oid 0xFFFFFFFF copies the whole record.
HXOIDACCESS_API HxOidAccessResult HxOidAccessGetOidFromFullMibStruct(uint32_t oid, void* value, uint32_t* valueLen,
                                                                    const void* mib, uint32_t* mibLen);
// Stores `value` (`*valueLen` bytes) as the values of `oid` into the record.
// oid 0xFFFFFFFF copies the value over the record's start. Never writes
// outside the OID's place in the record.
HXOIDACCESS_API HxOidAccessResult HxOidAccessSetOidInFullMibStruct(uint32_t oid, void* mib, uint32_t* mibLen,
                                                                  const void* value, uint32_t* valueLen);

// One OID request to the driver. *len in: the buffer's length (for a set or
// pre-set, the value's length), at most 23000 bytes; out: the bytes of the
// reply now in `buffer` (0 after a failure, the buffer then untouched).
// A longer request is refused with HXOIDACCESS_BUFFER_TOO_SMALL (the request
// block cannot hold it) and nothing is sent.
HXOIDACCESS_API HxOidAccessResult HxOidAccessGetOid(HxOidAccessDevice* device, uint32_t oid, void* buffer,
                                                    uint32_t* len);
HXOIDACCESS_API HxOidAccessResult HxOidAccessSetOid(HxOidAccessDevice* device, uint32_t oid, void* buffer,
                                                    uint32_t* len);
// The driver checks the value without applying it.
HXOIDACCESS_API HxOidAccessResult HxOidAccessPreSetOid(HxOidAccessDevice* device, uint32_t oid, void* buffer,
                                                       uint32_t* len);

// The whole statistics record (22016 bytes), sent under OID 0xFFFFFFFF with
// no flag bit; the driver tells the three apart by the request block's
// operation. *len as above, but none of the three copies the driver's reply
// back: `buffer` stays as it is and *len only reports how many bytes the
// driver answered. (A caller that wants the record gets OID ALL_DATA.)
HXOIDACCESS_API HxOidAccessResult HxOidAccessGetFullMibStruct(HxOidAccessDevice* device, void* buffer, uint32_t* len);
HXOIDACCESS_API HxOidAccessResult HxOidAccessSetFullMibStruct(HxOidAccessDevice* device, void* buffer, uint32_t* len);
HXOIDACCESS_API HxOidAccessResult HxOidAccessPreSetFullMibStruct(HxOidAccessDevice* device, void* buffer,
                                                                 uint32_t* len);

#ifdef __cplusplus
}  // extern "C"
static_assert(sizeof(HxOidAccessAdapter) == 104, "HxOidAccessAdapter is 104 bytes");
#endif

// Picking one OID's values out of the driver's full statistics record and
// putting them into one, driven by the OID table (hxoidtable.h). Pure
// functions over caller buffers: the library's two record exports are thin
// wrappers, and the network driver answers single-OID requests with the same
// extraction, so a single-OID get and a full-record pick always agree.
#pragma once
#include <cstdint>

#include "oidaccess/hxoidtable.h"

// Row index of `oid` in the OID table (end row included), or -1.
int32_t HxOidAccessFindOid(uint32_t oid);
// Bodies of HxOidAccessGetOidFromFullMibStruct and HxOidAccessSetOidInFullMibStruct
// (same arguments and results).
int32_t HxOidAccessExtractOid(uint32_t oid, void* value, uint32_t* valueLen, const void* mib, uint32_t* mibLen);
int32_t HxOidAccessInsertOid(uint32_t oid, void* mib, uint32_t* mibLen, const void* value, uint32_t* valueLen);

// The same for one row, with `mib` at least kFullMibSize bytes (the record
// and row checks already done). Every count the record gives is clamped to
// the room the record has for it, so nothing outside the row's region is
// read or written; a value that is refused leaves the record unchanged.
// Exposed so that a row the table does not have (a writable prefixed one)
// can be exercised.
int32_t HxOidAccessExtractRow(const hxoid::HxOidAccessOidRow& row, uint8_t* value, uint32_t* valueLen,
                              const uint8_t* mib);
int32_t HxOidAccessInsertRow(const hxoid::HxOidAccessOidRow& row, uint8_t* mib, const uint8_t* value,
                             uint32_t valueLen);

// The full statistics record: values of one OID out of it and into it.
#include "oidaccess/hxoidrecord.h"

#include <cstring>

#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"

namespace {

using hxoid::Copy;
using hxoid::Count;
using hxoid::HxOidAccessOidRow;
using hxoid::kFullMibSize;

uint32_t readU32(const uint8_t* mib, uint32_t off) {
    return uint32_t(mib[off]) | uint32_t(mib[off + 1]) << 8 | uint32_t(mib[off + 2]) << 16 |
           uint32_t(mib[off + 3]) << 24;
}

uint32_t atMost(uint32_t n, uint32_t limit) { return n < limit ? n : limit; }

// Bytes of the trap records: TRAP_NUMBER records from kOffTrapRecords, each
// as long as its first byte says. Only whole records inside the trap area
// count; a zero length byte (a record that cannot even hold its length)
// ends the list.
uint32_t trapBytes(const uint8_t* mib) {
    uint32_t records = readU32(mib, hxoid::kOffTrapNumber);
    uint32_t pos = hxoid::kOffTrapRecords;
    for (uint32_t i = 0; i < records; ++i) {
        uint32_t n = mib[pos];
        if (n == 0 || n > hxoid::kEndTrapRecords - pos) break;
        pos += n;
        if (pos == hxoid::kEndTrapRecords) break;
    }
    return pos - hxoid::kOffTrapRecords;
}

// The count a record gives for the row's values, clamped to the room the
// record has for them.
uint32_t recordCount(const HxOidAccessOidRow& row, const uint8_t* mib) {
    uint32_t limit = hxoid::maxCount(row.CountRule);
    switch (row.CountRule) {
    case Count::Ports: return atMost(readU32(mib, hxoid::kOffPortNumber), limit - 1) + 1;
    case Count::VpdEntries:
    case Count::VpdAction: return atMost(readU32(mib, hxoid::kOffVpdEntriesNumber), limit);
    case Count::DuvaPorts: return atMost(readU32(mib, hxoid::kOffDuvaPortNumber), limit);
    case Count::DuvaMonitors: return atMost(readU32(mib, hxoid::kOffDuvaMonitorNumber), limit);
    default: return limit;
    }
}

uint32_t recordSize(const HxOidAccessOidRow& row, const uint8_t* mib) {
    switch (row.CountRule) {
    case Count::Text: return uint32_t(strnlen(reinterpret_cast<const char*>(mib + row.Offset), row.ValueSize));
    case Count::Traps: return trapBytes(mib);
    case Count::VpdAction: return 1;
    default: return row.ValueSize;
    }
}

// Room of one prefixed value, its length byte included: its field, or its
// stride for a row without a listed field, and never past the record's end.
uint32_t prefixedRoom(const HxOidAccessOidRow& row, uint32_t at) {
    uint32_t room = row.Stride ? row.Stride : kFullMibSize;
    for (const auto& f : hxoid::kPrefixedFields)
        if (f.Oid == row.Oid) room = f.Width;
    return at < kFullMibSize ? atMost(room, kFullMibSize - at) : 0;
}

// Length byte of the prefixed value at `at`, cut to its room.
uint32_t prefixedLen(const HxOidAccessOidRow& row, const uint8_t* mib, uint32_t at) {
    uint32_t room = prefixedRoom(row, at);
    return room == 0 ? 0 : atMost(mib[at], room - 1);
}

HxOidAccessResult extractFixed(const HxOidAccessOidRow& row, uint8_t* value, uint32_t* valueLen, const uint8_t* mib) {
    uint32_t count = recordCount(row, mib);
    uint32_t size = recordSize(row, mib);
    if (*valueLen < count * size) return HXOIDACCESS_BUFFER_TOO_SMALL;
    for (uint32_t i = 0; i < count; ++i) std::memcpy(value + i * size, mib + row.Offset + i * row.Stride, size);
    *valueLen = count * size;
    return HXOIDACCESS_SUCCESS;
}

HxOidAccessResult extractPrefixed(const HxOidAccessOidRow& row, uint8_t* value, uint32_t* valueLen,
                                  const uint8_t* mib) {
    uint32_t count = recordCount(row, mib);
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) total += prefixedLen(row, mib, row.Offset + i * row.Stride) + 1;
    if (*valueLen < total) return HXOIDACCESS_BUFFER_TOO_SMALL;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = row.Offset + i * row.Stride;
        uint32_t n = prefixedLen(row, mib, at);
        value[pos] = uint8_t(n);
        std::memcpy(value + pos + 1, mib + at + 1, n);
        pos += n + 1;
    }
    *valueLen = total;
    return HXOIDACCESS_SUCCESS;
}

// Count and size of the values a set stores. False when the value cannot
// be a value of the row.
bool setShape(const HxOidAccessOidRow& row, const uint8_t* mib, const uint8_t* value, uint32_t valueLen,
              uint32_t* count, uint32_t* size) {
    switch (row.CountRule) {
    case Count::Ports:
        *size = row.ValueSize;
        *count = valueLen / row.ValueSize;
        return *count <= hxoid::maxCount(row.CountRule);
    case Count::VpdAction:
        // The first byte names the action, and with it the command's size:
        // 1 (write a keyword) carries the data length in its fourth byte.
        *count = 1;
        if (valueLen < 1) return false;
        if (value[0] == 1) {
            if (valueLen < 4) return false;
            *size = value[3] + 4u;
        } else {
            *size = value[0] == 2 ? 3 : 1;
        }
        return true;
    case Count::DuvaMonitors:
        *size = row.ValueSize;
        *count = atMost(valueLen, hxoid::maxCount(row.CountRule));
        return true;
    default:
        *count = recordCount(row, mib);
        *size = recordSize(row, mib);
        return true;
    }
}

HxOidAccessResult insertFixed(const HxOidAccessOidRow& row, uint8_t* mib, const uint8_t* value, uint32_t valueLen) {
    uint32_t count = 0, size = 0;
    if (!setShape(row, mib, value, valueLen, &count, &size) || valueLen != count * size)
        return HXOIDACCESS_GEN_FAILURE;
    for (uint32_t i = 0; i < count; ++i) std::memcpy(mib + row.Offset + i * row.Stride, value + i * size, size);
    return HXOIDACCESS_SUCCESS;
}

// Elements are a length byte n and n bytes, back to back. A value with more
// elements than the row has, an element larger than its field, or one that
// runs past the value's end is refused whole.
HxOidAccessResult insertPrefixed(const HxOidAccessOidRow& row, uint8_t* mib, const uint8_t* value,
                                 uint32_t valueLen) {
    uint32_t count = recordCount(row, mib);
    uint32_t elements = 0;
    for (uint32_t pos = 0; pos < valueLen; pos += value[pos] + 1u, ++elements) {
        uint32_t n = value[pos];
        if (elements == count || n >= valueLen - pos) return HXOIDACCESS_GEN_FAILURE;
        if (n + 1 > prefixedRoom(row, row.Offset + elements * row.Stride)) return HXOIDACCESS_GEN_FAILURE;
    }
    uint32_t pos = 0;
    for (uint32_t i = 0; i < elements; ++i) {
        uint32_t n = value[pos];
        std::memcpy(mib + row.Offset + i * row.Stride, value + pos, n + 1);
        pos += n + 1;
    }
    return HXOIDACCESS_SUCCESS;
}

}  // namespace

int32_t HxOidAccessFindOid(uint32_t oid) {
    for (uint32_t i = 0; i < hxoid::kOidTableRows; ++i)
        if (hxoid::HxOidAccessOidTable[i].Oid == oid) return int32_t(i);
    return -1;
}

int32_t HxOidAccessExtractRow(const HxOidAccessOidRow& row, uint8_t* value, uint32_t* valueLen, const uint8_t* mib) {
    return row.CopyRule == Copy::Prefixed ? extractPrefixed(row, value, valueLen, mib)
                                          : extractFixed(row, value, valueLen, mib);
}

int32_t HxOidAccessInsertRow(const HxOidAccessOidRow& row, uint8_t* mib, const uint8_t* value, uint32_t valueLen) {
    return row.CopyRule == Copy::Prefixed ? insertPrefixed(row, mib, value, valueLen)
                                          : insertFixed(row, mib, value, valueLen);
}

int32_t HxOidAccessExtractOid(uint32_t oid, void* value, uint32_t* valueLen, const void* mib, uint32_t* mibLen) {
    if (!value || !valueLen || !mib || !mibLen) return HXOIDACCESS_NULL_ARGUMENT;
    if (*mibLen < kFullMibSize) return HXOIDACCESS_BAD_RECORD;
    if (oid == hxoid::OID_END_OF_TABLE) {
        if (*valueLen < *mibLen) return HXOIDACCESS_BUFFER_TOO_SMALL;
        std::memcpy(value, mib, *mibLen);
        *valueLen = *mibLen;
        return HXOIDACCESS_SUCCESS;
    }
    int32_t index = HxOidAccessFindOid(oid);
    if (index < 0) return HXOIDACCESS_INVALID_OID;
    const HxOidAccessOidRow& row = hxoid::HxOidAccessOidTable[index];
    if (row.CopyRule == Copy::None) return HXOIDACCESS_INVALID_OID;
    if (row.CountRule == Count::None) return HXOIDACCESS_BAD_RECORD;
    return HxOidAccessExtractRow(row, static_cast<uint8_t*>(value), valueLen, static_cast<const uint8_t*>(mib));
}

int32_t HxOidAccessInsertOid(uint32_t oid, void* mib, uint32_t* mibLen, const void* value, uint32_t* valueLen) {
    if (!mib || !mibLen || !value || !valueLen) return HXOIDACCESS_NULL_ARGUMENT;
    if (oid == hxoid::OID_END_OF_TABLE) {
        if (*mibLen < *valueLen) return HXOIDACCESS_BUFFER_TOO_SMALL;
        std::memcpy(mib, value, *valueLen);
        return HXOIDACCESS_SUCCESS;
    }
    int32_t index = HxOidAccessFindOid(oid);
    if (index < 0) return HXOIDACCESS_INVALID_OID;
    if (*mibLen < kFullMibSize) return HXOIDACCESS_BUFFER_TOO_SMALL;
    const HxOidAccessOidRow& row = hxoid::HxOidAccessOidTable[index];
    if (!row.Writable || row.CopyRule == Copy::None) return HXOIDACCESS_INVALID_OID;
    if (row.CountRule == Count::None) return HXOIDACCESS_BAD_RECORD;
    return HxOidAccessInsertRow(row, static_cast<uint8_t*>(mib), static_cast<const uint8_t*>(value), *valueLen);
}

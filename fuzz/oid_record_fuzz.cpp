// The full statistics record: one OID's values picked out of a record and
// put into one, with the record's own counts and length bytes as the input
// sets them. Record and value live in heap blocks of exactly the lengths the
// caller claims, so a read or write outside them is caught.
//
// Input: row (1 byte: a table row, or the end-of-table OID, or an unknown
// OID), operation (1 byte: bit 0 set or get, bit 1 a short record),
// value length (2 bytes, little-endian), value bytes for a set, then
// patches of the record, 3 bytes each (offset, little-endian, and the byte).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"

namespace {

uint32_t oidOf(uint8_t pick) {
    if (pick < hxoid::kOidTableRows) return hxoid::HxOidAccessOidTable[pick].Oid;
    if (pick == 0xFF) return hxoid::OID_END_OF_TABLE;
    return 0xFF0000F0u + pick;  // no such OID
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t oid = oidOf(data[0]);
    const bool set = data[1] & 1;
    const uint32_t mibSize = data[1] & 2 ? hxoid::kFullMibSize - 1 : hxoid::kFullMibSize;
    uint32_t valueLen = uint32_t(data[2]) | uint32_t(data[3]) << 8;
    data += 4;
    size -= 4;

    std::vector<uint8_t> value(valueLen);
    if (set) {
        const size_t given = valueLen < size ? valueLen : size;
        if (given) std::memcpy(value.data(), data, given);
        data += given;
        size -= given;
    }
    std::vector<uint8_t> mib(mibSize);
    for (; size >= 3; data += 3, size -= 3) {
        const uint32_t at = (uint32_t(data[0]) | uint32_t(data[1]) << 8) % mibSize;
        mib[at] = data[2];
    }

    uint32_t mibLen = mibSize;
    // A zero-length vector has no block of its own: keep a valid pointer.
    uint8_t none = 0;
    uint8_t* v = value.empty() ? &none : value.data();
    if (set)
        HxOidAccessInsertOid(oid, mib.data(), &mibLen, v, &valueLen);
    else
        HxOidAccessExtractOid(oid, v, &valueLen, mib.data(), &mibLen);
    return 0;
}

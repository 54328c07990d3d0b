// Picking values out of the full statistics record and putting them in: one
// case per count family, the counts a record gives clamped to its room, and
// stores that never touch anything outside the OID's place.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "oidaccess/hxoidrecord.h"
#include "oidaccess/hxoidtable.h"
#include "oidaccess/oidaccess.h"

namespace {

using namespace hxoid;
using Bytes = std::vector<uint8_t>;

// A byte range of the record, counted from the record's start. In a list of regions the order
// matters: it is the order in which the bytes stand in the value.
struct Region {
    uint32_t offset, size;
};
// Count fields need an explicit value wherever the outcome depends on them, because patternRecord
// fills them with pattern bytes like everything else.
struct Field {
    uint32_t offset, value;  // a u32 the case writes into the record first
};

// Stores v little-endian, byte by byte, so the layout does not depend on the host: 0x0102 becomes
// 02 01 00 00. There is no bounds check, so off + 3 must lie inside the record.
void putU32(Bytes& mib, uint32_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) mib[off + i] = uint8_t(v >> (8 * i));
}

// A record in which every byte differs from its neighbours, so a value
// taken from the wrong place shows.
Bytes patternRecord(uint32_t size = kFullMibSize) {
    Bytes mib(size);
    // 7 * 256 is a multiple of 256, so the first term alone would repeat every 256 bytes. Adding i
    // >> 8 shifts each block by one: byte 0 is 0, byte 256 is 1. An offset wrong by 0x100
    // therefore shows as well.
    for (uint32_t i = 0; i < size; ++i) mib[i] = uint8_t(i * 7 + (i >> 8));
    return mib;
}

// Builds the expected value by joining the regions without gaps. It reads the same record the
// library was given, so call it after the case has written its counts. A region of size 0 adds
// nothing.
Bytes gather(const Bytes& mib, const std::vector<Region>& regions) {
    Bytes out;
    for (const Region& r : regions) out.insert(out.end(), mib.begin() + r.offset, mib.begin() + r.offset + r.size);
    return out;
}

// strided(0x4F80, 6, 0x1B, 3) gives the regions at 0x4F80, 0x4F9B and 0x4FB6. A stride of 0
// repeats one region, which is how SUPPORTED_LIST is described, and a count of 0 gives an empty
// list.
std::vector<Region> strided(uint32_t offset, uint32_t size, uint32_t stride, uint32_t count) {
    std::vector<Region> r;
    for (uint32_t i = 0; i < count; ++i) r.push_back({offset + i * stride, size});
    return r;
}

// Offers room bytes filled with 0xEE. On success the vector shrinks to the length the library
// reported, so comparing it checks length and content together. On failure it keeps its full size,
// and a caller can see whether the fill survived.
HxOidAccessResult getOid(uint32_t oid, const Bytes& mib, Bytes* value, uint32_t room = 30000) {
    value->assign(room, 0xEE);
    uint32_t len = room, mibLen = uint32_t(mib.size());
    HxOidAccessResult r = HxOidAccessGetOidFromFullMibStruct(oid, value->data(), &len, mib.data(), &mibLen);
    if (r == HXOIDACCESS_SUCCESS) value->resize(len);
    return r;
}

// A value whose last byte ends a page followed by an inaccessible one, so
// that reading past the value faults instead of passing unseen.
class GuardedValue {
public:
    explicit GuardedValue(const Bytes& value) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        // Whole pages for the value plus the guard page. With 4096-byte pages a 10-byte value
        // takes 2 pages and a 22016-byte value takes 7. An empty value still gets one readable
        // page, so its data pointer is the start of the guard page.
        span_ = (value.size() / page_ + 2) * page_;
        base_ = static_cast<uint8_t*>(mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        // The last page of the span loses all access, so the first byte read or written beyond the
        // value stops the test at the faulty access.
        mprotect(base_ + span_ - page_, page_, PROT_NONE);
        // The value is pushed up against the guard page, so its start is as unaligned as its size:
        // a 3-byte value begins 3 bytes before the page boundary. Only overruns are caught; the
        // bytes below the value are mapped and read as zero.
        data_ = base_ + span_ - page_ - value.size();
        if (!value.empty()) std::memcpy(data_, value.data(), value.size());  // an empty value has no bytes to copy
    }
    // Unmaps the guard page along with the rest, so the pointer from data() is good only while the
    // object lives.
    ~GuardedValue() { munmap(base_, span_); }
    const uint8_t* data() const { return data_; }

private:
    size_t page_ = 0, span_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// Changes the caller's record in place, so the caller can compare it afterwards. Both lengths come
// from the vectors, and the guarded copy lives until the library call has returned.
HxOidAccessResult setOid(uint32_t oid, Bytes& mib, const Bytes& value) {
    uint32_t len = uint32_t(value.size()), mibLen = uint32_t(mib.size());
    GuardedValue guarded(value);
    return HxOidAccessSetOidInFullMibStruct(oid, mib.data(), &mibLen, guarded.data(), &len);
}

// The counts go into a fresh record first, then the expected regions are read from that same
// record. An empty list of regions means success with a value of length 0, not a failure.
struct GetCase {
    const char* what;
    uint32_t oid;
    std::vector<Field> counts;
    std::vector<Region> expected;
};

// Port rows give PORT_NUMBER + 1 blocks: 1 yields 0x4A48 and 0x4A48 + 0x1C0 = 0x4C08. The VPD and
// DUVA counts are taken as they stand, so 2 entries yield 2 values. For 0xFFFFFFFF the + 1 would
// wrap to 0 in 32 bits, so the expected 3 blocks also show that the clamp survives the largest
// count.
const GetCase kFixedGets[] = {
    {"one value", OID_MTU, {}, {{0x46F0, 4}}},
    {"ports: PORT_NUMBER 1 gives two blocks", OID_STAT_TX_OCTETS, {{kOffPortNumber, 1}}, {{0x4A48, 8}, {0x4C08, 8}}},
    {"ports: PORT_NUMBER 0 gives one block", OID_STAT_RX_MAX, {{kOffPortNumber, 0}}, {{0x4BF8, 8}}},
    {"ports: a huge PORT_NUMBER is clamped to 3 blocks", OID_STAT_TX_OCTETS, {{kOffPortNumber, 0xFFFFFFFF}},
     strided(0x4A48, 8, 0x1C0, 3)},
    {"ports: settings blocks", OID_PHYS_CUR_ADDR, {{kOffPortNumber, 2}}, strided(0x4F80, 6, 0x1B, 3)},
    {"sensors: 8 values", OID_SENSOR_VALUE, {}, strided(0x471C, 4, 0x58, 8)},
    {"checksum units: 3 values", OID_CHKSM_TX_UNABLE_CTS, {}, strided(0x49E8, 8, 0x28, 3)},
    {"supported list: the word at 0, 177 times", OID_SUPPORTED_LIST, {}, strided(0, 4, 0, 177)},
    {"VPD entries", OID_VPD_ACCESS, {{kOffVpdEntriesNumber, 2}}, strided(0x319, 1, 0x87, 2)},
    {"VPD entries: count clamped to 128", OID_VPD_ACCESS, {{kOffVpdEntriesNumber, 1000}},
     strided(0x319, 1, 0x87, 128)},
    {"VPD action: one byte per entry", OID_VPD_ACTION, {{kOffVpdEntriesNumber, 3}}, strided(0x31A, 1, 0x87, 3)},
    {"DUVA ports", OID_DUVA_STATUS, {{kOffDuvaPortNumber, 1}}, {{0x5004, 4}}},
    {"DUVA ports: count clamped to 2", OID_DUVA_STATUS, {{kOffDuvaPortNumber, 5}}, strided(0x5004, 4, 0x28, 2)},
    {"DUVA monitors", OID_DUVA_MONITOR_ADDR, {{kOffDuvaMonitorNumber, 3}}, strided(0x505C, 6, 0x28, 3)},
    {"DUVA monitors: count clamped to 20", OID_DUVA_MONITOR_TIMESTAMP, {{kOffDuvaMonitorNumber, 99}},
     strided(0x5070, 8, 0x28, 20)},
    {"DUVA monitors: none", OID_DUVA_MONITOR_ADDR, {{kOffDuvaMonitorNumber, 0}}, {}},
};

TEST(FullMibGet, FixedRowsPickTheirValuesBackToBack) {
    for (const GetCase& c : kFixedGets) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new record, so a count written by an earlier case cannot
        // influence a later one.
        Bytes mib = patternRecord();
        for (const Field& f : c.counts) putU32(mib, f.offset, f.value);
        Bytes value;
        ASSERT_EQ(getOid(c.oid, mib, &value), HXOIDACCESS_SUCCESS);
        EXPECT_EQ(value, gather(mib, c.expected));
    }
}

// The stored text may be longer than the row's field; the expected text is what remains after
// stopping at the NUL or at the field's end, whichever comes first.
struct TextCase {
    const char* what;
    uint32_t oid;
    std::string stored;  // written at the row's offset, NUL-terminated when it fits
    std::string expected;
};

TEST(FullMibGet, TextRowsYieldTheTextWithoutItsNul) {
    const TextCase cases[] = {
        {"short text", OID_DRIVER_DESCR, "abc", "abc"},
        {"empty text", OID_DRIVER_VERSION, "", ""},
        {"a text filling its field has no NUL and stops at the field's end", OID_DRIVER_VERSION,
         std::string(40, 'v'), std::string(25, 'v')},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes mib = patternRecord();
        const auto& row = HxOidAccessOidTable[HxOidAccessFindOid(c.oid)];
        // The + 1 copies the NUL of c_str(), so the empty text still writes one byte. The
        // 40-character text writes 41 bytes, past its 25-byte field, so the byte after the field
        // is another 'v' and only the field's width can end the text.
        std::memcpy(&mib[row.Offset], c.stored.c_str(), c.stored.size() + 1);
        Bytes value;
        ASSERT_EQ(getOid(c.oid, mib, &value), HXOIDACCESS_SUCCESS);
        EXPECT_EQ(std::string(value.begin(), value.end()), c.expected);
    }
}

// A record's length byte counts itself: lengths 3 and 5 make 3 + 5 = 8 bytes in all.
struct TrapCase {
    const char* what;
    uint32_t trapNumber;
    std::vector<uint8_t> lengths;  // length bytes of the records laid out from 0x537C
    uint32_t expectedBytes;
};

TEST(FullMibGet, TrapsYieldTheirRecordsWithinTheTrapArea) {
    const TrapCase cases[] = {
        {"two records", 2, {3, 5}, 8},
        {"no records", 0, {3, 5}, 0},
        {"TRAP_NUMBER counts only the records it names", 1, {3, 5}, 3},
        // 0x537C..0x5580 holds 516 bytes: two records of 255, not a third.
        {"records past the trap area are left out", 1000, {255, 255, 255}, 510},
        {"a zero length byte ends the list", 5, {4, 0, 6}, 4},
    };
    for (const TrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes mib = patternRecord();
        putU32(mib, kOffTrapNumber, c.trapNumber);
        uint32_t at = kOffTrapRecords;
        // Only the length bytes are written; the record bodies stay pattern bytes. The third
        // record of 255 starts at 510 of 516 bytes, so its length byte is inside the area and is
        // written. The library has to leave the record out because of where it ends, not where it
        // starts.
        for (uint8_t n : c.lengths) {
            if (at >= kEndTrapRecords) break;
            mib[at] = n;
            // A zero length would leave the position unchanged, so the next length byte goes one
            // further on. For {4, 0, 6} the 6 lands at offset 5, directly behind the zero, where a
            // reader that merely skipped the zero would find it.
            at += n ? n : 1;
        }
        Bytes value;
        ASSERT_EQ(getOid(OID_TRAP, mib, &value), HXOIDACCESS_SUCCESS);
        EXPECT_EQ(value, gather(mib, {{kOffTrapRecords, c.expectedBytes}}));
    }
}

// lengths and expected run in parallel, one entry for each value the row yields, so both need as
// many entries as the count in force.
struct PrefixedCase {
    const char* what;
    uint32_t oid;
    std::vector<Field> counts;
    uint32_t offset, stride;
    std::vector<uint8_t> lengths;   // length byte stored at each value
    std::vector<uint8_t> expected;  // length byte each value carries back (cut to its field)
};

TEST(FullMibGet, PrefixedRowsYieldLengthAndBytesCutToTheirField) {
    // The cuts follow from the neighbouring fields. A VPD key begins at 0x294 and the VPD value at
    // 0x299, which leaves 4 bytes after the length byte, so a stored 255 comes back as 4. The
    // value field ends at 0x319, where the access byte begins, which leaves 127.
    const PrefixedCase cases[] = {
        {"sensor descriptions", OID_SENSOR_DESCR, {}, 0x4701, 0x58, {3, 0, 24, 1, 2, 3, 4, 5}, {3, 0, 24, 1, 2, 3, 4, 5}},
        {"a sensor description longer than its field", OID_SENSOR_DESCR, {}, 0x4701, 0x58,
         {200, 25, 0, 0, 0, 0, 0, 0}, {24, 24, 0, 0, 0, 0, 0, 0}},
        {"VPD keys", OID_VPD_KEY, {{kOffVpdEntriesNumber, 2}}, 0x294, 0x87, {2, 255}, {2, 4}},
        {"VPD values of the last entry", OID_VPD_VALUE, {{kOffVpdEntriesNumber, 128}}, 0x299, 0x87,
         std::vector<uint8_t>(128, 255), std::vector<uint8_t>(128, 127)},
    };
    for (const PrefixedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes mib = patternRecord();
        for (const Field& f : c.counts) putU32(mib, f.offset, f.value);
        Bytes expected;
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            uint32_t at = c.offset + uint32_t(i) * c.stride;
            mib[at] = c.lengths[i];
            // The length byte given back is the cut one, not the one stored in the record. If it
            // were passed through unchanged, a reader of the packed value would lose its place at
            // the next element.
            expected.push_back(c.expected[i]);
            expected.insert(expected.end(), mib.begin() + at + 1, mib.begin() + at + 1 + c.expected[i]);
        }
        Bytes value;
        ASSERT_EQ(getOid(c.oid, mib, &value), HXOIDACCESS_SUCCESS);
        EXPECT_EQ(value, expected);
    }
}

TEST(FullMibGet, ShortDestinationGivesBufferTooSmallAndWritesNothing) {
    Bytes mib = patternRecord();
    putU32(mib, kOffPortNumber, 1);
    // PORT_NUMBER 1 makes two blocks of 8, so 16 bytes are needed. With 15 the first block would
    // still fit, yet all 15 fill bytes must survive: the size is checked before anything is
    // copied.
    Bytes value;
    EXPECT_EQ(getOid(OID_STAT_TX_OCTETS, mib, &value, 15), HXOIDACCESS_BUFFER_TOO_SMALL);
    EXPECT_EQ(value, Bytes(15, 0xEE));
    EXPECT_EQ(getOid(OID_STAT_TX_OCTETS, mib, &value, 16), HXOIDACCESS_SUCCESS);
}

TEST(FullMibGet, WholeRecordUnderTheEndOid) {
    Bytes mib = patternRecord();
    Bytes value;
    // The end OID copies the record as a whole, so one byte less room is refused instead of giving
    // a shortened record.
    EXPECT_EQ(getOid(OID_END_OF_TABLE, mib, &value, kFullMibSize - 1), HXOIDACCESS_BUFFER_TOO_SMALL);
    ASSERT_EQ(getOid(OID_END_OF_TABLE, mib, &value, kFullMibSize), HXOIDACCESS_SUCCESS);
    EXPECT_EQ(value, mib);
}

TEST(FullMibGet, RefusesAbsentOidsShortRecordsAndNullPointers) {
    Bytes mib = patternRecord();
    Bytes value;
    EXPECT_EQ(getOid(0x12345678, mib, &value), HXOIDACCESS_INVALID_OID);
    // This OID has a constant but no row in the table, so it is refused like a number that is not
    // known at all.
    EXPECT_EQ(getOid(OID_DIAG_STATE, mib, &value), HXOIDACCESS_INVALID_OID);
    // The MTU at 0x46F0 lies well inside this record. The record is refused for its total length,
    // whichever OID is asked for.
    EXPECT_EQ(getOid(OID_MTU, patternRecord(kFullMibSize - 1), &value), HXOIDACCESS_BAD_RECORD);

    uint32_t len = 4, mibLen = kFullMibSize;
    uint8_t out[4];
    // Each call has exactly one null pointer and is otherwise valid, so the -1 can only come from
    // that argument.
    EXPECT_EQ(HxOidAccessGetOidFromFullMibStruct(OID_MTU, nullptr, &len, mib.data(), &mibLen), -1);
    EXPECT_EQ(HxOidAccessGetOidFromFullMibStruct(OID_MTU, out, nullptr, mib.data(), &mibLen), -1);
    EXPECT_EQ(HxOidAccessGetOidFromFullMibStruct(OID_MTU, out, &len, nullptr, &mibLen), -1);
    EXPECT_EQ(HxOidAccessGetOidFromFullMibStruct(OID_MTU, out, &len, mib.data(), nullptr), -1);
}

// The value's bytes are dealt out to the stored regions in order. For a refused store the list is
// empty, which demands that the record stay exactly as it was.
struct SetCase {
    const char* what;
    uint32_t oid;
    std::vector<Field> counts;
    Bytes value;
    HxOidAccessResult result;
    std::vector<Region> stored;  // where the value's bytes land, in order (on success)
};

// Consecutive bytes that wrap after 255. They rise by 1 where patternRecord mostly rises by 7, so
// stored bytes stand out from the record's own.
Bytes seq(uint32_t n, uint8_t first = 0xA0) {
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// For port rows the value's length decides how many blocks are stored, not PORT_NUMBER: 12 bytes
// fill two addresses although PORT_NUMBER is 0. 24 bytes would need a fourth block and 7 is no
// multiple of 6, so both are refused. A keyword write is 4 bytes plus the count in its fourth
// byte: 3 makes 7 bytes, while 5 would need 9.
const SetCase kSets[] = {
    {"one value", OID_MTU, {}, seq(4), HXOIDACCESS_SUCCESS, {{0x46F0, 4}}},
    {"one value, too short", OID_MTU, {}, seq(3), HXOIDACCESS_GEN_FAILURE, {}},
    {"one value, too long", OID_MTU, {}, seq(5), HXOIDACCESS_GEN_FAILURE, {}},
    {"read-only row", OID_PMD, {}, seq(1), HXOIDACCESS_INVALID_OID, {}},
    {"absent OID", 0x12345678, {}, seq(4), HXOIDACCESS_INVALID_OID, {}},
    {"ports: two addresses", OID_PHYS_CUR_ADDR, {{kOffPortNumber, 0}}, seq(12), HXOIDACCESS_SUCCESS,
     {{0x4F80, 6}, {0x4F9B, 6}}},
    {"ports: three speeds", OID_SPEED_MODE, {}, seq(3), HXOIDACCESS_SUCCESS, strided(0x4F99, 1, 0x1B, 3)},
    {"ports: four blocks do not fit", OID_PHYS_CUR_ADDR, {}, seq(24), HXOIDACCESS_GEN_FAILURE, {}},
    {"ports: not a whole number of values", OID_PHYS_CUR_ADDR, {}, seq(7), HXOIDACCESS_GEN_FAILURE, {}},
    {"DUVA monitors: 20 admin bytes", OID_DUVA_MONITOR_ADMIN, {}, seq(20), HXOIDACCESS_SUCCESS,
     strided(0x5078, 1, 0x28, 20)},
    {"DUVA monitors: 21 do not fit", OID_DUVA_MONITOR_ADMIN, {}, seq(21), HXOIDACCESS_GEN_FAILURE, {}},
    {"VPD action: keyword write sized by its fourth byte", OID_VPD_ACTION, {}, cat({1, 'V', '1', 3}, seq(3)),
     HXOIDACCESS_SUCCESS, {{0x31A, 7}}},
    {"VPD action: keyword write shorter than its fourth byte says", OID_VPD_ACTION, {}, cat({1, 'V', '1', 5}, seq(3)),
     HXOIDACCESS_GEN_FAILURE, {}},
    {"VPD action: keyword write without its length byte", OID_VPD_ACTION, {}, {1, 'V'}, HXOIDACCESS_GEN_FAILURE, {}},
    {"VPD action: keyword delete is 3 bytes", OID_VPD_ACTION, {}, {2, 'V', '1'}, HXOIDACCESS_SUCCESS, {{0x31A, 3}}},
    {"VPD action: keyword delete too short", OID_VPD_ACTION, {}, {2, 'V'}, HXOIDACCESS_GEN_FAILURE, {}},
    {"VPD action: other actions are 1 byte", OID_VPD_ACTION, {}, {7}, HXOIDACCESS_SUCCESS, {{0x31A, 1}}},
    {"VPD action: empty value", OID_VPD_ACTION, {}, {}, HXOIDACCESS_GEN_FAILURE, {}},
    {"ALL_DATA: the whole record", OID_ALL_DATA, {}, seq(kFullMibSize, 3), HXOIDACCESS_SUCCESS, {{0, kFullMibSize}}},
    {"ALL_DATA: one byte short of the record", OID_ALL_DATA, {}, seq(kFullMibSize - 1, 3), HXOIDACCESS_GEN_FAILURE,
     {}},
};

TEST(FullMibSet, StoresOnlyIntoTheRowsPlace) {
    for (const SetCase& c : kSets) {
        SCOPED_TRACE(c.what);
        Bytes mib = patternRecord();
        for (const Field& f : c.counts) putU32(mib, f.offset, f.value);
        // Copied after the counts are written, so that these do not show up as changes made by the
        // library.
        Bytes expected = mib;
        uint32_t from = 0;
        for (const Region& r : c.stored) {
            std::memcpy(&expected[r.offset], &c.value[from], r.size);
            from += r.size;
        }
        EXPECT_EQ(setOid(c.oid, mib, c.value), c.result);
        // Compared as a plain condition, so a failure prints the message and not the contents of
        // two large records.
        EXPECT_TRUE(mib == expected) << "record changed outside the stored values";
    }
}

TEST(FullMibSet, ShortRecordWholeRecordAndNullPointers) {
    Bytes shortMib = patternRecord(kFullMibSize - 1);
    // The store reports a short record as a buffer that is too small, where the read reports
    // HXOIDACCESS_BAD_RECORD.
    EXPECT_EQ(setOid(OID_MTU, shortMib, seq(4)), HXOIDACCESS_BUFFER_TOO_SMALL);

    Bytes mib = patternRecord();
    EXPECT_EQ(setOid(OID_END_OF_TABLE, mib, seq(kFullMibSize + 1)), HXOIDACCESS_BUFFER_TOO_SMALL);
    Bytes head = seq(100, 0);
    // Under the end OID a value shorter than the record is accepted and replaces only its
    // beginning, unlike ALL_DATA, which takes nothing but the full size.
    ASSERT_EQ(setOid(OID_END_OF_TABLE, mib, head), HXOIDACCESS_SUCCESS);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), mib.begin()));
    // Byte 100 still holds its pattern value 188; had the copy run one byte too far, it would have
    // changed.
    EXPECT_EQ(mib[100], patternRecord()[100]);

    uint32_t len = 4, mibLen = kFullMibSize;
    Bytes v = seq(4);
    // The store takes the record and its length before the value and its length, the reverse of
    // the read function.
    EXPECT_EQ(HxOidAccessSetOidInFullMibStruct(OID_MTU, nullptr, &mibLen, v.data(), &len), -1);
    EXPECT_EQ(HxOidAccessSetOidInFullMibStruct(OID_MTU, mib.data(), nullptr, v.data(), &len), -1);
    EXPECT_EQ(HxOidAccessSetOidInFullMibStruct(OID_MTU, mib.data(), &mibLen, nullptr, &len), -1);
    EXPECT_EQ(HxOidAccessSetOidInFullMibStruct(OID_MTU, mib.data(), &mibLen, v.data(), nullptr), -1);
}

// No row of the table is both prefixed and writable, so the prefixed store
// is driven through a writable copy of the VPD_VALUE row.
TEST(FullMibSet, PrefixedStoreKeepsElementsInsideTheirFields) {
    // A copy, so setting Writable leaves the shared table alone. The public store looks its row up
    // in that table, so the test calls HxOidAccessInsertRow directly.
    HxOidAccessOidRow row = HxOidAccessOidTable[HxOidAccessFindOid(OID_VPD_VALUE)];
    row.Writable = 1;
    struct Case {
        const char* what;
        Bytes value;
        HxOidAccessResult result;
        std::vector<Region> stored;
    };
    // The second element lands one stride on, at 0x299 + 0x87 = 0x320. A length of 127 fills the
    // 128-byte field together with its length byte, and 128 no longer fits.
    const Case cases[] = {
        {"two elements", cat({2, 'a', 'b'}, {3, 'x', 'y', 'z'}), HXOIDACCESS_SUCCESS, {{0x299, 3}, {0x320, 4}}},
        {"an element filling its field", cat({127}, seq(127)), HXOIDACCESS_SUCCESS, {{0x299, 128}}},
        {"an element larger than its field", cat({128}, seq(128)), HXOIDACCESS_GEN_FAILURE, {}},
        {"an element running past the value", {5, 'a', 'b'}, HXOIDACCESS_GEN_FAILURE, {}},
        {"more elements than the record has entries", {0, 0, 0}, HXOIDACCESS_GEN_FAILURE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes mib = patternRecord();
        // Here the record's own count is the limit: three empty elements are refused because only
        // two entries exist, though they hold no data.
        putU32(mib, kOffVpdEntriesNumber, 2);
        Bytes expected = mib;
        uint32_t from = 0;
        for (const Region& r : c.stored) {
            std::memcpy(&expected[r.offset], &c.value[from], r.size);
            from += r.size;
        }
        // The guard page matters for the element that claims 5 bytes when 2 remain: copying before
        // checking would fault.
        GuardedValue guarded(c.value);
        EXPECT_EQ(HxOidAccessInsertRow(row, mib.data(), guarded.data(), uint32_t(c.value.size())), c.result);
        EXPECT_TRUE(mib == expected) << "record changed outside the stored elements";
    }
}

}  // namespace

// The OID table: its shape, a few rows as the driver interface defines them,
// and that every row names a place inside the full record.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "oidaccess/hxoidtable.h"

namespace {

using namespace hxoid;

// Searches the table on its own instead of using the library's lookup, so a fault there cannot
// hide one in the table. The end row is included, and -1 means the OID has no row.
int rowOf(uint32_t oid) {
    for (uint32_t i = 0; i < kOidTableRows; ++i)
        if (HxOidAccessOidTable[i].Oid == oid) return int(i);
    return -1;
}

// 0 means the OID has no prefixed field, which the placement test treats as an error for a
// prefixed row.
uint32_t prefixedWidth(uint32_t oid) {
    for (const auto& f : kPrefixedFields)
        if (f.Oid == oid) return f.Width;
    return 0;
}

TEST(OidTable, Has176OidsAndAnEndRow) {
    EXPECT_EQ(kOidTableRows, 177u);
    // Ties the constant to the real length of the array, so that loops bounded by kOidTableRows
    // reach every row and no further.
    EXPECT_EQ(std::size(HxOidAccessOidTable), 177u);
    const auto& end = HxOidAccessOidTable[176];
    EXPECT_EQ(end.Oid, 0xFFFFFFFFu);
    EXPECT_STREQ(end.Name, "FFFFFFFF");
    EXPECT_EQ(end.CountRule, Count::None);
    EXPECT_EQ(end.CopyRule, Copy::None);
    for (uint32_t i = 0; i < 176; ++i) {
        // Count::None and Copy::None are reserved for the end row; an ordinary row carrying one
        // would have no rule for its values.
        EXPECT_NE(HxOidAccessOidTable[i].CountRule, Count::None) << HxOidAccessOidTable[i].Name;
        EXPECT_NE(HxOidAccessOidTable[i].CopyRule, Copy::None) << HxOidAccessOidTable[i].Name;
    }
}

TEST(OidTable, OidsAndNamesAreUnique) {
    std::set<uint32_t> oids;
    std::set<std::string> names;
    for (const auto& row : HxOidAccessOidTable) {
        // insert reports false in second when the element was there already, so the failure names
        // the duplicate.
        EXPECT_TRUE(oids.insert(row.Oid).second) << std::hex << row.Oid;
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
        // Strictly less, because the NUL has to fit in the array too.
        EXPECT_LT(std::strlen(row.Name), sizeof row.Name);
    }
}

TEST(OidTable, PrivateOidsAreNotListed) {
    for (uint32_t oid : {OID_DIAG_STATE, OID_DRIVER_DATE, OID_DRIVER_NAME}) EXPECT_EQ(rowOf(oid), -1) << std::hex << oid;
}

// index pins the position in the table as well as the contents, so a row that was moved or
// inserted before it is noticed.
struct SpotRow {
    int index;
    HxOidAccessOidRow row;
};

// Rows at places where the table's order or values are easy to get wrong.
const SpotRow kSpotRows[] = {
    {0, {0x00020101, "GEN_XMIT_OK", 4, Count::One, Copy::Fixed, 0, 0x4A40, 0}},
    {13, {0x01010101, "802_3_PERMANENT_ADDRESS", 6, Count::One, Copy::Fixed, 0, 0x0000, 0}},
    {24, {0xFF010100, "MDB_VERSION", 4, Count::One, Copy::Fixed, 0, 0x0000, 0}},
    {25, {0xFF010101, "SUPPORTED_LIST", 4, Count::SupportedList, Copy::Fixed, 0, 0x0000, 0}},
    {27, {0xFF010103, "VPD_ENTRIES_LIST", 128, Count::Text, Copy::Fixed, 0, 0x0010, 0}},
    {30, {0xFF010106, "VPD_VALUE", 0, Count::VpdEntries, Copy::Prefixed, 0x87, 0x0299, 0}},
    {32, {0xFF010108, "VPD_ACTION", 1, Count::VpdAction, Copy::Fixed, 0x87, 0x031A, 1}},
    {35, {0xFF010112, "DRIVER_DESCR", 80, Count::Text, Copy::Fixed, 0, 0x461C, 0}},
    {47, {0xFF020102, "SENSOR_DESCR", 0, Count::Sensors, Copy::Prefixed, 0x58, 0x4701, 0}},
    {49, {0xFF020104, "SENSOR_VALUE", 4, Count::Sensors, Copy::Fixed, 0x58, 0x471C, 0}},
    {64, {0xFF020115, "CHKSM_TX_UNABLE_CTS", 8, Count::ChecksumUnits, Copy::Fixed, 0x28, 0x49E8, 0}},
    {66, {0xFF020121, "STAT_TX_OCTETS", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4A48, 0}},
    {118, {0xFF020157, "STAT_RX_LONGFRAMES", 8, Count::Ports, Copy::Fixed, 0x1C0, 0x4B38, 0}},
    {119, {0xFF010120, "PHYS_CUR_ADDR", 6, Count::Ports, Copy::Fixed, 0x1B, 0x4F80, 1}},
    {136, {0xFF01011F, "MTU", 4, Count::One, Copy::Fixed, 0, 0x46F0, 1}},
    {138, {0xFF010130, "TRAP", 1, Count::Traps, Copy::Fixed, 0, 0x537C, 0}},
    {147, {0xFF020164, "DUVA_PORT_INDEX", 4, Count::DuvaPorts, Copy::Fixed, 0x28, 0x5000, 0}},
    {158, {0xFF010155, "DUVA_MONITOR_ADMIN", 1, Count::DuvaMonitors, Copy::Fixed, 0x28, 0x5078, 1}},
    {175, {0xFF020190, "ALL_DATA", 0x5600, Count::One, Copy::Fixed, 0, 0x0000, 1}},
};

TEST(OidTable, SpotRowsMatchTheDriverInterface) {
    for (const auto& spot : kSpotRows) {
        SCOPED_TRACE(spot.row.Name);
        // Stops at a wrong position, since comparing the fields of a different row would only add
        // misleading failures.
        ASSERT_EQ(rowOf(spot.row.Oid), spot.index);
        const auto& row = HxOidAccessOidTable[spot.index];
        EXPECT_STREQ(row.Name, spot.row.Name);
        EXPECT_EQ(row.ValueSize, spot.row.ValueSize);
        EXPECT_EQ(row.CountRule, spot.row.CountRule);
        EXPECT_EQ(row.CopyRule, spot.row.CopyRule);
        EXPECT_EQ(row.Stride, spot.row.Stride);
        EXPECT_EQ(row.Offset, spot.row.Offset);
        EXPECT_EQ(row.Writable, spot.row.Writable);
    }
}

// count values of size bytes each; the distance between them is the row's stride.
struct Shape {
    uint32_t count, size;
};

// The largest shapes the library reads or stores for a row: counts at the
// room the record has, traps filling their area, a VPD action storing a
// keyword write with 255 data bytes.
std::vector<Shape> largestShapes(const HxOidAccessOidRow& row) {
    uint32_t count = maxCount(row.CountRule);
    switch (row.CountRule) {
    // Trap records vary in length, so the area counts as one block from the row's offset to its
    // end: 0x5580 - 0x537C = 516 bytes.
    case Count::Traps: return {{1, kEndTrapRecords - row.Offset}};
    // Reading takes one byte from each entry, but a store writes one command of up to 4 + 255 =
    // 259 bytes at the first entry. That is more than the stride of 0x87, so it is a shape of its
    // own with count 1.
    case Count::VpdAction: return {{count, 1}, {1, 255 + 4}};
    default: break;
    }
    // Prefixed rows have a ValueSize of 0, so their width comes from the list of prefixed fields.
    if (row.CopyRule == Copy::Prefixed) return {{count, prefixedWidth(row.Oid)}};
    return {{count, row.ValueSize}};
}

TEST(OidTable, EveryRowLiesInsideTheRecord) {
    // Leaves out the end row, whose rules are None and which names no single field.
    for (uint32_t i = 0; i + 1 < kOidTableRows; ++i) {
        const auto& row = HxOidAccessOidTable[i];
        SCOPED_TRACE(row.Name);
        if (row.CopyRule == Copy::Prefixed) {
            EXPECT_GT(prefixedWidth(row.Oid), 0u) << "prefixed row without a field";
        }
        for (Shape s : largestShapes(row)) {
            // A count of 0 would make s.count - 1 wrap around in the sum below, so the test stops
            // here first.
            ASSERT_GE(s.count, 1u);
            // Values of one row never overlap each other (SUPPORTED_LIST reads one word 177 times).
            if (s.count > 1 && row.Stride != 0) {
                EXPECT_GE(row.Stride, s.size);
            }
            // The end of the last value, worked out in 64 bits so that a bad row cannot wrap into
            // range. For PHYS_CUR_ADDR it is 0x4F80 + 2 * 0x1B + 6 = 0x4FBC. Equality is allowed
            // because ALL_DATA ends exactly at the record's end.
            EXPECT_LE(uint64_t(row.Offset) + uint64_t(s.count - 1) * row.Stride + s.size, uint64_t(kFullMibSize));
        }
    }
}

}  // namespace

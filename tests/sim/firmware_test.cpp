// The firmware area read through the physical memory section, as hwaccess
// finds slot numbers: the routing table of each variant.
#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/physmem.h"
#include "platform/winerr.h"
#include "sim/sim.h"
#include "simtest.h"

namespace {

// The area runs from 0xE0000 up to, but not including, 0x100000, the top of the first megabyte.
constexpr uint32_t kBase = 0xE0000, kSize = 0x20000;

// Returns a copy, so the bytes outlive the view and the section, which are released before
// returning. Boot the wanted machine first.
std::vector<uint8_t> firmwareArea() {
    plat::PhysSection* s = nullptr;
    EXPECT_EQ(plat::physOpenSection("\\Device\\PhysicalMemory", &s), 0u);
    const uint8_t* view = nullptr;
    EXPECT_EQ(plat::physMapView(s, kBase, kSize, &view), 0u);
    std::vector<uint8_t> area(view, view + kSize);
    plat::physUnmapView(s, view);
    plat::physCloseSection(s);
    return area;
}

// Offset of the first "$PIR" at a 16-byte boundary, or -1.
long findTable(const std::vector<uint8_t>& area) {
    // The bound keeps the four compared bytes inside the area. Since kBase is itself a multiple of
    // 16, an aligned offset is also an aligned physical address.
    for (size_t at = 0; at + 4 <= area.size(); at += 16)
        if (std::memcmp(&area[at], "$PIR", 4) == 0) return long(at);
    return -1;
}

// Takes the shared machine description and replaces just its "pir" entry, so the variants differ
// in nothing else.
void bootWithPir(const char* variant) {
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(simtest::kMachine);
    j["pir"] = variant;
    simtest::boot(j.dump());
}

TEST(Firmware, SoundTableNamesTheSlotOfEachDevice) {
    bootWithPir("ok");
    std::vector<uint8_t> area = firmwareArea();
    long at = findTable(area);
    ASSERT_GE(at, 0);
    const uint8_t* t = &area[size_t(at)];
    // The size is little-endian at bytes 6 and 7: 80 is stored as 0x50, 0x00.
    uint32_t size = t[6] | t[7] << 8;
    ASSERT_EQ(size, 32u + 3 * 16);  // x1, g1 and e1 have slots
    // The bytes of header and entries together must add up to 0 modulo 256.
    uint8_t sum = 0;
    for (uint32_t i = 0; i < size; ++i) sum = uint8_t(sum + t[i]);
    EXPECT_EQ(sum, 0);
    struct Entry {
        uint8_t bus, device, slot;
    };
    std::vector<Entry> want = {{0, 1, 1}, {0, 2, 2}, {1, 0, 3}};
    for (size_t i = 0; i < want.size(); ++i) {
        const uint8_t* e = t + 32 + 16 * i;
        EXPECT_EQ(e[0], want[i].bus) << i;
        // The device number sits in the upper five bits, so device 2 is stored as 0x10 plus any
        // low bits.
        EXPECT_EQ(e[1] >> 3, want[i].device) << i;
        EXPECT_EQ(e[14], want[i].slot) << i;
    }
}

TEST(Firmware, NoTable) {
    bootWithPir("none");
    EXPECT_EQ(findTable(firmwareArea()), -1);
}

TEST(Firmware, TableWithWrongChecksum) {
    bootWithPir("bad-checksum");
    std::vector<uint8_t> area = firmwareArea();
    long at = findTable(area);
    ASSERT_GE(at, 0);
    uint32_t size = area[size_t(at) + 6] | area[size_t(at) + 7] << 8;
    // The size is still right, so the checksum alone gives this table away.
    EXPECT_EQ(size, 80u);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < size; ++i) sum = uint8_t(sum + area[size_t(at) + i]);
    EXPECT_NE(sum, 0);
}

TEST(Firmware, ShortTableClaimsLessThanItsHeader) {
    bootWithPir("short");
    std::vector<uint8_t> area = firmwareArea();
    long at = findTable(area);
    ASSERT_GE(at, 0);
    EXPECT_LT(uint32_t(area[size_t(at) + 6] | area[size_t(at) + 7] << 8), 32u);
}

TEST(Firmware, OnlyTheFirmwareAreaIsBacked) {
    simtest::boot();
    plat::PhysSection* s = nullptr;
    ASSERT_EQ(plat::physOpenSection("\\device\\physicalmemory", &s), 0u);
    const uint8_t* view = nullptr;
    // The first view would end at 0x100008, 8 bytes too far; the next starts 16 bytes too low.
    // Partial overlap is not enough.
    EXPECT_EQ(plat::physMapView(s, 0xFFFF8, 16, &view), plat::kErrInvalidParameter);
    EXPECT_EQ(plat::physMapView(s, 0xDFFF0, 32, &view), plat::kErrInvalidParameter);
    plat::physCloseSection(s);
}

}  // namespace

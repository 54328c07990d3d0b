// The register maps as data: every family's rows, placed, fit the window,
// are aligned to their width, overlap neither each other nor the
// configuration mirror, and keep their reset values within what a
// register of their width holds.
#include <gtest/gtest.h>

#include <vector>

#include "regmap/gmac.h"
#include "regmap/gmac2.h"
#include "regmap/xmac.h"

namespace {

struct Placed {
    uint32_t offset;
    const regmap::Row* row;
};

std::vector<Placed> placedRows(const regmap::Map& m) {
    std::vector<Placed> out;
    regmap::forEachPlacedRow(m, [&out](const regmap::Row& r, uint32_t offset, unsigned, uint32_t) {
        out.push_back({offset, &r});
    });
    return out;
}

class Maps : public ::testing::TestWithParam<const regmap::Map*> {};

TEST_P(Maps, RowsFitTheWindowWithoutOverlapping) {
    const regmap::Map& m = *GetParam();
    std::vector<const char*> owner(16384, nullptr);
    for (const Placed& p : placedRows(m)) {
        const regmap::Row& r = *p.row;
        ASSERT_TRUE(r.width == 1 || r.width == 2 || r.width == 4) << r.name;
        EXPECT_EQ(p.offset % r.width, 0u) << r.name << " at 0x" << std::hex << p.offset;
        ASSERT_LE(p.offset + r.width, 16384u) << r.name;
        if (r.width < 4) {
            EXPECT_EQ(r.reset >> (8 * r.width), 0u) << r.name;
            EXPECT_EQ(r.writable >> (8 * r.width), 0u) << r.name;
        }
        for (unsigned b = 0; b < r.width; ++b) {
            uint32_t at = p.offset + b;
            EXPECT_EQ(owner[at], nullptr) << r.name << " overlaps " << owner[at] << " at 0x" << std::hex << at;
            EXPECT_FALSE(at >= m.mirrorBase && at < uint32_t(m.mirrorBase) + m.mirrorSize)
                << r.name << " lies in the configuration mirror";
            owner[at] = r.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, Maps, ::testing::Values(&regmap::kXmacMap, &regmap::kGmacMap, &regmap::kGmac2Map),
                         [](const auto& c) { return std::string(c.param->family); });

}  // namespace

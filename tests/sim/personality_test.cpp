// The chip personality of every adapter of the default machine, as its
// registers and its configuration space show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "adaptertest.h"
#include "sim/sim.h"
#include "simtest.h"
#include "tests/common/teststate.h"

namespace {

// Expected values for one adapter. kBoards fills this by position, so inserting or moving a field
// means changing each row with it. `adapter` selects the board and labels the output; the other
// fields are compared with register or configuration reads.
struct Board {
    const char* adapter;
    uint8_t chipId, macConfig, eprom0, pmd, connector, eprom1, eprom2;
    const char* stations[3];
    uint16_t pmCaps;
    uint8_t minGnt, maxLat;
    uint32_t ourStatus;  // configuration 0x7C
    // Checked only for chip ids below 0xB3; the 0 in the later rows is a filler, not an
    // expectation.
    uint16_t csrStatus;  // bus and auxiliary power bits of a descriptor-ring chip's control/status
};

// GoogleTest finds this by argument-dependent lookup and prints the adapter's name in a failure
// instead of the raw bytes of the row.
void PrintTo(const Board& b, std::ostream* os) { *os << b.adapter; }

// Each name must match an adapter in data/machine.json. The fifth byte of the station addresses
// counts the boards (01 to 0A); the last byte starts at 00 on the XMAC rows and at 01 on the
// others.
const Board kBoards[] = {
    {"xmac-sx", 0x0A, 0x20, 2, 'S', 'C', 0, 0, {"02:1D:5A:00:01:00", "02:1D:5A:00:01:01", "02:1D:5A:00:01:02"},
     0x0001, 0x17, 0x1F, 0, 0x0300},
    {"xmac-tx", 0x0A, 0x21, 2, 'T', 'J', 1, 0, {"02:1D:5A:00:02:00", "02:1D:5A:00:02:01", "02:1D:5A:00:02:02"},
     0x0001, 0x17, 0x1F, 0, 0x0300},
    {"gmac-b0", 0xB0, 0x11, 16, 'T', 'J', 4, 0, {"02:1D:5A:00:03:01", "02:1D:5A:00:03:02", "02:1D:5A:00:03:03"},
     0x0002, 0x17, 0x1F, 0, 0x0000},
    {"gmac-b1", 0xB1, 0x01, 16, 'S', 'L', 5, 0, {"02:1D:5A:00:04:01", "02:1D:5A:00:04:02", "02:1D:5A:00:04:03"},
     0x0002, 0x17, 0x1F, 0, 0x0000},
    {"gmac-b2", 0xB2, 0x11, 16, 'T', 'J', 4, 0, {"02:1D:5A:00:05:01", "02:1D:5A:00:05:02", "02:1D:5A:00:05:03"},
     0xFE02, 0x17, 0x1F, 0, 0x0400},
    {"gmac2-b3", 0xB3, 0x10, 32, 'T', 'J', 4, 3, {"02:1D:5A:00:06:01", "02:1D:5A:00:06:02", "02:1D:5A:00:06:03"},
     0xFE02, 0x17, 0x1F, 0xF4000000, 0},
    {"gmac2-b6", 0xB6, 0x21, 12, 'T', 'J', 4, 0, {"02:1D:5A:00:07:01", "02:1D:5A:00:07:02", "02:1D:5A:00:07:03"},
     0xFE02, 0, 0, 0, 0},
    {"gmac2-b7", 0xB7, 0x00, 6, 'T', 'J', 4, 0, {"02:1D:5A:00:08:01", "02:1D:5A:00:08:02", "02:1D:5A:00:08:03"},
     0xFE02, 0, 0, 0, 0},
    {"gmac-onboard", 0xB2, 0x11, 16, 'T', 'J', 4, 0, {"02:1D:5A:00:09:01", "02:1D:5A:00:09:02", "02:1D:5A:00:09:03"},
     0xFE02, 0x17, 0x1F, 0, 0x0400},
    {"gmac-hidden", 0xB0, 0x11, 16, 'T', 'J', 4, 0, {"02:1D:5A:00:0A:01", "02:1D:5A:00:0A:02", "02:1D:5A:00:0A:03"},
     0x0002, 0x17, 0x1F, 0, 0x0000},
};

class DefaultBoard : public ::testing::TestWithParam<Board> {
protected:
    // Boots the repository's own machine description, not the small kMachine that simtest::boot
    // takes by default, and does so again for each row.
    void SetUp() override {
        std::ifstream in(std::string(NP_SOURCE_DIR) + "/data/machine.json");
        std::stringstream text;
        text << in.rdbuf();
        sim::bootFromText(text.str(), nptest::stateDir());
    }
};

// Addresses lie 8 bytes apart with 6 bytes used, so index 2 is read from 0x110 to 0x115. The
// digits are upper case because the result is compared as text with the table.
std::string station(const simtest::Window& w, unsigned index) {
    // Six pairs of digits, five colons and the terminator make 18.
    char text[18];
    uint32_t at = 0x100 + index * 8;
    snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", w.rd(at, 1), w.rd(at + 1, 1), w.rd(at + 2, 1),
             w.rd(at + 3, 1), w.rd(at + 4, 1), w.rd(at + 5, 1));
    return text;
}

TEST_P(DefaultBoard, ShowsItsPersonality) {
    const Board& b = GetParam();
    simtest::Window w = simtest::window(b.adapter);
    EXPECT_EQ(w.rd(0x11B, 1), b.chipId);
    EXPECT_EQ(w.rd(0x11A, 1), b.macConfig);
    EXPECT_EQ(w.rd(0x11C, 1), b.eprom0);
    EXPECT_EQ(w.rd(0x119, 1), b.pmd);
    EXPECT_EQ(w.rd(0x118, 1), b.connector);
    EXPECT_EQ(w.rd(0x11D, 1), b.eprom1);
    EXPECT_EQ(w.rd(0x11E, 1), b.eprom2);
    for (unsigned s = 0; s < 3; ++s) EXPECT_EQ(station(w, s), b.stations[s]) << "station address " << s + 1;
    EXPECT_EQ(simtest::configValue(b.adapter, 0x4A, 2), b.pmCaps);
    EXPECT_EQ(simtest::configValue(b.adapter, 0x3E, 1), b.minGnt);
    EXPECT_EQ(simtest::configValue(b.adapter, 0x3F, 1), b.maxLat);
    EXPECT_EQ(simtest::configValue(b.adapter, 0x7C, 4), b.ourStatus);
    // Relies on the numeric order of the ids: 0x0A and 0xB0 to 0xB2 are checked here, 0xB3, 0xB6
    // and 0xB7 are not. The mask keeps bits 8 to 10, so the other bits of the word may hold
    // anything.
    if (b.chipId < 0xB3) {
        EXPECT_EQ(w.rd(0x004, 2) & 0x0700, b.csrStatus);
    }
}

// GoogleTest accepts only letters, digits and underscores in a case name, so "xmac-sx" becomes
// "xmac_sx". Two adapters must not end up with the same name after that.
INSTANTIATE_TEST_SUITE_P(Boards, DefaultBoard, ::testing::ValuesIn(kBoards),
                         [](const auto& c) { return simtest::caseName(c.param.adapter); });

}  // namespace

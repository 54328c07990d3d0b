// The buffer RAM, PHY and GMAC counter commands of the interpreter on
// boards of the simulated machine, each port on a wrap plug.
#include <cstdio>
#include <string>

#include "cmdtest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

using cmdtest::output;

// Device 2: XMAC internal PHY; 3: GMAC 0xB0 copper; 4: 0xB6 on PCI Express.
std::string machine() {
    return machinejson::machine({{"xi", 2, "0x0A", "xmac-internal", {"wrap", "wrap"}},
                                 {"b0", 3, "0xB0", "gm-copper", {"wrap"}},
                                 {"b6", 4, "0xB6", "gm-copper", {"wrap"}}});
}

// The machine is started by select in the test body, not in SetUp, so a test must call select
// before its first command.
class CmdPhy : public lifetest::EngineMachine {
protected:
    void select(uint32_t device) {
        start(machine());
        lifetest::selectCard(device);
    }
};

TEST_F(CmdPhy, QuadWordsAreWrittenReadAndDumpedAtTheSelectedAddress) {
    select(3);
    // A fatal assertion inside select ends select alone; this check ends the test before commands
    // run on a machine that did not come up.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(output("sra 2 0x10 0"),
              "Select RAM buffer 0 at address to 0x00000010 (used by 'rrqw', 'wrqw' or 'drqw)\n");
    // The words are given lowest first and cut to 16 bits: 0x15678 keeps 0x5678, which with 0x1234
    // above it makes the low half 0x12345678.
    EXPECT_EQ(output("wrqw 0x15678 0x1234 0xbeef 0xdead"),
              "RAM write to 0x00000010\t= 0xdeadbeef(hi), 0x12345678(lo)\n"
              "RAM reread\t\t= 0xdeadbeef(hi), 0x12345678(lo)\n");
    EXPECT_EQ(output("sra 0 0x11 0"),
              "Select RAM buffer 0 at address to 0x00000011 (used by 'rrqw', 'wrqw' or 'drqw)\n");
    EXPECT_EQ(output("wrqw 1 0 2 0"), "RAM write to 0x00000011\t= 0x00000002(hi), 0x00000001(lo)\n"
                                      "RAM reread\t\t= 0x00000002(hi), 0x00000001(lo)\n");
    EXPECT_EQ(output("sra 0 0x10 0"),
              "Select RAM buffer 0 at address to 0x00000010 (used by 'rrqw', 'wrqw' or 'drqw)\n");
    EXPECT_EQ(output("rrqw"), "RAM read from 0x00000010 := 0xdeadbeef(hi), 0x12345678(lo))\n");
    // Two quad words to a line, low half first. Three from 0x10 cover 0x10 and 0x11 as written
    // above, and 0x12, which this test has not written.
    const std::string dump = "0x00000010: 0x12345678, 0xdeadbeef 0x00000001, 0x00000002 \n"
                             "0x00000012: 0x00000000, 0x00000000 \n";
    EXPECT_EQ(output("drqw 3"), dump);
    EXPECT_EQ(output("drqw 3"), dump) << "the dump does not move the selection";
    EXPECT_EQ(output("drqw 0"), "");
    // A count past the RAM ends at its size (128 KB: 16384 quad words, two a line).
    std::string all = output("drqw 0x7fffffff");
    size_t lines = 0;
    for (char c : all) lines += c == '\n';
    // The selection is still 0x10, yet the full 8192 lines are expected: the limit is on the
    // count, not on the last address. Stopping at the end of the RAM would give (16384 - 16) / 2 =
    // 8184 lines.
    EXPECT_EQ(lines, 8192u);
}

// Device 2 (the XMAC's PHY port) and 3 (the GMAC's serial management interface).
class CmdPhyPort : public CmdPhy, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CmdPhyPort, PhyRegistersAreReadAndWrittenThroughTheMacsManagementPort) {
    const uint32_t device = GetParam();
    select(device);
    ASSERT_FALSE(HasFatalFailure());
    const bool xmac = device == 2;
    const unsigned phyId = xmac ? 0xD41C : 0x0141;
    char read[64], write[80];
    std::snprintf(read, sizeof read, "Port A: PHY read from reg=0x0002, val=0x%04X\n", phyId);
    // wphy prints the value it reads back, so writing 0 to register 2 is expected to show the
    // identifier again.
    std::snprintf(write, sizeof write, "Port A: PHY write to reg=0x0002, val=0x%04X (read back)\n", phyId);
    EXPECT_EQ(output("rphy 0 2"), read);
    // The next-page register takes what is written; the identifier is read-only.
    EXPECT_EQ(output("wphy 0 7 0x1234"), "Port A: PHY write to reg=0x0007, val=0x1234 (read back)\n");
    EXPECT_EQ(output("rphy 0 7"), "Port A: PHY read from reg=0x0007, val=0x1234\n");
    EXPECT_EQ(output("wphy 0 2 0"), write);
    std::string regs = output("rphyregs 0");
    EXPECT_EQ(regs.substr(0, 12), "Port A:\n00: ");
    EXPECT_NE(regs.find(xmac ? "0xd41c" : "0x0141"), std::string::npos);
    EXPECT_NE(regs.find("0x1234"), std::string::npos);
    size_t values = 0, lines = 0;
    // The row labels carry no 0x, so counting it counts the values. Searching from at + 1 steps
    // past the match just found.
    for (size_t at = regs.find("0x"); at != std::string::npos; at = regs.find("0x", at + 1)) ++values;
    for (char c : regs) lines += c == '\n';
    EXPECT_EQ(values, 31u);
    EXPECT_EQ(lines, 5u) << "four lines of values after the port's";
    // The last row starts at 24: at eight values a row, 31 values fill three rows and leave seven
    // for this one.
    EXPECT_NE(regs.find("\n24: "), std::string::npos);
    EXPECT_EQ(output("rphyregs 2"), "illegal port number, use 0 or 1\n");
}

// A device added here must exist in machine() and may need its own identifier in the test, which
// expects 0x0141 from any device but 2.
INSTANTIATE_TEST_SUITE_P(Families, CmdPhyPort, ::testing::Values(2u, 3u));

TEST_F(CmdPhy, RpexregsAndDmibRefuseAnXmacBoard) {
    select(2);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(output("dmib 0"), "dmib: this adapter has no GMAC statistics counters\n");
    EXPECT_EQ(output("rpexregs"), "rpexregs: this adapter has no PCI Express PHY\n");
}

TEST_F(CmdPhy, RpexregsDumpsThePciExpressPhyOfAPciExpressChip) {
    select(4);
    ASSERT_FALSE(HasFatalFailure());
    std::string pex = output("rpexregs");
    size_t lines = 0;
    for (char c : pex) lines += c == '\n';
    EXPECT_EQ(lines, 15u);
    EXPECT_EQ(pex.substr(0, 8), "N0x0000:");
    EXPECT_NE(pex.find("\nD0x2008:"), std::string::npos);
}

// Counters at 0 are left out: a board that has counted nothing shows nothing.
TEST_F(CmdPhy, DmibLeavesOutTheCountersAtZero) {
    select(3);
    ASSERT_FALSE(HasFatalFailure());
    // An empty result also shows that the line was echoed, because runLine puts a mark in front of
    // the text when the echo is missing.
    EXPECT_EQ(output("dmib 0"), "");
    EXPECT_EQ(output("dmib 5"), "") << "no port 5: port A";
}

}  // namespace

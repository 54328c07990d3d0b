// The register check engine on a register file of the tests' own, whose
// registers keep chosen bits whatever is written (stuck or read-only bits):
// the addresses of the instance classes, the instances walked, the reports
// and their error numbers, and what the walk leaves behind.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/frame/hxdgcheckreg.h"
#include "enginetest.h"

namespace {

using enginetest::Access;
using enginetest::EngineTest;

// A register file whose word at an offset keeps the bits of `keep[offset]`
// through writes of that offset (any width), recording every access.
class KeepingDevice : public plat::MmioDevice {
public:
    // Copies only the accessed bytes into a zeroed word, so a narrow read comes back
    // zero-extended. The log entry is what lets a test prove that a register was not even read.
    uint32_t mmioRead(uint32_t offset, unsigned width) override {
        uint32_t v = 0;
        std::memcpy(&v, bytes + offset, width);
        log.push_back({false, offset, width, v});
        return v;
    }
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override {
        log.push_back({true, offset, width, value});
        uint32_t old = 0;
        std::memcpy(&old, bytes + offset, width);
        // The mask is found by the exact offset written. A write that covers the same bytes from
        // another offset finds no entry and changes them freely, so a test must key its mask with
        // the address the engine really uses.
        auto k = keep.find(offset);
        uint32_t kept = k == keep.end() ? 0 : k->second;
        // Kept bits come from the old contents, the rest from the new value. With 0x1234 stored
        // and a mask of 0x0002, writing 2 gives (0x1234 & 2) | (2 & ~2) = 0, so the walked bit is
        // lost. Writing 0x1234 afterwards restores the word in full, because its bit 1 is 0
        // anyway.
        uint32_t v = (old & kept) | (value & ~kept);
        std::memcpy(bytes + offset, &v, width);
    }
    // Goes round both the mask and the log, so a test can set even a fully kept register and its
    // own setup does not count as an access of the engine.
    void put(uint32_t offset, unsigned width, uint32_t v) { std::memcpy(bytes + offset, &v, width); }
    uint32_t get(uint32_t offset, unsigned width) const {
        uint32_t v = 0;
        std::memcpy(&v, bytes + offset, width);
        return v;
    }
    // Leaves out the reads but keeps the order, so the tests can index walked bits first and the
    // restored start value last.
    std::vector<Access> writes() const {
        std::vector<Access> w;
        for (const Access& a : log)
            if (a.write) w.push_back(a);
        return w;
    }
    std::map<uint32_t, uint32_t> keep;
    std::vector<Access> log;
    // As large as the window the fixture maps, and zero at the start. Tests that put nothing into
    // a register rely on a start value of 0.
    uint8_t bytes[0x4000] = {};
};

// Points the adapter context at a KeepingDevice, so register accesses of the engine land in its
// bytes and its log. The defaults are a two-port XMAC board; a test that needs another shape
// changes the context before it calls the engine.
class CheckRegTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        window = plat::mmioMapWindow(0x4000, &regs);
        ASSERT_NE(window, 0u);
        ctx->Regs = window;
        ctx->PciBus = 1;
        ctx->PciDevice = 2;
        ctx->NumPorts = 2;
        ctx->IsXmac = 1;
        ctx->Callbacks.Print = enginetest::CapturePrint;
        // The captured text is global and outlives a test, while the tests compare it as a whole,
        // so it has to start empty.
        enginetest::g_printed.clear();
    }
    std::vector<int32_t> instances(uint32_t regClass) const {
        // 96 is the longest list the tests expect: 48 exact match words on each of two ports. The
        // engine fills the array without being told its size, so a class with more instances needs
        // a larger one here.
        int32_t out[96];
        int32_t n = HxDgRegInstances(ctx, regClass, out);
        return std::vector<int32_t>(out, out + n);
    }
    KeepingDevice regs;
};

TEST_F(CheckRegTest, EachClassTurnsAnInstanceIntoItsWindowAddress) {
    struct Case {
        uint32_t reg;
        char width;
        uint32_t regClass;
        int32_t instance;
        uint8_t isT2;
        uint32_t address;
    };
    // An instance is either a port number, a queue offset or a running word number. XMAC registers
    // are doubled: 0x0020 on port B is 0x3000 + 0x40 = 0x3040. Station address instance 5 is port
    // B's word 2, 0x3000 + 0x210 + 2 * 4 = 0x3218. Exact match instances count 16 entries per word
    // first: 17 is entry 1, word 1, so (128 + 8 + 2) * 2 = 0x114 on port A, and 48 + 47 is entry
    // 15, word 2 on port B.
    const Case cases[] = {
        {0x0004, 'd', HXDG_REG_WINDOW, 0, 0, 0x0004},
        {0x0C08, 'w', HXDG_REG_MAC_BLOCK, 1, 0, 0x0C88},
        {0x0010, 'd', HXDG_REG_QUEUE, 0x280, 0, 0x0690},
        {0x0004, 'd', HXDG_REG_RX_QUEUE, 0x080, 0, 0x0484},
        {0x0000, 'd', HXDG_REG_RAM_BUFFER, 0x380, 0, 0x0B80},
        {0x0020, 'w', HXDG_REG_XMAC, 1, 0, 0x3040},
        {0x0108, 'w', HXDG_REG_XMAC_ADDR, 5, 0, 0x3218},
        {0x0108, 'w', HXDG_REG_XMAC_ADDR, 0, 0, 0x2210},
        {0x0080, 'w', HXDG_REG_XMAC_EXACT, 17, 0, 0x2114},
        {0x0000, 'w', HXDG_REG_XMAC_EXACT, 48 + 47, 0, 0x3000 | ((128 + 15 * 8 + 4) * 2)},
        {0x0088, 'w', HXDG_REG_GMAC, 1, 0, 0x3888},
        {0x0004, 'w', HXDG_REG_CFG_MIRROR, 0, 0, 0x0384},
        {0x0004, 'w', HXDG_REG_CFG_MIRROR, 0, 1, 0x1C04},
        // 32 bits in two XMAC words: the port's XMAC address, whatever the class.
        {0x0070, 'x', HXDG_REG_XMAC, 1, 0, 0x30E0},
    };
    for (const Case& c : cases) {
        // Set anew for each row, because the mirror of the configuration space moves with it:
        // register 4 is at 0x0384 without the flag and at 0x1C04 with it.
        ctx->IsT2 = c.isT2;
        const HxDgRegDef def{c.reg, c.width, 1, c.regClass, "r"};
        EXPECT_EQ(HxDgRegAddress(ctx, &def, c.instance), c.address) << c.regClass << " " << c.instance;
    }
}

TEST_F(CheckRegTest, TheInstancesWalkedFollowThePortsAndTheFamily) {
    // The comparison includes the order. Port A owns 0x000, 0x200 and 0x280, port B owns 0x080,
    // 0x300 and 0x380, as the one-port list further down shows.
    const std::vector<int32_t> six{0x000, 0x080, 0x200, 0x300, 0x280, 0x380};
    EXPECT_EQ(instances(HXDG_REG_QUEUE), six);
    EXPECT_EQ(instances(HXDG_REG_RAM_BUFFER), six);
    EXPECT_EQ(instances(HXDG_REG_RX_QUEUE), (std::vector<int32_t>{0x000, 0x080}));
    EXPECT_EQ(instances(HXDG_REG_MAC_BLOCK), (std::vector<int32_t>{0, 1}));
    // Three address words on each of two ports.
    EXPECT_EQ(instances(HXDG_REG_XMAC_ADDR).size(), 6u);
    EXPECT_EQ(instances(HXDG_REG_XMAC_EXACT).size(), 96u);
    EXPECT_EQ(instances(HXDG_REG_PHY), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(instances(HXDG_REG_CONFIG), (std::vector<int32_t>{0}));
    // An unknown class yields a count of 0 and not an error, so a row with such a class would be
    // walked zero times.
    EXPECT_TRUE(instances(12).empty()) << "12 is not a class";

    // A one-port GMAC adapter: port A's queues and MAC only.
    ctx->IsXmac = 0;
    ctx->NumPorts = 1;
    EXPECT_EQ(instances(HXDG_REG_QUEUE), (std::vector<int32_t>{0x000, 0x200, 0x280}));
    EXPECT_EQ(instances(HXDG_REG_RX_RAM_BUFFER), (std::vector<int32_t>{0x000}));
    EXPECT_EQ(instances(HXDG_REG_MAC_BLOCK), (std::vector<int32_t>{0}));
    EXPECT_EQ(instances(HXDG_REG_GMAC), (std::vector<int32_t>{0}));
    EXPECT_EQ(instances(HXDG_REG_XMAC_EXACT).size(), 48u);
    // A one-port XMAC board still has both queue sets.
    ctx->IsXmac = 1;
    EXPECT_EQ(instances(HXDG_REG_QUEUE), six);
    // No adapter has more than two ports.
    ctx->NumPorts = 7;
    // The port count is cut to two: 7 still gives instances 0 and 1.
    EXPECT_EQ(instances(HXDG_REG_XMAC), (std::vector<int32_t>{0, 1}));
}

TEST_F(CheckRegTest, AStuckBitOfAWritableRegisterIsReportedAndTheStartValueComesBack) {
    const HxDgRegDef def{0x0040, 'w', 1, HXDG_REG_WINDOW, "Test Reg"};
    // The fields after the register are the selection mask, two optional pairs of prerequisite
    // register and value, the match mask whose bits are walked, and an optional compare register
    // with its fixed value. Here bits 0 and 1 are walked and the register is compared with what
    // was written.
    const HxDgRegCheckRow row{&def, 0xFFFF, nullptr, 0, nullptr, 0, 0x0003, nullptr, 0};
    regs.put(0x40, 2, 0x1234);
    regs.keep[0x40] = 0x0002;  // bit 1 stays 0 once the start value's 0 is in it
    EXPECT_EQ(CheckReg(ctx, &row, 1), 101);
    EXPECT_EQ(enginetest::g_printed,
              "\nE101 on I/O Port 0x0040 (index 0x0000) [Test Reg]\n"
              " is 0x00000000, exp. 0x00000002 (match 0x00000003)");
    EXPECT_EQ(regs.get(0x40, 2), 0x1234u) << "the start value is written back";
    const std::vector<Access> w = regs.writes();
    // One write for each of the two bits in the match mask, then the restore. The error on bit 1
    // does not cut the walk short, or the start value would be lost.
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].value, 1u);
    EXPECT_EQ(w[1].value, 2u);
    EXPECT_EQ(w[2].value, 0x1234u);
    for (const Access& a : w) EXPECT_EQ(a.width, 2u);
}

TEST_F(CheckRegTest, AReadOnlyRegisterMustKeepItsValue) {
    const HxDgRegDef def{0x0050, 'd', 0, HXDG_REG_WINDOW, "Status"};
    // The walk writes to a register marked read-only too; what changes is the expectation, which
    // is the start value under the match mask. For 0xA5A5A5A4 and 0x0F that is 4.
    const HxDgRegCheckRow row{&def, 0xFFFF, nullptr, 0, nullptr, 0, 0x0000000F, nullptr, 0};
    regs.put(0x50, 4, 0xA5A5A5A4);
    regs.keep[0x50] = 0xFFFFFFFF;
    EXPECT_EQ(CheckReg(ctx, &row, 1), 0);
    EXPECT_EQ(enginetest::g_printed, "");
    EXPECT_EQ(regs.get(0x50, 4), 0xA5A5A5A4u);
    // Bit 0 follows the written value: the walk of bit 0 sees it set.
    regs.keep[0x50] = 0xFFFFFFFE;
    // Writing 1 turns the low digit from 4 into 5 and is reported. The writes for bits 1 to 3
    // carry a 0 in bit 0, which brings the 4 back, so just one report appears.
    EXPECT_EQ(CheckReg(ctx, &row, 1), 101);
    EXPECT_EQ(enginetest::g_printed,
              "\nE101 on I/O Port 0x0050 (index 0x0000) [Status]\n"
              " is 0x00000005, exp. 0x00000004 (match 0x0000000f)");
}

TEST_F(CheckRegTest, AFixedValueRowOnAWritableRegisterOnlyLooks) {
    const HxDgRegDef def{0x0060, 'w', 1, HXDG_REG_WINDOW, "Ctrl"};
    // Naming the register itself as compare register, with a value that is not 0, makes that value
    // the expectation. The walk then leaves out its writes, so a control register can be checked
    // without disturbing it.
    const HxDgRegCheckRow row{&def, 0xFFFF, nullptr, 0, nullptr, 0, 0xFFC0, &def, 0x1140};
    regs.put(0x60, 2, 0x1140);
    EXPECT_EQ(CheckReg(ctx, &row, 1), 0);
    // Nothing but the start value written back.
    const std::vector<Access> w = regs.writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].value, 0x1140u);
    regs.put(0x60, 2, 0x1100);
    regs.log.clear();
    EXPECT_EQ(CheckReg(ctx, &row, 1), 101);
    // One report per walked bit, each naming the compared register.
    const std::string one = "\nE101 on I/O Port 0x0060 (index 0x0000) [Ctrl]\n"
                            " is 0x00001100, exp. 0x00001140 (match 0x0000ffc0) in reg 'Ctrl'";
    std::string all;
    // The match mask 0xFFC0 has ten bits set, 6 to 15, and the same mismatch is reported for each
    // of them.
    for (int i = 0; i < 10; ++i) all += one;
    EXPECT_EQ(enginetest::g_printed, all);
}

TEST_F(CheckRegTest, AnotherCompareRegisterIsReadAtTheSameInstance) {
    // XMAC registers of port B: the row's register against a mirror of it.
    const HxDgRegDef mirror{0x0011, 'w', 0, HXDG_REG_XMAC, "Mirror"};
    const HxDgRegDef def{0x0010, 'w', 1, HXDG_REG_XMAC, "Source"};
    // With another compare register and a fixed value of 0, the expectation is what that register
    // reads. The 1 walked into the source must show up in the mirror of the same port.
    const HxDgRegCheckRow row{&def, 0xFFFF, nullptr, 0, nullptr, 0, 0x0001, &mirror, 0};
    regs.put(0x2022, 2, 0x0001);  // port A's mirror shows the bit
    regs.put(0x3022, 2, 0x0000);  // port B's does not
    // Port A agrees and port B does not. In the report "is" holds the source's 1 and "exp." the
    // mirror's 0. XMAC and GMAC registers give 110 where plain window registers give 101.
    EXPECT_EQ(CheckReg(ctx, &row, 1), 110);
    EXPECT_EQ(enginetest::g_printed,
              "\nE110 on I/O Port 0x3020 (index 0x0001) [Source]\n"
              " is 0x00000001, exp. 0x00000000 (match 0x00000001) in reg 'Mirror'");
}

TEST_F(CheckRegTest, PrerequisitesAreWrittenFirstAtTheSameInstance) {
    const HxDgRegDef select{0x0002, 'w', 1, HXDG_REG_GMAC, "Select"};
    const HxDgRegDef other{0x0006, 'w', 1, HXDG_REG_GMAC, "Other"};
    const HxDgRegDef def{0x0004, 'w', 1, HXDG_REG_GMAC, "Data"};
    const HxDgRegCheckRow row{&def, 0xFFFF, &select, 0x00AA, &other, 0x0055, 0x0001, nullptr, 0};
    // With a single port the first writes in the log can only belong to port A, whose GMAC
    // registers start at 0x2800.
    ctx->NumPorts = 1;
    EXPECT_EQ(CheckReg(ctx, &row, 8), 0);
    const std::vector<Access> w = regs.writes();
    // Only the first two writes are pinned, the prerequisites in row order. The walked bit and the
    // restore may follow in any number.
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(w[0].offset, 0x2802u);
    EXPECT_EQ(w[0].value, 0x00AAu);
    EXPECT_EQ(w[1].offset, 0x2806u);
    EXPECT_EQ(w[1].value, 0x0055u);
}

TEST_F(CheckRegTest, EveryInstanceIsWalkedAndTheLastErrorIsTheResult) {
    // The three words of port B's station address: the middle one has a stuck bit.
    const HxDgRegDef def{0x0108, 'w', 1, HXDG_REG_XMAC_ADDR, "Station Address"};
    const HxDgRegCheckRow row{&def, 0x0001, nullptr, 0, nullptr, 0, 0xFFFF, nullptr, 0};
    // Instance 4 is port B's word 1: 0x3000 + 0x210 + 4. Instance 5 is walked after it without an
    // error, so the result also shows that a later good instance does not reset the number.
    regs.keep[0x3214] = 0x8000;
    EXPECT_EQ(CheckReg(ctx, &row, 1), 110);
    EXPECT_EQ(enginetest::g_printed,
              "\nE110 on I/O Port 0x3214 (index 0x0004) [Station Address]\n"
              " is 0x00000000, exp. 0x00008000 (match 0x0000ffff)");
    size_t written = 0;
    for (uint32_t word = 0; word < 6; ++word) {
        // Turns the running word number into its address, for example word 4 into 0x2000 + 0x1000
        // + 0x210 + 4 = 0x3214.
        uint32_t at = 0x2000 + (word / 3) * 0x1000 + 0x210 + (word % 3) * 4;
        for (const Access& a : regs.writes()) written += a.offset == at;
    }
    EXPECT_EQ(written, 6u * 17u) << "sixteen bits and the restore on each of the six words";
}

TEST_F(CheckRegTest, ARowOfAnotherSelectionTouchesNothing) {
    const HxDgRegDef def{0x0004, 'w', 1, HXDG_REG_GMAC, "Ctrl"};
    const HxDgRegCheckRow row{&def, 0x0001, nullptr, 0, nullptr, 0, 0xFFFF, nullptr, 0};
    // These stuck bits would give an error if the row were walked, so the result 0 means it was
    // left out. The empty log adds that it was not read either.
    regs.keep[0x2804] = 0xFFFF;
    EXPECT_EQ(CheckReg(ctx, &row, 8), 0);
    EXPECT_TRUE(regs.log.empty());
    // A mask holding the selection bit and more applies.
    const HxDgRegCheckRow both{&def, 0x0009, nullptr, 0, nullptr, 0, 0x0001, nullptr, 0};
    EXPECT_EQ(CheckReg(ctx, &both, 8), 110);
}

TEST_F(CheckRegTest, ThirtyTwoBitXmacRegistersTakeTheirTwoWordsInOrder) {
    const HxDgRegDef def{0x0070, 'x', 1, HXDG_REG_XMAC, "Control Parameter"};
    // The walked bit 16 lies in the upper word, so the pair written is 0 at 0x20E0 and then 1 at
    // 0x20E4. Bit and restore take two writes each, which makes four.
    const HxDgRegCheckRow row{&def, 0x0001, nullptr, 0, nullptr, 0, 0x00010000, nullptr, 0};
    ctx->NumPorts = 1;
    regs.put(0x20E0, 2, 0x1111);
    regs.put(0x20E4, 2, 0x2222);
    EXPECT_EQ(CheckReg(ctx, &row, 1), 0);
    const std::vector<Access> w = regs.writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].offset, 0x20E0u);
    EXPECT_EQ(w[0].value, 0u);
    EXPECT_EQ(w[1].offset, 0x20E4u);
    EXPECT_EQ(w[1].value, 1u);
    EXPECT_EQ(w[2].value, 0x1111u);
    EXPECT_EQ(w[3].value, 0x2222u);
    for (const Access& a : w) EXPECT_EQ(a.width, 2u);
}

// The PHY class reaches the PHY of each port through the MAC layer's PHY access.
std::map<int, uint16_t> g_phy[2];
// Drops the stuck bit on the way out only; the map still holds the value as written. A register
// not written before reads 0, because the map lookup creates it. The port must be 0 or 1.
int phyRead(HxDgAdapterContext*, HxDgAdapterContext*, int port, int reg, uint16_t* value) {
    *value = reg == 4 ? uint16_t(g_phy[port][reg] & ~0x0020) : g_phy[port][reg];  // bit 5 of register 4 stuck at 0
    return 0;
}
int phyWrite(HxDgAdapterContext*, HxDgAdapterContext*, int port, int reg, uint16_t value) {
    g_phy[port][reg] = value;
    return 0;
}

TEST_F(CheckRegTest, PhyRegistersAreCheckedOnEachPortWithTheirNumberAsAddress) {
    ctx->PhyReadFn = phyRead;
    ctx->PhyWriteFn = phyWrite;
    ctx->AdvancedPrint = 1;
    const HxDgRegDef def{0x04, 'w', 1, HXDG_REG_PHY, "PHY AutoNeg Adv"};
    // Bits 5 and 6 are walked. Bit 6 reads back and bit 5 does not, so there is one report per
    // port.
    const HxDgRegCheckRow row{&def, 0x0008, nullptr, 0, nullptr, 0, 0x0060, nullptr, 0};
    EXPECT_EQ(CheckReg(ctx, &row, 8), 111);
    const std::string one = "Encountered error number 111.\n\nE111 on I/O Port 0x0004 (index 0x000%d) [PHY AutoNeg Adv]\n"
                            " is 0x00000000, exp. 0x00000020 (match 0x00000060)";
    char expected[512];
    // The text of one report is doubled before formatting, so its two %d take the port numbers 0
    // and 1.
    std::snprintf(expected, sizeof expected, (one + one).c_str(), 0, 1);
    EXPECT_EQ(enginetest::g_printed, expected);
    ctx->PhyReadFn = nullptr;
    ctx->PhyWriteFn = nullptr;
}

TEST_F(CheckRegTest, TheExactMatchWordsReportWithoutTheTraceLine) {
    ctx->AdvancedPrint = 1;
    ctx->NumPorts = 1;
    const HxDgRegDef def{0x0080, 'w', 1, HXDG_REG_XMAC_EXACT, "Exact match addr"};
    const HxDgRegCheckRow row{&def, 0x0001, nullptr, 0, nullptr, 0, 0x0001, nullptr, 0};
    // 0x2114 is instance 17 (0x11) of the 48 words. Although AdvancedPrint is on, the expected
    // text lacks the "Encountered error number" line that the PHY class prints.
    regs.keep[0x2114] = 0x0001;
    EXPECT_EQ(CheckReg(ctx, &row, 1), 110);
    EXPECT_EQ(enginetest::g_printed,
              "\nE110 on I/O Port 0x2114 (index 0x0011) [Exact match addr]\n"
              " is 0x00000000, exp. 0x00000001 (match 0x00000001)");
}

TEST_F(CheckRegTest, WithoutPrintTheResultsStayTheSame) {
    ctx->Callbacks.Print = nullptr;
    const HxDgRegDef def{0x0040, 'b', 1, HXDG_REG_WINDOW, "Byte"};
    const HxDgRegCheckRow row{&def, 0xFFFF, nullptr, 0, nullptr, 0, 0x80, nullptr, 0};
    regs.keep[0x40] = 0x80;
    // Bit 7 is stuck at 0, so the error must come back as the result even when there is nowhere to
    // print it.
    EXPECT_EQ(CheckReg(ctx, &row, 1), 101);
    EXPECT_EQ(enginetest::g_printed, "");
    // Covers reads as well as writes: a register of width 'b' must not be touched with a wider
    // access, which would reach its neighbours.
    for (const Access& a : regs.log) EXPECT_EQ(a.width, 1u);
}

}  // namespace

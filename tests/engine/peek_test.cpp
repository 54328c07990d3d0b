// Register peeks, pokes and dumps on a recording register file: what each
// command line prints and which accesses reach the window.
#include <cstring>
#include <string>
#include <vector>

#include "cmdtest.h"

namespace {

using cmdtest::caret;
using cmdtest::output;
using enginetest::Access;
using enginetest::EngineTest;

// Runs command lines against a fake register window and compares both the printed text and the
// accesses that reached the device. The device keeps its registers as plain bytes and logs each
// access, so a test fills the bytes directly, clears the log where earlier commands have run,
// issues a line and then reads the log. Checking both sides matters because the printed address or
// value may differ from the one used on the window, and because a read can have effects of its
// own. Two tests use the base fixture instead, one to map a different device and one to have no
// window.
class Peek : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        selectFakeAdapter();
        // With this flag set, each out command reads its register back and adds the reread value
        // to its text; a test that wants the write alone clears it.
        ctx->RereadAfterOut = 1;
    }
    // Copies straight into the register bytes, past the window, so preparing a value leaves no
    // entry in the access log.
    void put32(uint32_t off, uint32_t v) { std::memcpy(device.bytes + off, &v, 4); }
    std::vector<uint32_t> reads() const {
        std::vector<uint32_t> r;
        for (const Access& a : device.log)
            if (!a.write) r.push_back(a.offset);
        return r;
    }
    std::vector<Access> writes() const {
        std::vector<Access> w;
        for (const Access& a : device.log)
            if (a.write) w.push_back(a);
        return w;
    }
};

TEST_F(Peek, InAndOutReadAndWriteOneRegisterOfTheirWidth) {
    struct Case {
        const char* line;
        std::string printed;
        std::vector<Access> accesses;
    };
    // Stored low byte first as 78 56 34 12, so the byte at 0x13 reads 0x12 and the word at 0x10
    // reads 0x5678.
    put32(0x0010, 0x12345678);
    // The text shows the address and value as typed, but the access uses what fits: address 0x4013
    // wraps at 0x4000 to 0x13, and outb writes only 0xa5 of 0x1a5. For outd the low half comes
    // first, then the high half. The brackets keep (-1) an argument of its own; without them it
    // would be subtracted from the expression before it.
    const Case cases[] = {
        {"inb 0x4013", "In Byte read from 0x4013 := 0x12 \n", {{false, 0x13, 1, 0x12}}},
        {"inw 0x10", "In Word read from 0x0010 := 0x5678 \n", {{false, 0x10, 2, 0x5678}}},
        {"ind 0x10", "In Dword read from 0x0010  = 0x12345678 \n", {{false, 0x10, 4, 0x12345678}}},
        {"outb 0x30 0x1a5", "Out Byte to 0x0030 := 0x1a5 (reread 0xa5)\n", {{true, 0x30, 1, 0xa5}, {false, 0x30, 1, 0xa5}}},
        {"outw 0x40 0x12345", "Out Word to 0x0040 := 0x12345 (reread 0x2345)\n",
         {{true, 0x40, 2, 0x2345}, {false, 0x40, 2, 0x2345}}},
        // The low value keeps only its low 16 bits.
        {"outd 0x50 0x1beef 0xdead", "Out DWord to 0x0050 := 0xdeadbeef (reread 0xdeadbeef)\n",
         {{true, 0x50, 4, 0xdeadbeef}, {false, 0x50, 4, 0xdeadbeef}}},
        {"outd 0x7ff0 (-1) (-1)", "Out DWord to 0x7ff0 := 0xffffffff (reread 0xffffffff)\n",
         {{true, 0x3ff0, 4, 0xffffffff}, {false, 0x3ff0, 4, 0xffffffff}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        device.log.clear();
        EXPECT_EQ(output(c.line), c.printed);
        // This check must end the test on a mismatch, since the loop below indexes both lists by
        // the expected count.
        ASSERT_EQ(device.log.size(), c.accesses.size());
        for (size_t i = 0; i < c.accesses.size(); ++i) {
            EXPECT_EQ(device.log[i].write, c.accesses[i].write) << i;
            EXPECT_EQ(device.log[i].offset, c.accesses[i].offset) << i;
            EXPECT_EQ(device.log[i].width, c.accesses[i].width) << i;
            EXPECT_EQ(device.log[i].value, c.accesses[i].value) << i;
        }
    }
}

TEST_F(Peek, OutBytesReadBackOnlyWhenAskedTo) {
    ctx->RereadAfterOut = 0;
    EXPECT_EQ(output("outb 0x30 0x12"), "Out Byte to 0x0030 := 0x12\n");
    EXPECT_TRUE(reads().empty());
    EXPECT_EQ(device.bytes[0x30], 0x12);
}

// A read can clear what it reads: without anybody to show it to, no read
// happens; writes happen in any case.
TEST_F(Peek, WithoutPrintOnlyTheWritesReachTheRegisters) {
    // Empty braces leave each callback null, so there is nobody to print to.
    HxDgCallbacks none{};
    const char* lines[] = {"inb 0x10", "inw 0x10", "ind 0x10", "outb 0x30 1", "outw 0x40 2", "outd 0x50 3 0"};
    for (const char* line : lines) HxDgDoAdvancedTest(line, nullptr, &none);
    EXPECT_TRUE(reads().empty());
    // The three in commands log nothing, and the out commands skip their reread although the flag
    // is set.
    ASSERT_EQ(writes().size(), 3u);
    EXPECT_EQ(device.bytes[0x30], 1);
    EXPECT_EQ(device.bytes[0x40], 2);
    EXPECT_EQ(device.bytes[0x50], 3);
}

TEST_F(Peek, DioDumpsWordsOfTheWindowEightToALine) {
    for (uint32_t off = 0; off < 0x4000; off += 2) {
        // Each word holds its own offset with the top bit set, so a dump shows where each word
        // came from, and the word at offset 0 reads 8000 and cannot be mistaken for a 0000 printed
        // without a read.
        uint16_t v = uint16_t(0x8000 | off);
        std::memcpy(device.bytes + off, &v, 2);
    }
    struct Case {
        const char* line;
        std::string printed;
        std::vector<uint32_t> reads;
    };
    // The second number counts bytes: 18 gives nine words and 3 gives two, with the odd start 1
    // moved up to 2. A start of 0x4000 is still accepted and wraps to 0, while 0x4001 is refused;
    // a dump that runs past 0x3ffe goes on at 0. A count of zero or less prints nothing.
    const Case cases[] = {
        {"dio 1 3", "0002 : 8002 8004 \n", {0x2, 0x4}},
        {"dio 0x10 18", "0010 : 8010 8012 8014 8016 8018 801a 801c 801e \n0020 : 8020 \n",
         {0x10, 0x12, 0x14, 0x16, 0x18, 0x1a, 0x1c, 0x1e, 0x20}},
        // The buffer RAM access registers are shown as 0 and left alone.
        {"dio 0x17c 24", "017c : 817c 817e 8180 0000 0000 0000 0000 0000 \n018c : 0000 0000 8190 8192 \n",
         {0x17c, 0x17e, 0x180, 0x190, 0x192}},
        {"dio 0x3ffc 8", "3ffc : bffc bffe 8000 8002 \n", {0x3ffc, 0x3ffe, 0x0, 0x2}},
        {"dio 0x4000 2", "0000 : 8000 \n", {0x0}},
        {"dio 0x4001", "address out of range\n", {}},
        {"dio -1", "address out of range\n", {}},
        {"dio 0 0", "", {}},
        {"dio 0 (-5)", "", {}},
        {"dio 0 -5", "address out of range\n", {}},  // one expression: 0 - 5
        {"dio 0 1 2", caret(8, "end of line expected"), {}},
        {"dio x", caret(4, "number expected"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        device.log.clear();
        EXPECT_EQ(output(c.line), c.printed);
        // The read list proves that the words from 0x182 to 0x18e, printed as 0000, were not
        // touched.
        EXPECT_EQ(reads(), c.reads);
    }
}

TEST_F(Peek, DioWithoutArgumentsContinuesWhereTheLastOneEnded) {
    // Four bytes from 0x20 are the words 0x20 and 0x22, so the next dump starts at 0x24.
    output("dio 0x20 4");
    device.log.clear();
    std::string out = output("dio");
    EXPECT_EQ(out.substr(0, 7), "0024 : ");
    // Without a count the dump covers 32 words, 64 bytes: 0x24 to 0x62, which leaves 0x64 for the
    // one after.
    EXPECT_EQ(reads().size(), 32u);
    EXPECT_EQ(reads().back(), 0x62u);
    device.log.clear();
    output("dio");
    EXPECT_EQ(reads().front(), 0x64u);
}

// The PCI Express PHY behind its indirect access register: a write of the
// register number with bit 31 fetches the register into the low 16 bits.
class PexPhyDevice : public enginetest::RecordingDevice {
public:
    // Gives neighbouring registers different values, so a wrong register number shows in the dump:
    // register 0 holds 0x101 and register 0x10 holds 0x131.
    static uint16_t phyValue(uint32_t reg) { return uint16_t(reg * 3 + 0x101); }
    void mmioWrite(uint32_t offset, unsigned width, uint32_t value) override {
        // The base class logs and stores the raw command first; the fetched value must be put in
        // place afterwards or the command would overwrite it.
        RecordingDevice::mmioWrite(offset, width, value);
        if (offset == 0x170 && width == 4 && (value & 0x80000000u)) {
            uint32_t reg = (value >> 16) & 0x7FFF;
            // The register number stays in the upper half and bit 31 reads back clear: the command
            // 0x80100000 leaves 0x00100131.
            uint32_t latched = (value & 0x7FFF0000u) | phyValue(reg);
            std::memcpy(bytes + 0x170, &latched, 4);
        }
    }
};

TEST_F(EngineTest, RpexregsDumpsEightRegistersPerListEntry) {
    PexPhyDevice phy;
    // This test maps its own window because the device behind it must answer the indirect
    // accesses.
    window = plat::mmioMapWindow(0x4000, &phy);
    ASSERT_NE(window, 0u);
    ctx->Regs = window;
    ctx->BusType = 4;  // PCI Express
    std::string expected;
    std::vector<uint32_t> commands;
    const uint32_t list[] = {0x0000, 0x0010, 0x0040, 0x0050, 0x0058, 0x0080, 0x0088, 0x0090,
                             0x00C8, 0x00D0, 0x4000, 0x4080, 0x5000, 0x6000, 0x6008};
    for (uint32_t b : list) {
        char head[16];
        // Bit 14 of a list entry only picks the letter and is dropped from the printed number, so
        // 0x6008 shows as D0x2008.
        std::snprintf(head, sizeof head, "%c0x%04x:", (b & 0x4000) ? 'D' : 'N', b & 0x3FFF);
        expected += head;
        for (uint32_t i = 0; i < 8; ++i) {
            char word[16];
            std::snprintf(word, sizeof word, " 0x%04x", PexPhyDevice::phyValue(b + i));
            expected += word;
            // The full number, bit 14 included, goes into the command: 0x6008 becomes 0xE0080000.
            commands.push_back(((b + i) << 16) | 0x80000000u);
        }
        expected += "\n";
    }
    std::string out = output("rpexregs");
    EXPECT_EQ(out, expected);
    EXPECT_NE(out.find("\nD0x2008: "), std::string::npos);
    std::vector<uint32_t> written;
    for (const Access& a : phy.log)
        if (a.write) written.push_back(a.value);
    // The fifteen entries of eight registers must give exactly these 120 writes, in list order.
    EXPECT_EQ(written, commands);
    // The window refers to the local device, so it is unmapped before that device goes out of
    // scope. Zeroing the member then keeps the fixture from holding an unmapped window.
    plat::mmioUnmapWindow(window);
    window = 0;
}

// A chip on a conventional PCI or PCI-X bus has no PHY behind register 0x0170.
TEST_F(Peek, RpexregsRefusesAnAdapterWithoutAPciExpressPhy) {
    for (uint8_t bus : {1, 2}) {
        ctx->BusType = bus;
        device.log.clear();
        EXPECT_EQ(output("rpexregs"), "rpexregs: this adapter has no PCI Express PHY\n");
        EXPECT_TRUE(device.log.empty());
    }
}

TEST_F(Peek, T2dumpqShowsTheSixPointersOfOneQueue) {
    // Each register holds 0x50000 plus its own offset, so the expected text follows from the
    // address alone: 0x0460 prints as 0x50460.
    for (uint32_t off = 0x400; off < 0x1000; off += 4) put32(off, 0x50000 + off);
    struct Case {
        const char* line;
        const char* name;
        uint32_t regs[6];
    };
    // The first argument is the port and the second the queue: 0 for RX, 1 for TXA, 2 for TXS. The
    // two transmit queues of a port share their MAC FIFO pointers, 0x0D60 and 0x0D70 on the first
    // port.
    const Case cases[] = {
        {"t2dumpq 0 0", "RX1 Q", {0x0460, 0x0464, 0x0808, 0x080C, 0x0C60, 0x0C70}},
        // Port B's queues at the bases the chip initialisation gives them.
        {"t2dumpq 1 0", "RX2 Q", {0x04E0, 0x04E4, 0x0888, 0x088C, 0x0CE0, 0x0CF0}},
        {"t2dumpq 0 1", "TXA1 Q", {0x06E0, 0x06E4, 0x0A88, 0x0A8C, 0x0D60, 0x0D70}},
        {"t2dumpq 1 1", "TXA2 Q", {0x07E0, 0x07E4, 0x0B88, 0x0B8C, 0x0DE0, 0x0DF0}},
        {"t2dumpq 0 2", "TXS1 Q", {0x0660, 0x0664, 0x0A08, 0x0A0C, 0x0D60, 0x0D70}},
        {"t2dumpq 1 2", "TXS2 Q", {0x0760, 0x0764, 0x0B08, 0x0B0C, 0x0DE0, 0x0DF0}},
    };
    const char* labels[6] = {"PFU %s GET Register 0x%04x\n",
                             "PFU %s PUT Register 0x%04x\n",
                             "RAM BUFFER %s Write Pointer Register 0x%04x\n",
                             "RAM BUFFER %s Read Pointer Register 0x%04x\n",
                             "MAC FIFO %s Write Pointer Register 0x%04x\n",
                             "MAC FIFO %s Read Pointer Register 0x%04x\n"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        device.log.clear();
        std::string expected;
        for (int i = 0; i < 6; ++i) {
            char text[96];
            std::snprintf(text, sizeof text, labels[i], c.name, 0x50000 + c.regs[i]);
            expected += text;
        }
        EXPECT_EQ(output(c.line), expected);
        // Six reads in this order and no others: a dump must not touch registers that it does not
        // show.
        EXPECT_EQ(reads(), std::vector<uint32_t>(c.regs, c.regs + 6));
    }
}

TEST_F(Peek, T2dumpqRefusesQueuesAndPortsThatDoNotExist) {
    struct Case {
        const char* line;
        uint32_t ports;
        std::string printed;
    };
    // The queue is checked before the port, so a line with both wrong, port 5 and queue -1,
    // reports the queue. The upper limit printed for the port is the port count less one, which
    // gives -1 for an adapter with no ports.
    const Case cases[] = {
        {"t2dumpq 0 3", 2, "Illegal queue specified. Use a number between 0 and 2\n"},
        {"t2dumpq 5 (-1)", 2, "Illegal queue specified. Use a number between 0 and 2\n"},
        {"t2dumpq 2 0", 2, "Illegal port number specified. Use a number between 0 and 1\n"},
        {"t2dumpq -1 0", 2, "Illegal port number specified. Use a number between 0 and 1\n"},
        {"t2dumpq 1 0", 1, "Illegal port number specified. Use a number between 0 and 0\n"},
        {"t2dumpq 0 0", 0, "Illegal port number specified. Use a number between 0 and -1\n"},
        {"t2dumpq 1", 2, caret(9, "number expected")},
    };
    for (const Case& c : cases) {
        ctx->NumPorts = c.ports;
        EXPECT_EQ(output(c.line), c.printed) << c.line;
    }
    // A refused line must be turned down before its first register access.
    EXPECT_TRUE(device.log.empty());
}

// Without a register window nothing reaches the platform; reads show what
// an absent device answers.
TEST_F(EngineTest, RegisterCommandsWithoutAnAdapterTouchNothing) {
    ctx->RereadAfterOut = 1;
    EXPECT_EQ(output("inw 0x10"), "In Word read from 0x0010 := 0xffff \n");
    // The write goes nowhere, so the reread shows all ones, 0xff, instead of the 1 just written.
    EXPECT_EQ(output("outb 0x10 1"), "Out Byte to 0x0010 := 0x01 (reread 0xff)\n");
}

}  // namespace

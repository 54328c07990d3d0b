// Configuration space and DMA memory commands on a selected adapter of the
// simulated machine, watched from the machine's side.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmdtest.h"
#include "engine/frame/hxdgdma.h"
#include "engine/frame/hxdgos.h"
#include "lifetest.h"
#include "sim/sim.h"

namespace {

using cmdtest::caret;
using cmdtest::output;

constexpr uint32_t kG1 = 2;  // the GMAC adapter of the machine (conventional PCI)

uint32_t cfg(uint32_t offset, uint32_t len) { return lifetest::cfgRead(kG1, offset, len); }

std::string hex(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

class CmdMachine : public lifetest::Life {
protected:
    void SetUp() override {
        Life::SetUp();
        HxDgCardInfo* g1 = card(0, kG1);
        ASSERT_NE(g1, nullptr);
        ASSERT_EQ(HxDgSelectCard(g1), 0);
        dataPhys = HxDgOsVirt2Phys(ctx->DmaArea);
        poolPhys = HxDgOsVirt2Phys(ctx->DescPoolRaw);
        ASSERT_NE(dataPhys, 0u);
        ASSERT_NE(poolPhys, 0u);
    }
    std::string refusal(uint32_t physical) const {
        return hex("\nPhysical address 0x%08x out of user range\n", physical) +
               hex("\nAccessable: \n\t - descriptors area(address: 0x%08x size: 0x%04x)", poolPhys, 82000) +
               hex("\n\t - frames area (address: 0x%08x size: 0x%04x)\t", dataPhys, 0x100000);
    }
    // The first physical address after the descriptor pool's block.
    uint32_t poolEnd() const {
        uint32_t end = poolPhys + 82000;
        for (uint32_t i = 0; i < 0x10000 && HxDgCmdPhysToVirt(end); ++i) ++end;
        EXPECT_EQ(HxDgCmdPhysToVirt(end), nullptr);
        return end;
    }
    std::vector<uint8_t> memory(uint32_t physical, uint32_t len) const {
        std::vector<uint8_t> bytes(len);
        EXPECT_TRUE(sim::dmaRead(physical, bytes.data(), len));
        return bytes;
    }
    uint32_t dataPhys = 0, poolPhys = 0;
};

TEST_F(CmdMachine, ConfigurationReadsShowTheFunctionsConfigurationSpace) {
    struct Case {
        const char* line;
        std::string printed;
    };
    const Case cases[] = {
        {"crb 0x1000", hex("Config Byte read from 0x0000 := 0x%02x\n", cfg(0, 1))},
        {"crb 0x3", hex("Config Byte read from 0x0003 := 0x%02x\n", cfg(3, 1))},
        {"crw 2", hex("Config Word read from 0x0002 := 0x%04x\n", cfg(2, 2))},
        {"crd 0", hex("Config Dword read from 0x0000 := 0x%08x\n", cfg(0, 4))},
        {"crd 0x2c", hex("Config Dword read from 0x002c := 0x%08x\n", cfg(0x2c, 4))},
        {"crw 0x03", "Error: PCI Address not aligned\n"},
        {"crd 0x02", "Error: PCI Address not aligned\n"},
        {"crd 0x1001", "Error: PCI Address not aligned\n"},
        {"crb", caret(3, "number expected")},
    };
    for (const Case& c : cases) EXPECT_EQ(output(c.line), c.printed) << c.line;
    EXPECT_EQ(cfg(0, 2), 0x1D5Au);
}

TEST_F(CmdMachine, ConfigurationWritesStoreAndShowTheValueReadBack) {
    EXPECT_EQ(output("cwb 0x100d 0x1f0"), "Config Byte write to 0x000d := 0x1f0 (reread 0xf0)\n");
    EXPECT_EQ(cfg(0x0d, 1), 0xF0u);
    std::string word = output("cww 0x0c 0x4008");
    EXPECT_EQ(word, hex("Config Word write to 0x000c := 0x4008 (reread 0x%04x)\n", cfg(0x0c, 2)));
    EXPECT_EQ(cfg(0x0d, 1), 0x40u);
    // The dword is the low value OR the high value shifted by 16.
    std::string dword = output("cwd 0x0c 0x2010 0");
    EXPECT_EQ(dword, hex("Config Dword write to 0x000c := 0x00002010 (reread 0x%08x)\n", cfg(0x0c, 4)));
    EXPECT_EQ(cfg(0x0d, 1), 0x20u);

    // Misaligned writes change nothing.
    uint32_t before = cfg(0x0c, 4);
    EXPECT_EQ(output("cww 0x0d 0"), "Error: PCI Address not aligned\n");
    EXPECT_EQ(output("cwd 0x0e 0 0"), "Error: PCI Address not aligned\n");
    EXPECT_EQ(cfg(0x0c, 4), before);
}

TEST_F(CmdMachine, DmDumpsDmaMemoryByPhysicalAddress) {
    for (uint32_t i = 0; i < 64; ++i) HxDgPtr(ctx->DmaArea)[i] = uint8_t(0xA0 + i);
    EXPECT_EQ(output(hex("dm 0x%x 12", dataPhys)),
              hex("0x%08x : a0 a1 a2 a3 a4 a5 a6 a7 \n", dataPhys) + hex("0x%08x : a8 a9 aa ab \n", dataPhys + 8));
    // Without arguments: the next 32 bytes.
    std::string next = output("dm");
    EXPECT_EQ(next.substr(0, 38), hex("0x%08x : ac ad ae af b0 b1 b2 b3 \n", dataPhys + 12));
    EXPECT_EQ(std::count(next.begin(), next.end(), '\n'), 4);
    std::string third = output("dm");
    EXPECT_EQ(third.substr(0, 13), hex("0x%08x : ", dataPhys + 44));
    EXPECT_EQ(output(hex("dm 0x%x 0", dataPhys)), "");
}

TEST_F(CmdMachine, DmRefusesAddressesOutsideTheDmaAreas) {
    ASSERT_EQ(HxDgCmdPhysToVirt(0x10), nullptr);
    EXPECT_EQ(output("dm 0x10"), refusal(0x10));
    EXPECT_EQ(output("dm -1 4"), refusal(0xFFFFFFFF));
    // Running off the end of a block: the bytes before it, then the refusal.
    uint32_t end = poolEnd();
    *HxDgCmdPhysToVirt(end - 2) = 0x5A;
    *HxDgCmdPhysToVirt(end - 1) = 0xA5;
    EXPECT_EQ(output(hex("dm 0x%x 4", end - 2)), hex("0x%08x : 5a a5 ", end - 2) + refusal(end));
    EXPECT_EQ(output(hex("dm 0x%x x", dataPhys)), caret(14, "number expected"));
}

TEST_F(CmdMachine, SmAndSbStoreWordsAndBytesIntoDmaMemory) {
    std::memset(HxDgPtr(ctx->DmaArea), 0, 16);
    EXPECT_EQ(output(hex("sm 0x%x 0x1234 0x5abcd", dataPhys + 1)), "");  // raised to an even address
    EXPECT_EQ(memory(dataPhys, 8), (std::vector<uint8_t>{0, 0, 0x34, 0x12, 0xcd, 0xab, 0, 0}));
    EXPECT_EQ(output(hex("sb 0x%x 1 2 0x1ff", dataPhys + 9)), "");
    EXPECT_EQ(memory(dataPhys + 8, 8), (std::vector<uint8_t>{0, 1, 2, 0xff, 0, 0, 0, 0}));
    EXPECT_EQ(output(hex("sb 0x%x", dataPhys)), "") << "no values, nothing stored";
    EXPECT_EQ(memory(dataPhys, 2), (std::vector<uint8_t>{0, 0}));
}

TEST_F(CmdMachine, StoresOutsideTheDmaAreasAreRefusedWithoutWriting) {
    EXPECT_EQ(output("sm 0x10 1"), refusal(0x10));
    EXPECT_EQ(output("sb 0x20 1"), refusal(0x20));
    // The values before the end of the block are stored, the rest refused.
    uint32_t end = poolEnd();
    uint8_t* last = HxDgCmdPhysToVirt(end - 1);
    *last = 0;
    EXPECT_EQ(output(hex("sb 0x%x 7 8", end - 1)), refusal(end));
    EXPECT_EQ(*last, 7);
    // Words: the first lies wholly in the block, the second would not.
    for (uint32_t a = end - 3; a < end; ++a) *HxDgCmdPhysToVirt(a) = 0;
    EXPECT_EQ(output(hex("sm 0x%x 0x1111 0x2222", end - 2)), refusal(end));
    EXPECT_EQ(memory(end - 3, 3), (std::vector<uint8_t>{0, 0x11, 0x11}));
    // An odd address is raised to even first: here past the end.
    EXPECT_EQ(output(hex("sm 0x%x 0x2222", end - 1)), refusal(end));
    EXPECT_EQ(*last, 0x11);
    std::string bad = hex("sm 0x%x 1 )", dataPhys);
    EXPECT_EQ(output(bad), caret(bad.size() - 1, "unexpected ')'"));
    EXPECT_EQ(HxDgPtr(ctx->DmaArea)[0], 1) << "values before a syntax error are stored";
}

TEST_F(CmdMachine, TheStarOperatorReadsAWordOfTheEnginesDmaMemory) {
    uint32_t word = 0x87654321;
    std::memcpy(HxDgPtr(ctx->DmaArea) + 8, &word, 4);
    EXPECT_EQ(output(hex("eval *0x%x", ctx->DmaArea + 8)), "-2023406815\t0x87654321\n");
    EXPECT_EQ(output(hex("eval *(0x%x+4*2)+1", ctx->DmaArea)), "-2023406814\t0x87654322\n");
    uint32_t lastThree = uint32_t(reinterpret_cast<uintptr_t>(HxDgCmdPhysToVirt(poolEnd() - 3)));
    std::string line = hex("eval *0x%x", lastThree);  // the block's last three bytes and one beyond
    EXPECT_EQ(output(line), caret(line.size(), "address out of user range"));
}

// The program's Cancel pressed as the third line of a dump is printed (the
// echo of the line brings two line ends).
int cancelAtThirdLine(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char text[1024];
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    enginetest::g_printed += text;
    if (std::count(enginetest::g_printed.begin(), enginetest::g_printed.end(), '\n') >= 5) g_HxDg.CancelFlag = 1;
    return 0;
}

TEST_F(CmdMachine, ADumpAsLongAsTheUserAsksEndsOnACancel) {
    HxDgCallbacks callbacks{};
    callbacks.Print = cancelAtThirdLine;
    for (const std::string& line : {hex("dm 0x%x 0x7FFFFFFF", dataPhys), std::string("dio 0 0x7FFFFFFF")}) {
        std::string out;
        cmdtest::runLine(line, &out, &callbacks);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << line << ":\n" << out.substr(0, 400);
    }
}

// Another block of the session (as a test allocates for its own frames) is
// no part of what the commands may reach: only the two areas are.
TEST_F(CmdMachine, MemoryCommandsReachOnlyTheTwoDmaAreas) {
    uint32_t extra = HxDgAllocDmaMem(4096);
    ASSERT_NE(extra, 0u);
    uint32_t extraPhys = HxDgOsVirt2Phys(extra);
    ASSERT_NE(extraPhys, 0u);
    std::memset(HxDgPtr(extra), 0x77, 16);
    EXPECT_EQ(HxDgCmdPhysToVirt(extraPhys), nullptr);
    EXPECT_EQ(output(hex("dm 0x%x 8", extraPhys)), refusal(extraPhys));
    EXPECT_EQ(output(hex("sb 0x%x 1", extraPhys)), refusal(extraPhys));
    EXPECT_EQ(output(hex("sm 0x%x 1", extraPhys)), refusal(extraPhys));
    std::string star = hex("eval *0x%x", extra);
    EXPECT_EQ(output(star), caret(star.size(), "address out of user range"));
    EXPECT_EQ(HxDgPtr(extra)[0], 0x77) << "nothing stored outside the areas";
    // The areas' own first and last words stay reachable.
    std::memcpy(HxDgPtr(ctx->DescPoolRaw) + kHxDgDescPoolSize - 4, "\x01\x02\x03\x04", 4);
    EXPECT_EQ(output(hex("eval *0x%x", ctx->DescPoolRaw + kHxDgDescPoolSize - 4)), "67305985\t0x4030201\n");
    HxDgFreeDmaMem(extra);
}

// Dumps are bounded by what they can reach and stop at a cancel: a count
// typed too large must not hold the worker, and the program's exit that
// waits for it, for most of an hour.
int g_dumpLines = 0;
int g_cancelAfter = 0;
int countingPrint(const char* format, ...) {
    if (std::string(format) != "%s") return 0;
    if (++g_dumpLines == g_cancelAfter) HxDgTestCancel();
    return 0;
}

TEST_F(CmdMachine, DumpsAreBoundedAndStopAtACancel) {
    struct Case {
        std::string line;
        int cancelAfter;  // 0: no cancel
        int lines;        // printed after the echo
    };
    const Case cases[] = {
        {"dio 0 0x7fffffff", 0, 0x4000 / 2 / 8},  // one pass over the window
        {"dio 0x3ff0 0x40000", 0, 0x4000 / 2 / 8},
        {"dio 0 0x7fffffff", 4, 3},               // the echo, then three lines
        {hex("dm 0x%x 0x7fffffff", dataPhys), 0, 0x100000 / 8},  // the frames area, then its end
        {hex("dm 0x%x 0x7fffffff", dataPhys), 3, 2},
    };
    for (const Case& c : cases) {
        HxDgCallbacks cb{};
        cb.Print = countingPrint;
        g_dumpLines = 0;
        g_cancelAfter = c.cancelAfter;
        HxDgRunOptions options{0, 0};
        EXPECT_EQ(HxDgDoAdvancedTest(c.line.c_str(), &options, &cb), 0) << c.line;
        EXPECT_EQ(g_dumpLines - 1, c.lines) << c.line;
    }
}

}  // namespace

// The named parameter table and the "p" command.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "enginetest.h"

namespace {

using enginetest::CapturePrint;
using enginetest::EngineTest;
using enginetest::g_printed;

// Checks the global parameter table, the calls that look up, set, clamp, print, write and parse
// its rows, and the command line built on them. Printed text goes through the callback installed
// here into one shared string, so a test that compares several outputs must empty it before each.
// Values are unsigned 32-bit numbers, but the limits and the written form pass through signed
// ones, and several cases pin what happens at that border.
class Params : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ctx->Callbacks.Print = CapturePrint;
    }
};

TEST_F(Params, TableHas98UniqueNamesWithDefaultsWithinTheirLimits) {
    EXPECT_EQ(HxDgParaCount(HxDgParaTable), 98);
    // The count leaves out the closing row, whose null name marks the end of the table.
    EXPECT_EQ(HxDgParaTable[98].name, nullptr);
    std::set<std::string> names;
    for (int i = 0; i < 98; ++i) {
        const HxDgParaEntry& e = HxDgParaTable[i];
        ASSERT_NE(e.name, nullptr) << i;
        // Inserting into the set reports false for a name that is already there, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;
        EXPECT_LE(e.min, e.max) << e.name;
        EXPECT_GE(e.value, e.min) << e.name;
        EXPECT_LE(e.value, e.max) << e.name;
        EXPECT_EQ(HxDgParaFind(HxDgParaTable, e.name), i) << e.name;
    }
}

TEST_F(Params, RowsThatOtherModulesRelyOn) {
    struct Row {
        const char* name;
        uint32_t value, min, max;
        int index;
    };
    // The index column pins the position of each row, so inserting or moving a row in the table
    // breaks this test even when the name lookups still work.
    const Row rows[] = {
        {"AsicMaxFrags", 2, 2, 10, 0},   {"LoopMode", 0, 0, 6, 18},    {"LoopPort", 2, 0, 3, 19},
        {"RamRxS&FOn", 0, 0, 1, 59},     {"SubTest", 0, 0, 0xFFFFFFFF, 86}, {"LoopCnt", 0xFFFFFFFF, 0, 0xFFFFFFFF, 94},
        {"RepNumPkt", 500, 100, 20000000, 77}, {"Factor", 0, 0, 0xFFFFFFFF, 97},
    };
    for (const Row& r : rows) {
        int i = HxDgParaFind(HxDgParaTable, r.name);
        EXPECT_EQ(i, r.index) << r.name;
        EXPECT_EQ(HxDgParaGet(r.name), r.value) << r.name;
        // The limits come back as signed numbers; the cast restores 0xFFFFFFFF from -1 before the
        // comparison.
        EXPECT_EQ(uint32_t(HxDgParaGetMin(r.name)), r.min) << r.name;
        EXPECT_EQ(uint32_t(HxDgParaGetMax(r.name)), r.max) << r.name;
    }
    EXPECT_EQ(HxDgParaGetMax("SubTest"), -1) << "the largest u32 reads -1 through the signed interface";
}

TEST_F(Params, NamesWithoutARowReadZeroAndCannotBeSet) {
    // The match is exact: a different case or a trailing blank makes another name. An unknown name
    // reads 0 just like a stored 0, so only the index of -1 tells them apart.
    for (const char* name : {"speed_dev0", "Jumbo", "MacArbFoeOn", "Loopmode", "", "LoopMode "}) {
        EXPECT_EQ(HxDgParaGet(name), 0u) << name;
        EXPECT_EQ(HxDgParaSet(name, 5), 0u) << name;
        EXPECT_EQ(HxDgParaGetMin(name), 0) << name;
        EXPECT_EQ(HxDgParaGetMax(name), 0) << name;
        EXPECT_EQ(HxDgParaFind(HxDgParaTable, name), -1) << name;
    }
    EXPECT_EQ(HxDgParaGet(nullptr), 0u);
    // The result 1 means that a row was found and stored, not that the value lies within its
    // limits; 77 is far above the maximum of 6.
    EXPECT_EQ(HxDgParaSet("LoopMode", 77), 1u) << "set stores without a range check";
    EXPECT_EQ(HxDgParaGet("LoopMode"), 77u);
}

TEST_F(Params, ClampedReadsStayWithinTheLimitsWhateverIsStored) {
    struct Case {
        const char* name;
        uint32_t stored, expected;
    };
    // The comparison is unsigned: 0xFFFFFFFF in LoopMode comes down to the maximum 6 and is not
    // taken as -1, which would give the minimum 0. LoopDescCnt shows both ends, 0 rising to 5 and
    // 51 falling to 50.
    const Case cases[] = {{"LoopMode", 7, 6},          {"LoopMode", 0xFFFFFFFF, 6}, {"LoopMode", 3, 3},
                          {"LoopDescCnt", 0, 5},       {"LoopDescCnt", 51, 50},     {"SubTest", 0xFFFFFFFF, 0xFFFFFFFF},
                          {"MaxChecksumSize", 1, 4000}};
    for (const Case& c : cases) {
        HxDgParaSet(c.name, c.stored);
        EXPECT_EQ(HxDgParaGetClamped(c.name), c.expected) << c.name << " " << c.stored;
        EXPECT_EQ(HxDgParaGet(c.name), c.stored) << "the stored value itself stays";
    }
    EXPECT_EQ(HxDgParaGetClamped("Jumbo"), 0u);
}

TEST_F(Params, ParameterLines) {
    static const std::string longName = " " + std::string(80, 'A') + " 1";  // longer than 79 characters
    struct Case {
        const char* line;  // what follows the letter p
        const char* printed;
        const char* name;  // checked afterwards (null: nothing)
        uint32_t value;
    };
    // A value outside the limits is stored all the same and only draws a warning. A negative
    // number wraps, so -1 becomes 0xFFFFFFFF, while one too large for 32 bits stops at 0xFFFFFFFF.
    // Digits before other text count, so 5x stores 5, but abc has none and leaves the old value.
    const Case cases[] = {
        {" LoopMode 3", "", "LoopMode", 3},
        {"   LoopMode    4  ", "", "LoopMode", 4},
        {" LoopMode 7", " value greater than maximum\n", "LoopMode", 7},
        {" LoopMode -1", " value greater than maximum\n", "LoopMode", 0xFFFFFFFF},
        {" LoopDescCnt 4", " value smaller than minimum\n", "LoopDescCnt", 4},
        {" SubTest 4294967295", "", "SubTest", 0xFFFFFFFF},
        {" SubTest -2", "", "SubTest", 0xFFFFFFFE},
        {" RepNumPkt 99999999999", " value greater than maximum\n", "RepNumPkt", 0xFFFFFFFF},
        {" LoopMode", " expect value\n", "LoopMode", 0},
        {" LoopMode   ", " expect value\n", "LoopMode", 0},
        {" Loopmode 3", " Cannot find parameter\n", "LoopMode", 0},
        {" LoopMode abc", " expect value\n", "LoopMode", 0},
        {" LoopMode 5x", "", "LoopMode", 5},
        {" ", "", "LoopMode", 0},
        {" RamRxS&FOn 1", "", "RamRxS&FOn", 1},
        {longName.c_str(), " Cannot find parameter\n", nullptr, 0},
    };
    for (const Case& c : cases) {
        // LoopMode starts each case at 0, so the rows that expect 0 prove that a rejected line
        // stored nothing.
        HxDgParaSet("LoopMode", 0);
        g_printed.clear();
        HxDgParaCommand(ctx, c.line);
        EXPECT_EQ(g_printed, c.printed) << "p" << c.line;
        if (c.name) {
            EXPECT_EQ(HxDgParaGet(c.name), c.value) << "p" << c.line;
        }
    }
}

TEST_F(Params, ParameterLinesWithoutABlankPrintTheWholeTable) {
    std::string table;
    HxDgParaPrint(ctx, HxDgParaTable);
    table = g_printed;
    // The blank after the letter p decides: without it even a well-formed name and value only
    // print the table. The final check on LoopMode shows that the 3 was not stored.
    for (const char* line : {"", "LoopMode 3", "x"}) {
        g_printed.clear();
        HxDgParaCommand(ctx, line);
        EXPECT_EQ(g_printed, table) << "p" << line;
    }
    EXPECT_EQ(HxDgParaGet("LoopMode"), 0u);
}

TEST_F(Params, TablePrintout) {
    HxDgParaSet("LoopCnt", 0xFFFFFFFF);
    HxDgParaPrint(ctx, HxDgParaTable);
    std::string head = "\tParameter\tValue\tMin\tMax\n\t" + std::string(36, '-') + "\n";
    ASSERT_EQ(g_printed.compare(0, head.size(), head), 0) << g_printed.substr(0, 80);
    // AsicPort has exactly 8 characters and gets no padding, LoopCnt has 7 and gets one blank, and
    // the longer AsicMaxFrags is printed in full.
    EXPECT_NE(g_printed.find("\tAsicPort\t0\t0\t1\n"), std::string::npos) << "names pad to 8 columns";
    EXPECT_NE(g_printed.find("\tAsicMaxFrags\t2\t2\t10\n"), std::string::npos);
    EXPECT_NE(g_printed.find("\tLoopCnt \t4294967295\t0\t4294967295\n"), std::string::npos)
        << "32-bit values print unsigned on a 64-bit build";
    size_t lines = 0;
    for (char c : g_printed) lines += c == '\n';
    // Two heading lines, the titles and the dashes, and then one line for each of the 98 rows.
    EXPECT_EQ(lines, 2u + 98u);
    ctx->Callbacks.Print = nullptr;
    HxDgParaPrint(ctx, HxDgParaTable);  // nobody to print to: nothing happens
}

TEST_F(Params, WrittenValuesReadBackThroughTheParameterLine) {
    HxDgParaSet("SubTest", 0xFFFFFFFE);
    HxDgParaSet("LoopMode", 5);
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    HxDgParaWrite(HxDgParaTable, out);
    // The memory stream sets the text pointer and size reliably only once it is flushed or closed,
    // so the close must come before they are used. The buffer then belongs to the caller, who
    // frees it.
    std::fclose(out);
    std::string written(text, size);
    std::free(text);
    // The value is written as a signed number: 0xFFFFFFFE comes out as -2.
    EXPECT_NE(written.find("SubTest\t-2\n"), std::string::npos);
    EXPECT_NE(written.find("LoopMode\t5\n"), std::string::npos);
    // Clearing the value first makes sure that the parse, and not the earlier set, is what brings
    // 0xFFFFFFFE back. A null result means that the line was accepted, here with a tab between
    // name and value.
    HxDgParaSet("SubTest", 0);
    EXPECT_EQ(HxDgParaParse(HxDgParaTable, "SubTest\t-2"), nullptr);
    EXPECT_EQ(HxDgParaGet("SubTest"), 0xFFFFFFFEu);
}

}  // namespace

// The command language: expressions, prefixes, syntax errors with their
// caret, the command table and help.
#include <regex>
#include <string>

#include <cstdarg>
#include <cstdio>

#include "cmdtest.h"
#include "engine/frame/hxdgos.h"

namespace {

using cmdtest::caret;
using cmdtest::output;
using enginetest::EngineTest;

// A command line and the exact text expected after its echo. Caret columns count from 0 at the
// start of the line.
struct LineCase {
    const char* line;
    std::string printed;
};

// Each result is printed twice, as a signed decimal and as the same 32 bits in hexadecimal.
// Division truncates toward zero and the remainder takes the sign of the left operand, so 7/-2 is
// -3 and 7%-2 is 1. A leading 0 does not mean octal: 010 is ten.
TEST_F(EngineTest, ExpressionsEvaluateAs32BitSignedIntegers) {
    // Values wrap to 32 bits: 0x100000001 keeps its low half, 1, and 65536*65536 = 2^32 becomes 0.
    // The smallest integer divided by -1 has no 32-bit result, and in C++ that division is
    // undefined, so the two cases with /-1 and %-1 pin the answers to the smallest integer and 0.
    const LineCase cases[] = {
        {"eval 2+3*4", "14\t0xe\n"},
        {"eval (2+3)*4", "20\t0x14\n"},
        {"eval 7/-2", "-3\t0xfffffffd\n"},
        {"eval 7%-2", "1\t0x1\n"},
        {"eval -7%2", "-1\t0xffffffff\n"},
        {"eval 10-2-3", "5\t0x5\n"},
        {"eval 5 -1", "4\t0x4\n"},  // blanks do not end an expression
        {"eval 100/10/5", "2\t0x2\n"},
        {"eval --5", "5\t0x5\n"},
        {"eval 0x10", "16\t0x10\n"},
        {"eval 0xfF", "255\t0xff\n"},
        {"eval 010", "10\t0xa\n"},
        {"eval   1 +  2 *(  3 )  ", "7\t0x7\n"},
        {"eval 0xFFFFFFFF", "-1\t0xffffffff\n"},
        {"eval 0x100000001", "1\t0x1\n"},
        {"eval 2147483647+1", "-2147483648\t0x80000000\n"},
        {"eval 65536*65536", "0\t0x0\n"},
        {"eval (0-2147483647-1)/-1", "-2147483648\t0x80000000\n"},
        {"eval (0-2147483647-1)%-1", "0\t0x0\n"},
        {"eval 4294967295", "-1\t0xffffffff\n"},
        {"eval 1\n", "1\t0x1\n"},  // a line feed ends the line
    };
    for (const LineCase& c : cases) EXPECT_EQ(output(c.line), c.printed) << c.line;
}

// The column is where the parser stood when it gave up. In "eval 1/0" that is 8, the end of the
// line, as the divisor has to be read before it can be found to be zero; in "eval 5 6" it is 7,
// the character that should not be there. The whole output is compared, so a result printed before
// the error would fail the case, as in "loop 3 eval 2 3".
TEST_F(EngineTest, ASyntaxErrorPutsACaretUnderItsColumnAndRunsNothing) {
    const LineCase cases[] = {
        {"eval 1/0", caret(8, "division by zero")},
        {"eval 5 6", caret(7, "end of line expected")},
        {"eval", caret(4, "number expected")},
        {"eval abc", caret(5, "number expected")},
        {"eval 0x", caret(7, "hex digit expected")},
        {"eval 0xg1", caret(7, "hex digit expected")},
        {"eval 0X10", caret(6, "end of line expected")},  // only a lower-case x is hexadecimal
        {"eval .a", caret(5, "symbol expected")},
        {"eval 1+_x", caret(7, "symbol expected")},
        {"eval )", caret(5, "unexpected ')'")},
        {"eval (1+2", caret(9, "')' expected")},
        {"eval ((1)", caret(9, "')' expected")},
        {"loop", caret(4, "number expected")},
        {"loop x eval 1", caret(5, "number expected")},
        {"time", caret(4, "string expected")},
        {"loop 2", caret(6, "string expected")},
        {"loop 3 eval 2 3", caret(14, "end of line expected")},
        {"eval *5", caret(7, "address out of user range")},
    };
    for (const LineCase& c : cases) EXPECT_EQ(output(c.line), c.printed) << c.line;
}

TEST_F(EngineTest, TheCaretStaysInItsColumnOnAVeryLongLine) {
    std::string line = "eval " + std::string(1500, ' ') + "1 2";
    // "eval " takes columns 0 to 4 and the blanks 5 to 1504, so the 1 is at 1505 and the stray 2
    // at 1507. The echo is cut to 500 characters, but the caret's column is not.
    EXPECT_EQ(output(line), caret(1507, "end of line expected"));
}

TEST_F(EngineTest, DeeplyNestedOperandsEndInAnErrorNotAStackOverflow) {
    // 255 levels must still work, for brackets and for signs alike. An odd number of minus signs
    // leaves -1.
    EXPECT_EQ(output("eval " + std::string(255, '(') + "1" + std::string(255, ')')), "1\t0x1\n");
    EXPECT_EQ(output("eval " + std::string(255, '-') + "1"), "-1\t0xffffffff\n");
    std::string line = "eval " + std::string(100000, '(') + "1";
    std::string out = output(line);
    // The last 24 characters are the caret, the message and the line end. The column in front of
    // them is left unchecked.
    EXPECT_EQ(out.substr(out.size() - 24), "  ^ expression too deep\n");
    EXPECT_EQ(output("eval 2"), "2\t0x2\n") << "the next line parses normally";
}

// A command word must match in full and in case, so "evaluate" and "EVAL" are unknown. The
// prefixes have a fixed order, time, loop, wait, and each may stand once: "loop 2 wait eval 7"
// runs in the prefix test below, while "wait loop 2 eval 1" is refused here.
TEST_F(EngineTest, WordsThatAreNoCommandAnswerWithQuestionMarks) {
    const std::string lines[] = {"bogus", "EVAL 1", "evaluate 1", "loop 2 time eval 1", "wait loop 2 eval 1",
                                 "time time eval 1", "quitx", std::string(300, 'e')};
    for (const std::string& line : lines) EXPECT_EQ(output(line), "???\n") << line;
}

TEST_F(EngineTest, EmptyLinesAndQuitDoNothing) {
    const char* lines[] = {"", "   ", "\t", "quit", "  quit", "\n"};
    for (const char* line : lines) {
        std::string out;
        EXPECT_EQ(cmdtest::runLine(line, &out), 0) << line;
        EXPECT_EQ(out, "") << line;
    }
}

// The loop count is itself an expression, so 4/2 gives two runs, and a count of 0 gives none.
TEST_F(EngineTest, PrefixesRepeatWaitAndTimeACommand) {
    const LineCase cases[] = {
        {"loop 3 eval 1", "1\t0x1\n1\t0x1\n1\t0x1\n"},
        {"loop 0 eval 1", ""},
        {"loop 4/2 eval 9", "9\t0x9\n9\t0x9\n"},
        {"wait eval 1", "1\t0x1\n"},
        {"loop 2 wait eval 7", "7\t0x7\n7\t0x7\n"},
        {"loop 2 eval 1/0", caret(15, "division by zero")},  // an argument is read once, before any run
    };
    for (const LineCase& c : cases) EXPECT_EQ(output(c.line), c.printed) << c.line;

    // A command that reads its own arguments runs once whatever the count.
    std::string dump = output("loop 3 dm 0");
    // The first and last match being the same means there is no second one. Two failed searches
    // would compare equal too, so the next line makes sure that the text is there at all.
    EXPECT_EQ(dump.find("out of user range"), dump.rfind("out of user range"));
    EXPECT_NE(dump.find("out of user range"), std::string::npos);

    std::string timed = output("time loop 2 eval 1");
    // The time is printed once, after both repetitions. The seconds are matched as a pattern
    // because they depend on how long the run took.
    EXPECT_TRUE(std::regex_match(timed, std::regex("1\t0x1\n1\t0x1\nreal : \\d+\\.\\d cpu : 0\\.0  (0|100)%\n")))
        << timed;
}

// Nothing in the language ends "loop -1": the program's cancel does.
int g_seenResults = 0;
// Counts the calls whose format is "%s" and stores no text, so runLine finds no echo and its
// output is of no use to the test using this callback.
int cancellingPrint(const char* format, ...) {
    if (std::string(format) == "%s") {
        ++g_seenResults;
        if (g_seenResults == 6) HxDgTestCancel();  // the echo and five results
    }
    return 0;
}

TEST_F(EngineTest, ACancelStopsALongLoopBeforeItsNextRepetition) {
    HxDgCallbacks cb{};
    cb.Print = cancellingPrint;
    std::string out;
    EXPECT_EQ(cmdtest::runLine("loop -1 eval 1", &out, &cb), 0);
    // A count of 7 would mean that one more repetition ran after the cancel.
    EXPECT_EQ(g_seenResults, 6);
}

// "time" reads the engine clock, whose ticks are 50 ms: a command that takes
// 1.5 s of clock time reads 1.5 seconds.
int sleepingPrint(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char text[512];
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    // The text must still be collected, as runLine looks for the echo in g_printed.
    enginetest::g_printed += text;
    // The sleep happens while the result is being printed, inside the span that "time" measures.
    // The formatted text is compared, so the echo and the time line do not sleep.
    if (std::string(text) == "1\t0x1\n") HxDgOsSleep(1500);
    return 0;
}

TEST_F(EngineTest, TimeShowsSecondsAndTenthsOfTheEngineClock) {
    HxDgCallbacks cb{};
    cb.Print = sleepingPrint;
    std::string out;
    cmdtest::runLine("time eval 1", &out, &cb);
    // A clock read in 50 ms ticks can come out a tick short of 1.5 s, so 1.4 is accepted too. The
    // two sleeps of the loop below add up to 3.0 s, with 2.9 accepted for the same reason.
    EXPECT_TRUE(std::regex_match(out, std::regex("1\t0x1\nreal : 1\\.[45] cpu : 0\\.0  0%\n"))) << out;
    cmdtest::runLine("time loop 2 eval 1", &out, &cb);
    EXPECT_TRUE(std::regex_match(out, std::regex("1\t0x1\n1\t0x1\nreal : (2\\.9|3\\.0) cpu : 0\\.0  0%\n"))) << out;
}

// The expected text is built from the table itself, so this checks the heading, the order and the
// line ends; the help texts are checked by the test that follows.
TEST_F(EngineTest, HelpListsEveryCommandOfTheTable) {
    const char* lines[] = {"h", "?", "loop 2 h"};
    std::string expected = "Command line syntax : [time] [loop count] command <parameter>\nCommands :\n";
    int rows = 0;
    for (const HxDgCmdEntry* e = HxDgCmdTable; e->name; ++e, ++rows) expected += std::string(e->help) + "\n";
    expected += "quit\t\t\t/* return to command interpreter*/\n";
    // "quit" is printed by help but is not a row of the table, so it is not among the 29.
    EXPECT_EQ(rows, 29);
    EXPECT_EQ(output(lines[0]), expected);
    EXPECT_EQ(output(lines[1]), expected);
    EXPECT_EQ(output(lines[2]), expected + expected);
    EXPECT_NE(expected.find("\nt2dumpq <port> <queue>\t/* dump T-2 queue (0-RX,1-TXA,2-TXS) regs */\n"),
              std::string::npos);
}

// The table as users know it from help: every row's word, arguments and
// text, in order, written out here rather than taken from the table, so a
// changed blank or tab in a help text shows.
TEST_F(EngineTest, TheCommandTableHoldsItsRowsInOrder) {
    struct Row {
        const char* name;
        const char* argTemplate;
        const char* help;
    };
    // An argument template has one "i" for each number the interpreter reads before the handler
    // runs, and is empty for a command without arguments. With "-" the handler reads the rest of
    // the line itself, which is why "loop 3 dm 0" runs once.
    const Row rows[] = {
        {"eval", "i", "eval expr\t\t/* evaluate expression\t\t*/"},
        {"dm", "-", "dm [adr [len]]\t\t/* display memory\t\t*/"},
        {"dio", "-", "dio [offset [len]]\t/* IO Area bytes\t\t*/"},
        {"sm", "-", "sm adr val [val ..]\t/* set memory words\t\t*/"},
        {"sb", "-", "sb adr val [val ..]\t/* set memory bytes\t\t*/"},
        {"crb", "i", "crb <off> \t\t/* Config Read Byte\t\t*/ "},
        {"crw", "i", "crw <off> \t\t/* Config Read Word\t\t*/ "},
        {"crd", "i", "crd <off> \t \t/* Config Read Dword\t\t*/ "},
        {"cwb", "ii", "cwb <off> <val>\t\t/* Config Write Byte\t\t*/ "},
        {"cww", "ii", "cww <off> <val>\t\t/* Config Write Word\t\t*/ "},
        {"cwd", "iii", "cwd <off> <lval> <hval>\t/* Config Write Dword\t\t*/ "},
        {"inb", "i", "inb <off>\t\t/* InPort Byte\t\t\t*/ "},
        {"inw", "i", "inw <off>\t\t/* InPort Word\t\t\t*/ "},
        {"ind", "i", "ind <off>\t\t/* InPort Dword\t\t\t*/ "},
        {"outb", "ii", "outb <off> <val>\t/* OutPort Byte\t\t\t*/ "},
        {"outw", "ii", "outw <off> <val>\t/* OutPort Word\t\t\t*/ "},
        {"outd", "iii", "outd <off> <lval> <hval>/* OutPort Dword\t\t*/ "},
        {"sra", "iii", "sra <buf> <lval> <hval> /* Set RAM address (single r/w)\t*/ "},
        {"rrqw", "", "rrqw \t\t\t/* Read RAM Quad Word\t\t*/ "},
        {"wrqw", "iiii", "wrqw <w0> <w1> <w2> <w3>/* Write RAM Quad Word\t\t*/ "},
        {"drqw", "i", "drqw <num>\t\t/* Dump Num. of RAM Quad Words\t*/ "},
        {"rphy", "ii", "rphy <port> <offs>      /* Read PHY register\t\t*/ "},
        {"wphy", "iii", "wphy <port> <offs> <val>/* Write PHY register\t\t*/ "},
        {"rphyregs", "i", "rphyregs <port>\t\t/* display all PHY register     */ "},
        {"rpexregs", "", "rpexregs \t\t/* display all PEX PHY registers*/ "},
        {"dmib", "i", "dmib <port>\t\t/* dump MIB counters != 0\t*/ "},
        {"t2dumpq", "ii", "t2dumpq <port> <queue>\t/* dump T-2 queue (0-RX,1-TXA,2-TXS) regs */"},
        {"h", "", "h\t\t\t/* display help\t\t\t*/ "},
        {"?", "", "?\t\t\t/* display help\t\t\t*/ "},
    };
    const size_t n = sizeof rows / sizeof rows[0];
    // Fatal, because the loop below indexes the table with the row numbers of this list.
    ASSERT_EQ(n, size_t(kHxDgCmdRows));
    for (size_t i = 0; i < n; ++i) {
        const HxDgCmdEntry& e = HxDgCmdTable[i];
        ASSERT_NE(e.name, nullptr) << "row " << i;
        EXPECT_STREQ(e.name, rows[i].name) << "row " << i;
        EXPECT_STREQ(e.argTemplate, rows[i].argTemplate) << rows[i].name;
        EXPECT_STREQ(e.help, rows[i].help) << rows[i].name;
        EXPECT_NE(e.handler, nullptr) << rows[i].name;
        EXPECT_EQ(e.level, 0u) << rows[i].name;
    }
    // Code that walks the table until a null name, as the help test does, relies on this row to
    // stop.
    EXPECT_EQ(HxDgCmdTable[n].name, nullptr) << "an all-zero row ends the table";
    EXPECT_EQ(HxDgCmdTable[n].handler, nullptr);
}

// The RAM, PHY and counter commands parse their arguments as their templates say.
TEST_F(EngineTest, RamAndPhyCommandsParseTheirArguments) {
    // A missing argument puts the caret at the end of the line, an extra one under its first
    // character. The two port cases parse without error, -1 being a valid expression, and are
    // refused by the command for the port number.
    const LineCase cases[] = {
        {"rphy 0", caret(6, "number expected")},
        {"rrqw 1", caret(5, "end of line expected")},
        {"sra 0 1", caret(7, "number expected")},
        {"rphyregs 2", "illegal port number, use 0 or 1\n"},
        {"wphy -1 0 0", "illegal port number, use 0 or 1\n"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(output(c.line), c.printed) << c.line;
}

// The help of every level lists the rows at that level and above: the table's
// rows are all of level 0, so only HxDgCmdHelp lists them.
TEST_F(EngineTest, HelpAllListsOnlyTheRowsAboveLevelZero) {
    ctx->Callbacks.Print = enginetest::CapturePrint;
    const std::string head = "Command line syntax : [time] [loop count] command <parameter>\nCommands :\n";
    const std::string quit = "quit\t\t\t/* return to command interpreter*/\n";
    enginetest::g_printed.clear();
    // The handlers are called directly, not through runLine, so there is no echo, and the test has
    // to set Print and clear g_printed itself.
    HxDgCmdHelpAll(ctx, nullptr);
    EXPECT_EQ(enginetest::g_printed, head + quit);
    enginetest::g_printed.clear();
    HxDgCmdHelp(ctx, nullptr);
    EXPECT_NE(enginetest::g_printed.find("sra <buf> <lval> <hval>"), std::string::npos);
    ctx->Callbacks.Print = nullptr;
}

// Without Print the interpreter is silent but still works.
TEST_F(EngineTest, WithoutPrintNothingIsPrintedAndNothingBreaks) {
    HxDgCallbacks none{};
    std::string out;
    const char* lines[] = {"eval 1/0", "bogus", "h", "dm 0", "time eval 1", "p", "."};
    // The result is 0 even for a syntax error or an unknown word, so a caller learns of them from
    // the printed text alone. The text in out is not compared: without Print there is no echo for
    // runLine to strip.
    for (const char* line : lines) EXPECT_EQ(cmdtest::runLine(line, &out, &none), 0) << line;
    EXPECT_EQ(enginetest::g_printed, "");
}

}  // namespace

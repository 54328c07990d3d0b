// The command table of the interpreter, in the order that help lists it.
#include "engine/frame/command.h"
#include "engine/frame/hxdgpeek.h"

// Drives the whole interpreter: HxDgCmdExecute compares the command word with each name in turn,
// exact case, and takes the first match, so a repeated name would hide the later row. The template
// then decides how the line is parsed: "iii" for cwd fills args[0] to args[2] before the handler
// runs, while "-" leaves the cursor to the handler, which is how dm and sm take a varying number
// of values. Both the lookup and the help stop at the null name, so that row must stay last and
// kHxDgCmdRows must follow the number of rows before it. All rows have level 0, so help from level
// 1 up lists none of them.
const HxDgCmdEntry HxDgCmdTable[kHxDgCmdRows + 1] = {
    {"eval", HxDgCmdEval, "i", "eval expr\t\t/* evaluate expression\t\t*/", 0},
    {"dm", HxDgCmdDm, "-", "dm [adr [len]]\t\t/* display memory\t\t*/", 0},
    {"dio", HxDgCmdDio, "-", "dio [offset [len]]\t/* IO Area bytes\t\t*/", 0},
    {"sm", HxDgCmdSm, "-", "sm adr val [val ..]\t/* set memory words\t\t*/", 0},
    {"sb", HxDgCmdSb, "-", "sb adr val [val ..]\t/* set memory bytes\t\t*/", 0},
    {"crb", HxDgCmdCrb, "i", "crb <off> \t\t/* Config Read Byte\t\t*/ ", 0},
    {"crw", HxDgCmdCrw, "i", "crw <off> \t\t/* Config Read Word\t\t*/ ", 0},
    {"crd", HxDgCmdCrd, "i", "crd <off> \t \t/* Config Read Dword\t\t*/ ", 0},
    {"cwb", HxDgCmdCwb, "ii", "cwb <off> <val>\t\t/* Config Write Byte\t\t*/ ", 0},
    {"cww", HxDgCmdCww, "ii", "cww <off> <val>\t\t/* Config Write Word\t\t*/ ", 0},
    {"cwd", HxDgCmdCwd, "iii", "cwd <off> <lval> <hval>\t/* Config Write Dword\t\t*/ ", 0},
    {"inb", HxDgCmdInb, "i", "inb <off>\t\t/* InPort Byte\t\t\t*/ ", 0},
    {"inw", HxDgCmdInw, "i", "inw <off>\t\t/* InPort Word\t\t\t*/ ", 0},
    {"ind", HxDgCmdInd, "i", "ind <off>\t\t/* InPort Dword\t\t\t*/ ", 0},
    {"outb", HxDgCmdOutb, "ii", "outb <off> <val>\t/* OutPort Byte\t\t\t*/ ", 0},
    {"outw", HxDgCmdOutw, "ii", "outw <off> <val>\t/* OutPort Word\t\t\t*/ ", 0},
    {"outd", HxDgCmdOutd, "iii", "outd <off> <lval> <hval>/* OutPort Dword\t\t*/ ", 0},
    // Buffer RAM quad words.
    {"sra", HxDgCmdSra, "iii", "sra <buf> <lval> <hval> /* Set RAM address (single r/w)\t*/ ", 0},
    {"rrqw", HxDgCmdRrqw, "", "rrqw \t\t\t/* Read RAM Quad Word\t\t*/ ", 0},
    {"wrqw", HxDgCmdWrqw, "iiii", "wrqw <w0> <w1> <w2> <w3>/* Write RAM Quad Word\t\t*/ ", 0},
    {"drqw", HxDgCmdDrqw, "i", "drqw <num>\t\t/* Dump Num. of RAM Quad Words\t*/ ", 0},
    // PHY registers.
    {"rphy", HxDgCmdRphy, "ii", "rphy <port> <offs>      /* Read PHY register\t\t*/ ", 0},
    {"wphy", HxDgCmdWphy, "iii", "wphy <port> <offs> <val>/* Write PHY register\t\t*/ ", 0},
    {"rphyregs", HxDgCmdRphyregs, "i", "rphyregs <port>\t\t/* display all PHY register     */ ", 0},
    {"rpexregs", HxDgCmdRpexregs, "", "rpexregs \t\t/* display all PEX PHY registers*/ ", 0},
    // GMAC statistics counters.
    {"dmib", HxDgCmdDmib, "i", "dmib <port>\t\t/* dump MIB counters != 0\t*/ ", 0},
    {"t2dumpq", HxDgCmdT2dumpq, "ii", "t2dumpq <port> <queue>\t/* dump T-2 queue (0-RX,1-TXA,2-TXS) regs */", 0},
    {"h", HxDgCmdHelp, "", "h\t\t\t/* display help\t\t\t*/ ", 0},
    {"?", HxDgCmdHelp, "", "?\t\t\t/* display help\t\t\t*/ ", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

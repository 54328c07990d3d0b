// The advanced command interpreter: one command line at a time, with an
// optional "time" / "loop count" / "wait" prefix, a command word looked up in
// HxDgCmdTable and the arguments its template asks for. Arguments are
// expressions of 32-bit signed integers (+ - * / %, unary - and *, brackets,
// decimal and 0x hexadecimal numbers) or strings.
//
// A syntax error prints a caret under the offending column and abandons the
// line: HxDgCmdError unwinds to the recovery point in HxDgCmdExecute, so a bad
// line never ends the engine call abnormally and never runs half a command.
//
// All output goes through the context's Print, formatted here into bounded
// buffers and handed on as "%s", so no text of the user's ever becomes a
// format.
#pragma once
#include <stdint.h>

#include <cstddef>

struct HxDgAdapterContext;

// One argument word of a handler: an expression's value, or a string slot.
struct HxDgCmdArg {
    int32_t value;
    const char* text;
};
constexpr int kHxDgCmdMaxArgs = 10;

using HxDgCmdHandler = void (*)(HxDgAdapterContext* ctx, const HxDgCmdArg* args);

// Template characters: 'i' an expression, 's' a string, '-' the handler reads
// the rest of the line itself and runs once (loop counts do not apply).
struct HxDgCmdEntry {
    const char* name;  // null ends the table
    HxDgCmdHandler handler;
    const char* argTemplate;
    const char* help;
    uint32_t level;
};

constexpr int kHxDgCmdRows = 29;
extern const HxDgCmdEntry HxDgCmdTable[kHxDgCmdRows + 1];

// Interpreter state between lines. The remembered addresses of dm and dio
// are what their next call without arguments continues at.
struct HxDgCmdState {
    const char* cursor;
    const char* lineStart;
    int stringSlot;
    uint32_t loopCount;
    bool loopStop;
    uint32_t dmNext;
    uint32_t dioNext;
};
extern HxDgCmdState g_HxDgCmd;

// Runs the line at the cursor: 1 when it was "quit", else 0.
int HxDgCmdExecute(HxDgAdapterContext* ctx);
// Whether another repetition runs (the stop flag, the counter, a cancel).
bool HxDgCmdLoopNext();

// ---- parser services for the handlers
// Prints the caret line with the message and abandons the line. Only for
// handlers and parsing under HxDgCmdExecute, which holds the recovery point.
[[noreturn]] void HxDgCmdError(HxDgAdapterContext* ctx, const char* message);
int32_t HxDgCmdExpression(HxDgAdapterContext* ctx);
// Reads a string into the next of the line's string slots (cut to fit).
const char* HxDgCmdString(HxDgAdapterContext* ctx);
// Skips blanks; true when nothing but the end of the line follows.
bool HxDgCmdAtEnd();
// As HxDgCmdAtEnd, or "end of line expected".
void HxDgCmdEndOfLine(HxDgAdapterContext* ctx);
// Ends the current command without a caret line (its handler has said why).
[[noreturn]] void HxDgCmdAbandon();

// The process address of a physical address inside the engine's two DMA
// areas (frames area, descriptor pool), or null for any other address, also
// one of another block of the session.
uint8_t* HxDgCmdPhysToVirt(uint32_t physical);
// Whether `length` bytes from the process address lie wholly inside one of
// the two areas.
bool HxDgCmdInDmaAreas(uint32_t address, uint32_t length);

// The help of every row whose level is at least `minimum`.
void HxDgPrintHelp(HxDgAdapterContext* ctx, uint32_t minimum);

// ---- output
constexpr size_t kHxDgCmdLineSize = 512;

// Formats into a 512-byte buffer (cut to fit) and prints it.
void HxDgCmdPrintf(HxDgAdapterContext* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One output line assembled piece by piece (dump rows), printed as one text.
struct HxDgCmdLine {
    char text[kHxDgCmdLineSize];
    size_t length;
};
void HxDgCmdLineStart(HxDgCmdLine* line);
void HxDgCmdLineAdd(HxDgCmdLine* line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints what was added (nothing when empty) and starts again.
void HxDgCmdLineFlush(HxDgAdapterContext* ctx, HxDgCmdLine* line);

// The handlers of the interpreter's own commands.
void HxDgCmdEval(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdDm(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdDio(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdSm(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdSb(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
void HxDgCmdHelp(HxDgAdapterContext* ctx, const HxDgCmdArg* args);
// The help of the rows of level 1 and above (no command of the table reaches it).
void HxDgCmdHelpAll(HxDgAdapterContext* ctx, const HxDgCmdArg* args);

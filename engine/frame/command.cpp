// The command interpreter: output, error recovery, the expression language,
// strings and the prefixes around a command.
#include "engine/frame/command.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/frame/hxdgctx.h"
#include "engine/frame/hxdgos.h"

HxDgCmdState g_HxDgCmd = {"", "", 0, 1, false, 0, 0};

namespace {

// Thrown to the recovery point of the line; never leaves HxDgCmdExecute.
struct LineAbandoned {};

constexpr int kStringSlots = 6;
constexpr size_t kStringSlotSize = 30;
constexpr size_t kCommandWordSize = 100;  // 99 characters
char g_stringSlots[kStringSlots][kStringSlotSize];
// Operands nest by recursion; a line of thousands of "(" or "-" must end in
// an error, not in a stack overflow.
constexpr int kMaxNesting = 256;
int g_nesting = 0;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// A line feed ends a line as its end does (script lines may keep theirs).
bool isLineEnd(char c) { return c == '\0' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void skipBlanks() {
    while (isBlank(*g_HxDgCmd.cursor)) ++g_HxDgCmd.cursor;
}

void printText(HxDgAdapterContext* ctx, const char* text) {
    if (ctx->Callbacks.Print) ctx->Callbacks.Print("%s", text);
}

// ---- expressions: 32-bit two's complement, wrapping, so the arithmetic is
// done on unsigned words (signed overflow would be undefined).

int32_t expression(HxDgAdapterContext* ctx);

int32_t number(HxDgAdapterContext* ctx) {
    const char*& p = g_HxDgCmd.cursor;
    uint32_t v = 0;
    if (p[0] == '0' && p[1] == 'x') {
        p += 2;
        if (hexValue(*p) < 0) HxDgCmdError(ctx, "hex digit expected");
        for (; hexValue(*p) >= 0; ++p) v = v * 16 + uint32_t(hexValue(*p));
        return int32_t(v);
    }
    if (!isDigit(*p)) HxDgCmdError(ctx, "number expected");
    for (; isDigit(*p); ++p) v = v * 10 + uint32_t(*p - '0');
    return int32_t(v);
}

// The word at a process address inside the engine's DMA areas, all four
// bytes in one area: the user's number is never used as a pointer unless it
// lies there.
int32_t memoryWord(HxDgAdapterContext* ctx, int32_t address) {
    if (!HxDgCmdInDmaAreas(uint32_t(address), sizeof(int32_t))) HxDgCmdError(ctx, "address out of user range");
    int32_t v = 0;
    std::memcpy(&v, HxDgPtr(uint32_t(address)), sizeof v);
    return v;
}

int32_t operand(HxDgAdapterContext* ctx);

int32_t unary(HxDgAdapterContext* ctx) {
    if (++g_nesting > kMaxNesting) HxDgCmdError(ctx, "expression too deep");
    int32_t v = operand(ctx);
    --g_nesting;
    return v;
}

int32_t operand(HxDgAdapterContext* ctx) {
    skipBlanks();
    const char*& p = g_HxDgCmd.cursor;
    switch (*p) {
        case '-':
            ++p;
            return int32_t(0u - uint32_t(unary(ctx)));
        case '*':
            ++p;
            return memoryWord(ctx, unary(ctx));
        case '(': {
            ++p;
            int32_t v = expression(ctx);
            skipBlanks();
            if (*p != ')') HxDgCmdError(ctx, "')' expected");
            ++p;
            return v;
        }
        case '.':
        case '_':
            HxDgCmdError(ctx, "symbol expected");
        case ')':
            HxDgCmdError(ctx, "unexpected ')'");
        default:
            return number(ctx);
    }
}

int32_t divide(HxDgAdapterContext* ctx, int32_t a, int32_t b, bool remainder) {
    if (b == 0) HxDgCmdError(ctx, "division by zero");
    if (a == INT32_MIN && b == -1) return remainder ? 0 : INT32_MIN;
    return remainder ? a % b : a / b;
}

int32_t term(HxDgAdapterContext* ctx) {
    int32_t v = unary(ctx);
    for (;;) {
        skipBlanks();
        char op = *g_HxDgCmd.cursor;
        if (op != '*' && op != '/' && op != '%') return v;
        ++g_HxDgCmd.cursor;
        int32_t rhs = unary(ctx);
        if (op == '*')
            v = int32_t(uint32_t(v) * uint32_t(rhs));
        else
            v = divide(ctx, v, rhs, op == '%');
    }
}

int32_t expression(HxDgAdapterContext* ctx) {
    int32_t v = term(ctx);
    for (;;) {
        skipBlanks();
        char op = *g_HxDgCmd.cursor;
        if (op != '+' && op != '-') return v;
        ++g_HxDgCmd.cursor;
        uint32_t rhs = uint32_t(term(ctx));
        v = int32_t(op == '+' ? uint32_t(v) + rhs : uint32_t(v) - rhs);
    }
}

// A blank-delimited word or a text in double quotes, cut to the buffer.
void readString(HxDgAdapterContext* ctx, char* buffer, size_t size) {
    skipBlanks();
    const char*& p = g_HxDgCmd.cursor;
    if (isLineEnd(*p)) HxDgCmdError(ctx, "string expected");
    const char* start = p;
    const char* end = nullptr;
    if (*p == '"') {
        end = std::strchr(start + 1, '"');
        if (!end) HxDgCmdError(ctx, "\" expected");
        ++start;
        p = end + 1;
    } else {
        while (!isBlank(*p) && !isLineEnd(*p)) ++p;
        end = p;
    }
    size_t n = size_t(end - start);
    if (n > size - 1) n = size - 1;
    std::memcpy(buffer, start, n);
    buffer[n] = '\0';
}

const HxDgCmdEntry* findCommand(const char* word) {
    for (const HxDgCmdEntry* e = HxDgCmdTable; e->name; ++e)
        if (std::strcmp(e->name, word) == 0) return e;
    return nullptr;
}

// Seconds and tenths of the engine clock's 50 ms ticks.
void printTiming(HxDgAdapterContext* ctx, uint32_t startTick) {
    uint32_t elapsed = HxDgOsTicks(ctx) - startTick;
    uint32_t seconds = elapsed / kHxDgTicksPerSecond;
    uint32_t tenths = (elapsed % kHxDgTicksPerSecond) * 10 / kHxDgTicksPerSecond;
    HxDgCmdPrintf(ctx, "real : %" PRIu32 ".%" PRIu32 " cpu : %d.%d  %d%%\n", seconds, tenths, 0, 0,
                  elapsed == 0 ? 100 : 0);
}

int executeLine(HxDgAdapterContext* ctx) {
    skipBlanks();
    if (isLineEnd(*g_HxDgCmd.cursor)) return 0;
    char word[kCommandWordSize];
    readString(ctx, word, sizeof word);
    if (std::strcmp(word, "quit") == 0) return 1;

    // The prefixes come in this order only: a later one is a command word.
    bool timed = std::strcmp(word, "time") == 0;
    uint32_t startTick = 0;
    if (timed) {
        startTick = HxDgOsTicks(ctx);
        readString(ctx, word, sizeof word);
    }
    g_HxDgCmd.loopCount = 1;
    if (std::strcmp(word, "loop") == 0) {
        g_HxDgCmd.loopCount = uint32_t(HxDgCmdExpression(ctx));
        readString(ctx, word, sizeof word);
    }
    if (std::strcmp(word, "wait") == 0) readString(ctx, word, sizeof word);

    const HxDgCmdEntry* entry = findCommand(word);
    if (!entry) {
        printText(ctx, "???\n");
        return 0;
    }
    HxDgCmdArg args[kHxDgCmdMaxArgs] = {};
    int n = 0;
    for (const char* t = entry->argTemplate; *t; ++t) {
        if (*t == '-') continue;
        if ((*t != 'i' && *t != 's') || n == kHxDgCmdMaxArgs) HxDgCmdError(ctx, "syntax def");
        if (*t == 'i')
            args[n++].value = HxDgCmdExpression(ctx);
        else
            args[n++].text = HxDgCmdString(ctx);
    }

    g_HxDgCmd.loopStop = false;
    size_t len = std::strlen(entry->argTemplate);
    if (len > 0 && entry->argTemplate[len - 1] == '-') {
        entry->handler(ctx, args);
    } else {
        HxDgCmdEndOfLine(ctx);
        while (HxDgCmdLoopNext()) entry->handler(ctx, args);
    }
    if (timed) printTiming(ctx, startTick);
    return 0;
}

}  // namespace

// ---- output

void HxDgCmdPrintf(HxDgAdapterContext* ctx, const char* format, ...) {
    if (!ctx->Callbacks.Print) return;
    char text[kHxDgCmdLineSize];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    ctx->Callbacks.Print("%s", text);
}

void HxDgCmdLineStart(HxDgCmdLine* line) {
    line->text[0] = '\0';
    line->length = 0;
}

void HxDgCmdLineAdd(HxDgCmdLine* line, const char* format, ...) {
    size_t room = sizeof line->text - line->length;
    if (room <= 1) return;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line->text + line->length, room, format, ap);
    va_end(ap);
    if (n > 0) line->length += size_t(n) < room ? size_t(n) : room - 1;
}

void HxDgCmdLineFlush(HxDgAdapterContext* ctx, HxDgCmdLine* line) {
    if (line->length > 0) printText(ctx, line->text);
    HxDgCmdLineStart(line);
}

// ---- parser services

void HxDgCmdError(HxDgAdapterContext* ctx, const char* message) {
    // One blank per character before the cursor; a very long line gets its
    // blanks in several pieces so that the caret still stands in its column.
    size_t column = size_t(g_HxDgCmd.cursor - g_HxDgCmd.lineStart);
    char blanks[kHxDgCmdLineSize];
    std::memset(blanks, ' ', sizeof blanks - 1);
    while (column > sizeof blanks / 2) {
        size_t n = sizeof blanks / 2;
        blanks[n] = '\0';
        printText(ctx, blanks);
        blanks[n] = ' ';
        column -= n;
    }
    HxDgCmdPrintf(ctx, "%.*s  ^ %s\n", int(column), blanks, message);
    throw LineAbandoned{};
}

void HxDgCmdAbandon() { throw LineAbandoned{}; }

int32_t HxDgCmdExpression(HxDgAdapterContext* ctx) { return expression(ctx); }

const char* HxDgCmdString(HxDgAdapterContext* ctx) {
    char* slot = g_stringSlots[g_HxDgCmd.stringSlot];
    g_HxDgCmd.stringSlot = (g_HxDgCmd.stringSlot + 1) % kStringSlots;
    readString(ctx, slot, kStringSlotSize);
    return slot;
}

bool HxDgCmdAtEnd() {
    skipBlanks();
    return isLineEnd(*g_HxDgCmd.cursor);
}

void HxDgCmdEndOfLine(HxDgAdapterContext* ctx) {
    if (!HxDgCmdAtEnd()) HxDgCmdError(ctx, "end of line expected");
}

// ---- the line

bool HxDgCmdLoopNext() {
    // A cancel from the program stops a long loop too: nothing else could
    // end "loop -1" short of 2^32 repetitions.
    if (g_HxDgCmd.loopStop || g_HxDg.CancelFlag.load()) return false;
    return g_HxDgCmd.loopCount-- != 0;
}

int HxDgCmdExecute(HxDgAdapterContext* ctx) {
    g_HxDgCmd.stringSlot = 0;
    g_nesting = 0;
    try {
        return executeLine(ctx);
    } catch (const LineAbandoned&) {
        return 0;
    }
}

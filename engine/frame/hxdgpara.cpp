/*
 * Finds parameters by exact name in a table that ends at a null name, and reads, stores, parses or
 * prints them. The four getters go through findRow, which tells the observer; setting and parsing
 * call HxDgParaFind directly and stay unobserved. A typed line runs from HxDgParaCommand through
 * HxDgParaParse to HxDgParaSetChecked, and the message it returns is printed. The table and the
 * observer are process-wide and used without a lock.
 */
#include "engine/frame/hxdgpara.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "engine/frame/hxdgctx.h"

namespace {

constexpr size_t kMaxNameLen = 79;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* p) {
    while (isBlank(*p)) ++p;
    return p;
}

// A signed decimal as the parameter line gives it, as its 32-bit two's
// complement (-1 is 0xFFFFFFFF). Numbers beyond the 32-bit range saturate at
// 0xFFFFFFFF and 0x80000000. False when no digit is there.
bool parseValue(const char* p, uint32_t* out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12.
    if (end == p) return false;
    // 5000000000 becomes 0xFFFFFFFF here, and -3000000000 becomes 0x80000000 below. Text too long
    // even for 64 bits comes back from strtoll as its largest or smallest value, so the same two
    // limits catch it.
    if (v > 0xFFFFFFFFLL) v = 0xFFFFFFFFLL;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = uint32_t(v);
    return true;
}

HxDgParaReadObserver g_readObserver = nullptr;

const HxDgParaEntry* findRow(const char* name) {
    // Called before the search, so names that have no row are reported too.
    if (g_readObserver && name) g_readObserver(name);
    int i = HxDgParaFind(HxDgParaTable, name);
    return i < 0 ? nullptr : &HxDgParaTable[i];
}

}  // namespace

int HxDgParaFind(const HxDgParaEntry* table, const char* name) {
    if (!name) return -1;
    for (int i = 0; table[i].name; ++i)
        if (std::strcmp(table[i].name, name) == 0) return i;
    return -1;
}

uint32_t HxDgParaGet(const char* name) {
    const HxDgParaEntry* row = findRow(name);
    return row ? row->value : 0;
}

uint32_t HxDgParaSet(const char* name, uint32_t value) {
    int i = HxDgParaFind(HxDgParaTable, name);
    if (i < 0) return 0;
    HxDgParaTable[i].value = value;
    return 1;
}

int32_t HxDgParaGetMin(const char* name) {
    const HxDgParaEntry* row = findRow(name);
    return row ? int32_t(row->min) : 0;
}

int32_t HxDgParaGetMax(const char* name) {
    const HxDgParaEntry* row = findRow(name);
    return row ? int32_t(row->max) : 0;
}

uint32_t HxDgParaGetClamped(const char* name) {
    const HxDgParaEntry* row = findRow(name);
    if (!row) return 0;
    // The comparisons are unsigned: with limits 0 and 10, a stored -1 is 0xFFFFFFFF and comes back
    // as 10, not 0.
    if (row->value < row->min) return row->min;
    if (row->value > row->max) return row->max;
    return row->value;
}

const char* HxDgParaSetChecked(HxDgParaEntry* table, const char* name, uint32_t value) {
    int i = HxDgParaFind(table, name);
    if (i < 0) return "Cannot find parameter";
    table[i].value = value;
    // Also unsigned, so -1 against a maximum of 10 is reported as too great, not too small.
    if (value < table[i].min) return "value smaller than minimum";
    if (value > table[i].max) return "value greater than maximum";
    return nullptr;
}

const char* HxDgParaParse(HxDgParaEntry* table, const char* text) {
    const char* p = skipBlanks(text);
    if (*p == '\0') return nullptr;
    const char* nameEnd = p;
    while (*nameEnd && !isBlank(*nameEnd)) ++nameEnd;
    size_t len = size_t(nameEnd - p);
    // A longer name is refused rather than cut, because a cut one could match another row; 79
    // characters and the terminator just fill the buffer.
    if (len > kMaxNameLen) return "Cannot find parameter";
    char name[kMaxNameLen + 1];
    std::memcpy(name, p, len);
    name[len] = '\0';
    const char* valueText = skipBlanks(nameEnd);
    // A name without a value gets this message even when no row has that name.
    if (*valueText == '\0') return "expect value";
    uint32_t value = 0;
    // An absent name is reported before the value is looked at.
    if (HxDgParaFind(table, name) < 0) return "Cannot find parameter";
    if (!parseValue(valueText, &value)) return "expect value";
    return HxDgParaSetChecked(table, name, value);
}

void HxDgParaPrint(HxDgAdapterContext* ctx, const HxDgParaEntry* table) {
    if (!ctx->Callbacks.Print) return;
    ctx->Callbacks.Print("\tParameter\tValue\tMin\tMax\n");
    ctx->Callbacks.Print("\t------------------------------------\n");
    for (int i = 0; table[i].name; ++i)
        ctx->Callbacks.Print("\t%-8s\t%" PRIu32 "\t%" PRIu32 "\t%" PRIu32 "\n", table[i].name, table[i].value,
                             table[i].min, table[i].max);
}

void HxDgParaCommand(HxDgAdapterContext* ctx, const char* text) {
    // Only a blank right after the letter starts a set: " name 5" stores 5, while an empty text or
    // "name 5" prints the table. Blanks alone do neither, since HxDgParaParse returns null for
    // them.
    if (isBlank(text[0])) {
        const char* message = HxDgParaParse(HxDgParaTable, text);
        if (message) HxDgPrint(ctx, " %s\n", message);
        return;
    }
    HxDgParaPrint(ctx, HxDgParaTable);
}

HxDgParaReadObserver HxDgParaSetReadObserver(HxDgParaReadObserver fn) {
    HxDgParaReadObserver previous = g_readObserver;
    g_readObserver = fn;
    return previous;
}

int HxDgParaCount(const HxDgParaEntry* table) {
    int n = 0;
    while (table[n].name) ++n;
    return n;
}

void HxDgParaWrite(const HxDgParaEntry* table, std::FILE* out) {
    // The tab counts as a blank for HxDgParaParse, so it can read a written row back: 0xFFFFFFFF
    // is written as -1 and parses to the same 32 bits.
    for (int i = 0; table[i].name; ++i)
        std::fprintf(out, "%s\t%" PRId32 "\n", table[i].name, int32_t(table[i].value));
}

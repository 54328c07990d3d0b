/*
 * Parses the text of a description file into a JSON tree and reads typed, range-checked values out
 * of it. parseJsonText builds the tree, and a JsonObject wraps one object in it together with its
 * place, which it extends for each child. Every failure goes through failAt, which throws a
 * DescriptionError naming the file, the place and what was expected. Errors met while parsing are
 * placed by line and column, errors in the content by a JSON pointer such as /ports/0.
 */
#include "sim/jsonread.h"

#include <cstdlib>

#include "sim/sim.h"

namespace sim {
namespace {

std::string hexText(uint32_t v) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Large upper limits are shown in hexadecimal: 65535 stays decimal, 65536 becomes 0x10000. The
// lower limit is always decimal.
std::string rangeText(uint32_t min, uint32_t max) {
    if (max > 0xFFFF) return "a number from " + std::to_string(min) + " to " + hexText(max);
    return "a number from " + std::to_string(min) + " to " + std::to_string(max);
}

// "0x1D5A", "42": the whole text must be the number.
bool parseNumberText(const std::string& s, uint64_t* out) {
    // The limit of 18 characters rules out overflow: "0x" with 16 digits just fills 64 bits, and
    // 18 decimal digits stay below 2^64.
    if (s.empty() || s.size() > 18) return false;
    // A bare "0x" is not taken as hexadecimal; it is then read as decimal, stops at the x and is
    // refused.
    bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const char* start = s.c_str() + (hex ? 2 : 0);
    // strtoull would itself accept a sign and turn "-1" into a huge number, so signs are refused
    // first.
    if (*start == '\0' || *start == '-' || *start == '+' || *start == ' ') return false;
    char* end = nullptr;
    *out = std::strtoull(start, &end, hex ? 16 : 10);
    // Anything left over makes the text invalid, as in "12abc".
    return *end == '\0';
}

// "line:column" of the character at 0-based `offset` in `text`.
std::string lineAndColumn(const std::string& text, size_t offset) {
    // Both results count from 1, and columns count bytes. In "ab\ncd", offset 4 is the d and gives
    // 2:2.
    size_t end = std::min(offset, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The library's tree builder, except that every error the parser meets (a
// syntax error, and a number beyond a double such as 1e400, which the
// library reports as out_of_range without a position) becomes a description
// error at the place where the parser stood.
class PlacingTreeBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    // The builder keeps references to the text and the file name, so both must outlive the parse.
    PlacingTreeBuilder(Json* tree, const std::string& text, const std::string& file)
        : json_sax_dom_parser(*tree, true), text_(text), file_(file) {}

    // The parser calls this on the builder's own type, so it takes the place of the base class's
    // version. It returns no value because failAt throws. Position 1 is the first character and
    // becomes 1:1.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& /*token*/, const Exception& e) {
        // `position` counts the characters read, the offending one included.
        std::string place = lineAndColumn(text_, position == 0 ? 0 : position - 1);
        if (e.id == kNumberOverflow)
            failAt(file_, place, "a number that a double can hold (" + std::string(e.what()) + ")");
        failAt(file_, place, "valid JSON (" + std::string(e.what()) + ")");
    }

private:
    // The library's id for a number out of range.
    static constexpr int kNumberOverflow = 406;
    const std::string& text_;
    const std::string& file_;
};

}  // namespace

// The parts are kept beside the joined message, so a catcher need not take the text apart. A
// message reads like "a.json: /ports: expected an array".
DescriptionError::DescriptionError(const std::string& file, const std::string& place, const std::string& expected)
    : std::runtime_error(file + ": " + place + ": expected " + expected), file_(file), place_(place),
      expected_(expected) {}

void failAt(const std::string& file, const std::string& place, const std::string& expected) {
    // The root's JSON pointer is the empty text, which would leave a gap in the message, so it is
    // shown as "/".
    throw DescriptionError(file, place.empty() ? "/" : place, expected);
}

Json parseJsonText(const std::string& text, const std::string& file) {
    Json root;
    PlacingTreeBuilder builder(&root, text, file);
    // A DescriptionError thrown by the builder is not one of the library's exceptions, so it
    // passes the catch below with its line and column intact.
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::exception& e) {
        // Whatever else the library throws is still this file's fault.
        failAt(file, "/", "valid JSON (" + std::string(e.what()) + ")");
    }
    return root;
}

// Works one character at a time, so an inserted ~ is never escaped again: "a/b~c" becomes
// "a~1b~0c".
std::string jsonPointerKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Accepts a JSON integer or a number written as text. A value with a fraction part, even 5.0, is
// refused.
uint32_t numberValue(const Json& v, const std::string& place, const std::string& file, uint32_t min, uint32_t max) {
    uint64_t n = 0;
    if (v.is_number_unsigned()) {
        n = v.get<uint64_t>();
    } else if (v.is_number_integer()) {
        // Tested before the conversion, which would turn -1 into a very large unsigned number.
        if (v.get<int64_t>() < 0) failAt(file, place, rangeText(min, max));
        n = uint64_t(v.get<int64_t>());
    } else if (v.is_string()) {
        if (!parseNumberText(v.get<std::string>(), &n))
            failAt(file, place, "a number (decimal, or hexadecimal text such as \"0x1D5A\")");
    } else {
        failAt(file, place, "a number (decimal, or hexadecimal text such as \"0x1D5A\")");
    }
    // Compared in 64 bits, so 4294967296 is refused instead of being cut to 0. After this the
    // narrowing below loses nothing.
    if (n < min || n > max) failAt(file, place, rangeText(min, max));
    return uint32_t(n);
}

JsonObject::JsonObject(const Json& value, std::string place, const std::string& file)
    : value_(value), place_(std::move(place)), file_(file) {
    // Checked once here, so the other methods can look up keys without asking again.
    if (!value_.is_object()) failAt(file_, place_, "an object");
}

std::string JsonObject::placeOf(const std::string& key) const { return place_ + "/" + jsonPointerKey(key); }

bool JsonObject::has(const std::string& key) const { return value_.contains(key); }

// A key set to null counts as left out, so the readers with a fallback use it. The readers of
// required keys still see the null and reject it for its type.
bool JsonObject::hasValue(const std::string& key) const { return has(key) && !value_.at(key).is_null(); }

const Json& JsonObject::raw(const std::string& key) const {
    if (!has(key)) fail(key, "a value (it is required)");
    return value_.at(key);
}

void JsonObject::fail(const std::string& key, const std::string& expected) const {
    failAt(file_, placeOf(key), expected);
}

uint32_t JsonObject::number(const std::string& key, uint32_t min, uint32_t max) {
    return numberValue(raw(key), placeOf(key), file_, min, max);
}

uint32_t JsonObject::number(const std::string& key, uint32_t min, uint32_t max, uint32_t fallback) {
    // The fallback is returned as it is, without a check against min and max.
    return hasValue(key) ? number(key, min, max) : fallback;
}

int32_t JsonObject::signedNumber(const std::string& key, int32_t fallback) {
    if (!hasValue(key)) return fallback;
    const Json& v = raw(key);
    // Unlike number(), this takes no numbers written as text, and 2.0 is refused as well.
    if (!v.is_number_integer()) fail(key, "a whole number");
    int64_t n = v.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) fail(key, "a whole number within 32 bits");
    return int32_t(n);
}

std::string JsonObject::text(const std::string& key) {
    const Json& v = raw(key);
    if (!v.is_string()) fail(key, "a text");
    return v.get<std::string>();
}

std::string JsonObject::text(const std::string& key, const std::string& fallback) {
    return hasValue(key) ? text(key) : fallback;
}

bool JsonObject::flag(const std::string& key, bool fallback) {
    if (!hasValue(key)) return fallback;
    const Json& v = raw(key);
    if (!v.is_boolean()) fail(key, "true or false");
    return v.get<bool>();
}

// Returns the position of the text in names, so the order of the list must match the caller's
// numbering. With names "a" and "b", the text "b" gives 1. The comparison is exact, including
// case.
size_t JsonObject::choice(const std::string& key, std::initializer_list<const char*> names, size_t fallback) {
    if (!hasValue(key)) return fallback;
    std::string list;
    for (const char* n : names) list += std::string(list.empty() ? "" : ", ") + "\"" + n + "\"";
    const Json& v = raw(key);
    if (!v.is_string()) fail(key, "one of " + list);
    std::string s = v.get<std::string>();
    size_t i = 0;
    for (const char* n : names) {
        if (s == n) return i;
        ++i;
    }
    fail(key, "one of " + list + " (not \"" + s + "\")");
}

// A missing key fails in raw(), and a value of another type fails in the constructor, both at the
// child's place.
JsonObject JsonObject::object(const std::string& key) { return JsonObject(raw(key), placeOf(key), file_); }

// Pairs each element with its own place, such as /ports/0, for later errors. The pointers lead
// into the tree, which must stay alive and unchanged while they are used. An absent or null key
// gives an empty list.
std::vector<std::pair<const Json*, std::string>> JsonObject::array(const std::string& key) {
    std::vector<std::pair<const Json*, std::string>> out;
    if (!hasValue(key)) return out;
    const Json& v = raw(key);
    if (!v.is_array()) fail(key, "an array");
    for (size_t i = 0; i < v.size(); ++i) out.emplace_back(&v[i], placeOf(key) + "/" + std::to_string(i));
    return out;
}

// Catches misspelt keys, which the readers with a fallback would silently pass over. It stops at
// the first unknown key and does not check that the allowed ones are present.
void JsonObject::onlyKeys(std::initializer_list<const char*> allowed) const {
    for (auto it = value_.begin(); it != value_.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (known) continue;
        std::string list;
        for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
        fail(it.key(), "no such key here (known keys: " + list + ")");
    }
}

}  // namespace sim

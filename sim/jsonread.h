// Reading checked values out of a parsed JSON description. Every failure is a
// DescriptionError naming the file, the JSON pointer of the value and what was
// expected there; objects are checked for keys nobody asked for, so a
// misspelt key is an error rather than a silently ignored default.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// Ordered, so that lists given as objects (VPD keywords) keep the file's order.
using Json = nlohmann::ordered_json;

// Parses `text`; a syntax error is reported at "line:column".
Json parseJsonText(const std::string& text, const std::string& file);

// One object of the description and the place it stands at.
class JsonObject {
public:
    JsonObject(const Json& value, std::string place, const std::string& file);

    const std::string& place() const { return place_; }
    const std::string& file() const { return file_; }
    std::string placeOf(const std::string& key) const;
    bool has(const std::string& key) const;
    // Null counts as absent for optional values.
    bool hasValue(const std::string& key) const;
    const Json& raw(const std::string& key) const;  // must exist

    // Required values (absence is an error).
    uint32_t number(const std::string& key, uint32_t min, uint32_t max);
    std::string text(const std::string& key);
    // Optional values: `fallback` when absent.
    uint32_t number(const std::string& key, uint32_t min, uint32_t max, uint32_t fallback);
    int32_t signedNumber(const std::string& key, int32_t fallback);
    std::string text(const std::string& key, const std::string& fallback);
    bool flag(const std::string& key, bool fallback);
    // One of `names` (index into it).
    size_t choice(const std::string& key, std::initializer_list<const char*> names, size_t fallback);
    JsonObject object(const std::string& key);
    // The elements of an array (empty when absent).
    std::vector<std::pair<const Json*, std::string>> array(const std::string& key);

    // Fails on a key not in `allowed`.
    void onlyKeys(std::initializer_list<const char*> allowed) const;
    [[noreturn]] void fail(const std::string& key, const std::string& expected) const;

private:
    const Json& value_;
    std::string place_;
    const std::string& file_;
};

[[noreturn]] void failAt(const std::string& file, const std::string& place, const std::string& expected);
// A number given as a JSON integer or as a text "0x1D5A" / "42".
uint32_t numberValue(const Json& v, const std::string& place, const std::string& file, uint32_t min, uint32_t max);
std::string jsonPointerKey(const std::string& key);  // escapes "~" and "/"

}  // namespace sim

// Command lines through HxDgDoAdvancedTest with the text they print.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/command.h"
#include "engine/probeengine.h"
#include "enginetest.h"

namespace cmdtest {

// Runs one line with Print collecting the text; the text after the echo of
// the line, which every line begins with, goes to *out.
inline int32_t runLine(const std::string& line, std::string* out, const HxDgCallbacks* callbacks = nullptr) {
    HxDgCallbacks collect{};
    collect.Print = enginetest::CapturePrint;
    HxDgRunOptions options{0, 0};
    enginetest::g_printed.clear();
    int32_t r = HxDgDoAdvancedTest(line.c_str(), &options, callbacks ? callbacks : &collect);
    std::string echo = "\n" + line.substr(0, 500) + "\n";  // the echo is cut to 500 characters
    const std::string& all = enginetest::g_printed;
    if (all.compare(0, echo.size(), echo) == 0)
        *out = all.substr(echo.size());
    else
        *out = "<no echo>" + all;
    return r;
}

inline std::string output(const std::string& line) {
    std::string out;
    runLine(line, &out);
    return out;
}

// The caret line of an error at `column`.
inline std::string caret(size_t column, const std::string& message) {
    return std::string(column, ' ') + "  ^ " + message + "\n";
}

}  // namespace cmdtest

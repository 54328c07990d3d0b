// libFuzzer target: the script runner's reader on arbitrary files. Each
// input is a script file; it is read to its end as the script thread reads
// it, with the cancel test standing in for the user after a bounded number
// of command lines (a script that rewinds runs until cancelled). Nothing may
// crash, and every command line handed on must be a piece of at most 255
// characters without its line end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scriptreader.h"

namespace {
constexpr int kCancelAfterLines = 1000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    if (size) std::fwrite(data, 1, size, file);
    std::rewind(file);
    hx::HxScriptReader reader(file);
    std::string line;
    int lines = 0;
    while (reader.next(&line, [&] { return lines >= kCancelAfterLines; }) == hx::HxScriptReader::Next::Command) {
        ++lines;
        if (line.size() > size_t(hx::kScriptBufferSize - 1) || (!line.empty() && line.back() == '\n')) std::abort();
    }
    std::fclose(file);
    return 0;
}

// Checks of a built shared library's export list: the names its ELF dynamic
// symbol table defines, and the "Name ordinal" list kept beside its sources.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace nptest {

struct ExportLine {
    std::string name;
    int ordinal;
};

// The defined global and weak names in the dynamic symbol table of the ELF
// file at `path`; empty when the file is not a 64-bit ELF file.
std::set<std::string> exportedNames(const std::string& path);

// The lines of an exports file ("Name ordinal"; blank lines and lines
// starting with # are skipped).
std::vector<ExportLine> readExportList(const std::string& path);

// Fails the current test unless the list names `expected` in order with the
// ordinals 1..n, and the library exports exactly the listed names (no entry
// point symbol either).
void expectExactExports(const std::string& library, const std::string& exportsFile,
                        const std::vector<const char*>& expected);

}  // namespace nptest

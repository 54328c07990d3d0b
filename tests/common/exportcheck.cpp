/*
 * Compares what a shared library really exports with the list kept for it and with the names a
 * test expects. expectExactExports reads the list, checks it against the expected names in order,
 * then holds the set of listed names against the one exportedNames takes from the ELF image. Both
 * readers give an empty result for a file they cannot open, which the comparison reports as a
 * failure.
 */
#include "tests/common/exportcheck.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace nptest {

std::set<std::string> exportedNames(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    // The size is tested first so that the magic is not read from an image too short to hold the
    // header.
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return names;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    // The structures used below have the 64-bit layout, so a 32-bit file is turned away here.
    if (eh->e_ident[EI_CLASS] != ELFCLASS64 || eh->e_shoff + uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) > image.size())
        return names;
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(image.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM) continue;
        // For a dynamic symbol section, sh_link is the index of the string table that holds its
        // names.
        const char* strtab = image.data() + sh[sh[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(image.data() + sh[i].sh_offset);
        size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            unsigned bind = ELF64_ST_BIND(syms[k].st_info);
            // An undefined symbol is one the library imports, and a local one is not visible to
            // others; neither is an export.
            if (syms[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            names.insert(strtab + syms[k].st_name);
        }
    }
    return names;
}

std::vector<ExportLine> readExportList(const std::string& path) {
    std::ifstream f(path);
    std::vector<ExportLine> lines;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        // A line without a readable number ends up with ordinal 0, which never passes, as the
        // ordinals start at 1.
        ExportLine e{"", 0};
        in >> e.name >> e.ordinal;
        lines.push_back(e);
    }
    return lines;
}

void expectExactExports(const std::string& library, const std::string& exportsFile,
                        const std::vector<const char*>& expected) {
    std::vector<ExportLine> list = readExportList(exportsFile);
    // Must stop here on a difference, since the loop indexes both lists by the same i. It leaves
    // this function only; the calling test goes on.
    ASSERT_EQ(list.size(), expected.size()) << exportsFile;
    std::set<std::string> listed;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, expected[i]);
        EXPECT_EQ(list[i].ordinal, int(i + 1)) << list[i].name;
        listed.insert(list[i].name);
    }
    std::set<std::string> exported = exportedNames(library);
    ASSERT_FALSE(exported.empty()) << "no dynamic symbols read from " << library;
    // Equality of the sets catches both a listed name that is not exported and an export that is
    // not listed.
    EXPECT_EQ(exported, listed);
    // Still fails when DllMain is both listed and exported, which the comparison above would
    // accept.
    EXPECT_EQ(exported.count("DllMain"), 0u);
}

}  // namespace nptest

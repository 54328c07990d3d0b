// The built library exports exactly the names of hwaccess.exports, the list
// carries the fixed ordinals 1..41 in order, and there is no entry-point
// symbol.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The defined global names in the ELF dynamic symbol table of `path`.
std::set<std::string> exportedNames(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return names;
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(image.data());
    const auto* sh = reinterpret_cast<const Elf64_Shdr*>(image.data() + eh->e_shoff);
    for (int i = 0; i < eh->e_shnum; ++i) {
        if (sh[i].sh_type != SHT_DYNSYM) continue;
        const char* strtab = image.data() + sh[sh[i].sh_link].sh_offset;
        const auto* syms = reinterpret_cast<const Elf64_Sym*>(image.data() + sh[i].sh_offset);
        size_t count = sh[i].sh_size / sizeof(Elf64_Sym);
        for (size_t k = 0; k < count; ++k) {
            unsigned bind = ELF64_ST_BIND(syms[k].st_info);
            if (syms[k].st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
            names.insert(strtab + syms[k].st_name);
        }
    }
    return names;
}

struct ExportLine {
    std::string name;
    int ordinal;
};

std::vector<ExportLine> exportList() {
    std::ifstream f(std::string(NP_SOURCE_DIR) + "/hwaccess/hwaccess.exports");
    std::vector<ExportLine> lines;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        ExportLine e{"", 0};
        in >> e.name >> e.ordinal;
        lines.push_back(e);
    }
    return lines;
}

// Ordinal n is kExports[n - 1].
const char* const kExports[] = {
    "HxDgInit", "HxDgDeinit", "HxDgGetErrString", "HxDgGetLastError", "HxDgGetVersion",
    "HxDgInitMMIO", "HxDgReleaseMMIO",
    "HxDgReadRegisterU8", "HxDgReadRegisterU16", "HxDgReadRegisterU32",
    "HxDgWriteRegisterU8", "HxDgWriteRegisterU16", "HxDgWriteRegisterU32",
    "HxDgPortInU8", "HxDgPortInU16", "HxDgPortInU32",
    "HxDgPortOutU8", "HxDgPortOutU16", "HxDgPortOutU32",
    "HxDgPCIReadConfigData", "HxDgPCIWriteConfigData",
    "HxDgPCIScan", "HxDgPCIScanGetEntry",
    "HxDgSetDebugLevel", "HxDgGetDebugLevel",
    "HxDgFlushBuffers",
    "HxDgAllocContiguousMemory", "HxDgFreeContiguousMemory",
    "HxDgInitPortRange", "HxDgFreePortRange",
    "HxDgFlushDMABuffers",
    "HxDgVirt2Phys", "HxDgPhys2Virt",
    "HxDgSelectDevice", "HxDgDeselectDevice", "HxDgIsCardSelected",
    "HxDgDelayMs", "HxDgSleep",
    "HxDgLibGetIPAddr", "HxDgLibGetSubnetMask",
    "HxDgLibSwitchDeviceState",
};

TEST(Exports, ListCarriesTheFixedOrdinals) {
    std::vector<ExportLine> list = exportList();
    ASSERT_EQ(list.size(), std::size(kExports));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name, kExports[i]);
        EXPECT_EQ(list[i].ordinal, int(i + 1)) << list[i].name;
    }
}

TEST(Exports, LibraryExportsExactlyTheListedNames) {
    std::set<std::string> listed;
    for (const ExportLine& e : exportList()) listed.insert(e.name);
    std::set<std::string> exported = exportedNames(HWACCESS_LIBRARY);
    ASSERT_FALSE(exported.empty()) << "no dynamic symbols read from " << HWACCESS_LIBRARY;
    EXPECT_EQ(exported, listed);
    EXPECT_EQ(exported.count("DllMain"), 0u);
}

}  // namespace

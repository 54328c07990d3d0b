// Configuration registers behave as declared: read-only ids, status bits a 1
// clears, base address registers that read back their size, power states a
// function lacks ignored, the VPD EEPROM behind its capability, bridges'
// type 1 header, PCI Express extended space.
#include <gtest/gtest.h>

#include "sim/sim.h"
#include "simtest.h"

namespace {

struct Fn {
    uint32_t bus, device, function;
};
constexpr Fn kX1{0, 1, 0}, kG1{0, 2, 0}, kBridge{0, 3, 0}, kMulti0{0, 4, 0}, kMulti1{0, 4, 1}, kP1{0, 6, 0},
    kE1{1, 0, 0};

uint32_t read(Fn f, uint32_t offset, unsigned width) {
    uint8_t b[4] = {};
    EXPECT_TRUE(sim::configRead(f.bus, f.device, f.function, offset, b, width));
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void write(Fn f, uint32_t offset, unsigned width, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    EXPECT_TRUE(sim::configWrite(f.bus, f.device, f.function, offset, b, width));
}

struct RegCase {
    const char* what;
    Fn fn;
    uint16_t offset;
    uint8_t width;
    uint32_t raised;   // bits the device sets first
    uint32_t written;
    uint32_t expected;
};

void PrintTo(const RegCase& c, std::ostream* os) { *os << c.what; }


const RegCase kRegCases[] = {
    {"vendor id is read-only", kG1, 0x00, 2, 0, 0xFFFF, 0x1D5A},
    {"device id is read-only", kG1, 0x02, 2, 0, 0x0000, 0x4320},
    {"class code is read-only", kG1, 0x09, 3, 0, 0, 0x020000},
    {"subsystem id is read-only", kX1, 0x2E, 2, 0, 0, 0x4301},
    {"command keeps only its writable bits", kG1, 0x04, 2, 0, 0xFFFF, 0x0557},
    {"status error bits cannot be set by software", kG1, 0x06, 2, 0, 0xFFFF, 0x02B0},
    {"status bit written 1 is cleared", kG1, 0x06, 2, 0x8100, 0x0100, 0x82B0},
    {"status bits written 0 stay", kG1, 0x06, 2, 0x8100, 0x0000, 0x83B0},
    {"memory BAR reads back its 16 KB size mask", kG1, 0x10, 4, 0, 0xFFFFFFFF, 0xFFFFC000},
    {"I/O BAR reads back its 256-byte size mask", kG1, 0x14, 4, 0, 0xFFFFFFFF, 0xFFFFFF01},
    {"memory BAR takes a base address", kG1, 0x10, 4, 0, 0xE1234567, 0xE1234000},
    {"64-bit memory BAR on PCI Express", kE1, 0x10, 4, 0, 0xFFFFFFFF, 0xFFFFC004},
    {"upper half of the 64-bit BAR", kE1, 0x14, 4, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {"I/O BAR after a 64-bit BAR", kE1, 0x18, 4, 0, 0xFFFFFFFF, 0xFFFFFF01},
    {"expansion ROM BAR of 128 KB", kX1, 0x30, 4, 0, 0xFFFFFFFF, 0xFFFE0001},
    {"no latency timer on PCI Express", kE1, 0x0D, 1, 0, 0xFF, 0x00},
    {"latency timer on PCI", kG1, 0x0D, 1, 0, 0x20, 0x20},
    {"GMAC enters D1 and enables PME", kG1, 0x4C, 2, 0, 0x0101, 0x2101},
    {"XMAC ignores D1 and has no PME enable", kX1, 0x4C, 2, 0, 0x0101, 0x2000},
    {"XMAC ignores D2", kX1, 0x4C, 2, 0, 0x0002, 0x2000},
    {"XMAC enters D3", kX1, 0x4C, 2, 0, 0x0003, 0x2003},
    {"PME status is cleared by a 1", kG1, 0x4C, 2, 0x8000, 0x8000, 0x2000},
    {"PME status stays without one", kG1, 0x4C, 2, 0x8000, 0x0000, 0xA000},
    // The data scale shows the unit of the selected figure: tenths of a watt
    // for D0 consumed (select 0), none for the unused selects 8-15.
    {"PM data scale is read-only", kG1, 0x4C, 2, 0, 0x6000, 0x2000},
    {"unused data select has no scale", kG1, 0x4C, 2, 0, 0x1000, 0x1000},
    {"bridge header type is 1", kBridge, 0x0E, 1, 0, 0, 0x01},
    {"bridge secondary bus is programmable", kBridge, 0x19, 1, 0, 0x05, 0x05},
    {"first function of a multi-function device", kMulti0, 0x0E, 1, 0, 0, 0x80},
    {"second function of a multi-function device", kMulti1, 0x0E, 1, 0, 0, 0x80},
    {"single-function adapter", kG1, 0x0E, 1, 0, 0, 0x00},
    {"PCI-X status names the function's place", kP1, 0x5C, 4, 0, 0, 0x00030030},
    {"PCI-X split completion errors are cleared by a 1", kP1, 0x5C, 4, 0x200C0000, 0x00040000, 0x200B0030},
    {"PCI Express link status shows the lanes", kE1, 0xF2, 2, 0, 0xFFFF, 0x1041},
    {"advanced error reporting header", kE1, 0x100, 4, 0, 0xFFFFFFFF, 0x00010001},
    {"uncorrectable error status is cleared by ones", kE1, 0x104, 4, 0x00100010, 0xFFFFFFFF, 0x00000000},
};

class ConfigRegister : public ::testing::TestWithParam<RegCase> {
protected:
    void SetUp() override { simtest::boot(); }
};

TEST_P(ConfigRegister, BehavesAsDeclared) {
    const RegCase& c = GetParam();
    if (c.raised) {
        ASSERT_TRUE(sim::configRaise(c.fn.bus, c.fn.device, c.fn.function, c.offset, c.width, c.raised));
    }
    write(c.fn, c.offset, c.width, c.written);
    EXPECT_EQ(read(c.fn, c.offset, c.width), c.expected) << std::hex << "read 0x" << read(c.fn, c.offset, c.width);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigRegister, ::testing::ValuesIn(kRegCases), [](const auto& c) { return simtest::caseName(c.param.what); });

class ConfigSpace : public ::testing::Test {
protected:
    void SetUp() override { simtest::boot(); }
};

TEST_F(ConfigSpace, CapabilityListChainsPmVpdAndBusCapability) {
    struct Chain {
        Fn fn;
        std::vector<uint32_t> ids;
    };
    for (const Chain& c : {Chain{kX1, {0x01, 0x03}}, Chain{kP1, {0x01, 0x03, 0x07}}, Chain{kE1, {0x01, 0x03, 0x10}}}) {
        EXPECT_TRUE(read(c.fn, 0x06, 2) & 0x10);
        std::vector<uint32_t> ids;
        for (uint32_t at = read(c.fn, 0x34, 1); at != 0 && ids.size() < 8; at = read(c.fn, at + 1, 1))
            ids.push_back(read(c.fn, at, 1));
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(read(kX1, 0x48, 1), 0x01u);
    EXPECT_EQ(read(kX1, 0x50, 1), 0x03u);
}

TEST_F(ConfigSpace, ExtendedSpaceOnlyOnPciExpress) {
    uint8_t b[4];
    EXPECT_TRUE(sim::configRead(1, 0, 0, 0xFFC, b, 4));
    EXPECT_FALSE(sim::configRead(0, 2, 0, 0x100, b, 4));
    EXPECT_FALSE(sim::configRead(0, 2, 0, 0xFE, b, 4));  // crosses the end
    EXPECT_FALSE(sim::configRead(0, 9, 0, 0, b, 4));     // no such function
}

TEST_F(ConfigSpace, FirmwareProgrammedTheAdapters) {
    uint32_t bar = read(kG1, 0x10, 4);
    EXPECT_NE(bar, 0u);
    EXPECT_EQ(bar & 0x3FFF, 0u);
    EXPECT_EQ(read(kG1, 0x14, 4) & 0x1, 1u);
    EXPECT_EQ(read(kG1, 0x04, 2), 0x0007u);
    EXPECT_EQ(read(kG1, 0x3C, 1), 11u);
    // VPD size in the chip's own word: 512 bytes on x1, 256 on g1.
    EXPECT_EQ((read(kX1, 0x44, 4) >> 14) & 7, 1u);
    EXPECT_EQ((read(kG1, 0x44, 4) >> 14) & 7, 0u);
    // The bridge forwards bus 1 and the window of e1's BAR.
    EXPECT_EQ(read(kBridge, 0x18, 4) & 0xFFFFFF, 0x010100u);
    uint32_t e1Bar = read(kE1, 0x10, 4) & ~0xFu;
    uint32_t base = read(kBridge, 0x20, 2) << 16, limit = read(kBridge, 0x22, 2) << 16 | 0xFFFFF;
    EXPECT_LE(base, e1Bar);
    EXPECT_GE(limit, e1Bar + 0x3FFF);
    EXPECT_GT(base, bar);  // each bus has a window of its own
}

uint32_t vpdRead(Fn f, uint32_t address) {
    write(f, 0x52, 2, address);
    EXPECT_TRUE(read(f, 0x52, 2) & 0x8000) << "flag not set";
    return read(f, 0x54, 4);
}

TEST_F(ConfigSpace, VpdCapabilityReadsTheEeprom) {
    std::vector<uint8_t> eeprom = sim::vpdContents("x1");
    ASSERT_EQ(eeprom.size(), 512u);
    for (uint32_t a = 0; a < eeprom.size(); a += 4) ASSERT_EQ(vpdRead(kX1, a), simtest::u32At(eeprom, a)) << a;
    // The image: identifier string first, the read-only resource checksummed
    // through RV, RW reaching to the end tag of the 512-byte image.
    EXPECT_EQ(eeprom[0], 0x82);
    EXPECT_EQ(std::string(eeprom.begin() + 3, eeprom.begin() + 18), "Test Adapter X1");
    EXPECT_EQ(eeprom[511], 0x78);
    EXPECT_EQ(eeprom[256], 0x91);
}

TEST_F(ConfigSpace, VpdImageChecksumCoversReadOnlyHalf) {
    for (const char* name : {"x1", "g1"}) {
        std::vector<uint8_t> e = sim::vpdContents(name);
        uint32_t half = std::string(name) == "x1" ? 256 : 128;
        size_t rv = 0;
        for (size_t i = 0; i + 1 < half; ++i)
            if (e[i] == 'R' && e[i + 1] == 'V') rv = i;
        ASSERT_NE(rv, 0u) << name;
        EXPECT_EQ(rv + 3 + e[rv + 2], half) << name;  // RV reaches the middle
        uint8_t sum = 0;
        for (size_t i = 0; i <= rv + 3; ++i) sum = uint8_t(sum + e[i]);
        EXPECT_EQ(sum, 0) << name;
    }
}

TEST_F(ConfigSpace, VpdWriteStoresADword) {
    write(kG1, 0x54, 4, 0x44434241);
    write(kG1, 0x52, 2, 0x8000 | 0xC0);
    EXPECT_EQ(read(kG1, 0x52, 2) & 0x8000, 0u) << "flag not cleared after the write";
    std::vector<uint8_t> e = sim::vpdContents("g1");
    EXPECT_EQ(std::string(e.begin() + 0xC0, e.begin() + 0xC4), "ABCD");
    EXPECT_EQ(vpdRead(kG1, 0xC0), 0x44434241u);
}

TEST_F(ConfigSpace, VpdTransferStartsWithTheFlagByte) {
    uint32_t first = vpdRead(kG1, 0);
    write(kG1, 0x54, 4, 0);
    write(kG1, 0x52, 1, 0x04);  // the low address byte alone starts nothing
    EXPECT_EQ(read(kG1, 0x54, 4), 0u);
    EXPECT_EQ(sim::vpdContents("g1")[0], 0x82) << "a write was started";
    EXPECT_EQ(vpdRead(kG1, 0), first);
}

}  // namespace

namespace {

// A hung EEPROM completes no transfer: the flag keeps what software wrote,
// the data register keeps its old value and the EEPROM is not written; once
// the fault is gone the capability works again.
TEST_F(ConfigSpace, AStuckVpdEepromNeverFlipsTheFlag) {
    const uint32_t first = vpdRead(kG1, 0);
    const std::vector<uint8_t> before = sim::vpdContents("g1");
    sim::setFault("g1.vpd.stuck", 1);
    write(kG1, 0x52, 2, 0x0004);
    EXPECT_EQ(read(kG1, 0x52, 2), 0x0004u) << "a read completed";
    EXPECT_EQ(read(kG1, 0x54, 4), first) << "data arrived";
    write(kG1, 0x54, 4, 0x44434241);
    write(kG1, 0x52, 2, 0x8000 | 0xC0);
    EXPECT_EQ(read(kG1, 0x52, 2), 0x80C0u) << "a write completed";
    EXPECT_EQ(sim::vpdContents("g1"), before);
    sim::clearFault("g1.vpd.stuck");
    EXPECT_EQ(vpdRead(kG1, 0), first);
}

}  // namespace

namespace {

// Bits 24-31 of configuration dword 0x44 protect the EEPROM's first (bits x
// 128) bytes: at power-on the read-only half of the board's image. A write
// there completes but keeps the old bytes; faults break the protection or a
// single cell.
struct ProtectCase {
    const char* what;
    Fn fn;
    const char* adapter;
    const char* fault;
    int64_t faultValue;
    int protectBits;  // written to bits 24-31 first; -1 leaves the power-on value
    uint32_t address;
    bool takes[4];  // each byte of the dword
};
void PrintTo(const ProtectCase& c, std::ostream* os) { *os << c.what; }

const ProtectCase kProtect[] = {
    {"the read only half of g1 is protected", kG1, "g1", nullptr, 0, -1, 0x7C, {false, false, false, false}},
    {"its read write half is not", kG1, "g1", nullptr, 0, -1, 0x80, {true, true, true, true}},
    {"x1 protects the first 256 bytes of its 512", kX1, "x1", nullptr, 0, -1, 0xFC, {false, false, false, false}},
    {"and writes from 256 on", kX1, "x1", nullptr, 0, -1, 0x100, {true, true, true, true}},
    {"no protection with the bits cleared", kG1, "g1", nullptr, 0, 0, 0x00, {true, true, true, true}},
    {"the protected size follows the bits", kG1, "g1", nullptr, 0, 2, 0xC0, {false, false, false, false}},
    {"an EEPROM that ignores the protection", kG1, "g1", "g1.vpd.no-protect", 1, -1, 0x10, {true, true, true, true}},
    {"a weak cell keeps its old byte", kG1, "g1", "g1.vpd.cell", 0xC2, -1, 0xC0, {true, true, false, true}},
};

class VpdProtection : public ConfigSpace, public ::testing::WithParamInterface<ProtectCase> {};

TEST_P(VpdProtection, WritesKeepTheProtectedBytes) {
    const ProtectCase& c = GetParam();
    if (c.protectBits >= 0) write(c.fn, 0x47, 1, uint32_t(c.protectBits));
    if (c.fault) sim::setFault(c.fault, c.faultValue);
    const std::vector<uint8_t> before = sim::vpdContents(c.adapter);
    write(c.fn, 0x54, 4, 0xA5A5A5A5u ^ simtest::u32At(before, c.address));  // every byte changes
    write(c.fn, 0x52, 2, 0x8000 | c.address);
    EXPECT_EQ(read(c.fn, 0x52, 2) & 0x8000, 0u) << "the write completes either way";
    const std::vector<uint8_t> after = sim::vpdContents(c.adapter);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(after[c.address + i] != before[c.address + i], c.takes[i]) << "byte " << i;
    sim::clearFaults();
}

INSTANTIATE_TEST_SUITE_P(Cases, VpdProtection, ::testing::ValuesIn(kProtect),
                         [](const ::testing::TestParamInfo<ProtectCase>& i) { return simtest::caseName(i.param.what); });

}  // namespace

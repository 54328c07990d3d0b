// The VPD exports on healthy boards: the names and values of the image as the
// board carries it, on configuration cycles and through the register
// window's mirror; changes of the read-write half that keep the structure
// whole and stay in the EEPROM across a restart of the machine; what may not
// be changed; buffers that are too short.
#include <cstring>
#include <string>

#include "engine/hardware/hxvpd.h"
#include "engine/probeengine.h"
#include "enginetest.h"
#include "sim/sim.h"
#include "sim/vpd.h"
#include "vpdtest.h"

namespace {

using vpdtest::Board;
using vpdtest::kE1;
using vpdtest::kG1;
using vpdtest::kN1;
using vpdtest::kX1;
using vpdtest::Vpd;

std::string readKey(const char* keyword, int32_t* status = nullptr) {
    char buf[256];
    int32_t len = sizeof buf;
    int32_t r = HxDgVpdRead(keyword, buf, &len);
    if (status) *status = r;
    return r == HXDG_EVERYTHING_OK ? std::string(buf, size_t(len > 0 ? len - 1 : 0)) : "<" + std::to_string(r) + ">";
}

std::string keys(uint32_t* count) {
    char buf[256];
    int32_t len = sizeof buf;
    int32_t r = HxDgVpdKeys(buf, &len, count);
    return r == HXDG_EVERYTHING_OK ? std::string(buf, size_t(len)) : "<" + std::to_string(r) + ">";
}

// The image as the layer would read it afresh from the EEPROM is whole.
void expectEepromWhole(HxDgAdapterContext* ctx) {
    uint8_t saved[sizeof ctx->VpdImage];
    std::memcpy(saved, ctx->VpdImage, sizeof saved);
    EXPECT_EQ(HxVpdInit(ctx, ctx), HXVPD_OK) << "the EEPROM no longer holds a valid image";
    EXPECT_EQ(std::memcmp(saved, ctx->VpdImage, ctx->VpdBytesRead), 0) << "the image differs from the EEPROM";
}

uint32_t rwFree(HxDgAdapterContext* ctx) {
    uint32_t v = 0;
    std::memcpy(&v, HxVpdGetStatus(ctx, ctx) + 8, 4);
    return v;
}

struct BoardCase {
    const char* what;
    Board board;
    uint32_t cfgCycles;
    const char* name;
    const char* keys;
    uint32_t count;
    std::vector<std::pair<const char*, const char*>> values;
};
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.what; }

const BoardCase kBoards[] = {
    {"GmacByConfigCycles", kG1, 1, "Gigabit Test Adapter", "Name PN EC MN V9 V1 YA ", 7,
     {{"PN", "HX-1"}, {"EC", "Rev 2"}, {"MN", "1D5A"}, {"V9", "fixed"}, {"V1", "first"}, {"YA", "asset 7"}}},
    {"GmacByMirror", kG1, 0, "Gigabit Test Adapter", "Name PN EC MN V9 V1 YA ", 7,
     {{"PN", "HX-1"}, {"V1", "first"}, {"YA", "asset 7"}}},
    {"ExpressByMirror", kE1, 0, "Express Board", "Name PN V2 ", 3, {{"PN", "HX-6"}, {"V2", "e"}}},
    {"Xmac512ByConfigCycles", kX1, 1, "XMAC Fibre Board", "Name PN V1 ", 3, {{"PN", "HX-X"}, {"V1", "x"}}},
    {"Xmac512ByMirror", kX1, 0, "XMAC Fibre Board", "Name PN V1 ", 3, {{"PN", "HX-X"}, {"V1", "x"}}},
};

class VpdBoards : public Vpd, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(VpdBoards, KeysAndValuesAreTheBoards) {
    const BoardCase& c = GetParam();
    ASSERT_TRUE(select(c.board));
    EXPECT_STREQ(ctx->VpdName, c.name) << "identification names the adapter from its VPD";
    // A fresh image by the path of the case.
    ctx->VpdCfgCycles = c.cfgCycles;
    ctx->VpdStatus[2] = 0;
    uint32_t count = 0;
    EXPECT_EQ(keys(&count), c.keys);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ctx->VpdBytesRead, c.board.imageLength);
    EXPECT_EQ(readKey("Name"), c.name);
    for (const auto& [kw, value] : c.values) EXPECT_EQ(readKey(kw), value) << kw;
    int32_t status = 0;
    readKey("Q7", &status);
    EXPECT_EQ(status, HXDG_KEYWORD_NOT_FOUND);
    readKey("RV", &status);
    EXPECT_EQ(status, HXDG_EVERYTHING_OK) << "the end keywords are keywords too";
}

INSTANTIATE_TEST_SUITE_P(Boards, VpdBoards, ::testing::ValuesIn(kBoards),
                         [](const auto& p) { return std::string(p.param.what); });

// Replace (shorter and longer), add, delete: each lands in the EEPROM with
// the structure whole, and the machine's next start (a process of its own on
// the same state directory) finds it there.
class VpdChanges : public Vpd, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(VpdChanges, ReachTheEepromAndSurviveARestart) {
    ASSERT_TRUE(select(kG1));
    ctx->VpdCfgCycles = GetParam();
    const uint32_t free0 = rwFree(ctx);
    EXPECT_EQ(HxDgVpdWrite("V1", "second value"), HXDG_EVERYTHING_OK);
    EXPECT_EQ(rwFree(ctx), free0 - 7);
    EXPECT_EQ(HxDgVpdWrite("YA", "a"), HXDG_EVERYTHING_OK);
    EXPECT_EQ(HxDgVpdWrite("VZ", "added"), HXDG_EVERYTHING_OK);
    EXPECT_EQ(HxDgVpdDelete("V1"), HXDG_EVERYTHING_OK);
    EXPECT_EQ(rwFree(ctx), free0 - 7 + 6 - 8 + 15);
    expectEepromWhole(ctx);
    const std::vector<uint8_t> bytes = sim::vpdContents("g1");
    const std::string eeprom(bytes.begin(), bytes.end());
    EXPECT_NE(eeprom.find(std::string("YA\x01" "aVZ\x05" "addedRW", 14)), std::string::npos);
    deselect();
    stop();
    EXPECT_EQ(enginetest::runAlone("Vpd.DISABLED_AfterTheRestart"), 0) << "the changes are not there after the restart";
}

INSTANTIATE_TEST_SUITE_P(Paths, VpdChanges, ::testing::Values(1u, 0u),
                         [](const auto& p) { return p.param ? "ConfigCycles" : "Mirror"; });

// The second half of the test above, in the process of the restarted machine.
TEST_F(Vpd, DISABLED_AfterTheRestart) {
    ASSERT_TRUE(select(kG1));
    uint32_t count = 0;
    EXPECT_EQ(keys(&count), "Name PN EC MN V9 YA VZ ");
    EXPECT_EQ(readKey("YA"), "a");
    EXPECT_EQ(readKey("VZ"), "added");
    EXPECT_EQ(readKey("V1"), "<19>");
    EXPECT_EQ(readKey("PN"), "HX-1") << "the read-only half is untouched";
}

struct RefusedCase {
    const char* what;
    bool del;
    const char* keyword;
    const char* value;
    int32_t status;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.what; }

const RefusedCase kRefused[] = {
    {"WriteOfAReadOnlyName", false, "PN", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"WriteOfAVendorKeywordOfTheReadOnlyHalf", false, "V9", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"WriteOfLowerCase", false, "v1", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"WriteOfASecondLowerCase", false, "Vz", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"WriteOfOneCharacter", false, "V", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"WriteOfThreeCharacters", false, "V12", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"WriteOfRW", false, "RW", "x", HXDG_WRITE_KEYWORD_FAILED},
    {"DeleteOfAReadOnlyKeyword", true, "PN", nullptr, HXDG_WRITE_KEYWORD_FAILED},
    {"DeleteOfRV", true, "RV", nullptr, HXDG_WRITE_KEYWORD_FAILED},
    {"DeleteOfRW", true, "RW", nullptr, HXDG_WRITE_KEYWORD_FAILED},
    {"DeleteOfTheName", true, "Name", nullptr, HXDG_WRITE_KEYWORD_FAILED},
    {"DeleteOfAnAbsentKeyword", true, "V5", nullptr, HXDG_KEYWORD_NOT_FOUND},
};

class VpdRefused : public Vpd, public ::testing::WithParamInterface<RefusedCase> {};

// Nothing reaches the EEPROM, and the image keeps what it had.
TEST_P(VpdRefused, LeavesTheEepromAsItWas) {
    const RefusedCase& c = GetParam();
    ASSERT_TRUE(select(kG1));
    const std::vector<uint8_t> before = sim::vpdContents("g1");
    EXPECT_EQ(c.del ? HxDgVpdDelete(c.keyword) : HxDgVpdWrite(c.keyword, c.value), c.status);
    EXPECT_EQ(sim::vpdContents("g1"), before);
    EXPECT_EQ(readKey("PN"), "HX-1");
    EXPECT_EQ(readKey("V9"), "fixed");
    EXPECT_EQ(readKey("V1"), "first");
}

// A value cut to 50 characters is reported as cut and is kept as cut: the
// EEPROM holds what the image shows, also for the next selection.
TEST_F(Vpd, ACutValueReachesTheEepromAsTheImageHoldsIt) {
    const std::string sixty = "123456789012345678901234567890123456789012345678901234567890";
    ASSERT_TRUE(select(kG1));
    EXPECT_EQ(HxDgVpdWrite("V1", sixty.c_str()), HXDG_VPD_BUFFER_OVERFLOW);
    EXPECT_EQ(readKey("V1"), sixty.substr(0, 50));
    EXPECT_EQ(sim::vpdKeyword(sim::vpdContents("g1"), "V1"), sixty.substr(0, 50));
    deselect();
    ASSERT_TRUE(select(kG1));
    EXPECT_EQ(readKey("V1"), sixty.substr(0, 50));
    EXPECT_EQ(readKey("PN"), "HX-1");
}

INSTANTIATE_TEST_SUITE_P(Cases, VpdRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& p) { return std::string(p.param.what); });

// The room of the read-write half: a value that does not fit is cut to the
// room left when at least four characters fit, else refused.
struct RoomCase {
    const char* what;
    size_t filler;  // characters of V1, which leave 118 - filler free bytes
    size_t added;
    int status;
    size_t stored;
};
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.what; }

const RoomCase kRoom[] = {
    {"SixFreeRefuses", 112, 20, HXVPD_FULL, 0},
    {"TenFreeCutsToSeven", 108, 20, HXVPD_SHORTENED, 7},
    {"ExactFitLeavesNoFreeByte", 108, 7, HXVPD_OK, 7},
    {"SevenFreeStoresFour", 111, 20, HXVPD_SHORTENED, 4},
    {"PlentyOfRoom", 10, 20, HXVPD_OK, 20},
};

class VpdRoom : public Vpd, public ::testing::WithParamInterface<RoomCase> {
protected:
    void SetUp() override {}
};

TEST_P(VpdRoom, ValueFitsTheFreeBytes) {
    const RoomCase& c = GetParam();
    std::string m = vpdtest::kMachine;
    const std::string described = "\"V1\": \"first\", \"YA\": \"asset 7\"";
    m.replace(m.find(described), described.size(), "\"V1\": \"" + std::string(c.filler, 'f') + "\"");
    start(m);
    ASSERT_TRUE(select(kG1));
    ASSERT_EQ(rwFree(ctx), 118 - c.filler);
    const std::string value(c.added, 'a');
    EXPECT_EQ(HxVpdWrite(ctx, ctx, "VZ", value.c_str()), c.status);
    char buf[64];
    int32_t len = sizeof buf;
    const int found = HxVpdRead(ctx, ctx, "VZ", buf, &len);
    if (c.status == HXVPD_FULL) {
        EXPECT_EQ(found, HXVPD_NOT_FOUND);
        EXPECT_EQ(rwFree(ctx), 118 - c.filler);
        return;
    }
    ASSERT_EQ(found, HXVPD_OK);
    EXPECT_EQ(std::string(buf), value.substr(0, c.stored));
    EXPECT_EQ(rwFree(ctx), 118 - c.filler - 3 - c.stored);
    ASSERT_EQ(HxVpdWriteBack(ctx, ctx), HXVPD_OK);
    expectEepromWhole(ctx);
}

INSTANTIATE_TEST_SUITE_P(Cases, VpdRoom, ::testing::ValuesIn(kRoom),
                         [](const auto& p) { return std::string(p.param.what); });

// The read-only area changed in the image: RV moves and its checksum is made
// again, so that the half written to the EEPROM reads back as a valid image.
struct RoCase {
    const char* what;
    const char* keyword;
    const char* value;
    HxVpdMode mode;
    const char* keys;
    int status;
};
void PrintTo(const RoCase& c, std::ostream* os) { *os << c.what; }

const RoCase kRoCases[] = {
    {"Add", "SN", "0042", HXVPD_ADD, "Name PN EC MN V9 SN V1 YA ", HXVPD_OK},
    {"ReplaceLonger", "PN", "HX-1000", HXVPD_REPLACE, "Name PN EC MN V9 V1 YA ", HXVPD_OK},
    {"ReplaceShorter", "EC", "3", HXVPD_REPLACE, "Name PN EC MN V9 V1 YA ", HXVPD_OK},
    {"ReplaceOfAReadWriteKeyword", "V1", "x", HXVPD_REPLACE, "Name PN EC MN V9 V1 YA ", HXVPD_NOT_ALLOWED},
    {"TheEndKeyword", "RV", "x", HXVPD_ADD, "Name PN EC MN V9 V1 YA ", HXVPD_NOT_ALLOWED},
};

class VpdReadOnlyArea : public Vpd, public ::testing::WithParamInterface<RoCase> {};

TEST_P(VpdReadOnlyArea, KeepsItsChecksum) {
    const RoCase& c = GetParam();
    ASSERT_TRUE(select(kG1));
    uint32_t roFree = 0;
    std::memcpy(&roFree, HxVpdGetStatus(ctx, ctx) + 4, 4);
    const std::string old = readKey(c.keyword);
    EXPECT_EQ(HxVpdSetKey(ctx, c.keyword, c.value, uint32_t(std::strlen(c.value)), HXVPD_AREA_READ_ONLY, c.mode),
              c.status);
    // The read-only half is written as the board's programming does it,
    // with the write protection (configuration 0x44 bits 24-31) lifted.
    uint8_t unprotected = 0;
    ASSERT_TRUE(sim::configWrite(0, kG1.device, 0, 0x47, &unprotected, 1));
    ASSERT_EQ(HxVpdWriteBlock(ctx, ctx, ctx->VpdImage, 0, 128), 128u);
    ctx->VpdStatus[2] = 0;
    uint32_t count = 0;
    EXPECT_EQ(keys(&count), c.keys) << "the EEPROM does not hold a valid image";
    EXPECT_EQ(readKey(c.keyword), c.status == HXVPD_OK ? c.value : old);
    uint32_t now = 0;
    std::memcpy(&now, HxVpdGetStatus(ctx, ctx) + 4, 4);
    // An added entry takes its header and value; a replaced one the change of its value.
    const int32_t before = c.mode == HXVPD_ADD ? -3 : int32_t(old.size());
    const int32_t grown = c.status != HXVPD_OK ? 0 : int32_t(std::strlen(c.value)) - before;
    EXPECT_EQ(int32_t(now), int32_t(roFree) - grown) << "reserved bytes of RV";
}

INSTANTIATE_TEST_SUITE_P(Cases, VpdReadOnlyArea, ::testing::ValuesIn(kRoCases),
                         [](const auto& p) { return std::string(p.param.what); });

struct KeysCase {
    int32_t length;
    int32_t status;
    int32_t used;
    uint32_t count;
    const char* text;
};

TEST_F(Vpd, KeysStopWhereTheBufferEnds) {
    ASSERT_TRUE(select(kG1));
    const KeysCase cases[] = {
        {0, HXDG_VPD_BUFFER_OVERFLOW, 0, 0, ""},
        {4, HXDG_VPD_BUFFER_OVERFLOW, 0, 0, ""},
        {10, HXDG_VPD_BUFFER_OVERFLOW, 8, 2, "Name\0PN\0"},
        {22, HXDG_VPD_BUFFER_OVERFLOW, 20, 6, "Name\0PN\0EC\0MN\0V9\0V1\0"},
        {23, HXDG_EVERYTHING_OK, 23, 7, "Name PN EC MN V9 V1 YA "},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.length);
        char buf[32];
        std::memset(buf, 'x', sizeof buf);
        int32_t len = c.length;
        uint32_t count = 99;
        EXPECT_EQ(HxDgVpdKeys(buf, &len, &count), c.status);
        EXPECT_EQ(len, c.used);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(std::string(buf, size_t(c.used)), std::string(c.text, size_t(c.used)));
        EXPECT_EQ(buf[c.length > 0 ? c.length : 0], 'x') << "written past the buffer";
    }
}

TEST_F(Vpd, ReadCutsTheValueToTheBuffer) {
    ASSERT_TRUE(select(kG1));
    struct Case {
        int32_t length;
        int32_t used;
        const char* text;
    };
    const Case cases[] = {{0, 0, ""}, {1, 1, ""}, {3, 3, "HX"}, {5, 5, "HX-1"}, {40, 5, "HX-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        char buf[48];
        std::memset(buf, 'x', sizeof buf);
        int32_t len = c.length;
        EXPECT_EQ(HxDgVpdRead("PN", buf, &len), HXDG_EVERYTHING_OK);
        EXPECT_EQ(len, c.used);
        if (c.used > 0) {
            EXPECT_STREQ(buf, c.text);
        }
        EXPECT_EQ(buf[c.used], 'x') << "written past the value";
    }
    char buf[8];
    int32_t len = sizeof buf;
    EXPECT_EQ(HxDgVpdRead("Q7", buf, &len), HXDG_KEYWORD_NOT_FOUND);
    EXPECT_EQ(len, 0);
}

TEST_F(Vpd, NullArgumentsAreRefused) {
    ASSERT_TRUE(select(kG1));
    char buf[8];
    int32_t len = sizeof buf;
    uint32_t count = 0;
    EXPECT_EQ(HxDgVpdRead(nullptr, buf, &len), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdRead("PN", nullptr, &len), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdRead("PN", buf, nullptr), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdKeys(nullptr, &len, &count), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdKeys(buf, nullptr, &count), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdKeys(buf, &len, nullptr), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdWrite(nullptr, "x"), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdWrite("V1", nullptr), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgVpdDelete(nullptr), HXDG_NULL_POINTER);
}

// Without a selected adapter there is no image to read.
TEST_F(Vpd, NoSelectedAdapterHasNoImage) {
    char buf[8];
    int32_t len = sizeof buf;
    EXPECT_EQ(HxDgVpdRead("PN", buf, &len), HXDG_VPD_FATAL_ERROR);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(HxDgVpdWrite("V1", "x"), HXDG_VPD_FATAL_ERROR);
    ASSERT_TRUE(select(kG1));
    EXPECT_EQ(readKey("PN"), "HX-1");
    deselect();
    EXPECT_EQ(HxDgVpdDelete("V1"), HXDG_VPD_FATAL_ERROR) << "the image of an adapter given back";
}

// A board whose name identification does not read: the image is still read
// afresh from its own EEPROM, never the one of the adapter selected before.
TEST_F(Vpd, TheNextAdapterNeverSeesTheImageOfThePreviousOne) {
    ASSERT_TRUE(select(kG1));
    EXPECT_EQ(readKey("PN"), "HX-1");
    deselect();
    ASSERT_TRUE(select(kN1));
    EXPECT_STREQ(ctx->VpdName, "Unknown Adapter");
    EXPECT_EQ(readKey("PN"), "HX-N");
    EXPECT_EQ(readKey("V1"), "<19>");
}

}  // namespace

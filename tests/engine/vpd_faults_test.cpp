// The VPD layer on EEPROMs that are not whole: contents in the wrong
// format, a wrong checksum, an EEPROM that never answers; and the transfers'
// bounds at the EEPROM's end. A bad image is an answer (VPD_FATAL_ERROR),
// never a read or write outside the image, and nothing is written back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "engine/frame/hxdglist.h"
#include "engine/hardware/hxvpd.h"
#include "engine/probeengine.h"
#include "platform/clock.h"
#include "sim/sim.h"
#include "vpdtest.h"

namespace {

using vpdtest::kG1;
using vpdtest::Vpd;

using Image = std::vector<uint8_t>;
constexpr uint32_t kHalf = 128;  // g1's image is 256 bytes

// Where a keyword's entry starts in g1's image as described.
uint32_t entryOf(const Image& e, const char* kw) {
    for (uint32_t i = 0; i + 1 < 256; ++i)
        if (e[i] == uint8_t(kw[0]) && e[i + 1] == uint8_t(kw[1])) return i;
    ADD_FAILURE() << kw << " not in the image";
    return 0;
}

struct BadCase {
    const char* what;
    std::function<void(Image&)> spoil;
    bool reseal;  // the checksum made right again, so only the structure is wrong
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

const BadCase kBad[] = {
    {"ChecksumOffByOne", [](Image& e) { e[vpdtest::rvDataOf(e, kHalf)] += 1; }, false},
    {"ReservedByteChanged", [](Image& e) { e[vpdtest::rvDataOf(e, kHalf) - 4] ^= 0x20; }, false},
    {"NoIdentifierTag", [](Image& e) { e[0] = 0x90; }, true},
    {"IdentifierLengthPastTheImage", [](Image& e) { e[1] = e[2] = 0xFF; }, true},
    {"IdentifierLengthIntoTheKeywords", [](Image& e) { e[1] = uint8_t(e[1] + 4); }, true},
    {"ReadOnlyTagWrong", [](Image& e) { e[3 + e[1]] = 0x91; }, true},
    {"RVMissing", [](Image& e) { e[entryOf(e, "RV")] = 'X'; }, true},
    {"RVPastTheMiddle", [](Image& e) { e[entryOf(e, "RV") + 2] += 1; }, true},
    {"RVWithoutChecksumByte", [](Image& e) { e[entryOf(e, "RV") + 2] = 0; }, false},
    {"KeywordLengthPastTheImage", [](Image& e) { e[entryOf(e, "PN") + 2] = 0xFF; }, true},
    {"ReadWriteTagWrong", [](Image& e) { e[kHalf] = 0x90; }, false},
    {"RWMissing", [](Image& e) { e[entryOf(e, "RW")] = 'X'; }, false},
    {"RWLengthPastTheEnd", [](Image& e) { e[entryOf(e, "RW") + 2] = 0xFF; }, false},
    {"RWValueLengthPastTheImage", [](Image& e) { e[entryOf(e, "YA") + 2] = 0xF0; }, false},
    {"EndTagMissing", [](Image& e) { e[255] = 0x00; }, false},
    {"TruncatedAfterTheFirstKeywords", [](Image& e) { std::fill(e.begin() + 40, e.end(), 0xFF); }, false},
    {"Erased", [](Image& e) { std::fill(e.begin(), e.end(), 0xFF); }, false},
    {"AllZero", [](Image& e) { std::fill(e.begin(), e.end(), 0x00); }, false},
};

// The machine boots; the engine starts once the EEPROM is planted.
class VpdPlanted : public Vpd {
protected:
    void SetUp() override { boot(); }
};
class VpdBadImage : public VpdPlanted, public ::testing::WithParamInterface<BadCase> {};

TEST_P(VpdBadImage, IsAnErrorForEveryOperation) {
    const BadCase& c = GetParam();
    Image e = sim::vpdContents("g1");
    const uint32_t rvData = vpdtest::rvDataOf(e, kHalf);
    c.spoil(e);
    if (c.reseal) vpdtest::reseal(e, rvData);
    plant(kG1, e);
    ASSERT_EQ(sim::vpdContents("g1"), e);
    ASSERT_TRUE(select(kG1)) << "a bad VPD does not stop the selection";
    EXPECT_STREQ(ctx->VpdName, "Unknown Adapter");
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    int32_t len = sizeof buf;
    uint32_t count = 9;
    EXPECT_EQ(HxDgVpdKeys(buf, &len, &count), HXDG_VPD_FATAL_ERROR);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(count, 0u);
    for (const char* kw : {"Name", "PN", "V1"}) {
        len = sizeof buf;
        EXPECT_EQ(HxDgVpdRead(kw, buf, &len), HXDG_VPD_FATAL_ERROR) << kw;
        EXPECT_EQ(len, 0) << kw;
    }
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(HxDgVpdWrite("V1", "changed"), HXDG_VPD_FATAL_ERROR);
    EXPECT_EQ(HxDgVpdWrite("VZ", "added"), HXDG_VPD_FATAL_ERROR);
    EXPECT_EQ(HxDgVpdDelete("V1"), HXDG_VPD_FATAL_ERROR);
    EXPECT_EQ(HxDgVpdDelete("YA"), HXDG_VPD_FATAL_ERROR);
    EXPECT_EQ(HxVpdGetStatus(ctx, ctx)[2] & 1, 0) << "the image is not valid";
    EXPECT_EQ(sim::vpdContents("g1"), e) << "something was written back";
}

INSTANTIATE_TEST_SUITE_P(Images, VpdBadImage, ::testing::ValuesIn(kBad),
                         [](const auto& p) { return std::string(p.param.what); });

// The fixture's spoiling is what makes the cases fail: the same image planted
// unchanged (and resealed) is read.
TEST_F(VpdPlanted, ASoundImageIsRead) {
    Image e = sim::vpdContents("g1");
    e[entryOf(e, "PN") + 3] = 'Q';
    vpdtest::reseal(e, vpdtest::rvDataOf(e, kHalf));
    plant(kG1, e);
    ASSERT_TRUE(select(kG1));
    EXPECT_STREQ(ctx->VpdName, "Gigabit Test Adapter");
    char buf[16];
    int32_t len = sizeof buf;
    EXPECT_EQ(HxDgVpdRead("PN", buf, &len), HXDG_EVERYTHING_OK);
    EXPECT_STREQ(buf, "QX-1");
}

// An EEPROM that never answers: every wait ends on the engine clock after
// its second, in fast time, and the EEPROM keeps its contents. Once it
// answers again the image is read afresh.
TEST_F(Vpd, AStuckFlagEndsEachWaitAfterASecond) {
    ASSERT_TRUE(select(kG1));
    const Image before = sim::vpdContents("g1");
    sim::setFault("g1.vpd.stuck", 1);
    struct Case {
        const char* what;
        std::function<int32_t()> op;
        int32_t status;
    };
    const Case cases[] = {
        {"write back", [] { return HxDgVpdWrite("V1", "changed"); }, HXDG_VPD_WRITE_TIMEOUT},
        {"delete's write back", [] { return HxDgVpdDelete("YA"); }, HXDG_VPD_WRITE_TIMEOUT},
        {"image read",
         [this] {
             ctx->VpdStatus[2] = 0;
             char buf[8];
             int32_t len = sizeof buf;
             return HxDgVpdRead("PN", buf, &len);
         },
         HXDG_VPD_FATAL_ERROR},
    };
    for (const Case& c : cases) {
        const uint64_t t0 = plat::clockNowUs();
        EXPECT_EQ(c.op(), c.status) << c.what;
        const uint64_t spent = plat::clockNowUs() - t0;
        EXPECT_GE(spent, 1000000u) << c.what << ": the wait ended before its second";
        EXPECT_LT(spent, 1500000u) << c.what << ": more than one wait, or a longer one";
    }
    uint8_t buf[8];
    EXPECT_EQ(HxVpdReadBlock(ctx, ctx, buf, 0, 8), 0u);
    EXPECT_EQ(HxVpdWriteBlock(ctx, ctx, buf, kHalf, 8), 0u);
    EXPECT_EQ(sim::vpdContents("g1"), before);
    // The listing's own short wait: eleven looks at the flag, a millisecond apart.
    char name[64];
    const uint64_t t0 = plat::clockNowUs();
    EXPECT_EQ(HxDgReadVpdName(0, 2, name, sizeof name), -1);
    EXPECT_EQ(name[0], '\0');
    EXPECT_LT(plat::clockNowUs() - t0, 100000u);
    sim::clearFault("g1.vpd.stuck");
    char value[16];
    int32_t len = sizeof value;
    EXPECT_EQ(HxDgVpdRead("V1", value, &len), HXDG_EVERYTHING_OK);
    EXPECT_STREQ(value, "first");
}

// A change the EEPROM cannot keep (its file in the state directory cannot be
// replaced) is an error, not a success with nothing kept; once the file can
// be written again the next change lands there.
TEST_F(Vpd, AChangeThatCannotBeKeptIsAnError) {
    ASSERT_TRUE(select(kG1));
    const std::string file = sim::stateDir() + "/vpd-g1.bin";
    std::remove(file.c_str());
    ASSERT_EQ(mkdir(file.c_str(), 0700), 0) << "a directory where the EEPROM's file goes: the rename fails";
    EXPECT_EQ(HxDgVpdWrite("V1", "changed"), HXDG_VPD_WRITE_TIMEOUT);
    EXPECT_EQ(HxDgVpdDelete("YA"), HXDG_VPD_WRITE_TIMEOUT);
    ASSERT_EQ(rmdir(file.c_str()), 0);
    EXPECT_EQ(HxDgVpdWrite("V1", "again"), HXDG_EVERYTHING_OK);
    std::ifstream in(file, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("again"), std::string::npos) << "the file holds the change";
}

// Transfers stop at the EEPROM's end; a write of part of a dword keeps the
// dword's other bytes.
TEST_F(Vpd, TransfersStayInsideTheEeprom) {
    ASSERT_TRUE(select(kG1));
    ASSERT_EQ(HxVpdGetStatus(ctx, ctx)[2] & 1, 1);
    ASSERT_EQ(ctx->VpdSize, 256u);
    const Image e = sim::vpdContents("g1");
    struct Case {
        uint32_t address, length, moved;
    };
    const Case cases[] = {
        {0, 0, 0}, {0, 8, 8}, {250, 4, 4}, {252, 4, 4}, {252, 8, 4}, {253, 4, 0}, {254, 4, 0}, {256, 4, 0},
        {0xFFFFFFF0u, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + "+" + std::to_string(c.length));
        uint8_t buf[16];
        std::memset(buf, 0xA5, sizeof buf);
        EXPECT_EQ(HxVpdReadBlock(ctx, ctx, buf, c.address, c.length), c.moved);
        if (c.moved) {
            EXPECT_EQ(std::memcmp(buf, e.data() + c.address, c.moved), 0);
        }
        EXPECT_EQ(buf[c.moved], 0xA5) << "read past what was transferred";
    }
    EXPECT_EQ(HxVpdReadDWord(ctx, ctx, 4), uint32_t(e[4] | e[5] << 8 | e[6] << 16 | uint32_t(e[7]) << 24));
    const uint8_t two[2] = {'a', 'b'};
    const uint32_t at = 250;  // the free bytes of RW
    EXPECT_EQ(HxVpdWriteBlock(ctx, ctx, two, at, 2), 2u);
    Image now = sim::vpdContents("g1");
    EXPECT_EQ(now[at], 'a');
    EXPECT_EQ(now[at + 1], 'b');
    now[at] = e[at];
    now[at + 1] = e[at + 1];
    EXPECT_EQ(now, e) << "bytes beside the two written changed";
    EXPECT_EQ(HxVpdWriteBlock(ctx, ctx, two, 254, 2), 0u) << "a write past size - 4";
}

}  // namespace

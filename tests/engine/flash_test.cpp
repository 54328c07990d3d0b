// The flash PROM: detection per family, the save, load and erase exports
// against the persisted contents, test 801, the faults and refused input.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/hxflash.h"
#include "enginetest.h"
#include "flashtest.h"
#include "sim/sim.h"
#include "tests/common/teststate.h"

using namespace flashtest;

namespace {

const Board& kP1 = board("p1");
const Board& kS1 = board("s1");

std::vector<const Board*> withFlash() {
    std::vector<const Board*> v;
    for (size_t i = 0; i < kBoardCount; ++i)
        if (kBoards[i].size) v.push_back(&kBoards[i]);
    return v;
}

// What the state directory holds for the board: what a restart would find.
std::vector<uint8_t> stateFile(const Board& b) {
    std::ifstream in(nptest::stateDir() + "/flash-" + b.adapter + ".bin", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string nameOf(const ::testing::TestParamInfo<const Board*>& p) { return p.param->adapter; }

}  // namespace

class FlashBoards : public Flash, public ::testing::WithParamInterface<const Board*> {};

// Each family finds its part, takes its geometry and shows it in the list.
TEST_F(Flash, DetectionFindsEachFamilysPart) {
    for (size_t i = 0; i < kBoardCount; ++i) {
        const Board& b = kBoards[i];
        ASSERT_TRUE(select(b)) << b.adapter;
        EXPECT_EQ(selected_->FlashPresent, b.size ? 1 : 0) << b.adapter;
        ctx->Callbacks = callbacks;
        EXPECT_EQ(HxDgFlashInit(ctx), b.size ? 0 : 1) << b.adapter;
        EXPECT_EQ(g_HxFlash.type, b.type) << b.adapter;
        if (b.size) {
            EXPECT_EQ(HxFlashSize(), b.size) << b.adapter;
        }
    }
    EXPECT_NE(enginetest::g_printed.find("FLASH-Device: 'AMD' (01) 'Am29F010' (20)"), std::string::npos);
    EXPECT_NE(enginetest::g_printed.find("Flash Device M25P10 found"), std::string::npos);
    EXPECT_NE(enginetest::g_printed.find("Flash EEPROM not found\n"), std::string::npos);
    EXPECT_NE(enginetest::g_printed.find("\nNo SPI flash found !\n"), std::string::npos);
}

TEST_P(FlashBoards, SaveGivesThePersistedImage) {
    const Board& b = *GetParam();
    const std::vector<uint8_t> planted = imageOf(b.device, b.size);
    plant(b, planted);
    ASSERT_TRUE(select(b));
    EXPECT_EQ(save(), planted);
}

TEST_P(FlashBoards, LoadThenSaveRoundTripsAndSurvivesARestart) {
    const Board& b = *GetParam();
    ASSERT_TRUE(select(b));
    const std::vector<uint8_t> image = imageOf(100 + b.device, b.size);
    std::vector<int> progress;
    static std::vector<int>* seen;
    seen = &progress;
    callbacks.Progress = [](int percent) { seen->push_back(percent); };
    ASSERT_EQ(load(image), HXDG_EVERYTHING_OK) << enginetest::g_printed;
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(save(), image);
    stop();
    EXPECT_EQ(enginetest::runAlone(std::string("Boards/FlashBoards.DISABLED_AfterTheRestart/") + b.adapter), 0);
}

// The second half of the test above, in the process of the restarted machine.
TEST_P(FlashBoards, DISABLED_AfterTheRestart) {
    const Board& b = *GetParam();
    ASSERT_TRUE(select(b));
    EXPECT_EQ(save(), imageOf(100 + b.device, b.size));
}

TEST_P(FlashBoards, EraseLeavesEveryByteAtFF) {
    const Board& b = *GetParam();
    plant(b, imageOf(b.device, b.size));
    ASSERT_TRUE(select(b));
    ASSERT_EQ(HxDgEraseFProm(&callbacks), HXDG_EVERYTHING_OK);
    EXPECT_EQ(stateFile(b), std::vector<uint8_t>(b.size, 0xFF)) << "an erase is kept without a read after it";
    EXPECT_EQ(save(), std::vector<uint8_t>(b.size, 0xFF));
}

// A short image rewrites the start; the rest keeps what the flash held.
TEST_P(FlashBoards, ShortImageKeepsTheRest) {
    const Board& b = *GetParam();
    std::vector<uint8_t> expected = imageOf(b.device, b.size);
    plant(b, expected);
    ASSERT_TRUE(select(b));
    const std::vector<uint8_t> head(0x1000, 0x5A);
    ASSERT_EQ(load(head), HXDG_EVERYTHING_OK);
    std::memcpy(expected.data(), head.data(), head.size());
    EXPECT_EQ(save(), expected);
}

// Test 801 writes a pattern and puts the former contents back.
TEST_P(FlashBoards, Test801PassesAndRestoresTheContents) {
    const Board& b = *GetParam();
    const std::vector<uint8_t> planted = imageOf(b.device, b.size);
    plant(b, planted);
    ASSERT_TRUE(select(b));
    ctx->Callbacks = callbacks;
    EXPECT_EQ(HxDgFlashPromTest(ctx), 0) << enginetest::g_printed;
    EXPECT_NE(enginetest::g_printed.find(" o.k.\n"), std::string::npos);
    EXPECT_EQ(save(), planted);
}

INSTANTIATE_TEST_SUITE_P(Boards, FlashBoards, ::testing::ValuesIn(withFlash()), nameOf);

// The sectors a range touches are erased, the others keep their contents;
// a range beyond the part changes nothing.
TEST_F(Flash, SpiEraseTakesTheSectorsOfItsRange) {
    const Board& b = board("s4");  // four sectors of 0x8000
    std::vector<uint8_t> expected = imageOf(b.device, b.size);
    plant(b, expected);
    ASSERT_TRUE(select(b));
    ctx->Callbacks = callbacks;
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    EXPECT_EQ(HxSpiErase(0x18000, 0x8001), 1);
    EXPECT_EQ(HxSpiErase(0x20000, 4), 1);
    EXPECT_EQ(HxSpiErase(0x3000, 0), 0);
    EXPECT_EQ(save(), expected) << "nothing erased";
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    EXPECT_EQ(HxSpiErase(0x8001, 0x8000), 0) << "touches sectors 1 and 2";
    std::fill(expected.begin() + 0x8000, expected.begin() + 0x18000, 0xFF);
    EXPECT_EQ(save(), expected);
}

TEST_F(Flash, Test801OnTheChipWithoutFlashPassesThroughDispatch) {
    ASSERT_TRUE(select(board("n7")));
    const HxDgRunOptions options{0, 0};
    EXPECT_EQ(HxDgCoreDispatch(801, &options, &callbacks), 0);
    EXPECT_NE(enginetest::g_printed.find("\nAdapter has no Flash PROM!\n"), std::string::npos);
}

// Each fault gives its status through the exports and its error number in
// test 801, on the parallel and the SPI path; test 801 still restores.
struct FaultCase {
    const char* what;
    const char* adapter;
    const char* fault;
    int32_t loadStatus, eraseStatus;
    int testResult;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class FlashFaults : public Flash, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FlashFaults, GiveTheirStatusAndErrorNumber) {
    const FaultCase& c = GetParam();
    const Board& b = board(c.adapter);
    ASSERT_TRUE(select(b));
    const std::string fault = std::string(c.adapter) + ".flash." + c.fault;
    sim::setFault(fault, -1);
    EXPECT_EQ(load(imageOf(7, b.size)), c.loadStatus);
    EXPECT_EQ(HxDgEraseFProm(&callbacks), c.eraseStatus);
    // One failing operation: test 801's pattern pass fails, the restore works.
    sim::clearFaults();
    ASSERT_EQ(load(imageOf(8, b.size)), HXDG_EVERYTHING_OK);
    sim::setFault(fault, 1);
    ctx->Callbacks = callbacks;
    EXPECT_EQ(HxDgFlashPromTest(ctx), c.testResult);
    sim::clearFaults();
    EXPECT_EQ(save(), imageOf(8, b.size)) << "the contents are restored";
}

const FaultCase kFaults[] = {
    {"ParallelErase", "p1", "erase-fail", HXDG_FLASH_ERASE_FAILED, HXDG_FLASH_ERASE_FAILED, HXFLASH_ERASE_FAILED},
    {"ParallelProgram", "p1", "program-fail", HXDG_PROG_FLASH_FAILED, HXDG_EVERYTHING_OK, HXFLASH_PROGRAM_FAILED},
    {"SpiErase", "s1", "erase-fail", HXDG_FLASH_ERASE_FAILED, HXDG_FLASH_ERASE_FAILED, HXFLASH_ERASE_FAILED},
    {"SpiProgram", "s2", "program-fail", HXDG_PROG_FLASH_FAILED, HXDG_EVERYTHING_OK, HXFLASH_PROGRAM_FAILED},
    {"SpiDwordProgram", "s1", "program-fail", HXDG_PROG_FLASH_FAILED, HXDG_EVERYTHING_OK, HXFLASH_PROGRAM_FAILED},
};
INSTANTIATE_TEST_SUITE_P(Cases, FlashFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& p) { return std::string(p.param.what); });

// Refused before anything changes: the flash keeps its contents.
TEST_F(Flash, RefusesNullAndOversizedInput) {
    const std::vector<uint8_t> planted = imageOf(3, kP1.size);
    plant(kP1, planted);
    ASSERT_TRUE(select(kP1));
    std::vector<uint8_t> big(kP1.size + 1, 0);
    std::vector<uint8_t> huge(kHxFlashMaxImage + 1, 0);
    std::vector<uint8_t> buffer(kHxFlashMaxImage);
    uint32_t size = 99;
    EXPECT_EQ(HxDgLoadFProm(nullptr, 16, &callbacks), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgLoadFProm(big.data(), uint32_t(big.size()), &callbacks), HXDG_FPROM_ACCESS_FAILED);
    EXPECT_EQ(HxDgLoadFProm(huge.data(), uint32_t(huge.size()), &callbacks), HXDG_FPROM_ACCESS_FAILED);
    EXPECT_EQ(HxDgLoadFProm(big.data(), 16, nullptr), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgSaveFProm(buffer.data(), nullptr, &callbacks), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgSaveFProm(nullptr, &size, &callbacks), HXDG_NULL_POINTER);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(HxDgSaveFProm(buffer.data(), &size, nullptr), HXDG_NULL_POINTER);
    EXPECT_EQ(HxDgEraseFProm(nullptr), HXDG_NULL_POINTER);
    EXPECT_EQ(save(), planted);
}

// The exports take the caller's print and progress, but keep the test
// grid's cell callbacks.
TEST_F(Flash, ExportsKeepTheCellCallbacks) {
    ASSERT_TRUE(select(kS1));
    auto cell = [](int, int, HxDgMessageCode) { return 0; };
    ctx->Callbacks.CellMessage = cell;
    HxDgCallbacks other{};
    EXPECT_EQ(HxDgEraseFProm(&other), HXDG_EVERYTHING_OK);
    EXPECT_EQ(ctx->Callbacks.CellMessage, +cell);
    EXPECT_EQ(ctx->Callbacks.Print, nullptr);
}

TEST_F(Flash, NothingSelectedIsNoUsableFlash) {
    start();
    std::vector<uint8_t> buffer(kHxFlashMaxImage);
    uint32_t size = 0;
    EXPECT_EQ(HxDgSaveFProm(buffer.data(), &size, &callbacks), HXDG_INIT_FPROM_FAILED);
    EXPECT_EQ(HxDgEraseFProm(&callbacks), HXDG_INIT_FPROM_FAILED);
}

// Test 801 on an SPI board cancelled at each of its phases: before anything
// is written it stops at once; in the pattern pass the part's wait gives up
// and the saved contents go back; the restore itself runs to its end. The
// run answers -1 and the board keeps its contents every time.
namespace {

struct CancelCase {
    const char* what;
    const char* text;  // the cancel is pressed when the run prints this...
    int occurrence;    // ...for the n-th time
    size_t programmings, verifications;  // the passes the run makes in all
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.what; }

const CancelCase* g_cancel = nullptr;
int g_seen = 0;
std::string g_runText;
int cancelAtText(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_runText += text;
    if (g_cancel && std::strstr(text, g_cancel->text) && ++g_seen == g_cancel->occurrence) HxDgTestCancel();
    return n;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const CancelCase kCancels[] = {
    {"DuringTheRead", "Reading data from FLASH", 1, 0, 0},
    {"AtThePatternPass", "\nStarting FLASH programming", 1, 2, 1},
    {"DuringTheRestore", "\nStarting FLASH programming", 2, 2, 2},
};

class FlashCancel : public Flash, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(FlashCancel, Test801StopsAndKeepsTheContents) {
    const CancelCase& c = GetParam();
    const std::vector<uint8_t> planted = imageOf(11, kS1.size);
    plant(kS1, planted);
    ASSERT_TRUE(select(kS1));
    HxDgCallbacks cancelling = callbacks;
    cancelling.Print = cancelAtText;
    g_cancel = &c;
    g_seen = 0;
    g_runText.clear();
    const HxDgRunOptions options{1, 0};
    const int result = HxDgCoreDispatch(801, &options, &cancelling);
    g_cancel = nullptr;
    EXPECT_EQ(result, HXDG_TEST_CANCELLED) << g_runText;
    EXPECT_EQ(count(g_runText, "Starting FLASH programming"), c.programmings) << g_runText;
    EXPECT_EQ(count(g_runText, "Starting FLASH verifying"), c.verifications) << g_runText;
    EXPECT_EQ(count(g_runText, "SPI write timeout"), 0u) << "a cancel is no time-out\n" << g_runText;
    EXPECT_EQ(save(), planted) << "the board keeps its contents";
}

INSTANTIATE_TEST_SUITE_P(Phases, FlashCancel, ::testing::ValuesIn(kCancels),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace

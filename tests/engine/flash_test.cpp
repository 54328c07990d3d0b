// The flash PROM: detection per family, the save, load and erase exports
// against the persisted contents, test 801, the faults and refused input.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/hardware/hxflash.h"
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
    EXPECT_NE(enginetest::g_printed.find("FLASH-Device: 'Intel' (89) 'iN28F010' (B4)"), std::string::npos);
    EXPECT_NE(enginetest::g_printed.find("FLASH-Device: SPI\nROM Base: 0   Max.Pages: 131072   Max.Addr: 1\n"),
              std::string::npos);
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

// An erase is kept without a read after it, once the engine lets go of the
// adapter (a load is written out once, at its verify, so an erase cannot be
// written out the moment it finishes: a program may follow).
TEST_P(FlashBoards, EraseLeavesEveryByteAtFF) {
    const Board& b = *GetParam();
    const std::vector<uint8_t> erased(b.size, 0xFF);
    plant(b, imageOf(b.device, b.size));
    ASSERT_TRUE(select(b));
    ASSERT_EQ(HxDgEraseFProm(&callbacks), HXDG_EVERYTHING_OK);
    EXPECT_EQ(save(), erased);
    EXPECT_EQ(stateFile(b), imageOf(b.device, b.size)) << "nothing written while a program may follow";
    stop();
    EXPECT_EQ(stateFile(b), erased) << "the engine let go of the adapter";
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
    int64_t testCount;  // failing events in test 801's pattern pass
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
    sim::setFault(fault, c.testCount);
    ctx->Callbacks = callbacks;
    EXPECT_EQ(HxDgFlashPromTest(ctx), c.testResult);
    sim::clearFaults();
    EXPECT_EQ(save(), imageOf(8, b.size)) << "the contents are restored";
}

// A 28F010-family part absorbs single failing pulses (that is what its
// algorithm is for): its erase fails after 1,000 dead pulses, its clearing
// pass (the first programming) after 26 on one byte. The loader programs
// without reading back, so a byte it did not keep shows at the verify.
const FaultCase kFaults[] = {
    {"ParallelErase", "p1", "erase-fail", HXDG_FLASH_ERASE_FAILED, HXDG_FLASH_ERASE_FAILED, HXFLASH_ERASE_FAILED, 1},
    {"ParallelProgram", "p1", "program-fail", HXDG_PROG_FLASH_FAILED, HXDG_EVERYTHING_OK, HXFLASH_PROGRAM_FAILED, 1},
    {"PulsedErase", "p3", "erase-fail", HXDG_FLASH_ERASE_FAILED, HXDG_FLASH_ERASE_FAILED, HXFLASH_ERASE_FAILED, 1000},
    {"PulsedProgram", "p3", "program-fail", HXDG_PROG_ALL_ZEROS_FAILED, HXDG_PROG_ALL_ZEROS_FAILED,
     HXFLASH_CLEAR_FAILED, 26},
    {"LoaderErase", "l1", "erase-fail", HXDG_FLASH_ERASE_FAILED, HXDG_FLASH_ERASE_FAILED, HXFLASH_ERASE_FAILED, 1},
    {"LoaderProgram", "l2", "program-fail", HXDG_VERIFY_FPROM_FAILED, HXDG_EVERYTHING_OK, HXFLASH_VERIFY_FAILED, 1},
    {"SpiErase", "s1", "erase-fail", HXDG_FLASH_ERASE_FAILED, HXDG_FLASH_ERASE_FAILED, HXFLASH_ERASE_FAILED, 1},
    {"SpiProgram", "s2", "program-fail", HXDG_PROG_FLASH_FAILED, HXDG_EVERYTHING_OK, HXFLASH_PROGRAM_FAILED, 1},
    {"SpiDwordProgram", "s1", "program-fail", HXDG_PROG_FLASH_FAILED, HXDG_EVERYTHING_OK, HXFLASH_PROGRAM_FAILED, 1},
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
// The 28F010 family's report counts its pulses: the part's cells erase in
// 1 s of 10 ms pulses; a dead pulse adds one, a program pulse that did not
// take adds a retry for its byte.
struct PulseCase {
    const char* fault;
    int64_t count;
    const char* report;
};
const PulseCase kPulses[] = {
    {nullptr, 0, "\n100 erase pulses, 0 program retries, 0 max retries"},
    {"erase-fail", 5, "\n105 erase pulses, 0 program retries, 0 max retries"},
    {"program-fail", 3, "\n100 erase pulses, 3 program retries, 3 max retries"},
    {"program-fail", 25, "\n100 erase pulses, 25 program retries, 25 max retries"},
};

void PrintTo(const PulseCase& c, std::ostream* os) { *os << c.report; }
class FlashPulses : public Flash, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(FlashPulses, AreCountedInTheReport) {
    const PulseCase& c = GetParam();
    const Board& b = board("p3");
    plant(b, imageOf(9, b.size));
    ASSERT_TRUE(select(b));
    enginetest::g_printed.clear();
    if (c.fault) sim::setFault(std::string(b.adapter) + ".flash." + c.fault, c.count);
    EXPECT_EQ(load(imageOf(10, b.size)), HXDG_EVERYTHING_OK);
    EXPECT_NE(enginetest::g_printed.find(c.report), std::string::npos) << enginetest::g_printed;
    sim::clearFaults();
    EXPECT_EQ(save(), imageOf(10, b.size));
}
INSTANTIATE_TEST_SUITE_P(Cases, FlashPulses, ::testing::ValuesIn(kPulses), [](const auto& p) {
    std::string name = std::string(p.param.fault ? p.param.fault : "none") + std::to_string(p.param.count);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// The loader's 32 KB blocks: an erase takes the blocks its range touches,
// a range beyond the loader's 128 KB is refused; a rewrite changes bytes of
// the last block in place and refuses any range outside it. The flash's
// own byte addresses are checked, so a wrong dword-index mapping shows.
TEST_F(Flash, LoaderErasesBlocksAndRewritesTheLastInPlace) {
    const Board& b = board("l1");
    const std::vector<uint8_t> planted = imageOf(4, b.size);
    plant(b, planted);
    ASSERT_TRUE(select(b));
    ctx->Callbacks = callbacks;
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    EXPECT_EQ(HxSpiErase(0x1FFFF, 2), 1);
    EXPECT_EQ(HxSpiErase(0x8000, 1), 0);
    std::vector<uint8_t> want = planted;
    std::fill(want.begin() + 0x8000, want.begin() + 0x10000, 0xFF);
    EXPECT_EQ(save(), want);

    const std::vector<uint8_t> data = imageOf(5, 300);
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    EXPECT_EQ(HxSpiRewrite(data.data(), 0x1A001, uint32_t(data.size())), 0);
    std::copy(data.begin(), data.end(), want.begin() + 0x1A001);
    EXPECT_EQ(HxSpiRewrite(data.data(), 0x17FFF, 2), 1);
    EXPECT_EQ(HxSpiRewrite(data.data(), 0x1FFFF, 2), 1);
    EXPECT_EQ(save(), want);
}

// On the SPI controller a rewrite takes the sectors its range covers.
TEST_F(Flash, SpiRewriteTakesTheSectorsItCovers) {
    const Board& b = board("s4");  // four sectors of 32 KB
    const std::vector<uint8_t> planted = imageOf(6, b.size);
    plant(b, planted);
    ASSERT_TRUE(select(b));
    ctx->Callbacks = callbacks;
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    const std::vector<uint8_t> data = imageOf(7, 64);
    EXPECT_EQ(HxSpiRewrite(data.data(), 0x7FE0, uint32_t(data.size())), 0);
    EXPECT_EQ(HxSpiRewrite(data.data(), b.size - 8, 16), 1);
    std::vector<uint8_t> want = planted;
    std::copy(data.begin(), data.end(), want.begin() + 0x7FE0);
    EXPECT_EQ(save(), want);
}

// A loader that never finishes a transfer: the save and the load fail with
// the read's timeout, the load with the reader's code, before anything is
// changed; test 801 finds no usable flash.
TEST_F(Flash, StuckLoaderFailsTheReadWithItsCode) {
    const Board& b = board("l2");
    const std::vector<uint8_t> planted = imageOf(11, b.size);
    plant(b, planted);
    ASSERT_TRUE(select(b));
    sim::setFault(std::string(b.adapter) + ".flash.loader-stuck", 1);
    EXPECT_TRUE(save().empty());
    enginetest::g_printed.clear();
    EXPECT_EQ(load(imageOf(12, b.size)), 1);
    EXPECT_NE(enginetest::g_printed.find("\nSPI read timeout: 5 sec. Offset:0x00000\n"), std::string::npos);
    EXPECT_NE(enginetest::g_printed.find("E001: read aborted\n"), std::string::npos);
    ctx->Callbacks = callbacks;
    EXPECT_EQ(HxDgFlashPromTest(ctx), HXFLASH_NOT_USABLE);
    sim::clearFaults();
    EXPECT_EQ(save(), planted);
}

// The save export is told its buffer's size and never writes past it.
TEST_F(Flash, SaveRefusesABufferSmallerThanTheFlash) {
    const Board& b = board("s1");
    plant(b, imageOf(13, b.size));
    ASSERT_TRUE(select(b));
    std::vector<uint8_t> buffer(b.size + 16, 0xA5);
    uint32_t size = b.size - 1;
    EXPECT_EQ(HxDgSaveFProm(buffer.data(), &size, &callbacks), HXDG_FPROM_ACCESS_FAILED);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer, std::vector<uint8_t>(b.size + 16, 0xA5)) << "nothing is copied";
    size = b.size;
    EXPECT_EQ(HxDgSaveFProm(buffer.data(), &size, &callbacks), HXDG_EVERYTHING_OK);
    EXPECT_EQ(size, b.size);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + b.size, imageOf(13, b.size).begin()));
    EXPECT_EQ(buffer[b.size], 0xA5) << "nothing past the flash";
}

// JEDEC parts report their sectors' protection in autoselect (the parts of
// this machine have none) and are back to reading afterwards; the other
// types report none without a command.
TEST_F(Flash, SectorProtectReadsTheSectorsByteAndLeavesThePartReading) {
    const Board& jedec = board("p1");
    const std::vector<uint8_t> planted = imageOf(14, jedec.size);
    plant(jedec, planted);
    ASSERT_TRUE(select(jedec));
    ctx->Callbacks = callbacks;
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    for (uint32_t address : {0u, 0x4001u, 0x1FFFFu}) EXPECT_EQ(HxFlashSectorProtect(address), 0) << address;
    EXPECT_EQ(save(), planted);
    stop();
    ASSERT_TRUE(select(board("p3")));
    ctx->Callbacks = callbacks;
    ASSERT_EQ(HxDgFlashInit(ctx), 0);
    EXPECT_EQ(HxFlashSectorProtect(0), 0);
}

// A process killed anywhere within a load leaves the flash's state file
// with the old contents or the new ones, never a mix or the erased part
// between them: the kills are spread over the time a whole load takes.
class FlashKills : public Flash, public ::testing::WithParamInterface<const Board*> {};

TEST_P(FlashKills, LeaveTheOldOrTheNewContents) {
    const Board& b = *GetParam();
    const std::vector<uint8_t> old = imageOf(20, b.size), fresh = imageOf(21, b.size);
    auto loading = [&] { return select(b) ? load(fresh) : 99; };
    plant(b, old);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(inChild(loading), HXDG_EVERYTHING_OK);
    const auto whole = std::chrono::steady_clock::now() - begin;
    ASSERT_EQ(stateFile(b), fresh);
    constexpr int kTries = 10;
    for (int i = 0; i < kTries; ++i) {
        plant(b, old);
        std::fflush(nullptr);
        pid_t child = fork();
        if (child == 0) {
            loading();
            _exit(0);
        }
        std::this_thread::sleep_for(whole * i / kTries);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::vector<uint8_t> left = stateFile(b);
        EXPECT_TRUE(left == old || left == fresh) << "killed at " << i << "/" << kTries << " of the load";
    }
}
INSTANTIATE_TEST_SUITE_P(Boards, FlashKills,
                         ::testing::Values(&board("p1"), &board("p3"), &board("l1"), &board("s1")), nameOf);

// The link error monitor, the echo test 901/902 against the repeater far end
// of every chip family, the far end's faults each found by the echo test's
// own number, and the two stations of the advanced command line, each run
// against a test peer that generates frames and checks what comes back.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/frame/hxdgpara.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdglem.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/probeengine.h"
#include "engine/testmodules/hxdgmon.h"
#include "engine/testmodules/hxdgrept.h"
#include "enginetest.h"
#include "lifetest.h"
#include "machinejson.h"
#include "sim/sim.h"

namespace {

struct Board {
    const char* name;
    const char* chip;
    const char* phy;
};
// One two-port board per family and PHY kind, at device 2 + index.
const Board kBoards[] = {
    {"xi", "0x0A", "xmac-internal"}, {"xe", "0x0A", "xmac-external"}, {"g0", "0xB0", "gm-copper"},
    {"g1", "0xB1", "gm-fibre"},      {"b3", "0xB3", "gm-copper"},     {"b6", "0xB6", "gm-copper"},
};
constexpr size_t kBoardCount = sizeof kBoards / sizeof kBoards[0];

std::string machine(const std::string& cable) {
    std::vector<machinejson::Adapter> adapters;
    for (size_t i = 0; i < kBoardCount; ++i)
        adapters.push_back({kBoards[i].name, uint32_t(2 + i), kBoards[i].chip, kBoards[i].phy, {cable, cable}});
    return machinejson::machine(adapters);
}

int confirm(HxDgMessageCode, HxDgButtonCode first, HxDgButtonCode, HxDgButtonCode) { return first; }
std::string tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

// The table cells the stations write, by row.
std::mutex g_cellsMutex;
std::map<int, std::string> g_cells;
std::map<int, int> g_labels;
int cellMessage(int row, int column, HxDgMessageCode code) {
    std::lock_guard<std::mutex> lock(g_cellsMutex);
    if (column == 0)
        g_labels[row] = int(code);
    else
        g_cells[row] = "#" + std::to_string(int(code));
    return 0;
}
int cellPrint(int row, int column, const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_cellsMutex);
    if (column == 1) g_cells[row] = text;
    return 0;
}
std::string cell(int row) {
    std::lock_guard<std::mutex> lock(g_cellsMutex);
    return g_cells.count(row) ? g_cells[row] : "";
}

class Stations : public lifetest::EngineMachine {
protected:
    void boot(const std::string& cable, size_t board) {
        start(machine(cable));
        ASSERT_NO_FATAL_FAILURE(lifetest::selectCard(uint32_t(2 + board)));
        callbacks.Print = enginetest::CapturePrint;
        callbacks.Question = confirm;
        callbacks.CellMessage = cellMessage;
        callbacks.CellPrint = cellPrint;
        enginetest::g_printed.clear();
        std::lock_guard<std::mutex> lock(g_cellsMutex);
        g_cells.clear();
        g_labels.clear();
    }
    int run(int number) {
        const HxDgRunOptions advanced{1, 0};
        return HxDgCoreDispatch(number, &advanced, &callbacks);
    }
    HxDgCallbacks callbacks{};
};

// ---- the link error monitor -------------------------------------------------

TEST(LemExponent, FollowsTheDigitsOfTheCount) {
    const struct {
        uint32_t errors, exponent;
    } kCases[] = {{0, 15},       {1, 9},         {9, 9},          {10, 8},         {99, 8},
                  {100, 7},      {9999, 6},      {10000, 5},      {999999, 4},     {1000000, 3},
                  {99999999, 2}, {100000000, 1}, {999999999, 1},  {1000000000, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : kCases) EXPECT_EQ(HxDgLemExponent(c.errors), c.exponent) << c.errors;
}

class Lem : public Stations {};

TEST_F(Lem, BroadcomPortCountsPhyErrorsAndSmoothsTheEstimate) {
    ASSERT_NO_FATAL_FAILURE(boot("repeater", 1));  // xe: the Broadcom PHY
    HxDgInitIo(ctx);
    ASSERT_EQ(ctx->Port[0].PhyType, HXGE_PHY_BROADCOM);
    HxDgLemStart(ctx, 0);
    EXPECT_EQ(ctx->Queues[0].LemActive, 1);
    EXPECT_EQ(ctx->Queues[0].LinkEstimate, 15u);
    ASSERT_EQ(HxXmPhyWrite(ctx, ctx, 0, 0x13, 0x0105), 0);  // the counter keeps its low 8 bits
    HxDgLemAccumulate(ctx);
    EXPECT_EQ(ctx->Queues[0].LemErrors, 5u);
    EXPECT_EQ(ctx->Queues[0].FalseCarrier, 5u);
    ctx->Port[0].LinkUp = 0;
    HxDgLemUpdate(ctx, 0);  // nothing while the link is down
    EXPECT_EQ(ctx->Queues[0].LemAverage, 1500u);
    ctx->Port[0].LinkUp = 1;
    HxDgLemUpdateAll(ctx);
    EXPECT_EQ(ctx->Queues[0].LemAverage, 1320u);
    EXPECT_EQ(ctx->Queues[0].LinkEstimate, 13u);
    EXPECT_EQ(ctx->Queues[0].LemErrors, 0u);
    HxDgLemUpdate(ctx, 0);  // an error-free interval: (9240 + 4500) / 10
    EXPECT_EQ(ctx->Queues[0].LemAverage, 1374u);
    HxDgLemStop(ctx, 0);
    EXPECT_EQ(ctx->Queues[0].LemActive, 0);
}

TEST_F(Lem, AReadOfTheFalseCarrierCounterTakesItsCount) {
    ASSERT_NO_FATAL_FAILURE(boot("repeater", 1));
    HxDgInitIo(ctx);
    uint16_t value = 0;
    ASSERT_EQ(HxXmPhyWrite(ctx, ctx, 0, 0x13, 0xFFFF), 0);
    ASSERT_EQ(HxXmPhyRead(ctx, ctx, 0, 0x13, &value), 0);
    EXPECT_EQ(value, 0x00FF);  // a written value reads back once, in its 8 bits
    ASSERT_EQ(HxXmPhyRead(ctx, ctx, 0, 0x13, &value), 0);
    EXPECT_EQ(value, 0);
    HxDgLemStart(ctx, 0);
    ASSERT_EQ(HxXmPhyWrite(ctx, ctx, 0, 0x13, 0x0004), 0);
    HxDgLemAccumulate(ctx);
    HxDgLemAccumulate(ctx);  // nothing new on the line: the count stays
    EXPECT_EQ(ctx->Queues[0].FalseCarrier, 4u);
}

TEST_F(Lem, OtherPhysNeverBecomeActive) {
    ASSERT_NO_FATAL_FAILURE(boot("repeater", 2));  // g0: GM copper
    HxDgInitIo(ctx);
    ctx->Queues[0].FalseCarrier = 7;
    HxDgLemStart(ctx, 0);
    EXPECT_EQ(ctx->Queues[0].LemActive, 0);
    EXPECT_EQ(ctx->Queues[0].FalseCarrier, 0u);
    HxDgLemAccumulate(ctx);
    EXPECT_EQ(ctx->Queues[0].FalseCarrier, 0u);
    HxDgLemStart(ctx, 5);  // beyond NumPorts: ignored
}

// ---- the echo test ----------------------------------------------------------

struct EchoCell {
    size_t board;
    int number;
    uint32_t repMode;
};
void PrintTo(const EchoCell& c, std::ostream* os) { *os << kBoards[c.board].name << " " << c.number; }

class EchoHealthy : public Stations, public ::testing::WithParamInterface<EchoCell> {};

TEST_P(EchoHealthy, PassesAgainstTheRepeaterFarEnd) {
    const EchoCell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot("repeater", c.board));
    HxDgParaSet("RepMode", c.repMode);
    HxDgParaSet("RepNumPkt", 200);
    EXPECT_EQ(run(c.number), 0) << tail(enginetest::g_printed);
    EXPECT_NE(enginetest::g_printed.find("200 packets received in right order!"), std::string::npos)
        << tail(enginetest::g_printed);
    EXPECT_NE(enginetest::g_printed.find("Echo test passed"), std::string::npos);
}

std::vector<EchoCell> echoCells() {
    std::vector<EchoCell> v;
    for (size_t b = 0; b < kBoardCount; ++b)
        for (int n : {901, 902}) v.push_back({b, n, 0});
    for (size_t b = 0; b < kBoardCount; ++b) v.push_back({b, 901, 1});
    return v;
}
INSTANTIATE_TEST_SUITE_P(EveryFamily, EchoHealthy, ::testing::ValuesIn(echoCells()),
                         [](const ::testing::TestParamInfo<EchoCell>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" + std::to_string(p.param.number) +
                                    (p.param.repMode ? "_multicast" : "_broadcast");
                         });

// The far end's faults, each found by the echo test's own number.
struct EchoFault {
    const char* what;
    size_t board;
    const char* fault;
    int64_t value;
    uint32_t errTol;
    int result;
};
void PrintTo(const EchoFault& c, std::ostream* os) { *os << c.what; }

const EchoFault kEchoFaults[] = {
    {"xi_lost", 0, ".rep.drop", 3, 0, 602},
    {"g0_lost", 2, ".rep.drop", 1, 0, 602},
    {"b3_lost", 4, ".rep.drop", 2, 0, 602},
    {"b3_lost_within_tolerance", 4, ".rep.drop", 2, 2, 0},  // 2 lost, 1 of them also out of order
    {"xe_out_of_order", 1, ".rep.reorder", 1, 0, 601},
    {"g1_out_of_order", 3, ".rep.reorder", 1, 0, 601},
    {"b6_out_of_order", 5, ".rep.reorder", 1, 0, 601},
    {"xi_corrupted", 0, ".rep.corrupt", 1, 0, 600},
    {"b3_corrupted", 4, ".rep.corrupt", 1, 0, 600},
    {"g0_line_error", 2, ".rep.crc", 1, 0, 600},
    {"b6_line_error", 5, ".rep.crc", 1, 0, 600},
    {"g1_short_event", 3, ".rep.short", 1, 0, 600},
    {"xi_flap_within_tolerance", 0, ".rep.flap", 1, 2, 0},  // the frame on the dark line may be lost
    {"b3_flap_within_tolerance", 4, ".rep.flap", 1, 2, 0},
    {"g0_every_frame_lost", 2, ".rep.drop", -1, 10, 602},
    {"b6_bus_error", 5, ".hwerr.pci-parity", 1, 0, 921},
};

class EchoFaults : public Stations, public ::testing::WithParamInterface<EchoFault> {};

TEST_P(EchoFaults, GiveTheirNumber) {
    const EchoFault& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot("repeater", c.board));
    HxDgParaSet("RepNumPkt", 100);
    HxDgParaSet("ErrTol", c.errTol);
    sim::setFault(std::string(kBoards[c.board].name) + c.fault, c.value);
    EXPECT_EQ(run(901), c.result) << tail(enginetest::g_printed);
}

INSTANTIATE_TEST_SUITE_P(FarEnd, EchoFaults, ::testing::ValuesIn(kEchoFaults),
                         [](const ::testing::TestParamInfo<EchoFault>& p) { return std::string(p.param.what); });

// Line noise from the far end: the external copper PHY counts each false
// carrier and the echo test's link error monitor adds them up; no frame is
// lost to it. The other PHYs count nothing.
struct CarrierCase {
    size_t board;
    uint32_t counted;
};
class FalseCarrier : public Stations, public ::testing::WithParamInterface<CarrierCase> {};

TEST_P(FalseCarrier, TheMonitorCountsWhatTheExternalPhySees) {
    const CarrierCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot("repeater", c.board));
    HxDgParaSet("RepNumPkt", 100);
    sim::setFault(std::string(kBoards[c.board].name) + ".rep.false-carrier", 3);
    EXPECT_EQ(run(901), 0) << tail(enginetest::g_printed);
    EXPECT_EQ(ctx->Queues[0].FalseCarrier, c.counted);
}

INSTANTIATE_TEST_SUITE_P(PhyKinds, FalseCarrier,
                         ::testing::Values(CarrierCase{1, 3}, CarrierCase{0, 0}, CarrierCase{2, 0}),
                         [](const ::testing::TestParamInfo<CarrierCase>& p) {
                             return std::string(kBoards[p.param.board].name);
                         });

TEST_F(Stations, EchoWithoutFarEndLosesEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(boot("repeater", 4));
    HxDgParaSet("RepNumPkt", 100);
    HxDgParaSet("RepPktSize", 0xFFFFFFFFu);  // kept to what the buffers hold
    HxDgParaSet("ErrTol", 0xFFFFFFFFu);      // kept to 100 per cent: every loss tolerated
    EXPECT_EQ(run(901), 0) << tail(enginetest::g_printed);
    EXPECT_NE(enginetest::g_printed.find("of size 4096 on Port A"), std::string::npos) << tail(enginetest::g_printed);
}

// ---- the stations -----------------------------------------------------------

// A peer on the port's line that sends numbered frames to the station and
// checks what comes back.
struct Generator {
    std::string adapter;
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> back;
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return back.size();
    }
};
const uint8_t kPeerAddr[6] = {0x02, 0x50, 0x45, 0x45, 0x52, 0x01};

uint32_t crc32(const uint8_t* d, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= d[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) ? 0xEDB88320u : 0u);
    }
    return ~c;
}

std::vector<uint8_t> frameTo(const uint8_t* dest, const uint8_t* src, uint32_t seq) {
    std::vector<uint8_t> f(128, 0x5A);
    std::copy(dest, dest + 6, f.begin());
    std::copy(src, src + 6, f.begin() + 6);
    f[12] = 0x81, f[13] = 0x37;
    for (int i = 0; i < 4; ++i) f[14 + i] = uint8_t(seq >> (8 * i));
    const uint32_t fcs = crc32(f.data(), f.size());
    for (int i = 0; i < 4; ++i) f.push_back(uint8_t(fcs >> (8 * i)));
    return f;
}

// Runs the station line on this thread while `drive` runs on another; the
// driver cancels the station when it is done.
int32_t runStationWith(const char* line, HxDgCallbacks* callbacks, const std::function<void()>& drive) {
    std::thread t(drive);
    const int32_t result = HxDgDoAdvancedTest(line, nullptr, callbacks);
    t.join();
    return result;
}

void waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The station on port B against the traffic generator/checker at the far
// end of its cable: every frame for the station comes back in order, whole,
// to the right address and from the station's own; frames for nobody stay.
constexpr uint32_t kGenFrames = 30, kGenAnswered = 20;  // every third frame is for nobody

std::string counted(const char* format, uint32_t n) {
    char text[32];
    snprintf(text, sizeof text, format, static_cast<unsigned long>(n));
    return text;
}

// Runs "Repeater Port B" with a generator run of kGenFrames once the station
// is up; the station is cancelled when the answered frames are all through
// (came back, or lost before a later one) and the table shows `row` = `text`.
int32_t runAgainstGenerator(const std::string& name, HxDgCallbacks* callbacks, int row, const std::string& text) {
    return runStationWith("Repeater Port B", callbacks, [&] {
        waitFor([] { return cell(1) == "#46"; });
        sim::generatorStart(name, 1, sim::GeneratorRun{kGenFrames, 1000, 128});
        waitFor([&] {
            const sim::GeneratorReport r = sim::generatorReport(name, 1);
            return r.sent == kGenFrames && r.returned + r.lost >= kGenAnswered;
        });
        waitFor([&] { return cell(row) == text; });
        HxDgTestCancel();
    });
}

class RepeaterStation : public Stations, public ::testing::WithParamInterface<size_t> {};

TEST_P(RepeaterStation, EchoesWhatItGetsUntilCancelled) {
    const size_t board = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot("generator", board));
    const std::string name = kBoards[board].name;
    const int32_t result = runAgainstGenerator(name, &callbacks, 7, counted(" %10lu", kGenAnswered));
    EXPECT_EQ(result, HXDG_TEST_CANCELLED) << tail(enginetest::g_printed);
    const sim::GeneratorReport r = sim::generatorReport(name, 1);
    EXPECT_EQ(r.sent, kGenFrames);
    EXPECT_EQ(r.returned, kGenAnswered) << tail(enginetest::g_printed);
    EXPECT_EQ(r.lost, 0u);
    EXPECT_EQ(r.outOfOrder, 0u);
    EXPECT_EQ(r.duplicates, 0u);
    EXPECT_EQ(r.corrupted, 0u);
    EXPECT_EQ(r.badFcs, 0u);
    EXPECT_EQ(r.strays, 0u) << "frames for nobody are dropped";
    EXPECT_EQ(r.wrongAddress, 0u) << "answered to the sender or as broadcast, from the station's own address";
    EXPECT_EQ(g_labels[0], HXDG_MSG_LINK_MODE);
    EXPECT_EQ(g_labels[11], HXDG_MSG_RECEIVE_OVERFLOWS);
    EXPECT_EQ(cell(4), "         1");  // one link change: the first board start
    EXPECT_NE(enginetest::g_printed.find("Repeater Port B: 20 received"), std::string::npos)
        << tail(enginetest::g_printed);
}

INSTANTIATE_TEST_SUITE_P(Families, RepeaterStation, ::testing::Range(size_t(0), kBoardCount),
                         [](const ::testing::TestParamInfo<size_t>& p) { return std::string(kBoards[p.param].name); });

// The far end's faults on the frames the generator sends, as the checker and
// the station's table see them.
struct StationFault {
    const char* what;
    const char* fault;
    uint32_t lost, outOfOrder, corrupted;
    int row;           // the table row that shows the fault
    const char* text;  // its value there
};
const StationFault kStationFaults[] = {
    {"drop", ".rep.drop", 1, 0, 0, 7, "         19"},           // received: one frame fewer
    {"reorder", ".rep.reorder", 0, 1, 0, 7, "         20"},     // all received, one late
    {"corrupt", ".rep.corrupt", 1, 0, 1, 7, "         20"},     // sent back all the same, not recognised
    {"pause", ".rep.pause", 0, 0, 0, 9, "          1"},         // pause received
    {"flap", ".rep.flap", 1, 0, 0, 4, "         2"},     // the frame on the dark line; a link change
};
struct StationFaultCell {
    size_t board;
    StationFault f;
};
void PrintTo(const StationFaultCell& c, std::ostream* os) { *os << kBoards[c.board].name << " " << c.f.what; }

class RepeaterStationFarEnd : public Stations, public ::testing::WithParamInterface<StationFaultCell> {};

TEST_P(RepeaterStationFarEnd, ShowsWhatTheLineDid) {
    const StationFaultCell& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(boot("generator", c.board));
    const std::string name = kBoards[c.board].name;
    sim::setFault(name + c.f.fault, 1);  // the generator's first frame, for the station
    const int32_t result = runAgainstGenerator(name, &callbacks, c.f.row, c.f.text);
    EXPECT_EQ(result, HXDG_TEST_CANCELLED);
    const sim::GeneratorReport r = sim::generatorReport(name, 1);
    EXPECT_EQ(r.lost, c.f.lost) << tail(enginetest::g_printed);
    EXPECT_EQ(r.outOfOrder, c.f.outOfOrder);
    EXPECT_EQ(r.corrupted, c.f.corrupted);
    EXPECT_EQ(r.returned, kGenAnswered - c.f.lost);
    EXPECT_EQ(r.strays + r.wrongAddress + r.duplicates + r.badFcs, 0u);
    EXPECT_EQ(cell(c.f.row), c.f.text) << tail(enginetest::g_printed);
}

std::vector<StationFaultCell> stationFaultCells() {
    std::vector<StationFaultCell> v;
    for (size_t b = 0; b < kBoardCount; ++b)
        for (const StationFault& f : kStationFaults) v.push_back({b, f});
    return v;
}
INSTANTIATE_TEST_SUITE_P(EveryFamily, RepeaterStationFarEnd, ::testing::ValuesIn(stationFaultCells()),
                         [](const ::testing::TestParamInfo<StationFaultCell>& p) {
                             return std::string(kBoards[p.param.board].name) + "_" + p.param.f.what;
                         });

TEST_F(Stations, RepeaterHoldsTheWakeFrameBackWithoutShiftingTheEcho) {
    ASSERT_NO_FATAL_FAILURE(boot("none", 4));  // list elements
    Generator gen;
    sim::attachPeer("b3", 0, sim::LinkPeer{}, [&](const std::vector<uint8_t>& f) {
        std::lock_guard<std::mutex> lock(gen.mutex);
        gen.back.push_back(f);
    });
    const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const int32_t result = runStationWith("Repeater Port A", &callbacks, [&] {
        waitFor([] { return cell(1) == "#46"; });
        sim::peerSend("b3", 0, frameTo(bcast, HxDgWakeSourceAddr, 1));
        sim::peerSend("b3", 0, frameTo(bcast, kPeerAddr, 2));
        waitFor([&] { return gen.count() >= 2; });
        HxDgTestCancel();
    });
    sim::detachPeer("b3", 0);
    EXPECT_EQ(result, HXDG_TEST_CANCELLED);
    ASSERT_EQ(gen.count(), 2u) << tail(enginetest::g_printed);
    EXPECT_EQ(gen.back[0][14], 1);  // the wake frame first, after its delay
    EXPECT_EQ(gen.back[1][14], 2);
}

TEST_F(Stations, RepeaterCancelledInItsWakeDelayEnds) {
    ASSERT_NO_FATAL_FAILURE(boot("none", 2));
    HxDgParaSet("WOLDelay", 120);
    Generator gen;
    sim::attachPeer("g0", 0, sim::LinkPeer{}, [&](const std::vector<uint8_t>& f) {
        std::lock_guard<std::mutex> lock(gen.mutex);
        gen.back.push_back(f);
    });
    const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const int32_t result = runStationWith("Repeater Port A", &callbacks, [&] {
        waitFor([] { return cell(1) == "#46"; });
        sim::peerSend("g0", 0, frameTo(bcast, HxDgWakeSourceAddr, 1));
        // A moment of real time is a small part of the two minutes the
        // station waits in fast time.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        HxDgTestCancel();
    });
    sim::detachPeer("g0", 0);
    EXPECT_EQ(result, HXDG_TEST_CANCELLED);
    EXPECT_EQ(gen.count(), 0u) << "cancelled before the delay ran out";
}

TEST_F(Stations, RepeaterEndsWithTheHardwareErrorNumber) {
    ASSERT_NO_FATAL_FAILURE(boot("repeater", 5));
    sim::setFault("b6.hwerr.pci-system", 1);
    const int32_t result = HxDgDoAdvancedTest("Repeater Port A", nullptr, &callbacks);
    EXPECT_EQ(result, 920) << tail(enginetest::g_printed);
}

TEST_F(Stations, MonitorCountsWhatArrivesUntilCancelled) {
    ASSERT_NO_FATAL_FAILURE(boot("none", 0));
    sim::attachPeer("xi", 0, sim::LinkPeer{}, nullptr);
    const uint8_t bcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const int32_t result = runStationWith("Monitor Port A", &callbacks, [&] {
        waitFor([] { return cell(0) == "#46"; });
        for (uint32_t i = 1; i <= 15; ++i) sim::peerSend("xi", 0, frameTo(bcast, kPeerAddr, i));
        waitFor([] { return cell(5) == "15"; });
        HxDgTestCancel();
    });
    sim::detachPeer("xi", 0);
    EXPECT_EQ(result, HXDG_TEST_CANCELLED);
    EXPECT_EQ(cell(5), "15") << tail(enginetest::g_printed);
    EXPECT_EQ(cell(3), "10");
    EXPECT_EQ(cell(1), "#42");  // the XMAC's internal PHY has no role
    EXPECT_EQ(g_labels[10], HXDG_MSG_PAUSE_TRANSMITTED);
    EXPECT_NE(enginetest::g_printed.find("Monitor Port A: 15 frames received"), std::string::npos);
}

}  // namespace

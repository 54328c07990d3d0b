// The data path as a user waits for it: frames per second through each DMA
// engine (descriptor rings on XMAC and GMAC boards, list elements on the
// second generation) in the ASIC loop, next to the line rate of 1 Gbit/s; the
// real-time factor of every loopback slot; and the wall time of every
// loopback slot on one adapter.
//
// Frames per simulated second are the modelled hardware's: frames received in
// the simulated seconds of the circulation (fast time: wire and bus time are
// simulated time), never above the line rate. Frames per real second and the
// real-time factor (simulated seconds per real second, and per second of
// processor time, which a loaded machine does not stretch) are what the model
// costs on this machine. bench/count_instructions.sh loop divides what
// callgrind counts inside runCirculation by the frames.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdarg>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgtests.h"
#include "engine/probeengine.h"
#include "platform/clock.h"
#include "bench/privateshm.h"
#include "sim/sim.h"

namespace {

constexpr uint32_t kLoopSeconds = 1;
constexpr uint32_t kSpeed1000 = 3;  // LinkSpeed: 1 10, 2 100, 3 1000 Mbit/s
constexpr double kLineRateBitsPerSecond = 1e9;
// Preamble with start delimiter and the gap between frames: a 64-byte frame
// (FCS included) takes 84 bytes of line time.
constexpr double kWireOverheadBytes = 8 + 12;
constexpr uint32_t kFcsBytes = 4;  // the MAC appends it to the bytes handed over
constexpr uint32_t kAllPorts = 3;  // LoopPort: the run on every port together

std::string g_stateDir;
std::string g_printed;

int capturePrint(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_printed += line;
    return 0;
}

// The operator confirms every cabling question.
int confirm(HxDgMessageCode, HxDgButtonCode b1, HxDgButtonCode, HxDgButtonCode) { return b1; }

// Per DMA engine three boards of the same chip, one per cabling (a bench
// with one board would re-plug it between the phases): devices 2 + 3e + c.
const char* const kChips[] = {"0x0A", "0xB0", "0xB3"};  // XMAC rings, GMAC rings, list elements
const char* const kCables[] = {"wrap", "port", "repeater"};

std::string machine() {
    std::string json = R"({"adapters": [)";
    for (int e = 0; e < 3; ++e)
        for (int c = 0; c < 3; ++c) {
            const int device = 2 + 3 * e + c;
            const std::string name = "d" + std::to_string(device);
            const bool port = std::string(kCables[c]) == "port";
            char mac[2][24], entry[800];
            for (int p = 0; p < 2; ++p) std::snprintf(mac[p], sizeof mac[p], "02:1D:5A:00:0B:%02X", device * 2 + p);
            std::snprintf(entry, sizeof entry,
                          R"(%s{"name": "%s", "bus": 0, "device": %d, "slot": %d, "chip": "%s",
                          "ports": [{"mac": "%s", "cable": "%s"}, {"mac": "%s", "cable": "%s"}],
                          "ip": {"address": "127.0.51.%d", "mask": "255.0.0.0"},
                          "instanceId": "{6A1F3B20-15%02d-4C00-9A00-00005A1500%02d}"})",
                          device == 2 ? "" : ",", name.c_str(), device, device, kChips[e], mac[0],
                          port ? ("port:" + name + "/1").c_str() : kCables[c], mac[1],
                          port ? ("port:" + name + "/0").c_str() : kCables[c], device, device, device);
            json += entry;
        }
    return json + "]}";
}

// Boots the machine and starts the engine once; selects the board of
// engine `e` with cabling `c`.
bool select(int e, int c, std::string* why) {
    static bool started = false;
    if (!started) {
        char dir[] = "/tmp/np-loop-bench-XXXXXX";
        if (!mkdtemp(dir)) return *why = "no state directory", false;
        g_stateDir = dir;
        sim::bootFromText(machine(), g_stateDir);
        if (HxDgCoreInit() != 0) return *why = "engine start failed", false;
        started = true;
    }
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    for (HxDgCardInfo* card = HxDgListCards(ours); card && card->VendorId; ++card)
        if (card->Device == uint32_t(2 + 3 * e + c)) {
            const int r = HxDgSelectCard(card);
            return r == 0 || (*why = "not selected: " + std::to_string(r), false);
        }
    return *why = "no such board", false;
}

int dispatch(int number) {
    HxDgCallbacks callbacks{};
    callbacks.Print = capturePrint;
    callbacks.Question = confirm;
    const HxDgRunOptions options{1, 0};  // advanced mode: the ASIC and MAC loops run
    g_printed.clear();
    return HxDgCoreDispatch(number, &options, &callbacks);
}

// The frames every port received, from the run's closing lines: the
// descriptor rings print "Packets *really* received : n" per port, the list
// elements "n packets looped by Port X".
unsigned long framesReceived() {
    unsigned long frames = 0;
    const char* key = "Packets *really* received : ";
    for (size_t at = g_printed.find(key); at != std::string::npos; at = g_printed.find(key, at + 1))
        frames += std::strtoul(g_printed.c_str() + at + std::strlen(key), nullptr, 10);
    const char* looped = " packets looped by Port ";
    for (size_t at = g_printed.find(looped); at != std::string::npos; at = g_printed.find(looped, at + 1)) {
        const size_t start = g_printed.find_last_not_of("0123456789", at - 1);
        frames += std::strtoul(g_printed.c_str() + (start == std::string::npos ? 0 : start + 1), nullptr, 10);
    }
    return frames;
}

// One run of a test, timed on both clocks. Kept out of line under its own
// name: callgrind counts inside it (bench/count_instructions.sh).
// The processor time of this process, which a loaded machine does not
// stretch as it stretches the wall time.
double processorSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Timed {
    int result = 0;
    double simulatedSeconds = 0, realSeconds = 0, processorSeconds = 0;
};
__attribute__((noinline)) Timed runCirculation(int number) {
    Timed t;
    const uint64_t simStart = plat::clockNowUs();
    const auto realStart = std::chrono::steady_clock::now();
    const double cpuStart = processorSeconds();
    t.result = dispatch(number);
    t.processorSeconds = processorSeconds() - cpuStart;
    t.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    t.simulatedSeconds = double(plat::clockNowUs() - simStart) / 1e6;
    return t;
}

// Test 101 (ASIC loop) on every port together for kLoopSeconds of
// circulation. The argument is the frame's size with its FCS (64: 60 bytes
// handed over; 1518: 1514).
void BM_AsicLoopFrames(benchmark::State& state) {
    const int e = int(state.range(0));
    const uint32_t frameBytes = uint32_t(state.range(1));
    std::string why;
    if (!select(e, 0, &why)) return state.SkipWithError(why.c_str());
    if (!HxDgTestSlotFilled(101)) return state.SkipWithError("the loopback tests are not built");
    HxDgParaSet("LoopTxSize1", frameBytes - kFcsBytes);
    HxDgParaSet("LoopTxSize2", frameBytes - kFcsBytes);
    HxDgParaSet("LoopSec", kLoopSeconds);
    HxDgParaSet("LinkSpeed", kSpeed1000);  // one circulation, at the line rate the figures compare with
    unsigned long frames = 0;
    Timed t;
    for (auto _ : state) {
        HxDgParaSet("LoopPort", kAllPorts);
        t = runCirculation(101);
        if (t.result) {
            const std::string err = "test 101 failed with " + std::to_string(t.result);
            return state.SkipWithError(err.c_str());
        }
        frames = framesReceived();
    }
    const double wireBits = (frameBytes + kWireOverheadBytes) * 8;
    const double ports = 2;
    // The circulation runs kLoopSeconds of the engine's clock; the set-up
    // around it (resets, PHY waits) counts in the real-time factor only.
    const double simFps = double(frames) / kLoopSeconds;
    state.counters["frames"] = double(frames);
    state.counters["sim_frames_per_s"] = simFps;
    state.counters["real_frames_per_s"] = double(frames) / t.realSeconds;
    state.counters["line_rate_frames_per_s"] = ports * kLineRateBitsPerSecond / wireBits;
    state.counters["of_line_rate"] = simFps * wireBits / (ports * kLineRateBitsPerSecond);
    state.counters["realtime_factor"] = t.simulatedSeconds / t.realSeconds;
    state.counters["cpu_realtime_factor"] = t.simulatedSeconds / t.processorSeconds;
    state.SetLabel(std::string("chip ") + kChips[e] + ", " + std::to_string(frameBytes) + " bytes, both ports");
}
BENCHMARK(BM_AsicLoopFrames)
    ->ArgsProduct({{0, 1, 2}, {64, 1518}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every loopback slot on one adapter, each cabling in turn: the slots inside
// the controller and through wrap plugs, then the port-to-port cable, then
// the repeater station.
struct Phase {
    int cable;  // index into kCables
    int slots[12];
};
const Phase kPhases[] = {
    {0, {101, 102, 103, 301, 302, 1601, 1602, 1603, 1701, 1702, 1703, 0}},
    {1, {1801, 0}},
    {2, {2101, 2102, 2103, 2201, 2202, 2203, 0}},
};

void BM_AllLoopbackSlots(benchmark::State& state) {
    const int e = int(state.range(0));
    HxDgParaSet("LinkSpeed", 0);  // every speed, as the program runs the slots
    int failures = 0;
    for (auto _ : state) {
        for (const Phase& p : kPhases) {
            state.PauseTiming();
            std::string why;
            bool ready = select(e, p.cable, &why);
            state.ResumeTiming();
            if (!ready) return state.SkipWithError(why.c_str());
            for (const int* n = p.slots; *n; ++n) {
                if (!HxDgTestSlotFilled(*n)) return state.SkipWithError("the loopback tests are not built");
                HxDgParaSet("LoopSec", kLoopSeconds);
                if (dispatch(*n) != 0) ++failures;
            }
        }
    }
    state.counters["failed_slots"] = failures;
    state.SetLabel(std::string("chip ") + kChips[e]);
}
BENCHMARK(BM_AllLoopbackSlots)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each loopback slot alone on its cabling: simulated seconds per real second
// (the real-time factor). Arguments: the DMA engine, the phase and the
// slot's place in it.
void BM_LoopSlotRealtime(benchmark::State& state) {
    const int e = int(state.range(0));
    const Phase& p = kPhases[state.range(1)];
    const int number = p.slots[state.range(2)];
    std::string why;
    if (!select(e, p.cable, &why)) return state.SkipWithError(why.c_str());
    if (!HxDgTestSlotFilled(number)) return state.SkipWithError("the loopback tests are not built");
    HxDgParaSet("LinkSpeed", 0);
    HxDgParaSet("LoopSec", kLoopSeconds);
    Timed t;
    for (auto _ : state) t = runCirculation(number);
    state.counters["result"] = t.result;
    state.counters["sim_s"] = t.simulatedSeconds;
    state.counters["real_s"] = t.realSeconds;
    state.counters["cpu_s"] = t.processorSeconds;
    state.counters["realtime_factor"] = t.simulatedSeconds / t.realSeconds;
    state.counters["cpu_realtime_factor"] = t.simulatedSeconds / t.processorSeconds;
    state.SetLabel(std::string("chip ") + kChips[e] + ", test " + std::to_string(number));
}
void loopSlots(benchmark::internal::Benchmark* b) {
    for (int e = 0; e < 3; ++e)
        for (int phase = 0; phase < int(sizeof kPhases / sizeof kPhases[0]); ++phase)
            for (int i = 0; kPhases[phase].slots[i]; ++i) b->Args({e, phase, i});
}
BENCHMARK(BM_LoopSlotRealtime)->Apply(loopSlots)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    PrivateShm shm;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    HxDgCoreDeinit();
    if (!g_stateDir.empty()) std::filesystem::remove_all(g_stateDir);
    return 0;
}

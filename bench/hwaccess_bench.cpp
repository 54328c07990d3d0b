// Register and configuration access through libhwaccess and through the
// engine's accessor, against the platform's dispatch alone and a plain load
// from ordinary memory, on a small simulated machine of the benchmark's own
// (a one-port and a two-port board): what one access costs the engine.
//
// The access benchmarks run a fixed number of iterations, so that
// bench/count_instructions.sh can divide what callgrind counts in each by
// that number (perf counters are often not available to a user).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/frame/hxdgctx.h"
#include "hwaccess/hwaccess.h"
#include "platform/mmio.h"
#include "bench/privateshm.h"
#include "sim/sim.h"

namespace {

const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "ip": {"address": "127.0.21.1", "mask": "255.255.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"},
    {"name": "g2", "bus": 0, "device": 3, "slot": 3, "chip": "0xB3",
     "ports": [{"mac": "02:1D:5A:00:00:21"}, {"mac": "02:1D:5A:00:00:22"}],
     "ip": {"address": "127.0.21.2", "mask": "255.255.0.0"},
     "instanceId": "{6A1F3B20-1003-4C00-9A00-00005A100003}"}
  ]
})";

constexpr uint32_t kBus = 0, kDevice = 2, kTwoPortDevice = 3;
// Every access benchmark runs this many iterations (see the head comment).
constexpr benchmark::IterationCount kCountedIterations = 1 << 20;
constexpr uint32_t kWindowSize = 0x4000;
constexpr uint32_t kOffset = 0x0100;
constexpr uint32_t kEngineOffset = 0x0130;  // "Timer init value", a plain 32-bit register

HxDgHandle g_session = 0;
uint32_t g_window = 0;
uint32_t g_twoPortWindow = 0;
std::string g_stateDir;

bool mapWindow(uint32_t device, uint32_t* window) {
    uint32_t bar = 0;
    if (HxDgPCIReadConfigData(kBus, device, 0x10, &bar, 4) != 0) return false;
    return HxDgInitMMIO(g_session, 0, device, kBus, bar & ~0xFu, kWindowSize, window) == 0;
}

// Boots the machine, opens a session and maps the adapter's window.
bool setUp(std::string* why) {
    char dir[] = "/tmp/np-bench-XXXXXX";
    if (!mkdtemp(dir)) return *why = "no state directory", false;
    g_stateDir = dir;
    sim::bootFromText(kMachine, g_stateDir);
    if (HxDgInit(&g_session) != 0) return *why = "HxDgInit failed", false;
    if (!mapWindow(kDevice, &g_window) || !mapWindow(kTwoPortDevice, &g_twoPortWindow))
        return *why = "window not mapped", false;
    return true;
}

void BM_HxDgReadRegisterU32(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) {
        HxDgReadRegisterU32(g_session, kOffset, &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_HxDgReadRegisterU32)->Iterations(kCountedIterations);

void BM_HxDgWriteRegisterU32(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) HxDgWriteRegisterU32(g_session, kOffset, ++v);
}
BENCHMARK(BM_HxDgWriteRegisterU32)->Iterations(kCountedIterations);

void BM_PlatMmioRead(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) {
        plat::mmioRead(g_window + kOffset, 4, &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PlatMmioRead)->Iterations(kCountedIterations);

void BM_PlatMmioWrite(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) plat::mmioWrite(g_window + kOffset, 4, ++v);
}
BENCHMARK(BM_PlatMmioWrite)->Iterations(kCountedIterations);

// What a register read would cost if the window were ordinary memory.
void BM_VolatileLoad(benchmark::State& state) {
    static uint32_t memory[kWindowSize / 4];
    volatile uint32_t* p = &memory[kOffset / 4];
    for (auto _ : state) {
        uint32_t v = *p;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VolatileLoad)->Iterations(kCountedIterations);

// The engine's own accessor (engine/frame/hxdgctx.h) on a context that holds only
// the window: argument 0 the one-port board, 1 the two-port board. Nothing
// is due on either (DMA engines idle, no timer running, links settled).
HxDgAdapterContext g_engineContext[2];

void BM_EngineHxRd32(benchmark::State& state) {
    HxDgAdapterContext* ctx = &g_engineContext[state.range(0)];
    ctx->Regs = state.range(0) ? g_twoPortWindow : g_window;
    for (auto _ : state) {
        uint32_t v = HxRd32(ctx, kEngineOffset);
        benchmark::DoNotOptimize(v);
    }
    state.SetLabel(state.range(0) ? "two ports" : "one port");
}
BENCHMARK(BM_EngineHxRd32)->Arg(0)->Arg(1)->Iterations(kCountedIterations);

void BM_EngineHxWr32(benchmark::State& state) {
    HxDgAdapterContext* ctx = &g_engineContext[state.range(0)];
    ctx->Regs = state.range(0) ? g_twoPortWindow : g_window;
    uint32_t v = 0;
    // A plain register of the interrupt moderation: a write with no effect.
    constexpr uint32_t kPlain = 0x0140;
    for (auto _ : state) HxWr32(ctx, kPlain, ++v & 0xFFFF);
    state.SetLabel(state.range(0) ? "two ports" : "one port");
}
BENCHMARK(BM_EngineHxWr32)->Arg(0)->Arg(1)->Iterations(kCountedIterations);

void BM_HxDgPCIReadConfigData(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) {
        HxDgPCIReadConfigData(kBus, kDevice, 0x00, &v, 4);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_HxDgPCIReadConfigData);

}  // namespace

int main(int argc, char** argv) {
    PrivateShm shm;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string why;
    bool ready = setUp(&why);
    if (ready) {
        benchmark::RunSpecifiedBenchmarks();
        HxDgReleaseMMIO(g_session, g_twoPortWindow);
        HxDgReleaseMMIO(g_session, g_window);
        HxDgDeinit(g_session);
    } else {
        std::fprintf(stderr, "np_bench: %s\n", why.c_str());
    }
    if (!g_stateDir.empty()) std::filesystem::remove_all(g_stateDir);
    return ready ? 0 : 1;
}

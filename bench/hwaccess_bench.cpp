// Register and configuration access through libhwaccess, against the
// platform's dispatch alone and a plain load from ordinary memory, on a small
// simulated machine of the benchmark's own: what one access costs the engine.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "hwaccess/hwaccess.h"
#include "platform/mmio.h"
#include "sim/sim.h"

namespace {

const char* const kMachine = R"({
  "adapters": [
    {"name": "g1", "bus": 0, "device": 2, "slot": 2, "chip": "0xB0", "subsystem": "0x4321",
     "ports": [{"mac": "02:1D:5A:00:00:11"}],
     "ip": {"address": "127.0.21.1", "mask": "255.255.0.0"},
     "instanceId": "{6A1F3B20-1002-4C00-9A00-00005A100002}"}
  ]
})";

constexpr uint32_t kBus = 0, kDevice = 2;
constexpr uint32_t kWindowSize = 0x4000;
constexpr uint32_t kOffset = 0x0100;

HxDgHandle g_session = 0;
uint32_t g_window = 0;
std::string g_stateDir;

// Boots the machine, opens a session and maps the adapter's window.
bool setUp(std::string* why) {
    char dir[] = "/tmp/np-bench-XXXXXX";
    if (!mkdtemp(dir)) return *why = "no state directory", false;
    g_stateDir = dir;
    sim::bootFromText(kMachine, g_stateDir);
    if (HxDgInit(&g_session) != 0) return *why = "HxDgInit failed", false;
    uint32_t bar = 0;
    if (HxDgPCIReadConfigData(kBus, kDevice, 0x10, &bar, 4) != 0) return *why = "BAR0 unreadable", false;
    if (HxDgInitMMIO(g_session, 0, kDevice, kBus, bar & ~0xFu, kWindowSize, &g_window) != 0)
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
BENCHMARK(BM_HxDgReadRegisterU32);

void BM_HxDgWriteRegisterU32(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) HxDgWriteRegisterU32(g_session, kOffset, ++v);
}
BENCHMARK(BM_HxDgWriteRegisterU32);

void BM_PlatMmioRead(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) {
        plat::mmioRead(g_window + kOffset, 4, &v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PlatMmioRead);

void BM_PlatMmioWrite(benchmark::State& state) {
    uint32_t v = 0;
    for (auto _ : state) plat::mmioWrite(g_window + kOffset, 4, ++v);
}
BENCHMARK(BM_PlatMmioWrite);

// What a register read would cost if the window were ordinary memory.
void BM_VolatileLoad(benchmark::State& state) {
    static uint32_t memory[kWindowSize / 4];
    volatile uint32_t* p = &memory[kOffset / 4];
    for (auto _ : state) {
        uint32_t v = *p;
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VolatileLoad);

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::string why;
    bool ready = setUp(&why);
    if (ready) {
        benchmark::RunSpecifiedBenchmarks();
        HxDgReleaseMMIO(g_session, g_window);
        HxDgDeinit(g_session);
    } else {
        std::fprintf(stderr, "np_bench: %s\n", why.c_str());
    }
    if (!g_stateDir.empty()) std::filesystem::remove_all(g_stateDir);
    return ready ? 0 : 1;
}

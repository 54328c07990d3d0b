// What a user of the default machine waits for: the wall time of every
// offered test with a body on each adapter, run as the program runs them
// with the person at the bench of the integration test answering
// (tests/common/benchperson.h), and the total per adapter: the tests that
// ask for nothing first, then those that ask for a cable (in one
// process, which boots one machine: the operator re-plugs only the selected
// adapter's cables, so each adapter still starts as at power-on).
//
// The benchmark's time is the adapter's total; the table printed at the end
// has every test's time. Tests without a body (-3) are not counted.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/privateshm.h"
#include "engine/probeengine.h"
#include "sim/description.h"
#include "sim/sim.h"
#include "tests/common/benchperson.h"

namespace {

struct Timed {
    std::string adapter;
    int number, result;
    double seconds;
};
std::vector<Timed> g_table;
std::string g_stateDir;

std::string machineText() {
    std::ifstream in(NP_SOURCE_DIR "/data/machine.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Boots the machine and starts the engine once (a process boots one
// machine); selects the adapter. Each adapter's cables are as at power-on
// until its own tests ask for others: the operator only re-plugs the
// selected adapter's.
bool select(const sim::AdapterDesc** adapter, const std::string& name, HxDgCardInfo** selected, std::string* why) {
    if (g_stateDir.empty()) {
        char dir[] = "/tmp/np-offered-bench-XXXXXX";
        if (!mkdtemp(dir)) return *why = "no state directory", false;
        g_stateDir = dir;
        sim::bootFromText(machineText(), g_stateDir);
        if (HxDgCoreInit() != 0) return *why = "engine start failed", false;
    }
    for (const auto& a : sim::description().adapters)
        if (a.name == name) *adapter = &a;
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    for (HxDgCardInfo* card = HxDgListCards(ours); card && card->VendorId; ++card)
        if (*adapter && card->Bus == (*adapter)->loc.bus && card->Device == (*adapter)->loc.device) {
            *selected = card;
            return HxDgSelectCard(card) == 0 || (*why = "not selected", false);
        }
    return *why = "not listed", false;
}

void BM_OfferedTests(benchmark::State& state, const std::string& name) {
    const sim::AdapterDesc* a = nullptr;
    HxDgCardInfo* card = nullptr;
    std::string why;
    int built = 0, failed = 0;
    for (auto _ : state) {
        if (!select(&a, name, &card, &why)) return state.SkipWithError(why.c_str());
        std::vector<int> offered =
            benchperson::offeredTests(benchperson::modelKey(a->vendorId, a->deviceId, a->subVendorId, a->subsystemId));
        std::stable_partition(offered.begin(), offered.end(), [](int n) { return !benchperson::asksForACable(n); });
        const HxDgCallbacks cb = benchperson::callbacks(name);
        const HxDgRunOptions advanced{1, 0};
        double total = 0;
        for (int number : offered) {
            const auto start = std::chrono::steady_clock::now();
            const int result = HxDgCoreDispatch(number, &advanced, &cb);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (result == -3) continue;
            ++built;
            if (result != 0) ++failed;
            total += seconds;
            g_table.push_back({name, number, result, seconds});
        }
        state.SetIterationTime(total);
        HxDgDeselectCard(card);
    }
    state.counters["tests"] = built;
    state.counters["failed"] = failed;
}

void printTable() {
    std::printf("\n%-14s %6s %8s %10s\n", "adapter", "test", "result", "wall s");
    for (const Timed& t : g_table)
        std::printf("%-14s %6d %8d %10.3f\n", t.adapter.c_str(), t.number, t.result, t.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    PrivateShm shm;
    for (const std::string& name : benchperson::listedAdapters())
        benchmark::RegisterBenchmark(("OfferedTests/" + name).c_str(), BM_OfferedTests, name)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printTable();
    HxDgCoreDeinit();
    if (!g_stateDir.empty()) std::filesystem::remove_all(g_stateDir);
    return 0;
}

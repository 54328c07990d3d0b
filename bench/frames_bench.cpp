// Frames per second through the descriptor engine's checksum path beside its
// plain path: one frame of three fragments at a time looped inside the
// controller (as the fragment and checksum tests send them), with and without
// a checksum request, on an XMAC and a GMAC board; and on a list-element
// board through the MAC loop, segments of large sends beside as many plain
// frames of the segment's length (build/run/np_frames_bench).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/privateshm.h"
#include "engine/frame/hxdgctx.h"
#include "engine/hardware/hxdgdesc.h"
#include "engine/hardware/hxdginit.h"
#include "engine/hardware/hxdgirq.h"
#include "engine/hardware/hxdglet2.h"
#include "engine/hardware/hxdgstartbrd.h"
#include "engine/hardware/hxxmac2.h"
#include "engine/probeengine.h"
#include "engine/testmodules/hxdgasic.h"
#include "engine/testmodules/hxdglbt2.h"
#include "platform/clock.h"
#include "sim/sim.h"

namespace {

// The index is the engine number the benchmarks pass to select(), and the board sits at PCI device
// 2 + index, so 0xB3 at index 2 is device 4. Reordering the entries changes which board each
// benchmark drives.
const char* const kChips[] = {"0x0A", "0xB1", "0xB3"};
constexpr int kEngines = 3;
constexpr int kFramesPerRun = 2000;
std::string g_stateDir;

// The MAC, address and instance id are completed by appending the device number to a fixed prefix,
// so e = 1 gives device 3, slot 3 and a MAC ending in 03. The padding zeros are literal, so device
// numbers have to stay at one digit.
std::string machine() {
    std::string json = R"({"adapters": [)";
    for (int e = 0; e < kEngines; ++e) {
        const int device = 2 + e;
        json += std::string(e ? "," : "") + R"({"name": "f)" + std::to_string(device) + R"(", "bus": 0, "device": )" +
                std::to_string(device) + R"(, "slot": )" + std::to_string(device) + R"(, "chip": ")" + kChips[e] +
                R"(", "ports": [{"mac": "02:1D:5A:00:0C:0)" + std::to_string(device) +
                R"(", "cable": "wrap"}], "ip": {"address": "127.0.52.)" + std::to_string(device) +
                R"(", "mask": "255.0.0.0"}, "instanceId": "{6A1F3B20-1600-4C00-9A00-00005A16000)" +
                std::to_string(device) + R"(}"})";
    }
    return json + "]}";
}

// The first successful call boots the simulated machine and starts the engine; later calls skip
// that and only pick a card, so all benchmarks in the process share one machine.
bool select(int e) {
    static bool started = false;
    if (!started) {
        char dir[] = "/tmp/np-frames-bench-XXXXXX";
        if (!mkdtemp(dir)) return false;
        g_stateDir = dir;
        sim::bootFromText(machine(), g_stateDir);
        if (HxDgCoreInit() != 0) return false;
        started = true;
    }
    static const HxDgPciIdPair ours[] = {{0x1D5A, 0}, {0, 0}};
    // The walk ends at a null pointer or at an entry whose VendorId is zero. Cards are matched by
    // device number, so their order in the list does not matter.
    for (HxDgCardInfo* card = HxDgListCards(ours); card && card->VendorId; ++card)
        if (card->Device == uint32_t(2 + e)) return HxDgSelectCard(card) == 0;
    return false;
}

// Arguments: engine (0 XMAC, 1 GMAC), frame bytes, checksum request (0/1).
void BM_DescFragmentFrames(benchmark::State& state) {
    const int e = int(state.range(0));
    const uint32_t bytes = uint32_t(state.range(1));
    const bool csum = state.range(2) != 0;
    if (!select(e)) return state.SkipWithError("no board");
    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgInitIo(ctx);
    HxDgDescInit(ctx, 0, 64, 32, 32);
    if (HxDgStartBrd(ctx, HXDG_LOOP_ASIC, 0, 0, 0, 0) != 0) return state.SkipWithError("board start failed");
    std::memset(HxDgPtr(ctx->PatternArea), 0xA5, bytes + 64);
    // The lengths always add up to the frame size: 60 bytes give 14 + 16 + 30, and 1514 give 14 +
    // 743 + 757. The second length is unsigned, so a frame under 28 bytes would wrap it. The last
    // fragment ends at offset 32 + bytes, inside the bytes + 64 filled above.
    HxDgFrag frags[3] = {{ctx->PatternArea, 14, 0}, {ctx->PatternArea + 32, bytes / 2 - 14, 0},
                         {ctx->PatternArea + 32 + bytes / 2, bytes - bytes / 2, 0}};
    const HxDgCsumReq req{3, 14, 14, {0x1234, 14, 14}};
    int frames = 0;
    double real = 0, simulated = 0;
    for (auto _ : state) {
        // Two clocks run over the same frames: the platform clock in simulated microseconds, hence
        // the division by 1e6 below, and the steady clock for real time.
        const uint64_t simStart = plat::clockNowUs();
        const auto realStart = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesPerRun; ++i) {
            if (HxDgFragSendDesc(ctx, 0, frags, 3, kHxDgFragRead, ctx->DmaArea, csum ? &req : nullptr) != 0)
                return state.SkipWithError("a frame did not come back");
            // Takes receive descriptors back until none is returned, so the next frame does not
            // start with finished ones still waiting. This work counts in the measured time.
            while (HxDgDescFromBrd(ctx, 0, HXDG_Q_RX)) {
            }
            ++frames;
        }
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        simulated += double(plat::clockNowUs() - simStart) / 1e6;
    }
    state.counters["real_frames_per_s"] = frames / real;
    state.counters["sim_frames_per_s"] = frames / simulated;
    state.SetLabel(std::string("chip ") + kChips[e] + ", " + std::to_string(bytes) + " bytes, " +
                   (csum ? "checksum" : "plain"));
}
// Two boards, two sizes and two checksum settings make eight runs, each a single iteration of 2000
// frames.
BENCHMARK(BM_DescFragmentFrames)
    ->ArgsProduct({{0, 1}, {60, 1514}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The list-element board: one port in the MAC loop, a receive buffer for
// every frame of a round given ahead.
constexpr int kLeBoard = 2;
// 10 segments times 200 rounds is 2000 frames, the same count as one run of the descriptor
// benchmark.
constexpr uint32_t kSegmentsPerSend = 10, kLeRounds = 200;

// Waits for `n` receive status elements; false when one does not come.
bool receive(HxDgAdapterContext* ctx, uint32_t n) {
    // Status elements are polled first and the interrupt is waited for only when none is ready.
    // Elements without the receive flag are consumed but not counted, so n falls only for received
    // frames.
    while (n) {
        uint32_t flags = 0;
        uint8_t control = 0;
        if (HxDgLeGetStatus(ctx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &control, &flags) == 0) {
            if (flags & HXDG_LE_ST_F_RX) --n;
            continue;
        }
        // Both variables are handed over by address, so they are set afresh before each wait.
        uint32_t irq = 0x40000000, hwe = 0;
        if (HxDgWaitIrq(ctx, 2, &irq, &hwe) != 0) return false;
    }
    return true;
}

// Arguments: segment (frame) bytes, large send (0 plain frames, 1 segments).
void BM_LeSegmentFrames(benchmark::State& state) {
    const uint32_t segment = uint32_t(state.range(0));
    const bool large = state.range(1) != 0;
    if (!select(kLeBoard)) return state.SkipWithError("no board");
    HxDgAdapterContext* ctx = g_HxDgCtx;
    HxDgInitIo(ctx);
    if (HxDgStartBrd(ctx, HXDG_LOOP_MAC, 0, 1, 0, 0) != 0) return state.SkipWithError("board start failed");
    HxDgLeInitPort(ctx, 0, 128, 128, 128, 128);
    HxMacSetRxCmd(ctx, ctx, 0, (ctx->ChipFlags[1] & 0x2000) ? 2 : 1);  // frames that keep 4 bytes
    // One Ethernet/IPv4/TCP frame without options whose data fills
    // kSegmentsPerSend segments exactly.
    uint8_t* tx = HxDgPtr(ctx->PatternArea);
    // The 54 bytes are the Ethernet (14), IPv4 (20) and TCP (20) headers that each segment
    // carries. A 590-byte segment therefore holds 536 data bytes, 5360 for the whole send; 1514
    // gives 1460 and 14600.
    const uint32_t data = kSegmentsPerSend * (segment - 54);
    // The fill has to come before the headers are built, since it also covers the first 54 bytes
    // where they go.
    std::memset(tx, 0x5A, 54 + data);
    HxDgBuildEthHdr(ctx, 0, 0x0800, HXDG_LOOP_MAC, tx);
    // The same IPv4 address twice, as source and destination: the TCP pseudo header below takes
    // all eight bytes.
    const uint8_t address[8] = {0xC0, 0xA8, 0, 1, 0xC0, 0xA8, 0, 1};
    HxDgBuildIpHdr(ctx, 40 + data, 0, 6, address, address, tx + 14);
    // The TCP header starts at 34, after 14 bytes of Ethernet and 20 of IPv4. The lengths are cast
    // to 16 bits, so 40 + data must stay below 65536; the largest here is 14640.
    HxDgBuildTcpHdr(ctx, 0, 0x8000, 0x8000, 1, 1, 0x10, uint16_t(data), 0, uint16_t(40 + data),
                    HxDgTcpPseudo{address, data}, tx + 34);
    int frames = 0;
    double real = 0, simulated = 0;
    for (auto _ : state) {
        const uint64_t simStart = plat::clockNowUs();
        const auto realStart = std::chrono::steady_clock::now();
        for (uint32_t r = 0; r < kLeRounds; ++r) {
            // One buffer per expected frame, posted before anything is sent. The 2048-byte spacing
            // holds a 1514-byte frame without overlap, and the same ten addresses can serve every
            // round because receive() waits for all ten frames first.
            for (uint32_t i = 0; i < kSegmentsPerSend; ++i)
                HxDgLePutRxBuf(ctx, 0, ctx->DmaArea + i * 2048, 2048, 0, 0);
            int e = 0;
            if (large) {
                // One call hands over the whole 54 + data bytes with the segment length, 5414
                // bytes for 590-byte segments, and ten frames are expected back.
                e = HxDgLePutLargeSend(ctx, 0, 1, ctx->PatternArea, 54 + data, segment);
            } else {
                // The plain case queues ten separate frames from the start of the same pattern
                // area and stops at the first error.
                for (uint32_t i = 0; i < kSegmentsPerSend && e == 0; ++i)
                    e = HxDgLePutTxPacket(ctx, 0, 1, ctx->PatternArea, segment, 0, 0, 0, 0, 0, 0);
            }
            // A failed send short-circuits the test, so receive() does not wait for frames that
            // were never queued.
            if (e != 0 || !receive(ctx, kSegmentsPerSend)) return state.SkipWithError("a frame did not come back");
            frames += int(kSegmentsPerSend);
        }
        real += std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
        simulated += double(plat::clockNowUs() - simStart) / 1e6;
    }
    HxDgLeReset(ctx);
    state.counters["real_frames_per_s"] = frames / real;
    state.counters["sim_frames_per_s"] = frames / simulated;
    state.SetLabel(std::string("chip ") + kChips[kLeBoard] + ", " + std::to_string(segment) + " bytes, " +
                   (large ? "segments" : "plain"));
}
BENCHMARK(BM_LeSegmentFrames)->ArgsProduct({{590, 1514}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last: its shared-memory objects are removed only
    // after the engine has shut down.
    PrivateShm shm;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    HxDgCoreDeinit();
    // The directory name stays empty when no benchmark called select(), for example when a filter
    // matched none, and then there is nothing to delete. The removal follows the engine's
    // shutdown.
    if (!g_stateDir.empty()) std::filesystem::remove_all(g_stateDir);
    return 0;
}

#include "sim/wire_generator.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/clock.h"
#include "platform/mmio.h"
#include "sim/adapter.h"
#include "sim/mac.h"
#include "sim/sim.h"
#include "sim/wire.h"
#include "sim/wire_repeater.h"

namespace sim {
namespace wire {
namespace {

const uint8_t kGroup[6] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t kNobody[6] = {0x02, 0x99, 0x00, 0x00, 0x00, 0x01};
constexpr uint8_t kType[2] = {0x88, 0xB5};  // the local experimental type
constexpr size_t kSeqAt = 14, kPayloadAt = 18, kFcsBytes = 4, kMinLength = 60, kMaxLength = 9018;
// As test sets do, the generator sends only on a link that has been up this
// long: a station that lost its link looks for it again at its own pace.
constexpr uint64_t kLinkStableUs = 200000;
// The station address the port's station answers with (station address 2).
constexpr uint32_t kStationAddr = 0x0108, kStationStride = 8;

enum class Kind { Group, Broadcast, Nobody };
Kind kindOf(uint32_t seq) { return seq % 3 == 1 ? Kind::Group : seq % 3 == 2 ? Kind::Broadcast : Kind::Nobody; }
uint8_t payloadByte(uint32_t seq, size_t i) { return uint8_t(seq * 7 + i); }

struct Generator {
    GeneratorRun run;
    uint64_t nextUs = 0;
    uint64_t upSinceUs = 0;     // the link was seen up from then on; 0 while down
    uint32_t highest = 0;       // the highest number that came back
    std::vector<bool> back;     // by number: came back
    GeneratorReport report;
};

struct Generators {
    std::mutex mutex;
    std::map<std::pair<std::string, unsigned>, Generator> byPort;
};
Generators& generators() {
    static Generators* g = new Generators;  // used from the models' catch-ups at exit
    return *g;
}
std::atomic<int> g_sending{0};  // runs with frames left to send

std::vector<uint8_t> frameOf(uint32_t seq, uint32_t length) {
    std::vector<uint8_t> f(length, 0);
    const Kind k = kindOf(seq);
    const uint8_t* to = k == Kind::Group ? kGroup : k == Kind::Broadcast ? kBroadcast : kNobody;
    std::copy(to, to + 6, f.begin());
    std::copy(kGeneratorAddress, kGeneratorAddress + 6, f.begin() + 6);
    f[12] = kType[0], f[13] = kType[1];
    for (size_t i = 0; i < 4; ++i) f[kSeqAt + i] = uint8_t(seq >> (8 * i));
    for (size_t i = kPayloadAt; i < length; ++i) f[i] = payloadByte(seq, i);
    const uint32_t fcs = mac::crc32(f.data(), f.size());
    for (size_t i = 0; i < kFcsBytes; ++i) f.push_back(uint8_t(fcs >> (8 * i)));
    return f;
}

bool fcsFits(const std::vector<uint8_t>& f) {
    const size_t n = f.size() - kFcsBytes;
    uint32_t fcs = 0;
    for (size_t i = 0; i < kFcsBytes; ++i) fcs |= uint32_t(f[n + i]) << (8 * i);
    return mac::crc32(f.data(), n) == fcs;
}

// The number of a frame whose contents are one the generator sent, else 0.
uint32_t numberOf(const std::vector<uint8_t>& f, const Generator& g) {
    if (f.size() != g.run.length + kFcsBytes || f[12] != kType[0] || f[13] != kType[1]) return 0;
    uint32_t seq = 0;
    for (size_t i = 0; i < 4; ++i) seq |= uint32_t(f[kSeqAt + i]) << (8 * i);
    if (seq == 0 || seq > g.report.sent) return 0;
    for (size_t i = kPayloadAt; i < g.run.length; ++i)
        if (f[i] != payloadByte(seq, i)) return 0;
    return seq;
}

}  // namespace

bool generatorSending() { return g_sending.load(std::memory_order_relaxed) != 0; }

void generatorTake(AdapterModel& m, unsigned port, const std::vector<uint8_t>& frame) {
    uint8_t own[6];
    for (uint32_t i = 0; i < 6; ++i) own[i] = uint8_t(m.load(kStationAddr + port * kStationStride + i, 1));
    Generators& gs = generators();
    std::lock_guard<std::mutex> lock(gs.mutex);
    auto it = gs.byPort.find({m.name, port});
    if (it == gs.byPort.end()) return;
    Generator& g = it->second;
    GeneratorReport& r = g.report;
    if (frame.size() < kPayloadAt + kFcsBytes || !fcsFits(frame)) {
        ++r.badFcs;
        return;
    }
    const uint32_t seq = numberOf(frame, g);
    if (seq == 0) {
        ++r.corrupted;
        return;
    }
    const Kind k = kindOf(seq);
    if (k == Kind::Nobody) {
        ++r.strays;
        return;
    }
    const uint8_t* to = k == Kind::Group ? kGeneratorAddress : kBroadcast;
    if (!std::equal(to, to + 6, frame.begin()) || !std::equal(own, own + 6, frame.begin() + 6)) ++r.wrongAddress;
    if (g.back[seq]) {
        ++r.duplicates;
        return;
    }
    g.back[seq] = true;
    ++r.returned;
    if (seq < g.highest) ++r.outOfOrder;
    g.highest = std::max(g.highest, seq);
}

void generatorDue(AdapterModel& m) {
    if (g_sending == 0) return;
    const uint64_t now = plat::clockPeekUs();
    for (unsigned p = 0; p < m.mac.portCount; ++p) {
        if (m.mac.ports[p].cable.kind != CableKind::Generator) continue;
        std::vector<uint8_t> f;
        {
            Generators& gs = generators();
            std::lock_guard<std::mutex> lock(gs.mutex);
            auto it = gs.byPort.find({m.name, p});
            if (it == gs.byPort.end()) continue;
            Generator& g = it->second;
            if (g.report.sent >= g.run.frames) continue;
            // The transmitter waits for a stable link, and for its next slot.
            if (!m.mac.ports[p].phy.linkUp() || repeaterDark(m.name, p)) {
                g.upSinceUs = 0;
                continue;
            }
            if (g.upSinceUs == 0) g.upSinceUs = now;
            g.nextUs = std::max(g.nextUs, g.upSinceUs + kLinkStableUs);
            if (now < g.nextUs) continue;
            f = frameOf(++g.report.sent, g.run.length);
            g.nextUs = std::max(g.nextUs + g.run.intervalUs, now);
            if (g.report.sent == g.run.frames) --g_sending;
        }
        farEndSend(m, p, std::move(f), 0);
    }
}

}  // namespace wire

void generatorStart(const std::string& adapter, unsigned port, const GeneratorRun& run) {
    wire::Generators& gs = wire::generators();
    {
        std::lock_guard<std::mutex> lock(gs.mutex);
        wire::Generator& g = gs.byPort[{adapter, port}];
        if (g.report.sent < g.run.frames && !g.back.empty()) --wire::g_sending;  // the run before ends
        g = wire::Generator{};
        g.run = run;
        g.run.length = std::min<uint32_t>(std::max<uint32_t>(run.length, wire::kMinLength), wire::kMaxLength);
        g.run.intervalUs = std::max<uint32_t>(run.intervalUs, 1);
        g.back.assign(size_t(g.run.frames) + 1, false);
        if (g.run.frames != 0) ++wire::g_sending;
    }
    plat::mmioDirectCloseAll();  // the board must look: a frame is due
}

GeneratorReport generatorReport(const std::string& adapter, unsigned port) {
    wire::Generators& gs = wire::generators();
    std::lock_guard<std::mutex> lock(gs.mutex);
    auto it = gs.byPort.find({adapter, port});
    if (it == gs.byPort.end()) return GeneratorReport{};
    const wire::Generator& g = it->second;
    GeneratorReport r = g.report;
    // Frames the station must answer, below the highest that came back.
    for (uint32_t seq = 1; seq < g.highest; ++seq)
        if (wire::kindOf(seq) != wire::Kind::Nobody && !g.back[seq]) ++r.lost;
    return r;
}

}  // namespace sim

#include "sim/wire_repeater.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/mmio.h"
#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/mac.h"
#include "sim/wire.h"

namespace sim {
namespace wire {
namespace {

// The station takes the broadcast address, the group address
// FF-00-00-00-00-00 (through its hash filter) and its own address, and sends
// every frame it takes back out of the same port. It changes only the
// addresses: a frame to FF-00-00-00-00-00 goes back to its sender, and every
// frame leaves with the station's own source address. Its MAC makes a new
// FCS; a frame that arrived with a bad one goes back with a bad one, as the
// station sends bad frames back all the same.
const uint8_t kGroup[6] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr size_t kFcsBytes = 4;
constexpr uint64_t kReorderHoldUs = 1000000;  // a held frame goes out after the next one, or after this
constexpr size_t kCorruptAt = 14;             // the first byte after the header

uint32_t fcsOf(const std::vector<uint8_t>& f) {
    const uint8_t* t = f.data() + f.size() - kFcsBytes;
    return uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
}
void setFcs(std::vector<uint8_t>& f, uint32_t fcs) {
    for (size_t i = 0; i < kFcsBytes; ++i) f[f.size() - kFcsBytes + i] = uint8_t(fcs >> (8 * i));
}
bool fcsGood(const std::vector<uint8_t>& f) { return mac::crc32(f.data(), f.size() - kFcsBytes) == fcsOf(f); }

bool takes(const uint8_t* d) {
    const bool broadcast = std::all_of(d, d + 6, [](uint8_t b) { return b == 0xFF; });
    return broadcast || std::equal(d, d + 6, kGroup) || std::equal(d, d + 6, kRepeaterAddress);
}

// The frame the station sends back, or false when its filter drops it.
bool reply(std::vector<uint8_t>& f) {
    if (f.size() < 12 + kFcsBytes || !takes(f.data())) return false;
    const bool good = fcsGood(f);
    if (std::equal(f.begin(), f.begin() + 6, kGroup)) std::copy(f.begin() + 6, f.begin() + 12, f.begin());
    std::copy(kRepeaterAddress, kRepeaterAddress + 6, f.begin() + 6);
    const uint32_t fcs = mac::crc32(f.data(), f.size() - kFcsBytes);
    setFcs(f, good ? fcs : ~fcs);
    return true;
}

// A pause frame (PAUSE opcode, the longest pause time) and a 32-byte
// fragment with a bad FCS, as the station's MAC would send them.
std::vector<uint8_t> pauseFrame() {
    std::vector<uint8_t> f(64, 0);
    const uint8_t head[] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
    std::copy(head, head + 6, f.begin());
    std::copy(kRepeaterAddress, kRepeaterAddress + 6, f.begin() + 6);
    f[12] = 0x88, f[13] = 0x08, f[14] = 0x00, f[15] = 0x01, f[16] = 0xFF, f[17] = 0xFF;
    setFcs(f, mac::crc32(f.data(), f.size() - kFcsBytes));
    return f;
}
std::vector<uint8_t> fragment(const std::vector<uint8_t>& after) {
    std::vector<uint8_t> f(after.begin(), after.begin() + std::min<size_t>(after.size(), 32));
    f.resize(32, 0);
    setFcs(f, ~mac::crc32(f.data(), f.size() - kFcsBytes));
    return f;
}

struct Held {
    uint64_t dueUs;
    unsigned port;
    std::vector<uint8_t> frame;  // empty: the end of a flap
    bool reordered;
};

struct Stations {
    std::mutex mutex;
    std::map<std::string, std::deque<Held>> held;  // by adapter
    std::map<std::pair<std::string, unsigned>, uint64_t> darkUntil;
};
Stations& stations() {
    static Stations* s = new Stations;  // used from the models' destructors
    return *s;
}
std::atomic<int> g_held{0};

void hold(const std::string& adapter, Held h) {
    Stations& s = stations();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held[adapter].push_back(std::move(h));
    ++g_held;
    plat::mmioDirectCloseAll();  // the held frame is due at the board
}

// A frame reordered earlier goes out right after this one.
std::vector<std::vector<uint8_t>> releaseReordered(const std::string& adapter, unsigned port) {
    std::vector<std::vector<uint8_t>> out;
    if (g_held == 0) return out;
    Stations& s = stations();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.held.find(adapter);
    if (it == s.held.end()) return out;
    auto& q = it->second;
    for (auto h = q.begin(); h != q.end();) {
        if (h->reordered && h->port == port) {
            out.push_back(std::move(h->frame));
            h = q.erase(h);
            --g_held;
        } else {
            ++h;
        }
    }
    return out;
}

void sendBack(AdapterModel& m, unsigned port, std::vector<uint8_t>&& f) {
    if (!repeaterDark(m.name, port)) mac::receiveFromWire(m, port, std::move(f));
}

}  // namespace

bool repeaterHolding() { return g_held.load(std::memory_order_relaxed) != 0; }

bool repeaterDark(const std::string& adapter, unsigned port) {
    Stations& s = stations();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.darkUntil.find({adapter, port});
    return it != s.darkUntil.end() && plat::clockPeekUs() < it->second;
}

void repeaterTake(AdapterModel& m, unsigned port, std::vector<uint8_t>&& frame) {
    const bool wake = frame.size() >= 12 && std::equal(frame.begin() + 6, frame.begin() + 12, kWakeSource);
    if (!reply(frame)) return;
    farEndSend(m, port, std::move(frame), wake ? kWakeDelayUs : 0);
}

void farEndSend(AdapterModel& m, unsigned port, std::vector<uint8_t>&& frame, uint64_t holdUs) {
    const std::string& a = m.name;
    const uint64_t now = plat::clockPeekUs();
    if (!faultTableEmpty()) {
        if (takeCountedFault(a + ".rep.flap")) {
            // The line goes dark with this frame on it and comes back later.
            {
                Stations& s = stations();
                std::lock_guard<std::mutex> lock(s.mutex);
                s.darkUntil[{a, port}] = now + kFlapDarkUs;
            }
            hold(a, Held{now + kFlapDarkUs, port, {}, false});
            cablesChanged();
            return;
        }
        if (takeCountedFault(a + ".rep.drop")) return;
        if (takeCountedFault(a + ".rep.corrupt") && frame.size() > kCorruptAt + kFcsBytes) {
            frame[kCorruptAt] ^= 0x01;
            setFcs(frame, mac::crc32(frame.data(), frame.size() - kFcsBytes));
        }
        if (takeCountedFault(a + ".rep.crc") && frame.size() > kCorruptAt + kFcsBytes) {
            frame[kCorruptAt] ^= 0x01;  // a bit flipped on the line: the FCS no longer fits
        }
        if (takeCountedFault(a + ".rep.reorder")) {
            hold(a, Held{now + kReorderHoldUs, port, std::move(frame), true});
            return;
        }
    }
    if (holdUs != 0) {
        hold(a, Held{now + holdUs, port, std::move(frame), false});
        return;
    }
    std::vector<std::vector<uint8_t>> after = releaseReordered(a, port);
    const bool pause = !faultTableEmpty() && takeCountedFault(a + ".rep.pause");
    const bool shortEvent = !faultTableEmpty() && takeCountedFault(a + ".rep.short");
    const bool falseCarrier = !faultTableEmpty() && takeCountedFault(a + ".rep.false-carrier");
    std::vector<uint8_t> runt = shortEvent ? fragment(frame) : std::vector<uint8_t>{};
    sendBack(m, port, std::move(frame));
    for (auto& f : after) sendBack(m, port, std::move(f));
    if (pause) sendBack(m, port, pauseFrame());
    if (shortEvent) sendBack(m, port, std::move(runt));
    // Line noise between frames: the port's PHY sees a carrier without a
    // frame start, and no frame reaches its MAC.
    if (falseCarrier && !repeaterDark(a, port)) m.mac.ports[port].phy.falseCarrier();
}

void repeaterDue(AdapterModel& m) {
    if (g_held == 0) return;
    std::vector<Held> due;
    {
        Stations& s = stations();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.held.find(m.name);
        if (it == s.held.end()) return;
        const uint64_t now = plat::clockPeekUs();
        auto& q = it->second;
        for (auto h = q.begin(); h != q.end();) {
            if (h->dueUs <= now) {
                due.push_back(std::move(*h));
                h = q.erase(h);
                --g_held;
            } else {
                ++h;
            }
        }
    }
    for (Held& h : due) {
        if (h.frame.empty())
            cablesChanged();  // the flap is over: the link settles again
        else if (h.port < m.mac.portCount)
            sendBack(m, h.port, std::move(h.frame));
    }
}

}  // namespace wire
}  // namespace sim

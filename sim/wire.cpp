/*
 * Connects the simulated ports to whatever their cables lead to: the port itself, another port, a
 * repeater, a generator, a socket or a test peer. Link state flows through publish and farEnd,
 * frames through send and takeInbox. Boards don't touch each other's models: offers and frames for
 * another board pass through a registry guarded by one mutex, and the receiver collects its frames
 * when it calls takeInbox. Atomic counters beside the registry let the common case skip the lock,
 * and a generation number tells that some cable or offer changed.
 */
#include "sim/wire.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/mmio.h"

#include "sim/adapter.h"
#include "sim/faults.h"
#include "sim/mac.h"
#include "sim/sim.h"
#include "sim/wire_generator.h"
#include "sim/wire_repeater.h"
#include "sim/wire_socket.h"

namespace sim {
namespace wire {
namespace {

// Stands in for the far end of a port. An empty onFrame is allowed: the frames sent to it are then
// dropped.
struct TestPeer {
    LinkPeer line;
    std::function<void(const std::vector<uint8_t>&)> onFrame;
};

// What other boards may see of an adapter. The offers are copies made by publish, so a reader
// needs the registry lock but not the other model; the inbox holds pairs of receiving port and
// frame.
struct Station {
    MacModel* mac = nullptr;
    std::array<LineOffer, kMacPorts> offers{};
    std::deque<std::pair<unsigned, std::vector<uint8_t>>> inbox;
};

// Every adapter's ports by adapter name, and the test peers by port.
struct Registry {
    std::mutex mutex;
    std::map<std::string, Station> stations;
    // Shared ownership keeps a peer alive for a sender that is still using it after detachPeer or
    // a replacement removed it here.
    std::map<std::pair<std::string, unsigned>, std::shared_ptr<TestPeer>> peers;
};
// Never destroyed: adapter models leave it from their destructors, which may
// run after the statics at exit.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// A station on the line that negotiates everything its medium offers,
// symmetric and asymmetric pause, and leaves the 1000BASE-T role to the port.
LineOffer stationOffer(bool fibre) {
    LineOffer o;
    o.signal = true;
    o.fibre = fibre;
    o.autoneg = true;
    o.abilities = fibre ? uint8_t(kAb1000Full | kAb1000Half) : uint8_t(0x3F);
    o.pause = o.asymPause = true;
    return o;
}

LineOffer peerOffer(const LinkPeer& p, bool fibre) {
    LineOffer o;
    o.signal = p.present;
    o.fibre = fibre;
    o.autoneg = p.autoneg;
    o.abilities = fibre ? uint8_t(p.abilities & (kAb1000Full | kAb1000Half)) : p.abilities;
    o.pause = p.pause;
    o.asymPause = p.asymPause;
    // A peer that is not master leaves the role to negotiation; there is no way to ask for a fixed
    // slave.
    o.manualRole = p.master;
    o.role = p.master ? MsRole::Master : MsRole::Auto;
    return o;
}

// Equals the size of the peers map and is set under the lock, so that peerOf can return without
// locking while there are none.
std::atomic<int> g_peers{0};

std::shared_ptr<TestPeer> peerOf(const std::string& adapter, unsigned port) {
    if (g_peers == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.peers.find({adapter, port});
    return it == r.peers.end() ? nullptr : it->second;
}

// Frames waiting in any inbox: an adapter looks into the registry only then.
std::atomic<int> g_inboxFrames{0};

std::atomic<uint64_t> g_generation{1};

}  // namespace

uint64_t generation() { return g_generation.load(std::memory_order_acquire); }
// Several callers hold the registry mutex here, and it is not recursive, so nothing called from
// this function may take it.
void cablesChanged() {
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    plat::mmioDirectCloseAll();
}
bool framesWaiting() {
    return g_inboxFrames.load(std::memory_order_relaxed) != 0 || repeaterHolding() || socketHolding() ||
           generatorSending();
}

// Sockets are opened only after the registry lock has been released.
void attach(MacModel& mac) {
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.stations[mac.adapter] = Station{};
        r.stations[mac.adapter].mac = &mac;
        cablesChanged();
    }
    for (unsigned p = 0; p < mac.portCount; ++p)
        if (mac.ports[p].cable.kind == CableKind::Socket) socketOpen(mac, p, mac.ports[p].cable.socketPath);
}

void detach(MacModel& mac) {
    for (unsigned p = 0; p < mac.portCount; ++p)
        if (mac.ports[p].cable.kind == CableKind::Socket) socketClose(mac, p);
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.stations.find(mac.adapter);
    // A newer model may have attached under the same name; its entry must survive the older one's
    // departure.
    if (it == r.stations.end() || it->second.mac != &mac) return;
    // Frames that are thrown away leave the count too, else framesWaiting would go on reporting
    // them.
    g_inboxFrames -= int(it->second.inbox.size());
    r.stations.erase(it);
    cablesChanged();
}

// Returns true only when the offer differs from the last one published. An unchanged offer must
// not raise the generation, or every call would look like a cable change.
bool publish(MacModel& mac, unsigned port, const LineOffer& offer) {
    if (port >= kMacPorts || mac.ports[port].published == offer) return false;
    mac.ports[port].published = offer;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.stations.find(mac.adapter);
    if (it != r.stations.end() && port < kMacPorts) it->second.offers[port] = offer;
    // Runs under the registry lock, so socketPublish must not take it.
    if (mac.ports[port].cable.kind == CableKind::Socket) socketPublish(mac, port, offer);
    cablesChanged();
    return true;
}

bool lineDark(const AdapterModel& m, unsigned port, uint64_t nowUs) {
    const MacPort& p = m.mac.ports[port];
    if (nowUs < p.darkUntilUs) return true;
    // A cable between the board's own two ports is dark from either end.
    return p.cable.kind == CableKind::Port && p.cable.peerAdapter == m.name && p.cable.peerPort < m.mac.portCount &&
           p.cable.peerPort != port && nowUs < m.mac.ports[p.cable.peerPort].darkUntilUs;
}

// A dark line comes first, then a test peer, which overrides the configured cable, then the cable
// itself. Where nothing answers, the default FarEnd is returned.
FarEnd farEnd(AdapterModel& m, unsigned port) {
    MacPort& p = m.mac.ports[port];
    bool fibre = p.phy.flavour() == PhyFlavour::XmInternal || p.phy.flavour() == PhyFlavour::GmFibre;
    FarEnd f;
    // The clock is read only if this port has been dark before.
    if (p.darkUntilUs != 0 && lineDark(m, port, plat::clockPeekUs())) return f;
    if (auto peer = peerOf(m.name, port)) {
        f.offer = peerOffer(peer->line, fibre);
        return f;
    }
    switch (p.cable.kind) {
    case CableKind::None:
        break;
    case CableKind::Wrap:
        f.offer = p.phy.offer();
        f.wrapped = true;
        break;
    case CableKind::Repeater:
    case CableKind::Generator:
        if (!repeaterDark(m.name, port)) f.offer = stationOffer(fibre);
        break;
    case CableKind::Socket:
        f.offer = socketFarOffer(m.mac, port);
        break;
    case CableKind::Port:
        if (p.cable.peerAdapter == m.name && p.cable.peerPort < m.mac.portCount) {
            // The board's own port is asked directly; for another board the copy in the registry
            // is used, and an unknown adapter or port leaves the default offer.
            f.offer = m.mac.ports[p.cable.peerPort].phy.offer();
        } else {
            Registry& r = registry();
            std::lock_guard<std::mutex> lock(r.mutex);
            auto it = r.stations.find(p.cable.peerAdapter);
            if (it != r.stations.end() && p.cable.peerPort < kMacPorts) f.offer = it->second.offers[p.cable.peerPort];
        }
        break;
    }
    return f;
}

// A loose cable loses the frame it was carrying when it went dark, and
// every frame put on it until it comes back; both ends train again then.
bool lostOnLooseCable(AdapterModel& m, unsigned port) {
    MacPort& p = m.mac.ports[port];
    // During a delivery its own time counts, converted from nanoseconds: 5,000,000 ns gives 5,000
    // us. Otherwise the platform clock is used.
    const uint64_t now = m.mac.deliveryNs ? m.mac.deliveryNs / 1000 : plat::clockPeekUs();
    // Tested before the fault, so frames lost while the cable is dark don't take another count
    // from it.
    if (p.darkUntilUs != 0 && lineDark(m, port, now)) return true;
    if (faultTableEmpty() || !takeCountedFault(m.name + ".link.flap")) return false;
    p.darkUntilUs = now + kLooseCableDarkUs;
    m.mac.linkChanged();
    cablesChanged();  // a far end on another board or process loses the signal too
    return true;
}

// The loose cable is tried before the test peer, so a peer loses frames as well. Frames that stay
// on this board are handed over within the call; those for another board wait in its inbox.
void send(AdapterModel& m, unsigned port, std::vector<uint8_t>&& frame) {
    MacPort& p = m.mac.ports[port];
    if (lostOnLooseCable(m, port)) return;
    if (auto peer = peerOf(m.name, port)) {
        // peerOf has released the registry lock by now, so the callback may itself call peerSend
        // or detachPeer.
        if (peer->onFrame) peer->onFrame(frame);
        return;
    }
    switch (p.cable.kind) {
    case CableKind::None:
        return;  // into an open socket
    case CableKind::Wrap:
        mac::receiveFromWire(m, port, std::move(frame));
        return;
    case CableKind::Repeater:
        repeaterTake(m, port, std::move(frame));
        return;
    case CableKind::Generator:
        generatorTake(m, port, frame);
        return;
    case CableKind::Socket:
        socketSend(m.mac, port, std::move(frame));
        return;
    case CableKind::Port:
        if (p.cable.peerAdapter == m.name) {
            // A cable to a port the board does not have drops the frame.
            if (p.cable.peerPort < m.mac.portCount) mac::receiveFromWire(m, p.cable.peerPort, std::move(frame));
            return;
        }
        break;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.stations.find(p.cable.peerAdapter);
    if (it == r.stations.end()) return;
    // The port number is not checked here; takeInbox drops frames for ports the receiver lacks.
    it->second.inbox.emplace_back(p.cable.peerPort, std::move(frame));
    ++g_inboxFrames;
    plat::mmioDirectCloseAll();  // the receiving board must look
}

// Runs what is due from repeater, generator and socket first, then delivers the frames other
// boards and test peers left in the inbox, in the order they arrived.
void takeInbox(AdapterModel& m) {
    repeaterDue(m);
    generatorDue(m);
    socketDue(m);
    if (g_inboxFrames == 0) return;
    std::deque<std::pair<unsigned, std::vector<uint8_t>>> frames;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.stations.find(m.name);
        if (it == r.stations.end() || it->second.inbox.empty()) return;
        // Swapped out so that delivery runs without the lock: a frame sent in answer to another
        // board would need the same mutex. Frames arriving meanwhile wait for the next call.
        frames.swap(it->second.inbox);
        g_inboxFrames -= int(frames.size());
    }
    // The link is checked at delivery, so a frame queued while it was up is lost if it has gone
    // down since.
    for (auto& f : frames)
        if (f.first < m.mac.portCount && m.mac.ports[f.first].phy.linkUp())
            mac::receiveFromWire(m, f.first, std::move(f.second));
}

// Replugs only ports whose cable is marked byOperator; cables fixed by the configuration stay.
void operatorConfirmed(AdapterModel& m, plat::CablingPrompt prompt) {
    const unsigned ports = std::min(m.mac.portCount, unsigned(kMacPorts));
    auto byOperator = [&](unsigned p) { return p < ports && m.mac.ports[p].cable.byOperator; };
    auto plug = [&](unsigned p, CableKind kind, unsigned peerPort) {
        Cable c;
        c.kind = kind;
        // Starting from a fresh Cable drops the old peer and path, so the mark must be set again
        // or later prompts would skip this port.
        c.byOperator = true;
        if (kind == CableKind::Port) {
            c.peerAdapter = m.name;
            c.peerPort = peerPort;
        }
        m.mac.ports[p].cable = c;
        cablesChanged();  // the links settle again on the new cable
    };
    switch (prompt) {
    case plat::CablingPrompt::WrapPlug:
    case plat::CablingPrompt::ExtRepeater:
        for (unsigned p = 0; p < ports; ++p)
            if (byOperator(p)) plug(p, prompt == plat::CablingPrompt::WrapPlug ? CableKind::Wrap : CableKind::Repeater, 0);
        break;
    case plat::CablingPrompt::LoopCable:
        // The loop needs both ends, so nothing is changed unless ports 0 and 1 both exist and are
        // the operator's.
        if (!byOperator(0) || !byOperator(1)) break;
        plug(0, CableKind::Port, 1);
        plug(1, CableKind::Port, 0);
        break;
    }
}

}  // namespace wire

// A second peer on the same port replaces the first. While one is attached, the port's configured
// cable is bypassed.
void attachPeer(const std::string& adapter, unsigned port, const LinkPeer& peer,
                std::function<void(const std::vector<uint8_t>&)> onFrame) {
    auto p = std::make_shared<wire::TestPeer>();
    p->line = peer;
    p->onFrame = std::move(onFrame);
    wire::Registry& r = wire::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.peers[{adapter, port}] = p;
    wire::g_peers = int(r.peers.size());
    wire::cablesChanged();
}

// The port falls back to its configured cable. Detaching a port without a peer is harmless but
// still raises the generation.
void detachPeer(const std::string& adapter, unsigned port) {
    wire::Registry& r = wire::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.peers.erase({adapter, port});
    wire::g_peers = int(r.peers.size());
    wire::cablesChanged();
}

// Queues the frame as another board would, without requiring an attached peer; it is dropped if no
// such adapter is attached, and otherwise reaches the port at the adapter's next takeInbox.
void peerSend(const std::string& adapter, unsigned port, std::vector<uint8_t> frame) {
    wire::Registry& r = wire::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.stations.find(adapter);
    if (it == r.stations.end()) return;
    it->second.inbox.emplace_back(port, std::move(frame));
    ++wire::g_inboxFrames;
    plat::mmioDirectCloseAll();
}

}  // namespace sim

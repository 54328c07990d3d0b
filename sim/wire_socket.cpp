#include "sim/wire_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/mmio.h"
#include "sim/adapter.h"
#include "sim/mac.h"
#include "sim/wire.h"

namespace sim {
namespace wire {
namespace {

// Messages keep their bounds on a sequenced-packet socket: the first byte
// says what follows.
constexpr uint8_t kMsgOffer = 'O', kMsgFrame = 'F';
constexpr size_t kOfferBytes = 11;
constexpr size_t kMaxMessage = 16384;  // a jumbo frame and its kind byte
// Frames waiting to leave while the far end reads slowly: a line has no
// store of its own, so beyond this they are lost.
constexpr size_t kMaxOutgoing = 1024;
constexpr int kPollMs = 100, kRetryMs = 20;
constexpr uint64_t kPreambleGapBytes = 8 + 12;

struct Arrived {
    uint64_t atNs;  // this process's clock when the frame came out of the socket
    std::vector<uint8_t> frame;
};

struct End {
    const MacModel* mac = nullptr;
    unsigned port = 0;
    std::string path;
    std::mutex mutex;  // everything below
    bool joined = false, farKnown = false, ownKnown = false;
    LineOffer far, own;
    std::deque<std::vector<uint8_t>> out;
    std::deque<Arrived> in;
    uint64_t lineFreeNs = 0;  // the previous arrival's line time ends here
    int wake = -1;
    std::atomic<bool> stop{false};
    std::thread thread;
};

std::mutex g_endsMutex;
std::map<std::pair<const MacModel*, unsigned>, std::shared_ptr<End>>* g_ends =
    new std::map<std::pair<const MacModel*, unsigned>, std::shared_ptr<End>>;  // used from destructors at exit
std::atomic<int> g_arrived{0};

std::shared_ptr<End> endOf(const MacModel& mac, unsigned port) {
    std::lock_guard<std::mutex> lock(g_endsMutex);
    auto it = g_ends->find({&mac, port});
    return it == g_ends->end() ? nullptr : it->second;
}

std::vector<uint8_t> offerMessage(const LineOffer& o) {
    return {kMsgOffer,
            uint8_t(o.signal),
            uint8_t(o.fibre),
            uint8_t(o.autoneg),
            o.abilities,
            uint8_t(o.pause),
            uint8_t(o.asymPause),
            uint8_t(o.manualRole),
            uint8_t(o.role),
            uint8_t(o.remoteFault),
            uint8_t(o.seed),
            uint8_t(o.seed >> 8)};
}

LineOffer offerFrom(const uint8_t* b) {
    LineOffer o;
    o.signal = b[0], o.fibre = b[1], o.autoneg = b[2], o.abilities = b[3];
    o.pause = b[4], o.asymPause = b[5], o.manualRole = b[6];
    o.role = b[7] <= uint8_t(MsRole::Slave) ? MsRole(b[7]) : MsRole::Auto;
    o.remoteFault = b[8];
    o.seed = uint16_t(b[9] | b[10] << 8);
    return o;
}

void wakeUp(End& e) {
    const uint64_t one = 1;
    if (write(e.wake, &one, sizeof one) < 0) {
        // The counter is full: the thread has a wake-up waiting anyway.
    }
}

void drainWake(End& e) {
    uint64_t n = 0;
    if (read(e.wake, &n, sizeof n) < 0) {
        // Nothing was pending (non-blocking).
    }
}

// Waits until fd (if any) is readable, a wake-up comes or the time is over.
bool waitFor(End& e, int fd, int ms) {
    pollfd p[2] = {{e.wake, POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(p, fd >= 0 ? 2 : 1, ms) <= 0) return false;
    if (p[0].revents & POLLIN) drainWake(e);
    return fd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR));
}

bool addressOf(const std::string& path, sockaddr_un* a) {
    std::memset(a, 0, sizeof *a);
    a->sun_family = AF_UNIX;
    if (path.size() >= sizeof a->sun_path) return false;
    std::memcpy(a->sun_path, path.data(), path.size());
    return true;
}

// A message from the far end: its line offer or a frame.
void take(End& e, const uint8_t* b, size_t n) {
    if (n == 1 + kOfferBytes && b[0] == kMsgOffer) {
        const LineOffer o = offerFrom(b + 1);
        std::lock_guard<std::mutex> lock(e.mutex);
        if (e.farKnown && e.far == o) return;
        e.far = o;
        e.farKnown = true;
        cablesChanged();
    } else if (n > 1 && b[0] == kMsgFrame) {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.in.push_back(Arrived{plat::clockPeekNs(), std::vector<uint8_t>(b + 1, b + n)});
        ++g_arrived;
        plat::mmioDirectCloseAll();  // the receiving board must look
    }
}

// The far end is there: offers and frames both ways until it goes away.
void joined(End& e, int fd) {
    {
        std::lock_guard<std::mutex> lock(e.mutex);
        e.joined = true;
        e.out.clear();
        if (e.ownKnown) e.out.push_back(offerMessage(e.own));
    }
    std::vector<uint8_t> buffer(kMaxMessage);
    while (!e.stop) {
        bool sending;
        {
            std::lock_guard<std::mutex> lock(e.mutex);
            sending = !e.out.empty();
        }
        pollfd p[2] = {{e.wake, POLLIN, 0}, {fd, short(POLLIN | (sending ? POLLOUT : 0)), 0}};
        if (poll(p, 2, kPollMs) < 0) continue;
        if (p[0].revents & POLLIN) drainWake(e);
        if (p[1].revents & POLLIN) {
            const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n == 0) break;  // the far end closed (or its process ended)
            if (n > 0) take(e, buffer.data(), size_t(n));
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        } else if (p[1].revents & (POLLHUP | POLLERR)) {
            break;
        }
        if (p[1].revents & POLLOUT) {
            std::unique_lock<std::mutex> lock(e.mutex);
            while (!e.out.empty()) {
                const std::vector<uint8_t>& m = e.out.front();
                const ssize_t n = ::send(fd, m.data(), m.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                if (n < 0) break;
                e.out.pop_front();
            }
        }
    }
    std::lock_guard<std::mutex> lock(e.mutex);
    e.joined = false;
    e.farKnown = false;
    e.out.clear();
    cablesChanged();  // no signal on the line now: the link goes down
}

// Whoever holds the lock file listens; the other end connects, and tries
// the lock again each time it finds nobody listening, so the end that stays
// takes the listener's part when the listener's process is gone.
void run(End& e) {
    const std::string lockPath = e.path + ".lock";
    const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    sockaddr_un address;
    const bool named = addressOf(e.path, &address);
    int listenFd = -1;
    while (!e.stop) {
        if (!named || lockFd < 0) {
            waitFor(e, -1, kPollMs);
            continue;
        }
        if (listenFd < 0 && flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            unlink(e.path.c_str());  // a listener that ended left its name
            listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (listenFd >= 0 && (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                                  listen(listenFd, 1) != 0)) {
                close(listenFd);
                listenFd = -1;
            }
            if (listenFd < 0) {
                flock(lockFd, LOCK_UN);
                waitFor(e, -1, kRetryMs);
                continue;
            }
        }
        int fd = -1;
        if (listenFd >= 0) {
            if (waitFor(e, listenFd, kPollMs)) fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        } else {
            fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(fd);
                fd = -1;
                waitFor(e, -1, kRetryMs);
            }
        }
        if (fd < 0) continue;
        joined(e, fd);
        close(fd);
    }
    if (listenFd >= 0) {
        close(listenFd);
        unlink(e.path.c_str());
    }
    if (lockFd >= 0) close(lockFd);  // gives the lock up
}

}  // namespace

void socketOpen(const MacModel& mac, unsigned port, const std::string& path) {
    auto e = std::make_shared<End>();
    e->mac = &mac;
    e->port = port;
    e->path = path;
    e->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
        std::lock_guard<std::mutex> lock(g_endsMutex);
        (*g_ends)[{&mac, port}] = e;
    }
    End* raw = e.get();
    e->thread = std::thread([raw] { run(*raw); });
}

void socketClose(const MacModel& mac, unsigned port) {
    std::shared_ptr<End> e;
    {
        std::lock_guard<std::mutex> lock(g_endsMutex);
        auto it = g_ends->find({&mac, port});
        if (it == g_ends->end()) return;
        e = it->second;
        g_ends->erase(it);
    }
    e->stop = true;
    wakeUp(*e);
    if (e->thread.joinable()) e->thread.join();
    close(e->wake);
    std::lock_guard<std::mutex> lock(e->mutex);
    g_arrived -= int(e->in.size());
    e->in.clear();
    cablesChanged();
}

LineOffer socketFarOffer(const MacModel& mac, unsigned port) {
    auto e = endOf(mac, port);
    if (!e) return LineOffer{};
    std::lock_guard<std::mutex> lock(e->mutex);
    return e->joined && e->farKnown ? e->far : LineOffer{};
}

void socketPublish(const MacModel& mac, unsigned port, const LineOffer& offer) {
    auto e = endOf(mac, port);
    if (!e) return;
    {
        std::lock_guard<std::mutex> lock(e->mutex);
        e->own = offer;
        e->ownKnown = true;
        if (!e->joined) return;
        e->out.push_back(offerMessage(offer));
    }
    wakeUp(*e);
}

void socketSend(const MacModel& mac, unsigned port, std::vector<uint8_t>&& frame) {
    auto e = endOf(mac, port);
    if (!e || frame.empty() || frame.size() + 1 > kMaxMessage) return;
    {
        std::lock_guard<std::mutex> lock(e->mutex);
        if (!e->joined || e->out.size() >= kMaxOutgoing) return;
        frame.insert(frame.begin(), kMsgFrame);
        e->out.push_back(std::move(frame));
    }
    wakeUp(*e);
}

void socketDue(AdapterModel& m) {
    if (g_arrived.load(std::memory_order_relaxed) == 0) return;
    const uint64_t now = plat::clockPeekNs();
    for (unsigned p = 0; p < m.mac.portCount; ++p) {
        if (m.mac.ports[p].cable.kind != CableKind::Socket) continue;
        auto e = endOf(m.mac, p);
        if (!e) continue;
        const unsigned mbps = std::max(m.mac.ports[p].phy.speedMbps(), 10u);
        std::vector<std::vector<uint8_t>> due;
        {
            std::lock_guard<std::mutex> lock(e->mutex);
            // Each frame takes its line time in this clock after it came out
            // of the socket, behind the one before it.
            while (!e->in.empty()) {
                const Arrived& a = e->in.front();
                const uint64_t end = std::max(a.atNs, e->lineFreeNs) +
                                     (a.frame.size() + kPreambleGapBytes) * 8 * 1000 / mbps;
                if (end > now) break;
                e->lineFreeNs = end;
                due.push_back(std::move(e->in.front().frame));
                e->in.pop_front();
                --g_arrived;
            }
        }
        for (auto& f : due)
            if (m.mac.ports[p].phy.linkUp()) mac::receiveFromWire(m, p, std::move(f));
    }
}

bool socketHolding() { return g_arrived.load(std::memory_order_relaxed) != 0; }

}  // namespace wire
}  // namespace sim

// The process clock. Fast mode keeps simulated microseconds in one atomic
// counter; real mode reads CLOCK_MONOTONIC. Switching modes keeps the time
// monotonic: the new mode continues from the value the old one had reached.
//
// A fast sleep yields real time in proportion to what it asks (a thousandth,
// at most kMaxRealSleepUs), and only sched_yield below kMinRealSleepUs, so a
// loop of thousands of short sleeps stays cheap while a poll loop still hands
// the processor to other threads and processes.
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/clock_internal.h"

namespace plat {
namespace {

constexpr uint64_t kMaxRealSleepUs = 200;
constexpr uint64_t kMinRealSleepUs = 20;
constexpr uint64_t kRealSleepDivisor = 1000;

uint64_t monotonicUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

int64_t wallUs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000 + int64_t(ts.tv_nsec) / 1000;
}

void realSleepUs(uint64_t us) {
    timespec ts{time_t(us / 1000000u), long((us % 1000000u) * 1000u)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

struct ClockState {
    std::atomic<int> mode{int(ClockMode::Fast)};
    std::atomic<uint64_t> fastUs{0};
    // Real mode: now = realBaseUs + (monotonic - realStartMono).
    std::atomic<uint64_t> realBaseUs{0};
    std::atomic<uint64_t> realStartMono{0};
    int64_t startWallUs = wallUs();
    std::mutex modeMutex;
};

ClockState& state() {
    static ClockState* s = new ClockState;  // never destroyed: used from other libraries' destructors
    return *s;
}

// Start the clock (and take the wall time of day) when the library loads, not
// at its first reading.
const bool g_clockStarted = (state(), true);

// Listeners live in an immutable table published atomically, so a clock
// reading walks them without a lock and without copying. Replaced tables are
// kept until the process ends, because a reader may still be walking one.
struct Listener {
    ClockListener fn;
    void* ctx;
};
struct ListenerTable {
    std::vector<Listener> rows;
};
std::atomic<const ListenerTable*> g_listeners{nullptr};
std::mutex g_listenerMutex;
std::vector<const ListenerTable*>* g_retired = new std::vector<const ListenerTable*>;

thread_local bool t_inListener = false;

void notify(uint64_t now) {
    const ListenerTable* table = g_listeners.load(std::memory_order_acquire);
    if (!table || table->rows.empty() || t_inListener) return;
    struct Guard {
        Guard() { t_inListener = true; }
        ~Guard() { t_inListener = false; }
    } guard;
    for (const Listener& l : table->rows) l.fn(l.ctx, now);
}

uint64_t realNowUs() {
    ClockState& s = state();
    return s.realBaseUs.load(std::memory_order_relaxed) + (monotonicUs() - s.realStartMono.load(std::memory_order_relaxed));
}

// Acquire: a reader that sees real mode must also see the base that
// clockSetMode stored before switching.
bool fast() { return state().mode.load(std::memory_order_acquire) == int(ClockMode::Fast); }

uint64_t currentUs() { return fast() ? state().fastUs.load(std::memory_order_relaxed) : realNowUs(); }

void publish(ListenerTable* next) {
    const ListenerTable* old = g_listeners.exchange(next, std::memory_order_acq_rel);
    if (old) g_retired->push_back(old);
}

}  // namespace

void clockSetMode(ClockMode mode) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.modeMutex);
    if (int(mode) == s.mode.load()) return;
    uint64_t now = currentUs();
    if (mode == ClockMode::Real) {
        s.realBaseUs.store(now);
        s.realStartMono.store(monotonicUs());
    } else {
        s.fastUs.store(now);
    }
    s.mode.store(int(mode));
}

ClockMode clockMode() { return ClockMode(state().mode.load(std::memory_order_acquire)); }

uint64_t clockNowUs() {
    uint64_t now = fast() ? state().fastUs.fetch_add(kTickReadStepUs, std::memory_order_relaxed) + kTickReadStepUs
                          : realNowUs();
    notify(now);
    return now;
}

void clockSleepUs(uint64_t us) {
    if (fast()) {
        state().fastUs.fetch_add(us, std::memory_order_relaxed);
        uint64_t real = us / kRealSleepDivisor;
        if (real > kMaxRealSleepUs) real = kMaxRealSleepUs;
        if (real < kMinRealSleepUs)
            sched_yield();
        else
            realSleepUs(real);
    } else {
        realSleepUs(us);
    }
    notify(currentUs());
}

void clockSpendUs(uint64_t us) {
    if (fast()) state().fastUs.fetch_add(us, std::memory_order_relaxed);
    notify(currentUs());
}

void clockAccountBusUs(uint64_t us) {
    if (fast()) state().fastUs.fetch_add(us, std::memory_order_relaxed);
}

int64_t clockTimeOfDayUs() {
    if (!fast()) return wallUs();
    // Reading the time of day is a clock reading like any other: it moves fast
    // time on, so a poll bounded by the time of day still reaches its end.
    return state().startWallUs + int64_t(clockNowUs());
}

void clockAddListener(ClockListener fn, void* ctx) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    const ListenerTable* cur = g_listeners.load(std::memory_order_acquire);
    auto* next = new ListenerTable(cur ? *cur : ListenerTable{});
    next->rows.push_back({fn, ctx});
    publish(next);
}

void clockRemoveListener(ClockListener fn, void* ctx) {
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    const ListenerTable* cur = g_listeners.load(std::memory_order_acquire);
    if (!cur) return;
    auto* next = new ListenerTable;
    bool removed = false;
    for (const Listener& l : cur->rows) {
        if (!removed && l.fn == fn && l.ctx == ctx)
            removed = true;
        else
            next->rows.push_back(l);
    }
    if (!removed) {
        delete next;
        return;
    }
    publish(next);
}

}  // namespace plat

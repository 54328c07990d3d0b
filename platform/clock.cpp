// The process clock. Fast mode keeps simulated nanoseconds in one atomic
// counter; real mode reads CLOCK_MONOTONIC. Switching modes keeps the time
// monotonic: the new mode continues from the value the old one had reached.
//
// A fast sleep yields real time in proportion to what it asks (a thousandth,
// at most kMaxRealSleepUs), and below kMinRealSleepUs only hands the processor
// on (sched_yield), at most once per kYieldEveryNs of real time: a poll loop
// of millions of short sleeps (Sleep(0) between two looks at memory) stays
// cheap, on a loaded machine too, where each hand-over can cost a time slice,
// while it still lets other threads and processes run.
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/mmio.h"

namespace plat {

// The mode and the fast count are constant-initialised, so that every
// reading and register access reaches them without a guard, even from
// initialisers that run before this file's. Outside this file only the
// inline direct read (mmio.h) reads them.
namespace detail {
std::atomic<int> g_clockMode{int(ClockMode::Fast)};
std::atomic<uint64_t> g_clockFastNs{0};
}  // namespace detail

namespace {

constexpr uint64_t kMaxRealSleepUs = 200;
constexpr uint64_t kMinRealSleepUs = 20;
constexpr uint64_t kRealSleepDivisor = 1000;
constexpr uint64_t kYieldEveryNs = 50000;

uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

int64_t wallUs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000 + int64_t(ts.tv_nsec) / 1000;
}

__attribute__((tls_model("initial-exec"))) thread_local uint64_t t_lastYieldNs = 0;

void yieldNowAndThen() {
    const uint64_t now = monotonicNs();
    if (now - t_lastYieldNs < kYieldEveryNs) return;
    sched_yield();
    t_lastYieldNs = monotonicNs();
}

void realSleepUs(uint64_t us) {
    timespec ts{time_t(us / 1000000u), long((us % 1000000u) * 1000u)};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

struct ClockState {
    // Real mode: now = realBaseNs + (monotonic - realStartMono).
    std::atomic<uint64_t> realBaseNs{0};
    std::atomic<uint64_t> realStartMono{0};
    // Fast mode's time of day starts at the whole second the process
    // started in, so that where its seconds turn (a test that starts on a
    // second boundary, or runs until the second it named) follows from the
    // simulated time alone, and a run repeats exactly.
    int64_t startWallUs = wallUs() / 1000000 * 1000000;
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

// The library is linked at load time, never opened later: its thread
// variables take the initial-exec model, so a reading finds them without a
// call.
__attribute__((tls_model("initial-exec"))) thread_local bool t_inListener = false;

// Units of the models with work the readings drive; while none has, a
// reading walks no table.
std::atomic<int> g_pendingWork{0};

// The earliest event horizon the models told (clockDueAt).
std::atomic<uint64_t> g_dueNs{0};

void notify(uint64_t nowNs) {
    if (g_pendingWork.load(std::memory_order_relaxed) <= 0 || nowNs < g_dueNs.load(std::memory_order_relaxed)) return;
    const ListenerTable* table = g_listeners.load(std::memory_order_acquire);
    if (!table || table->rows.empty() || t_inListener) return;
    // Each listener tells its next horizon again.
    g_dueNs.store(~0ull, std::memory_order_relaxed);
    const uint64_t now = nowNs / 1000;
    struct Guard {
        Guard() { t_inListener = true; }
        ~Guard() { t_inListener = false; }
    } guard;
    for (const Listener& l : table->rows) l.fn(l.ctx, now);
}

uint64_t realNowNs() {
    ClockState& s = state();
    return s.realBaseNs.load(std::memory_order_relaxed) + (monotonicNs() - s.realStartMono.load(std::memory_order_relaxed));
}

// Acquire: a reader that sees real mode must also see the base that
// clockSetMode stored before switching.
bool fast() { return detail::g_clockMode.load(std::memory_order_acquire) == int(ClockMode::Fast); }

uint64_t currentNs() { return fast() ? detail::g_clockFastNs.load(std::memory_order_relaxed) : realNowNs(); }

void publish(ListenerTable* next) {
    const ListenerTable* old = g_listeners.exchange(next, std::memory_order_acq_rel);
    if (old) g_retired->push_back(old);
}

}  // namespace

void clockSetMode(ClockMode mode) {
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.modeMutex);
    if (int(mode) == detail::g_clockMode.load()) return;
    uint64_t now = currentNs();
    if (mode == ClockMode::Real) {
        s.realBaseNs.store(now);
        s.realStartMono.store(monotonicNs());
    } else {
        detail::g_clockFastNs.store(now);
    }
    detail::g_clockMode.store(int(mode));
    // Direct register reads run on fast time only.
    mmioDirectCloseAll();
}

ClockMode clockMode() { return ClockMode(detail::g_clockMode.load(std::memory_order_acquire)); }

uint64_t clockNowNs() {
    uint64_t now = fast() ? detail::g_clockFastNs.fetch_add(kTickReadNs, std::memory_order_relaxed) + kTickReadNs
                          : realNowNs();
    notify(now);
    return now;
}

uint64_t clockNowUs() { return clockNowNs() / 1000; }

uint64_t clockPeekNs() { return currentNs(); }
uint64_t clockPeekUs() { return currentNs() / 1000; }

void clockSleepUs(uint64_t us) {
    if (fast()) {
        detail::g_clockFastNs.fetch_add(us * 1000, std::memory_order_relaxed);
        uint64_t real = us / kRealSleepDivisor;
        if (real > kMaxRealSleepUs) real = kMaxRealSleepUs;
        if (real < kMinRealSleepUs)
            yieldNowAndThen();
        else
            realSleepUs(real);
    } else {
        realSleepUs(us);
    }
    notify(currentNs());
}

void clockSpendNs(uint64_t ns) {
    if (fast()) detail::g_clockFastNs.fetch_add(ns, std::memory_order_relaxed);
    notify(currentNs());
}

void clockSpendUs(uint64_t us) { clockSpendNs(us * 1000); }

void clockSpendInModelNs(uint64_t ns) {
    if (fast()) detail::g_clockFastNs.fetch_add(ns, std::memory_order_relaxed);
}

void clockWorkPending(int delta) { g_pendingWork.fetch_add(delta, std::memory_order_relaxed); }

void clockDueAt(uint64_t ns) {
    uint64_t cur = g_dueNs.load(std::memory_order_relaxed);
    while (ns < cur && !g_dueNs.compare_exchange_weak(cur, ns, std::memory_order_relaxed)) {
    }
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
    g_dueNs.store(0, std::memory_order_relaxed);  // a new listener hears the next reading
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

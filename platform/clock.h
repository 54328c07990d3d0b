// The one clock of the process. The engine (ticks, sleeps, delays, time of
// day, random seeds) and the adapter models (timers, time stamps, link-up
// delays, wire time) all read it.
//
// Fast mode (the default): simulated time, kept in nanoseconds, advances by
// the amount asked at every sleep, by kTickReadNs at every reading, by
// kBusAccessNs for every register access and by the bus and wire time the
// models spend, while a sleep costs at most about a millisecond of real time.
// Waits of minutes cost nothing and a busy poll on a register that never
// changes still reaches its timeout. Each cost is what a real host and
// adapter take (sim/README.md, "Time").
// Real mode: wall-clock time.
#pragma once
#include <atomic>
#include <cstdint>

namespace plat {

enum class ClockMode { Fast, Real };

constexpr uint64_t kTickReadNs = 250;   // simulated time per clock reading
constexpr uint64_t kBusAccessNs = 500;  // simulated time per register access

void clockSetMode(ClockMode mode);
ClockMode clockMode();

// Monotonic time in microseconds (nanoseconds) since the clock started. A
// reading costs kTickReadNs and lets the listeners catch up (see
// clockAddListener).
uint64_t clockNowUs();
uint64_t clockNowNs();

// The time as it stands, for the device models' own sense of time: no
// reading cost, no listener called.
uint64_t clockPeekUs();
uint64_t clockPeekNs();

// Sleeps `us` microseconds of clock time (fast: advance and yield briefly).
void clockSleepUs(uint64_t us);

// Accounts for time that simulated work takes (bus or wire time). Fast mode
// advances the clock; real mode does nothing (the work took real time).
void clockSpendUs(uint64_t us);
void clockSpendNs(uint64_t ns);
// The same without calling the listeners, for the bus time of one register
// access and for work a model does inside its own catch-up (its DMA's bus
// time): the device model catches up by itself on each access, and the
// others hear the host's next reading.
void clockSpendInModelNs(uint64_t ns);

// Wall-clock time of day in microseconds since 1970: in fast mode the start
// time of the process (its whole second, so that the seconds turn where the
// simulated time alone says) plus the simulated time elapsed; a reading
// advances the clock like clockNowUs.
int64_t clockTimeOfDayUs();

// Listeners are called (outside any clock lock, never recursively on the same
// thread) after each reading, sleep and spend, with the current time, so that
// the adapter models do the work that has become due; but only while some
// model has declared work pending (clockWorkPending) and once the clock has
// reached the earliest horizon the listeners told it (clockDueAt; each call
// tells it again, a listener due at every reading tells 0), so that an idle
// machine costs a reading nothing beyond the reading. Register accesses account
// their bus time without calling listeners (the model behind the window
// catches up on each access itself). A listener removed while another thread
// is calling it may still finish that call.
using ClockListener = void (*)(void* ctx, uint64_t nowUs);
void clockAddListener(ClockListener fn, void* ctx);
void clockRemoveListener(ClockListener fn, void* ctx);

// A model's unit starts (+1) or ends (-1) work that the clock's readings must
// drive (a DMA engine running, frames on their way).
void clockWorkPending(int delta);

// A model has nothing to do before clock time `ns` (its event horizon): the
// readings before the earliest such time call no listener. The clock forgets
// the time when it calls the listeners, and each tells it its next one.
void clockDueAt(uint64_t ns);

// The mode and the fast count themselves, for the inline direct register
// read (platform/mmio.h) only: everything else goes through the functions.
namespace detail {
extern std::atomic<int> g_clockMode;
extern std::atomic<uint64_t> g_clockFastNs;
}  // namespace detail

// A unit's flag of pending work, counted in clockWorkPending while set.
class ClockWork {
public:
    ClockWork() = default;
    ClockWork(const ClockWork&) = delete;
    ClockWork& operator=(const ClockWork&) = delete;
    ~ClockWork() { set(false); }
    void set(bool on) {
        if (on_.exchange(on, std::memory_order_relaxed) != on) clockWorkPending(on ? 1 : -1);
    }
    bool on() const { return on_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> on_{false};
};

}  // namespace plat

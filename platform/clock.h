// The one clock of the process. The engine (ticks, sleeps, delays, time of
// day, random seeds) and the adapter models (timers, time stamps, link-up
// delays, wire time) all read it.
//
// Fast mode (the default): simulated time advances by the amount asked at
// every sleep, by kTickReadStepUs at every reading, and by kBusAccessUs for
// every register access, while a sleep costs at most about a millisecond of
// real time. Waits of minutes cost nothing and a busy poll on a register that
// never changes still reaches its timeout.
// Real mode: wall-clock time.
#pragma once
#include <cstdint>

namespace plat {

enum class ClockMode { Fast, Real };

constexpr uint64_t kTickReadStepUs = 10;  // simulated time per clock reading
constexpr uint64_t kBusAccessUs = 1;      // simulated time per register access

void clockSetMode(ClockMode mode);
ClockMode clockMode();

// Monotonic time in microseconds since the clock started. A reading lets the
// listeners catch up (see clockAddListener).
uint64_t clockNowUs();

// Sleeps `us` microseconds of clock time (fast: advance and yield briefly).
void clockSleepUs(uint64_t us);

// Accounts for time that simulated work takes (bus or wire time). Fast mode
// advances the clock; real mode does nothing (the work took real time).
void clockSpendUs(uint64_t us);

// Wall-clock time of day in microseconds since 1970: in fast mode the start
// time of the process plus the simulated time elapsed; a reading advances the
// clock like clockNowUs.
int64_t clockTimeOfDayUs();

// Listeners are called (outside any clock lock, never recursively on the same
// thread) after each reading, sleep and spend, with the current time, so that
// the adapter models do the work that has become due. Register accesses
// account their bus time without calling listeners (the model behind the
// window catches up on each access itself). A listener removed while another
// thread is calling it may still finish that call.
using ClockListener = void (*)(void* ctx, uint64_t nowUs);
void clockAddListener(ClockListener fn, void* ctx);
void clockRemoveListener(ClockListener fn, void* ctx);

}  // namespace plat

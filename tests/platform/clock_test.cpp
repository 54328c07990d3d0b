/*
 * Checks the platform clock, mainly in Fast mode, where readings move time on by a fixed step and
 * sleeps and spends by the amount asked. The clock is shared by the whole process, so the fixture
 * sets the mode around each test and the tests compare differences, not absolute times. Listener
 * tests register recordTime, which stores the microseconds it is told and then tells the clock
 * when it next wants a call.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Records what a listener heard; optionally reads the clock from inside.
struct Heard {
    std::vector<uint64_t> times;
    bool readClockInside = false;
    uint64_t dueNs = 0;  // the horizon the listener tells after each call (0: every reading)
};

void recordTime(void* ctx, uint64_t now) {
    auto* h = static_cast<Heard*>(ctx);
    h->times.push_back(now);
    if (h->readClockInside) plat::clockNowUs();
    plat::clockDueAt(h->dueNs);
}

class FastClock : public ::testing::Test {
protected:
    void SetUp() override { plat::clockSetMode(plat::ClockMode::Fast); }
    // The clock holds a pointer to heard, so the listener has to go before the fixture is
    // destroyed. This also runs when a test added none or has removed it already.
    void TearDown() override {
        plat::clockRemoveListener(recordTime, &heard);
        plat::clockSetMode(plat::ClockMode::Fast);
    }
    Heard heard;
};

TEST_F(FastClock, EachOperationAdvancesSimulatedTimeByItsAmount) {
    struct Step {
        const char* what;
        void (*run)();
        uint64_t advance;  // expected advance, measured between two readings
    };
    // The closing reading costs a step of its own, which the check adds: the sleep of 600000000 us
    // must show 600000000000 ns plus kTickReadNs.
    const Step steps[] = {
        {"nothing", [] {}, 0},
        {"reading", [] { plat::clockNowUs(); }, plat::kTickReadNs},
        {"peek", [] { plat::clockPeekNs(); }, 0},
        {"sleep of ten minutes", [] { plat::clockSleepUs(600000000ull); }, 600000000000ull},
        {"sleep of zero", [] { plat::clockSleepUs(0); }, 0},
        {"spend of 1500 us", [] { plat::clockSpendUs(1500); }, 1500000},
        {"spend of 84 ns", [] { plat::clockSpendNs(84); }, 84},
    };
    for (const Step& s : steps) {
        uint64_t before = plat::clockNowNs();
        s.run();
        uint64_t after = plat::clockNowNs();
        EXPECT_EQ(after - before, s.advance + plat::kTickReadNs) << s.what;
    }
}

TEST_F(FastClock, TimeOfDayMovesWithSimulatedTime) {
    int64_t before = plat::clockTimeOfDayUs();
    plat::clockSleepUs(3600ull * 1000000ull);
    int64_t after = plat::clockTimeOfDayUs();
    EXPECT_GE(after - before, int64_t(3600) * 1000000);
    EXPECT_LT(after - before, int64_t(3601) * 1000000);
    EXPECT_GT(before, int64_t(1600000000) * 1000000) << "time of day starts from the wall clock";
}

TEST_F(FastClock, EveryTimeOfDayReadingMovesTimeOn) {
    uint64_t before = plat::clockNowNs();
    plat::clockTimeOfDayUs();
    EXPECT_EQ(plat::clockNowNs() - before, 2 * plat::kTickReadNs) << "tick and time-of-day readings share one clock";
    // A poll that reads only the time of day reaches its deadline after the
    // readings that fill the wait.
    const int64_t deadline = plat::clockTimeOfDayUs() + 1000;
    // The wait is 1000 us, or 1000000 ns, and each poll uses up kTickReadNs of it. The factor of
    // ten ends the loop even if the time of day stands still.
    const int kExpected = int(1000000 / plat::kTickReadNs);
    int readings = 0;
    while (plat::clockTimeOfDayUs() < deadline && readings < 10 * kExpected) ++readings;
    EXPECT_NEAR(readings, kExpected, 1);
}

TEST_F(FastClock, ListenersRestWhileNoWorkIsPending) {
    plat::clockAddListener(recordTime, &heard);
    plat::clockNowUs();
    plat::clockSpendUs(3);
    EXPECT_TRUE(heard.times.empty()) << "no unit has work: nobody is called";
    {
        plat::ClockWork work;
        work.set(true);
        work.set(true);  // set twice, counted once
        plat::clockNowUs();
        EXPECT_EQ(heard.times.size(), 1u);
        // One set(false) must undo both calls above; had each been counted, the next reading would
        // still be heard.
        work.set(false);
        plat::clockNowUs();
        EXPECT_EQ(heard.times.size(), 1u) << "the work ended";
        work.set(true);
    }
    plat::clockNowUs();
    EXPECT_EQ(heard.times.size(), 1u) << "a unit destroyed with work pending ends it";
}

TEST_F(FastClock, ListenersHearEveryReadingSleepAndSpendWithTheCurrentTime) {
    plat::ClockWork work;
    work.set(true);
    plat::clockAddListener(recordTime, &heard);
    uint64_t t1 = plat::clockNowUs();
    plat::clockSleepUs(5000);
    plat::clockSpendUs(7);
    uint64_t t2 = plat::clockNowUs();
    ASSERT_EQ(heard.times.size(), 4u);
    EXPECT_EQ(heard.times[0], t1);
    // Whole microseconds leave the fraction below one alone, so the sums hold exactly although t1
    // is rounded down.
    EXPECT_EQ(heard.times[1], t1 + 5000);
    EXPECT_EQ(heard.times[2], t1 + 5007);
    EXPECT_EQ(heard.times[3], t2);

    plat::clockRemoveListener(recordTime, &heard);
    plat::clockNowUs();
    EXPECT_EQ(heard.times.size(), 4u) << "a removed listener is not called";
}

TEST_F(FastClock, ListenersRestUntilTheEarliestHorizonTheyTold) {
    plat::ClockWork work;
    work.set(true);
    plat::clockAddListener(recordTime, &heard);
    const uint64_t start = plat::clockNowNs();  // heard: a new listener hears the next reading
    heard.dueNs = start + 10000;
    plat::clockNowNs();  // heard, and the horizon told
    ASSERT_EQ(heard.times.size(), 2u);
    plat::clockSpendNs(5000);
    plat::clockNowNs();
    EXPECT_EQ(heard.times.size(), 2u) << "before the horizon the readings call nobody";
    plat::clockDueAt(start + 8000);  // another model's earlier horizon
    // Two readings and 5000 ns have passed, so this ends past 8000 but short of the listener's own
    // 10000, which the call then tells again.
    plat::clockSpendNs(3000);  // start + 8.5 us
    EXPECT_EQ(heard.times.size(), 3u) << "the earliest horizon counts";
    heard.dueNs = 0;
    plat::clockSpendNs(1000);
    EXPECT_EQ(heard.times.size(), 3u) << "the listener told its own horizon again";
    // The fourth call. It tells a horizon of 0, so the sleep below is heard as the fifth.
    plat::clockSpendNs(1000);  // past it
    plat::clockSleepUs(1);
    EXPECT_EQ(heard.times.size(), 5u) << "a listener due at once hears every reading again";
}

TEST_F(FastClock, ListenerReadingTheClockIsNotReentered) {
    plat::ClockWork work;
    work.set(true);
    heard.readClockInside = true;
    plat::clockAddListener(recordTime, &heard);
    uint64_t t = plat::clockNowNs();
    ASSERT_EQ(heard.times.size(), 1u);
    // The listener gets the time of the outer reading; the one it makes itself comes a step later.
    EXPECT_EQ(heard.times[0], t / 1000);
    // The reading inside the listener still advanced time.
    EXPECT_EQ(plat::clockNowNs(), t + 2 * plat::kTickReadNs);
}

TEST_F(FastClock, ConcurrentReadingsLoseNoStep) {
    constexpr int kThreads = 8;
    constexpr int kReadings = 20000;
    uint64_t before = plat::clockNowNs();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < kReadings; ++j) plat::clockNowUs();
        });
    for (std::thread& t : threads) t.join();
    // The threads make 160000 readings and this one adds its own step, so 160001 steps are due. An
    // update lost between threads would leave fewer.
    EXPECT_EQ(plat::clockNowNs() - before, uint64_t(kThreads * kReadings + 1) * plat::kTickReadNs);
}

TEST_F(FastClock, SwitchingModesKeepsTheClockMonotonic) {
    // A real clock that ignored these ten days would step back at the switch.
    plat::clockSleepUs(10ull * 24 * 3600 * 1000000);  // far ahead of real time
    uint64_t fastNow = plat::clockNowUs();
    plat::clockSetMode(plat::ClockMode::Real);
    EXPECT_EQ(plat::clockMode(), plat::ClockMode::Real);
    uint64_t realNow = plat::clockNowUs();
    EXPECT_GE(realNow, fastNow);
    // Real mode: simulated work took real time already. (The margin is far
    // beyond the test timeout, so no real duration decides the result.)
    plat::clockSpendUs(1000000000ull);
    EXPECT_LT(plat::clockNowUs() - realNow, 1000000000ull);
    plat::clockSetMode(plat::ClockMode::Fast);
    EXPECT_GE(plat::clockNowUs(), realNow);
}

}  // namespace

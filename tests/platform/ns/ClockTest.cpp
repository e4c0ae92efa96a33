#include "platform/ns/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ns/Sandbox.h"

namespace {

TEST(ClockTest, ManualClockMovesWallAndMonotonicTogether) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install(1000.0);
    const double mono = ns::Clock::monotonic();
    ns::ManualClock::advance(2.5);
    EXPECT_DOUBLE_EQ(ns::Clock::now(), 1002.5);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono + 2.5);
    EXPECT_EQ(ns::Clock::nowMs(), 1002500);

    // Setting the wall clock back leaves monotonic time where it was; forward moves both.
    ns::ManualClock::set(900.0);
    EXPECT_DOUBLE_EQ(ns::Clock::now(), 900.0);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono + 2.5);
    ns::ManualClock::set(910.0);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono + 12.5);
    EXPECT_DOUBLE_EQ(ns::Clock::sinceReferenceDate(), 910.0 - 978307200.0);
}

TEST(ClockTest, SleepOnTheManualClockEndsOnlyWhenTheClockGetsThere) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    std::atomic<double> slept{0};
    std::atomic<bool> done{false};
    std::thread sleeper([&] {
        const double start = ns::Clock::monotonic();
        ns::Clock::sleepFor(5.0);
        slept = ns::Clock::monotonic() - start;
        done = true;
    });
    // Each step wakes the sleeper, which must go back to sleep until 5 s have passed.
    while (!done) ns::ManualClock::advance(0.5);
    sleeper.join();
    EXPECT_GE(slept.load(), 5.0);
}

TEST(ClockTest, WaitUntilReturnsOnNotifyBeforeTheDeadline) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    bool timedOut = false;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(mutex);
        const double deadline = ns::Clock::monotonic() + 60;
        while (!ready && !(timedOut = ns::Clock::waitUntil(cv, lock, deadline))) {
        }
    });
    {
        std::lock_guard<std::mutex> g(mutex);
        ready = true;
    }
    cv.notify_all();
    waiter.join();
    EXPECT_FALSE(timedOut);
}

TEST(ClockTest, WaitUntilOnTheRealClockTimesOutAtAPastDeadline) {
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_FALSE(ns::Clock::isManual());
    EXPECT_TRUE(ns::Clock::waitUntil(cv, lock, ns::Clock::monotonic() - 1));
    EXPECT_TRUE(lock.owns_lock());
}

}  // namespace

#include "platform/ns/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "platform/ns/RunLoop.h"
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

// A thread the clock woke counts as waking until it is out of its wait, which a test that
// waits for quiet needs: until then, nothing shows what it woke for.
TEST(ClockTest, AThreadWokenAtItsDeadlineCountsAsWakingUntilItIsOutOfItsWait) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    std::mutex mutex;
    std::condition_variable cv;
    bool waiting = false;
    std::atomic<bool> out{false};
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(mutex);
        waiting = true;
        const double deadline = ns::Clock::monotonic() + 1;
        while (!ns::Clock::waitUntil(cv, lock, deadline)) {
        }
        out = true;
    });
    // Holding the waiter's mutex once it waits keeps it from coming out of its wait.
    std::unique_lock<std::mutex> hold(mutex);
    while (!waiting) {
        hold.unlock();
        std::this_thread::yield();
        hold.lock();
    }
    // A move short of the deadline wakes nobody.
    ns::ManualClock::advance(0.5);
    EXPECT_EQ(ns::ManualClock::threadsWaking(), 0);
    // The move past it counts the waiter before notifying it, which waits for the mutex held.
    std::thread mover([] { ns::ManualClock::advance(1); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ns::ManualClock::threadsWaking() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(ns::ManualClock::threadsWaking(), 1);
    EXPECT_FALSE(out);
    hold.unlock();
    mover.join();
    waiter.join();
    EXPECT_TRUE(out);
    EXPECT_EQ(ns::ManualClock::threadsWaking(), 0);
}

TEST(ClockTest, WaitUntilOnTheRealClockTimesOutAtAPastDeadline) {
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_FALSE(ns::Clock::isManual());
    EXPECT_TRUE(ns::Clock::waitUntil(cv, lock, ns::Clock::monotonic() - 1));
    EXPECT_TRUE(lock.owns_lock());
}

// A start, a setting or a move past the latest time the clock counts to stops there: in 64-bit
// nanoseconds they ran over into 1677.
TEST(ClockTest, TheManualClockStopsAtItsEndInsteadOfRunningOverIntoThePast) {
    platform::test::Sandbox sandbox;
    const double end = ns::ManualClock::kLatest;
    for (double start : {9.3e9, 1e300, ns::kForever}) {
        ns::ManualClock::install(start);
        EXPECT_DOUBLE_EQ(ns::Clock::now(), end) << start;
    }
    ns::ManualClock::install(end - 10);
    const double mono = ns::Clock::monotonic();
    ns::ManualClock::advance(3600);
    EXPECT_DOUBLE_EQ(ns::Clock::now(), end);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono + 3600);
    ns::ManualClock::advance(1e300);
    EXPECT_DOUBLE_EQ(ns::Clock::now(), end);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), end);
    ns::ManualClock::install(1000.0);
    ns::ManualClock::set(1e300);
    EXPECT_DOUBLE_EQ(ns::Clock::now(), end);
    EXPECT_GT(ns::Clock::monotonic(), 0);
}

// The run loop's "now" and "never" (±infinity) and times past what the clock can count must not
// move the manual clock: converting them to nanoseconds overflowed and the clock leapt centuries.
TEST(ClockTest, AdvanceToIgnoresDeadlinesTheClockCannotHold) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install(1000.0);
    const double mono = ns::Clock::monotonic();
    for (double bad : {-ns::kForever, ns::kForever, std::nan(""), 1e300, -1e300, mono - 5}) {
        ns::ManualClock::advanceTo(bad);
        EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono) << bad;
    }
    ns::ManualClock::advanceTo(mono + 1.5);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono + 1.5);

    // A stepper that asks to be asked again leaves the loop's next deadline at -infinity while
    // runUntil looks at it: the loop turns again instead of moving the clock.
    ns::RunLoop::main().reset();
    int asked = 0;
    const uint64_t id = ns::RunLoop::main().addStepper([&](double) {
        if (++asked < 4) ns::RunLoop::main().wake();
        return ns::kForever;
    });
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return asked >= 4; }, 10));
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic(), mono + 1.5);
    ns::RunLoop::main().removeStepper(id);
    ns::RunLoop::main().reset();
}

}  // namespace

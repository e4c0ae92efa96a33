// The guidance engine's waits follow the application's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/Route/ZVNaviClock.h"
#include "platform/ns/Clock.h"

TEST(NaviClock, SleepsEndWhenTheApplicationsClockMovesOrOnAStop) {
    ns::ManualClock::install();
    ZVNaviClock clock;
    const double start = clock.now();
    std::atomic<bool> stop{false};
    std::atomic<int> woke{-1};
    std::atomic<double> began{-1};
    std::thread sleeper([&] {
        began = clock.now();
        woke = clock.sleepFor(3, stop) ? 1 : 0;
    });
    // Only the application's clock ends the sleep: move it in small steps until it does.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (woke == -1 && std::chrono::steady_clock::now() < bound) {
        ns::ManualClock::advance(0.25);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sleeper.join();
    EXPECT_EQ(woke, 1);
    EXPECT_GE(clock.now() - began, 3);
    EXPECT_GT(began, start - 1e-9);

    // A stop with a wake ends a long sleep at once, and says it was stopped.
    std::thread stopped([&] { woke = clock.sleepFor(1000, stop) ? 1 : 0; });
    stop = true;
    clock.wake();
    stopped.join();
    EXPECT_EQ(woke, 0);
    ns::ManualClock::uninstall();
}

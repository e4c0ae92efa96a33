#include "platform/ns/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ns/Clock.h"
#include "platform/ns/LoopSleeps.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Thread.h"
#include "platform/ns/Timer.h"

namespace {

class RunLoopTest : public ::testing::Test {
  protected:
    RunLoopTest() { ns::ManualClock::install(); }
    platform::test::Sandbox sandbox_;
    ns::RunLoop& main_ = ns::RunLoop::main();
};

TEST_F(RunLoopTest, RunForJumpsFromOneDueItemToTheNext) {
    const double start = ns::Clock::monotonic();
    std::vector<std::pair<std::string, double>> fired;
    auto note = [&](std::string name) {
        return [&, name] { fired.emplace_back(name, ns::Clock::monotonic() - start); };
    };
    main_.schedule(3, note("c"));
    main_.schedule(1, note("a"));
    main_.schedule(1, note("b"));  // same time: scheduling order
    main_.post(note("posted"));
    main_.schedule(20, note("late"));
    main_.runFor(10);

    std::vector<std::pair<std::string, double>> expected{
        {"posted", 0}, {"a", 1}, {"b", 1}, {"c", 3}};
    EXPECT_EQ(fired, expected);
    EXPECT_DOUBLE_EQ(ns::Clock::monotonic() - start, 10);
    main_.runFor(10);
    ASSERT_EQ(fired.size(), 5u);
    EXPECT_EQ(fired.back().first, "late");
    EXPECT_DOUBLE_EQ(fired.back().second, 20);
}

TEST_F(RunLoopTest, CancelPerformsByOwnerAndKey) {
    int a = 0, b = 0, c = 0;
    int owner1 = 0, owner2 = 0;
    ns::performAfter(1, &owner1, "refresh", [&] { ++a; });
    ns::performAfter(1, &owner1, "hide", [&] { ++b; });
    ns::performAfter(1, &owner2, "refresh", [&] { ++c; });
    ns::cancelPerforms(&owner1, "refresh");
    main_.runFor(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);

    ns::performAfter(1, &owner1, "refresh", [&] { ++a; });
    ns::performAfter(1, &owner1, "hide", [&] { ++b; });
    ns::cancelPerforms(&owner1);
    main_.runFor(2);
    EXPECT_EQ(a + b, 1);
}

TEST_F(RunLoopTest, CallbacksMayPostAndRunTheLoopAgain) {
    std::vector<int> order;
    main_.post([&] {
        order.push_back(1);
        main_.post([&] { order.push_back(2); });
        main_.runUntil([&] { return order.size() == 2; }, 1);
        order.push_back(3);
    });
    main_.schedule(0, [&] { order.push_back(4); });
    EXPECT_TRUE(main_.runUntil([&] { return order.size() == 4; }, 1));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(RunLoopTest, WorkThatKeepsPostingDoesNotStarveDueItems) {
    // An engine thread that posts on every frame looks like this to the loop.
    std::function<void()> again = [&] { main_.post(again); };
    main_.post(again);
    bool due = false;
    main_.schedule(0, [&] { due = true; });
    main_.runOnce();
    EXPECT_TRUE(due);
    main_.reset();
}

// A loop turned from another wait learns of work through its waker, from any thread; the
// waker replaced is never called again.
TEST_F(RunLoopTest, TheWakerHearsOfEveryNewWorkFromAnyThread) {
    ns::RunLoop loop;
    std::atomic<int> pokes{0};
    loop.setWaker([&] { ++pokes; });
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"post", [&] { loop.post([] {}); }},
        {"schedule", [&] { loop.schedule(5, [] {}); }},
        {"stepper", [&] { loop.addStepper([](double) { return ns::kForever; }); }},
        {"wake", [&] { loop.wake(); }},
        {"stop", [&] { loop.stop(); }},
    };
    for (const auto& [name, make] : cases) {
        const int before = pokes;
        std::thread(make).join();
        EXPECT_EQ(pokes - before, 1) << name;
    }
    loop.setWaker({});
    loop.post([] {});
    EXPECT_EQ(pokes, int(cases.size()));
}

TEST_F(RunLoopTest, RunUntilReachesItemsWithinItsBoundOnly) {
    bool done = false;
    main_.schedule(30, [&] { done = true; });
    EXPECT_FALSE(main_.runUntil([&] { return done; }, 0.05));
    EXPECT_TRUE(main_.runUntil([&] { return done; }, 60));
}

TEST_F(RunLoopTest, RunUntilSeesWhatAStepperChangedWithoutWaiting) {
    // A frame driver that pauses itself on its third frame and asks for nothing more.
    int frames = 0;
    uint64_t id = main_.addStepper([&](double now) {
        ++frames;
        return frames < 3 ? now + 1.0 / 60 : ns::kForever;
    });
    main_.wake();
    // Counted, not timed: a loop that slept would wait out its bound, and a loaded machine
    // stretches a quick answer too.
    const uint64_t sleeps = ns::test::loopSleepsOnThisThread();
    EXPECT_TRUE(main_.runUntil([&] { return frames == 3; }, 30));
    EXPECT_EQ(ns::test::loopSleepsOnThisThread(), sleeps) << "it slept after the stepper's change";
    main_.removeStepper(id);
}

TEST_F(RunLoopTest, SteppersAreAskedWhenDueAndWhenWoken) {
    const double start = ns::Clock::monotonic();
    std::vector<double> steps;
    bool idle = false;
    // Steps every 0.25 s like a frame clock, until it goes idle.
    uint64_t id = main_.addStepper([&](double now) {
        steps.push_back(now - start);
        return idle ? ns::kForever : now + 0.25;
    });
    main_.runFor(1);
    EXPECT_EQ(steps, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));

    idle = true;
    main_.runFor(1);  // one more step, which answers idle
    EXPECT_EQ(steps.size(), 6u);
    main_.runFor(5);
    EXPECT_EQ(steps.size(), 6u);

    // Another thread wakes it; the loop asks at once.
    idle = false;
    std::thread([&] { main_.wake(); }).join();
    main_.runFor(0.1);
    EXPECT_EQ(steps.size(), 7u);
    main_.removeStepper(id);
    main_.runFor(1);
    EXPECT_EQ(steps.size(), 7u);
}

TEST_F(RunLoopTest, LateRepeatingTimerFiresOnceAndKeepsItsPhase) {
    const double startWall = ns::Clock::now();
    int fires = 0;
    auto timer = ns::Timer::scheduled(1.0, true, [&] { ++fires; });
    EXPECT_DOUBLE_EQ(timer->fireDate(), startWall + 1);
    // The loop was busy for 3.5 s: one catch-up firing, and the next one stays on the grid.
    ns::ManualClock::advance(3.5);
    main_.runOnce();
    EXPECT_EQ(fires, 1);
    EXPECT_DOUBLE_EQ(timer->fireDate(), startWall + 4);
    main_.runFor(0.5);
    EXPECT_EQ(fires, 2);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    main_.runFor(5);
    EXPECT_EQ(fires, 2);
}

TEST_F(RunLoopTest, OneShotTimerInvalidatesItselfAndFireRunsItNow) {
    int fires = 0;
    auto timer = ns::Timer::scheduled(2.0, false, [&] { ++fires; });
    main_.runFor(3);
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), 0);

    auto repeating = ns::Timer::scheduled(10.0, true, [&] { ++fires; });
    repeating->fire();
    EXPECT_EQ(fires, 2);
    EXPECT_TRUE(repeating->isValid());
    repeating->invalidate();
}

TEST_F(RunLoopTest, ThreadsRunTheirOwnLoopsOnTheSameClock) {
    EXPECT_TRUE(ns::isMainThread());
    ns::Thread worker("worker");
    std::atomic<bool> onWorker{false};
    worker.performOnThread([&] { onWorker = worker.isCurrent() && !ns::isMainThread(); }, true);
    EXPECT_TRUE(onWorker);

    // A delayed perform on the worker fires when the clock gets there; it reports on main.
    bool fired = false;
    double firedAt = 0;
    const double start = ns::Clock::monotonic();
    worker.performOnThread(
        [&] {
            ns::performAfter(2, &worker, "tick", [&] {
                ns::performOnMain([&] {
                    fired = true;
                    firedAt = ns::Clock::monotonic();
                });
            });
        },
        true);
    main_.runFor(3);
    ASSERT_TRUE(main_.runUntil([&] { return fired; }, 10));
    EXPECT_GE(firedAt, start + 2);

    // performOnMain with wait blocks the worker until main ran it.
    bool back = false;
    int value = 0;
    worker.performOnThread([&] {
        ns::performOnMain([&] { value = 7; }, true);
        ns::performOnMain([&] { back = true; });
    });
    ASSERT_TRUE(main_.runUntil([&] { return back; }, 10));
    EXPECT_EQ(value, 7);
}

// The second end-to-end step.
TEST(PlatformEndToEnd, TimersAndPerformsOnTheManualClock) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    int repeating = 0, oneShot = 0, cancelled = 0;
    auto every = ns::Timer::scheduled(1, true, [&] { ++repeating; });
    auto once = ns::Timer::scheduled(5, false, [&] { ++oneShot; });
    int owner = 0;
    ns::performAfter(3, &owner, "later", [&] { ++cancelled; });
    ns::RunLoop::main().runFor(1.5);
    ns::cancelPerforms(&owner);
    ns::RunLoop::main().runFor(8.5);
    EXPECT_EQ(repeating, 10);
    EXPECT_EQ(oneShot, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_TRUE(every->isValid());
    EXPECT_FALSE(once->isValid());
    every->invalidate();
}

}  // namespace

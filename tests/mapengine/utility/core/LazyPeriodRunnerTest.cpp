#include "mapengine/utility/core/LazyPeriodRunner.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "mapengine/utility/core/System.h"
#include "tests/mapengine/utility/core/TestSync.h"

namespace zedor::core {
namespace {

using test::Counter;
using test::Gate;

// Records its hooks in order; runs can be held at a gate.
class RecordingRunner : public LazyPeriodRunner {
  public:
    void onPeriodRun() override {
        long long now = System::currentTimeMillis();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            runStarts.push_back(now);
        }
        record("run");
        if (gate != nullptr && runs.value() == 1) gate->pass();
        runs.add();
        runEnds.push_back(System::currentTimeMillis());
    }
    void onStart() override { record("start"); }
    void onPause() override {
        record("pause");
        paused.add();
    }
    void onResume() override {
        record("resume");
        resumed.add();
    }
    void onStop() override { record("stop"); }

    std::vector<std::string> events() {
        std::lock_guard<std::mutex> guard(mutex_);
        return events_;
    }

    Counter runs, paused, resumed, entered;
    Gate* gate = nullptr;
    std::vector<long long> runStarts, runEnds;

  private:
    void record(const char* event) {
        std::lock_guard<std::mutex> guard(mutex_);
        events_.push_back(event);
        entered.add();
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
};

using Events = std::vector<std::string>;

TEST(LazyPeriodRunnerTest, RunsOnceAtStartThenWaitsUntilQuit) {
    RecordingRunner runner;
    runner.setPeriodInterval(0);
    ASSERT_EQ(runner.start(), 1);
    ASSERT_TRUE(runner.runs.waitFor(1));
    runner.quit();
    EXPECT_EQ(runner.join(), 1);
    EXPECT_EQ(runner.events(), (Events{"start", "resume", "run", "stop"}));
}

TEST(LazyPeriodRunnerTest, RequestsDuringARunFoldIntoOneFurtherRun) {
    Gate gate;
    RecordingRunner runner;
    runner.gate = &gate;
    runner.setPeriodInterval(0);
    runner.start();
    ASSERT_TRUE(runner.runs.waitFor(1));
    runner.notifyRun();
    ASSERT_TRUE(runner.entered.waitFor(4));  // start, resume, run, run: the second run is held
    for (int i = 0; i < 10; ++i) runner.notifyRun();
    gate.open();
    ASSERT_TRUE(runner.runs.waitFor(3));
    runner.quit();
    runner.join();
    EXPECT_EQ(runner.runs.value(), 3);
}

TEST(LazyPeriodRunnerTest, NextRunWaitsOnePeriodFromTheEndOfThePrevious) {
    constexpr long long kPeriodMs = 300;
    RecordingRunner runner;
    runner.setPeriodInterval(kPeriodMs);
    runner.start();
    ASSERT_TRUE(runner.runs.waitFor(1));
    runner.notifyRun();
    ASSERT_TRUE(runner.runs.waitFor(2));
    runner.quit();
    runner.join();
    EXPECT_GE(runner.runStarts[1] - runner.runEnds[0], kPeriodMs);
}

TEST(LazyPeriodRunnerTest, PauseThenResumeWhileWaitingGivesOneRun) {
    RecordingRunner runner;
    runner.setPeriodInterval(0);
    runner.start();
    ASSERT_TRUE(runner.runs.waitFor(1));
    runner.pause();
    ASSERT_TRUE(runner.paused.waitFor(1));
    runner.resume();
    ASSERT_TRUE(runner.runs.waitFor(2));
    runner.quit();
    runner.join();
    EXPECT_EQ(runner.events(),
              (Events{"start", "resume", "run", "pause", "resume", "run", "stop"}));
}

TEST(LazyPeriodRunnerTest, QuitWhilePausedResumesOnceMoreThenStops) {
    RecordingRunner runner;
    runner.setPeriodInterval(0);
    runner.start();
    ASSERT_TRUE(runner.runs.waitFor(1));
    runner.pause();
    ASSERT_TRUE(runner.paused.waitFor(1));
    runner.quit();
    EXPECT_EQ(runner.join(), 1);
    EXPECT_EQ(runner.events(), (Events{"start", "resume", "run", "pause", "resume", "stop"}));
}

TEST(LazyPeriodRunnerTest, QuitBeforeStartIsOverriddenByStart) {
    RecordingRunner runner;
    runner.setPeriodInterval(0);
    runner.quit();
    runner.start();
    ASSERT_TRUE(runner.runs.waitFor(1));
    runner.quit();
    runner.join();
    EXPECT_EQ(runner.events(), (Events{"start", "resume", "run", "stop"}));
}

TEST(LazyPeriodRunnerTest, PeriodZeroServesEveryRequestAfterTheRunEnds) {
    RecordingRunner runner;
    runner.setPeriodInterval(0);
    runner.start();
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(runner.runs.waitFor(i));
        runner.notifyRun();
    }
    ASSERT_TRUE(runner.runs.waitFor(6));
    runner.quit();
    runner.join();
}

// A quit or a pause is a request too: one that comes while the woken loop is between looking at
// its state and taking the request must be what the loop does next, not be taken for a run.
// The loop is held at that point until it has come.
TEST(LazyPeriodRunnerTest, AQuitJustAfterAWakeUpIsNeverLost) {
    class HeldRunner : public RecordingRunner {
      public:
        void onRunDue() override {
            if (++due_ != 2) return;  // the first run is the start's
            atTheWindow.add();
            release.pass();
        }
        Counter atTheWindow;
        Gate release;

      private:
        int due_ = 0;
    };
    for (const bool quit : {true, false}) {
        HeldRunner runner;
        runner.setPeriodInterval(0);
        runner.start();
        ASSERT_TRUE(runner.runs.waitFor(1));
        runner.notifyRun();
        ASSERT_TRUE(runner.atTheWindow.waitFor(1));
        quit ? runner.quit() : runner.pause();
        runner.release.open();
        // start, resume, run and then the quit's stop or the pause's pause
        const bool fourth = runner.entered.waitFor(4);
        const Events events = runner.events();
        // A request taken for a run leaves the runner waiting for the next: one more quit ends it.
        runner.quit();
        runner.join();
        ASSERT_TRUE(fourth);
        EXPECT_EQ(events, (Events{"start", "resume", "run", quit ? "stop" : "pause"}));
        EXPECT_EQ(runner.runs.value(), 1);
    }
}

}  // namespace
}  // namespace zedor::core

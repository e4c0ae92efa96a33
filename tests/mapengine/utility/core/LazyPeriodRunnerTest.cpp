#include "mapengine/utility/core/LazyPeriodRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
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

// A quit is a request too: one that comes while the woken loop is between looking at its state
// and taking the request must still end it, not be taken for a run. Each round quits at a
// moment of its own, 0 to 40 microseconds after waking the runner, which reaches that window.
// A lost quit leaves join() waiting for ever, so the rounds run on a thread of their own.
TEST(LazyPeriodRunnerTest, AQuitJustAfterAWakeUpIsNeverLost) {
    constexpr int kRounds = 5000;
    std::atomic<int> ended{0};
    std::promise<void> done;
    std::thread rounds([&] {
        for (int i = 0; i < kRounds; ++i) {
            RecordingRunner runner;
            runner.setPeriodInterval(0);
            runner.start();
            runner.runs.waitFor(1, std::chrono::hours(1));  // a quit before the start is undone
            runner.notifyRun();
            const auto quitAt =
                std::chrono::steady_clock::now() + std::chrono::microseconds(i % 41);
            while (std::chrono::steady_clock::now() < quitAt) {
            }
            runner.quit();
            runner.join();
            ++ended;
        }
        done.set_value();
    });
    // A round takes well under a millisecond: ten seconds without one ending is a lost quit.
    auto finished = done.get_future();
    for (int seen = -1; finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
         seen = ended) {
        if (ended == seen) {
            rounds.detach();  // its runner waits for ever: the process ends without it
            FAIL() << "round " << seen + 1 << " never ended: its quit was lost";
        }
    }
    rounds.join();
    EXPECT_EQ(ended, kRounds);
}

}  // namespace
}  // namespace zedor::core

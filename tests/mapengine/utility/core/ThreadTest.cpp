#include "mapengine/utility/core/Thread.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "mapengine/utility/core/Condition.h"
#include "mapengine/utility/core/Lock.h"
#include "mapengine/utility/core/System.h"
#include "mapengine/utility/core/TimeCheck.h"
#include "mapengine/utility/utils/Logger.h"
#include "tests/mapengine/utility/core/TestSync.h"

namespace zedor::core {
namespace {

using test::Counter;

class CountingRunnable : public Runnable {
  public:
    explicit CountingRunnable(Counter& counter) : counter_(counter) {}
    void run(Thread* thread) override {
        seenThread = thread;
        counter_.add();
    }
    int cancel() override { return ++cancels; }
    bool isCancel() override { return cancels > 0; }
    Thread* seenThread = nullptr;
    int cancels = 0;

  private:
    Counter& counter_;
};

TEST(ThreadTest, StartTwiceCreatesOneThreadAndJoinCollectsIt) {
    Counter runs;
    CountingRunnable target(runs);
    Thread thread;
    thread.setTarget(&target);
    EXPECT_EQ(thread.getThreadId(), 0);
    EXPECT_EQ(thread.start(), 1);
    EXPECT_EQ(thread.start(), 1);
    EXPECT_EQ(thread.join(), 1);
    EXPECT_EQ(runs.value(), 1);
    EXPECT_EQ(target.seenThread, &thread);
    EXPECT_NE(thread.getThreadId(), 0);
}

TEST(ThreadTest, ThreadWithoutTargetEndsAndUnstartedJoinFails) {
    Thread idle;
    EXPECT_EQ(idle.join(), 0);
    EXPECT_EQ(idle.start(), 1);
    EXPECT_EQ(idle.join(), 1);
}

TEST(ThreadTest, EqualsComparesThreadIds) {
    Thread a, b;
    EXPECT_TRUE(a.equals(b));  // both unstarted
    a.start();
    a.join();
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(a.equals(Object()));
}

TEST(ThreadTest, CancelReachesTheTaskBeingRun) {
    Counter unused;
    Thread thread;
    EXPECT_EQ(thread.cancel(), 0);
    EXPECT_FALSE(thread.isCancel());
    AutoPtr<CountingRunnable> task(new CountingRunnable(unused));
    thread.setTaskDoing(task);
    EXPECT_EQ(task->getReferenceCount(), 2);
    thread.cancel();
    EXPECT_TRUE(thread.isCancel());
    EXPECT_EQ(thread.getTaskDoing().getPointer(), task.getPointer());
    thread.setTaskDoing(AutoPtr<Runnable>());
    EXPECT_EQ(task->getReferenceCount(), 1);
}

TEST(ThreadTest, ThreadDataIsFreedOnlyWithAReleaseFunction) {
    static int freed;
    freed = 0;
    int data = 5;
    {
        Thread thread;
        thread.threadData = &data;
    }
    EXPECT_EQ(freed, 0);
    {
        Thread thread;
        thread.threadData = &data;
        thread.threadDataRelease = [](void* p) { freed += *static_cast<int*>(p); };
    }
    EXPECT_EQ(freed, 5);
}

TEST(ConditionTest, DeadlineCarriesIntoSeconds) {
    struct timespec ts = Condition::deadlineAfter(100, 600000, 1500);
    EXPECT_EQ(ts.tv_sec, 102);
    EXPECT_EQ(ts.tv_nsec, 100000000);
    ts = Condition::deadlineAfter(100, 0, 999);
    EXPECT_EQ(ts.tv_sec, 100);
    EXPECT_EQ(ts.tv_nsec, 999000000);
}

TEST(ConditionTest, WaitZeroTimesOutAndNotifyWakesAWaiter) {
    Lock lock;
    Condition condition(&lock);
    lock.lock();
    EXPECT_EQ(condition.wait(0), ETIMEDOUT);
    lock.unlock();

    bool ready = false;
    Thread waiter;
    struct Waiter : Runnable {
        Lock* lock;
        Condition* condition;
        bool* ready;
        void run(Thread*) override {
            lock->lock();
            *ready = true;
            condition->notifyAll();
            lock->unlock();
        }
    } body;
    body.lock = &lock;
    body.condition = &condition;
    body.ready = &ready;
    waiter.setTarget(&body);
    lock.lock();
    waiter.start();
    while (!ready) ASSERT_EQ(condition.wait(5000), 0);
    lock.unlock();
    waiter.join();
}

TEST(LockTest, IsRecursive) {
    Lock lock;
    EXPECT_EQ(lock.lock(), 0);
    EXPECT_TRUE(lock.trylock());
    EXPECT_EQ(lock.unlock(), 0);
    EXPECT_EQ(lock.unlock(), 0);
}

class ManualTimeCheck : public framework::TimeCheck {
  public:
    ManualTimeCheck() : TimeCheck("tile") {}
    using TimeCheck::finish;
};

TEST(TimeCheckTest, LogsOnlyBlocksSlowerThanOneSecond) {
    ManualTimeCheck check;
    testing::internal::CaptureStderr();
    check.finish(1000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    check.finish(1001);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[I] TimeCheck:tile spent:1001\n");
}

TEST(SystemTest, CallStackHasOneLinePerFrame) {
    String stack = System::currentCallStack();
    ASSERT_FALSE(stack.isEmpty());
    EXPECT_TRUE(stack.startsWith("  at:"));
    EXPECT_TRUE(stack.endsWith("\n"));
    collection::Array<String> lines = stack.split("\n");
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines.get(i).startsWith("  at:"));
}

// The stack goes to the engine's log as debug lines, and nothing of it to the terminal.
std::vector<std::string> loggedLinesOf(const std::function<void()>& call, std::string* terminal) {
    static std::vector<std::string> lines;
    lines.clear();
    utils::logger::setWriter([](int level, const std::string& line) {
        lines.push_back((level == utils::logger::LEVEL_DEBUG ? "D " : "? ") + line);
    });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    call();
    *terminal = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    utils::logger::setWriter(nullptr);
    return lines;
}

TEST(SystemTest, PrintCallStackLogsAndReturns) {
    std::string terminal;
    const auto lines = loggedLinesOf([] { System::printCallStack(); }, &terminal);
    EXPECT_EQ(terminal, "");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("D RizozuVovController:backtrace() returned ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "D RizozuVovController:printCallStack");
    EXPECT_EQ(lines[2].rfind("D RizozuVovController:    at: ", 0), 0u) << lines[2];
}

TEST(SystemTest, UnsymbolisedStackLogsAddressesAndReturns) {
    void* frames[2] = {reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0x5678)};
    std::string terminal;
    const auto lines = loggedLinesOf([&] { detail::printFrames(frames, 2, nullptr); }, &terminal);
    EXPECT_EQ(terminal, "");
    EXPECT_EQ(lines,
              (std::vector<std::string>{"D RizozuVovController:backtrace() returned 2 addresses",
                                        "D RizozuVovController:printCallStack",
                                        "D RizozuVovController:backtrace_symbols found no symbols",
                                        "D RizozuVovController:    at: 0x1234",
                                        "D RizozuVovController:    at: 0x5678"}));
}

// Read between two readings of the system's wall clock: one clock, no bound on how long the
// call may take on a loaded machine.
TEST(SystemTest, CurrentTimeMillisIsWallClock) {
    const auto millis = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const long long before = millis();
    const long long now = System::currentTimeMillis();
    const long long after = millis();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

}  // namespace
}  // namespace zedor::core

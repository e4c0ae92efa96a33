#include "platform/dispatch/Queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/ns/Clock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"

namespace {

class QueueTest : public ::testing::Test {
  protected:
    QueueTest() { ns::ManualClock::install(); }
    platform::test::Sandbox sandbox_;
};

TEST_F(QueueTest, MainQueueRunsOnlyWhenTheMainLoopDrainsIt) {
    std::vector<int> order;
    dispatch::mainQueue().after(2, [&] { order.push_back(3); });
    dispatch::mainQueue().async([&] { order.push_back(1); });
    dispatch::mainQueue().async([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    int inlineValue = 0;
    dispatch::mainQueue().sync([&] { inlineValue = 1; });  // on main: runs at once
    EXPECT_EQ(inlineValue, 1);
}

TEST_F(QueueTest, SyncFromAnotherThreadWaitsForTheMainLoop) {
    std::atomic<bool> done{false};
    std::atomic<bool> ranOnMain{false};
    std::thread caller([&] {
        dispatch::mainQueue().sync([&] { ranOnMain = ns::isMainThread(); });
        dispatch::mainQueue().async([&] { done = true; });
    });
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return done.load(); }, 10));
    caller.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(QueueTest, GlobalQueueSpreadsWorkOverFourThreads) {
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> ran{0};
    // Four tasks that each wait for all four to start can finish only on four threads.
    std::condition_variable allIn;
    int started = 0;
    for (int i = 0; i < 4; ++i) {
        dispatch::globalQueue().async([&] {
            std::unique_lock<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++started;
            allIn.notify_all();
            allIn.wait(lock, [&] { return started == 4; });
            ++ran;
        });
    }
    for (int i = 0; i < 100; ++i) {
        dispatch::globalQueue(dispatch::Priority::kBackground).async([&] { ++ran; });
    }
    ASSERT_TRUE(dispatch::test::waitIdle(30));
    EXPECT_EQ(ran, 104);
    EXPECT_EQ(threads.size(), 4u);
    EXPECT_FALSE(threads.count(std::this_thread::get_id()));

    int value = 0;
    dispatch::globalQueue().sync([&] { value = 5; });
    EXPECT_EQ(value, 5);
}

TEST_F(QueueTest, GlobalAfterFollowsTheManualClock) {
    std::atomic<bool> fired{false};
    dispatch::globalQueue().after(300, [&] { dispatch::mainQueue().async([&] { fired = true; }); });
    ns::RunLoop::main().runFor(299);
    ASSERT_TRUE(dispatch::test::waitIdle(30));
    ns::RunLoop::main().runOnce();
    EXPECT_FALSE(fired);
    ns::RunLoop::main().runFor(1);
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return fired.load(); }, 30));
}

TEST_F(QueueTest, InlineGlobalQueuesRunOnTheCaller) {
    dispatch::test::setGlobalInline(true);
    std::thread::id ranOn;
    dispatch::globalQueue().async([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    sandbox_.restart();  // a restart turns inline mode off again
    std::atomic<bool> off{false};
    dispatch::globalQueue().async([&] { off = !ns::isMainThread(); });
    ASSERT_TRUE(dispatch::test::waitIdle(30));
    EXPECT_TRUE(off);
}

TEST_F(QueueTest, SerialQueueRunsInOrderOnOneThreadAndSyncsInlineOnItself) {
    dispatch::SerialQueue queue("Zuvo.nav.tts");
    EXPECT_EQ(queue.label(), "Zuvo.nav.tts");
    std::vector<int> order;
    std::set<std::thread::id> threads;
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    }
    bool nested = false;
    queue.sync([&] { queue.sync([&] { nested = true; }); });
    EXPECT_TRUE(nested);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(threads.size(), 1u);

    bool late = false;
    queue.after(10, [&] { dispatch::mainQueue().async([&] { late = true; }); });
    ns::RunLoop::main().runFor(10);
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return late; }, 30));
}

// An owner whose last reference goes inside a task of its own queue (a callback holding it)
// drops the queue on that queue's thread; the task ends and the work behind it still runs.
TEST_F(QueueTest, SerialQueueDroppedByItsOwnTaskEndsAndRunsWhatWasQueued) {
    auto queue = std::make_shared<dispatch::SerialQueue>("Zuvo.owner");
    std::atomic<bool> dropped{false}, after{false};
    std::promise<void> released;
    queue->async([&dropped, go = released.get_future().share(), q = queue]() mutable {
        go.wait();
        q.reset();
        dropped = true;
    });
    queue->async([&after] { after = true; });
    queue.reset();
    released.set_value();
    EXPECT_TRUE(dispatch::test::waitIdle(10));
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(after);
}

TEST(DispatchOnce, RunsOneTimeAcrossThreads) {
    std::once_flag flag;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] { dispatch::once(flag, [&] { ++calls; }); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls, 1);
}

}  // namespace

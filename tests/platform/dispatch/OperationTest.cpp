#include "platform/dispatch/Operation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ns/Clock.h"
#include "platform/ns/Sandbox.h"

namespace {

using dispatch::OperationState;

TEST(OperationQueueTest, NeverRunsMoreThanItsWidth) {
    platform::test::Sandbox sandbox;
    dispatch::OperationQueue queue(3);
    std::atomic<int> running{0}, peak{0}, done{0};
    for (int i = 0; i < 20; ++i) {
        queue.add(dispatch::makeOperation([&] {
            int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::yield();
            --running;
            ++done;
        }));
    }
    queue.waitUntilAllFinished();
    EXPECT_EQ(done, 20);
    EXPECT_LE(peak, 3);
    EXPECT_TRUE(queue.operations().empty());
}

// Stays executing until the test finishes it, as a download does.
struct Download final : dispatch::Operation {
    Download() : Operation(true) {}
    void main() override { started = true; }
    std::atomic<bool> started{false};
};

TEST(OperationQueueTest, ConcurrentOperationsFinishThemselvesAndStatesAreObservable) {
    platform::test::Sandbox sandbox;
    dispatch::OperationQueue queue(1);
    auto first = std::make_shared<Download>();
    auto second = std::make_shared<Download>();
    std::mutex mutex;
    std::vector<std::pair<OperationState, OperationState>> changes;
    first->observeState([&](OperationState o, OperationState n) {
        std::lock_guard<std::mutex> g(mutex);
        changes.emplace_back(o, n);
    });
    queue.add(first);
    queue.add(second);
    while (!first->started) std::this_thread::yield();
    EXPECT_EQ(first->state(), OperationState::kExecuting);
    EXPECT_EQ(second->state(), OperationState::kReady);  // the width is one
    EXPECT_EQ(queue.operations().size(), 2u);

    queue.cancelAll();
    first->finish();
    queue.waitUntilAllFinished();
    EXPECT_FALSE(second->started);  // cancelled while waiting: finished without running
    EXPECT_EQ(second->state(), OperationState::kFinished);
    std::lock_guard<std::mutex> g(mutex);
    EXPECT_EQ(changes, (std::vector<std::pair<OperationState, OperationState>>{
                           {OperationState::kReady, OperationState::kExecuting},
                           {OperationState::kExecuting, OperationState::kFinished}}));
}

TEST(ConditionLockTest, LockWhenWaitsForTheConditionAndTheTimedFormGivesUp) {
    platform::test::Sandbox sandbox;
    ns::ManualClock::install();
    dispatch::ConditionLock lock(0);
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    lock.unlockWith(1);
    EXPECT_FALSE(lock.tryLockWhen(2));

    std::atomic<bool> got{false};
    std::thread waiter([&] {
        lock.lockWhen(2);
        got = true;
        lock.unlockWith(3);
    });
    lock.lock();
    lock.unlockWith(2);
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(lock.condition(), 3);

    // The timed form ends when the clock passes its deadline, though nobody unlocks.
    std::atomic<int> result{-1};
    const double deadline = ns::Clock::monotonic() + 2;
    std::thread timed([&] { result = lock.lockWhenBefore(9, deadline) ? 1 : 0; });
    while (result < 0) ns::ManualClock::advance(0.5);
    timed.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(lock.lockWhenBefore(3, deadline + 10));
    lock.unlock();
}

}  // namespace

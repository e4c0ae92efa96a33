#include "mapengine/utility/core/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/mapengine/utility/core/TestSync.h"

namespace zedor::core {
namespace {

using collection::ConcurrentBlockingList;
using test::Counter;
using test::Gate;

// Counts its runs; the first `blocking` runs wait at the gate.
class Task : public Runnable {
  public:
    Task(Counter& started, Counter& finished, Gate* gate = nullptr)
        : started_(started), finished_(finished), gate_(gate) {}
    void run(Thread*) override {
        started_.add();
        if (gate_ != nullptr) gate_->pass();
        finished_.add();
    }
    int cancel() override {
        ++cancels;
        return 1;
    }
    std::atomic<int> cancels{0};

  private:
    Counter& started_;
    Counter& finished_;
    Gate* gate_;
};

class CountingFactory : public ThreadFactory {
  public:
    AutoPtr<Thread> createThread() override {
        AutoPtr<Thread> thread = ThreadFactory::createThread();
        thread->threadData = new int(++created);
        thread->threadDataRelease = [](void* data) {
            ++released;
            delete static_cast<int*>(data);
        };
        return thread;
    }
    std::atomic<int> created{0};
    static inline std::atomic<int> released{0};
};

struct ListCase {
    int mode;
    std::vector<char> expected;
    bool added;
};

TEST(ConcurrentBlockingListTest, FullListPolicies) {
    const ListCase cases[] = {
        {1, {'B', 'C', 'D'}, true},
        {2, {'A', 'B', 'D'}, true},
        {3, {'A', 'B', 'C'}, false},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ConcurrentBlockingList<char> list;
        list.setCapacity(3);
        for (char v : {'A', 'B', 'C'}) ASSERT_TRUE(list.addLast(v, 3));
        EXPECT_EQ(list.addLast('D', c.mode), c.added);
        std::vector<char> got;
        while (list.size() > 0) got.push_back(list.tryPoll());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ConcurrentBlockingListTest, UnconfiguredListRefusesAndClosedListRefuses) {
    ConcurrentBlockingList<int> list;
    EXPECT_FALSE(list.addLast(1, 3));
    EXPECT_FALSE(list.addFirst(1, 1));
    list.setCapacity(2);
    list.close();
    EXPECT_FALSE(list.addLast(1, 3));
    EXPECT_EQ(list.getFirst(), 0);
}

TEST(ConcurrentBlockingListTest, PollBlocksUntilAnElementArrivesOrClose) {
    ConcurrentBlockingList<int> list;
    list.setCapacity(4);
    list.waitForEmpty();  // empty: returns at once
    int got = -1;
    std::thread consumer([&] { got = list.poll(); });
    ASSERT_TRUE(list.addLast(42, 0));
    consumer.join();
    EXPECT_EQ(got, 42);

    std::thread waiter([&] { got = list.poll(); });
    list.close();
    waiter.join();
    EXPECT_EQ(got, 0);
}

TEST(ConcurrentBlockingListTest, WaitingProducerProceedsAtNextRemovalOrGivesUpAtClose) {
    ConcurrentBlockingList<int> list;
    list.setCapacity(1);
    ASSERT_TRUE(list.addLast(1, 3));
    bool added = false;
    std::thread producer([&] { added = list.addLast(2, 0); });
    list.removeFirst();
    producer.join();
    EXPECT_TRUE(added);
    EXPECT_EQ(list.tryGetFirst(), 2);

    std::thread blocked([&] { added = list.addLast(3, 0); });
    list.close();
    blocked.join();
    EXPECT_FALSE(added);
    EXPECT_EQ(list.tryPoll(), 2);  // queued elements are still handed out
}

TEST(ConcurrentBlockingListTest, PeeksWaitForAnElementAndStopAtClose) {
    ConcurrentBlockingList<int> list;
    list.setCapacity(4);
    EXPECT_EQ(list.tryGetFirst(), 0);
    int first = -1;
    std::thread peeker([&] { first = list.getFirst(); });
    ASSERT_TRUE(list.addLast(5, 3));
    peeker.join();
    EXPECT_EQ(first, 5);
    ASSERT_TRUE(list.addFirst(4, 3));
    EXPECT_EQ(list.getLast(), 5);
    EXPECT_EQ(list.tryGetLast(), 5);
    EXPECT_EQ(list.size(), 2);  // peeks leave the elements

    struct Sum : collection::BlockingListVistor<int> {
        mutable int total = 0;
        void operator()(const int& v) const override { total = total * 10 + v; }
    } sum;
    list.doVisit(sum);
    EXPECT_EQ(sum.total, 45);  // first to last

    list.close();
    EXPECT_EQ(list.getFirst(), 0);  // closed: empty even with elements left
    EXPECT_EQ(list.tryPoll(), 4);
}

TEST(ThreadPoolTest, StartsWorkersLazilyAndReportsDroppedTasks) {
    Counter started, finished;
    Gate gate;
    ThreadPool pool;
    AutoPtr<CountingFactory> factory(new CountingFactory);
    pool.setThreadFactory(factory);
    pool.setThreadSize(2);
    pool.setMaxTaskSize(3);
    EXPECT_EQ(factory->created, 0);

    EXPECT_EQ(pool.execute(new Task(started, finished, &gate), 3), 1);
    EXPECT_EQ(factory->created, 2);
    EXPECT_EQ(pool.execute(new Task(started, finished, &gate), 3), 1);
    ASSERT_TRUE(started.waitFor(2));  // both workers busy

    int queued = 0;
    for (int i = 0; i < 5; ++i) queued += pool.execute(new Task(started, finished), 3);
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(factory->created, 2);

    gate.open();
    pool.shutDown();
    EXPECT_EQ(finished.value(), 5);
    EXPECT_EQ(pool.execute(new Task(started, finished), 3), 0);
}

TEST(ThreadPoolTest, UnconfiguredPoolStartsNoWorkerAndDropsTasks) {
    Counter started, finished;
    ThreadPool pool;
    AutoPtr<CountingFactory> factory(new CountingFactory);
    pool.setThreadFactory(factory);
    EXPECT_EQ(pool.execute(new Task(started, finished), 3), 0);
    EXPECT_EQ(factory->created, 0);
}

TEST(ThreadPoolTest, PoolWithoutThreadSizeRefusesTasksAndShutsDownAtOnce) {
    Counter started, finished;
    {
        ThreadPool pool;
        pool.setMaxTaskSize(4);
        EXPECT_EQ(pool.execute(new Task(started, finished), 0), 0);
        EXPECT_EQ(pool.execute(new Task(started, finished), 3), 0);
    }  // the destructor's shutDown finds nothing to wait for
    EXPECT_EQ(started.value(), 0);
}

TEST(ThreadPoolTest, ShutDownDrainsTheQueueThenJoinsAndFreesWorkerData) {
    Counter started, finished;
    Gate gate;
    int releasedBefore = CountingFactory::released;
    {
        ThreadPool pool;
        pool.setThreadFactory(new CountingFactory);
        pool.setThreadSize(1);
        pool.setMaxTaskSize(10);
        pool.execute(new Task(started, finished, &gate), 0);
        ASSERT_TRUE(started.waitFor(1));
        pool.execute(new Task(started, finished), 0);
        pool.execute(new Task(started, finished), 0);
        gate.open();
        pool.shutDown();
        EXPECT_EQ(finished.value(), 3);
    }
    EXPECT_EQ(CountingFactory::released - releasedBefore, 1);
}

TEST(ThreadPoolTest, ClearTaskRunAndQueueCancelsTheRunningTaskOnly) {
    Counter started, finished;
    Gate gate;
    ThreadPool pool;
    pool.setThreadSize(2);
    pool.setMaxTaskSize(10);
    AutoPtr<Task> running(new Task(started, finished, &gate));
    pool.execute(running, 0);
    ASSERT_TRUE(started.waitFor(1));
    // Both queued tasks wait behind the gate: the idle worker takes one and blocks.
    AutoPtr<Task> second(new Task(started, finished, &gate));
    pool.execute(second, 0);
    ASSERT_TRUE(started.waitFor(2));
    AutoPtr<Task> queued(new Task(started, finished));
    pool.execute(queued, 0);

    pool.clearTaskRunAndQueue();
    EXPECT_EQ(running->cancels, 1);
    EXPECT_EQ(second->cancels, 1);
    EXPECT_EQ(queued->cancels, 0);
    gate.open();
    pool.shutDown();
    EXPECT_EQ(finished.value(), 2);  // the cleared task never ran
}

// What a wait for an idle map reads: a task counts from its queueing until it has run or was
// dropped, and a refused one never counts.
TEST(ThreadPoolTest, TasksInHandCountFromQueueingUntilRunOrDropped) {
    Counter started, finished;
    Gate gate;
    ThreadPool pool;
    pool.setThreadSize(1);
    pool.setMaxTaskSize(10);
    EXPECT_EQ(pool.tasksInHand(), 0);
    pool.execute(new Task(started, finished, &gate), 0);
    ASSERT_TRUE(started.waitFor(1));
    EXPECT_EQ(pool.tasksInHand(), 1);
    pool.execute(new Task(started, finished), 0);
    pool.execute(new Task(started, finished), 0);
    EXPECT_EQ(pool.tasksInHand(), 3);
    pool.clearTaskQueue();
    EXPECT_EQ(pool.tasksInHand(), 1);
    pool.execute(new Task(started, finished), 0);
    gate.open();
    pool.shutDown();
    EXPECT_EQ(finished.value(), 2);
    EXPECT_EQ(pool.tasksInHand(), 0);
    EXPECT_EQ(pool.execute(new Task(started, finished), 0), 0);
    EXPECT_EQ(pool.tasksInHand(), 0);
}

// A pool that never starts workers of its own, so only a runWorker caller serves it.
class CallerOnlyPool : public ThreadPool {
  public:
    void checkAndStartThreads() override {}
};

class RecordingTask : public Runnable {
  public:
    explicit RecordingTask(Counter& done) : done_(done) {}
    void run(Thread* worker) override {
        ranOn = pthread_self();
        workerGiven = worker != nullptr;
        done_.add();
    }
    pthread_t ranOn{};
    bool workerGiven = false;

  private:
    Counter& done_;
};

TEST(ThreadPoolTest, RunWorkerServesTheQueueOnTheCallingThread) {
    Counter done;
    CallerOnlyPool pool;
    pool.setThreadSize(1);
    pool.setMaxTaskSize(4);
    AutoPtr<RecordingTask> task(new RecordingTask(done));
    ASSERT_EQ(pool.execute(task, 0), 1);
    pthread_t callerId{};
    std::thread caller([&] {
        callerId = pthread_self();
        pool.runWorker();
    });
    ASSERT_TRUE(done.waitFor(1));
    pool.shutDown();
    caller.join();
    EXPECT_TRUE(pthread_equal(task->ranOn, callerId));
    EXPECT_TRUE(task->workerGiven);
}

TEST(ThreadPoolTest, RunWorkerReturnsAtOnceWhenTheWorkerListIsFull) {
    Counter started, finished;
    ThreadPool pool;
    pool.setThreadSize(1);
    pool.setMaxTaskSize(4);
    pool.execute(new Task(started, finished), 0);
    pool.runWorker();
    EXPECT_TRUE(finished.waitFor(1));
}

}  // namespace
}  // namespace zedor::core

#pragma once

#include <atomic>

#include "mapengine/utility/collection/ConcurrentBlockingList.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/Runnable.h"
#include "mapengine/utility/core/Thread.h"
#include "mapengine/utility/core/ThreadFactory.h"

namespace zedor::core {

class Executor {
  public:
    virtual ~Executor() = default;
    virtual int execute(AutoPtr<Runnable> task, int mode) = 0;
};

// A bounded task queue served by a bounded set of workers, started lazily on the first
// execute. Both sizes must be set before use: until then no worker starts and every task is
// refused. Destroy it (or shutDown) from a thread that is not one of its workers.
class ThreadPool : public Executor, public Runnable {
  public:
    // Asks the task each worker is running to cancel itself.
    class BlockListTaskCancel : public collection::BlockingListVistor<AutoPtr<Thread>> {
      public:
        void operator()(const AutoPtr<Thread>& worker) const override;
    };

    ThreadPool();
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // 1 when the task was queued; 0 when the pool is shut down, has no thread size, or the
    // queue refused the task (mode 3 on a full queue, or an unconfigured queue).
    int execute(AutoPtr<Runnable> task, int mode) override;
    virtual void setThreadFactory(AutoPtr<ThreadFactory> factory);
    virtual void setThreadSize(int n);
    virtual int getThreadSize();
    virtual void setMaxTaskSize(int n);
    virtual int getMaxTaskSize();
    // Queued tasks are released without running.
    virtual void clearTaskQueue();
    // Also asks every running task to cancel.
    virtual void clearTaskRunAndQueue();
    // Refuses new work, lets the queue run dry, then joins every worker.
    virtual void shutDown();
    // Makes the calling thread a worker until shutdown; nothing when the worker list is full.
    virtual void runWorker();
    // The worker loop.
    void run(Thread* worker) override;
    virtual void checkAndStartThreads();
    // Tasks queued and not yet run to their end or dropped; 0 when the pool has nothing to do.
    // Any thread. (A drop mode's silent drop of a full queue's task is not seen; no caller
    // adds that way.)
    int tasksInHand() const { return inHand_.load(); }
    // Tasks queued that no worker has taken yet. Any thread.
    int tasksWaiting() { return tasks_.size(); }

  private:
    // Drops what is queued, counting it out of the tasks in hand.
    void dropQueued();

    std::atomic<bool> shutDown_{false};
    std::atomic<int> inHand_{0};
    collection::ConcurrentBlockingList<AutoPtr<Runnable>> tasks_;
    collection::ConcurrentBlockingList<AutoPtr<Thread>> workers_;
    Lock factoryLock_;
    AutoPtr<ThreadFactory> factory_;
};

}  // namespace zedor::core

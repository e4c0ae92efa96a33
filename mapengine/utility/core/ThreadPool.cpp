#include "mapengine/utility/core/ThreadPool.h"

namespace zedor::core {

AutoPtr<Thread> ThreadFactory::createThread() {
    return AutoPtr<Thread>(new Thread());
}

void ThreadPool::BlockListTaskCancel::operator()(const AutoPtr<Thread>& worker) const {
    if (!worker.isNull()) worker->cancel();
}

ThreadPool::ThreadPool() : factory_(new ThreadFactory()) {}

ThreadPool::~ThreadPool() {
    shutDown();
}

int ThreadPool::execute(AutoPtr<Runnable> task, int mode) {
    // A pool without a thread size never gets a worker: a queued task would never run.
    if (shutDown_ || workers_.getCapacity() < 1) return 0;
    checkAndStartThreads();
    // Counted before it is queued, so a worker that takes it at once never counts it out first.
    ++inHand_;
    if (tasks_.addLast(task, mode)) return 1;
    --inHand_;
    return 0;
}

void ThreadPool::setThreadFactory(AutoPtr<ThreadFactory> factory) {
    LockGuard guard(factoryLock_);
    factory_ = factory;
}

void ThreadPool::setThreadSize(int n) {
    workers_.setCapacity(n);
}

int ThreadPool::getThreadSize() {
    return workers_.getCapacity();
}

void ThreadPool::setMaxTaskSize(int n) {
    tasks_.setCapacity(n);
}

int ThreadPool::getMaxTaskSize() {
    return tasks_.getCapacity();
}

void ThreadPool::clearTaskQueue() {
    dropQueued();
}

void ThreadPool::dropQueued() {
    for (;;) {
        AutoPtr<Runnable> task = tasks_.tryPoll();
        if (task.isNull()) return;
        --inHand_;
    }
}

void ThreadPool::clearTaskRunAndQueue() {
    clearTaskQueue();
    workers_.doVisit(BlockListTaskCancel());
}

void ThreadPool::shutDown() {
    shutDown_ = true;
    tasks_.close();
    // With no worker at all nobody would drain the queue: drop it rather than wait forever.
    if (workers_.size() == 0) dropQueued();
    tasks_.waitForEmpty();
    for (;;) {
        AutoPtr<Thread> worker = workers_.tryPoll();
        if (worker.isNull()) break;
        worker->join();
    }
}

void ThreadPool::runWorker() {
    AutoPtr<Thread> self(new Thread());
    if (!workers_.addLast(self, collection::kFailWhenFull)) return;
    self->setTarget(this);
    self->run(nullptr);
}

void ThreadPool::run(Thread* worker) {
    for (;;) {
        AutoPtr<Runnable> task = tasks_.poll();
        if (worker != nullptr) worker->setTaskDoing(task);
        const bool taken = !task.isNull();
        if (taken) task->run(worker);
        // Release the finished task before waiting again.
        task = static_cast<Runnable*>(nullptr);
        if (worker != nullptr) worker->setTaskDoing(task);
        if (taken) --inHand_;
        if (shutDown_ && tasks_.size() == 0) return;
    }
}

void ThreadPool::checkAndStartThreads() {
    // Read under the list's lock; concurrent callers are bounded by the list's capacity.
    if (workers_.size() > 0) return;
    AutoPtr<ThreadFactory> factory;
    {
        LockGuard guard(factoryLock_);
        factory = factory_;
    }
    if (factory.isNull()) return;
    // Look before creating, so a factory that gives each thread costly data makes no thread
    // only to drop it.
    while (workers_.size() < workers_.getCapacity()) {
        AutoPtr<Thread> thread = factory->createThread();
        if (thread.isNull() || !workers_.addLast(thread, collection::kFailWhenFull)) return;
        thread->setTarget(this);
        thread->start();
    }
}

}  // namespace zedor::core

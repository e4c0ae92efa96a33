#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/Queue.h"
#include "platform/ns/Observable.h"

namespace dispatch {

// The life of an operation:
//   kReady     -> kExecuting  the queue starts it (a cancelled one goes to kFinished instead)
//   kExecuting -> kFinished   main() returned (plain) or finish() was called (concurrent)
enum class OperationState { kReady, kExecuting, kFinished };

// Work for an OperationQueue. A plain operation is finished when main() returns; a
// concurrent one calls finish() itself, from any thread, when its work is done. State and
// cancellation are observable from the queue's threads; observers run on the thread that
// changed them.
class Operation : public std::enable_shared_from_this<Operation> {
  public:
    explicit Operation(bool concurrent = false) : concurrent_(concurrent) {}
    virtual ~Operation() = default;

    virtual void main() = 0;

    OperationState state() const;
    bool isCancelled() const;
    bool isConcurrent() const { return concurrent_; }
    void cancel();
    void finish();
    // Observes state changes (old, new).
    uint64_t observeState(std::function<void(OperationState, OperationState)> fn);
    void waitUntilFinished();

  private:
    friend class OperationQueue;
    void setState(OperationState s);
    void start();

    const bool concurrent_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    OperationState state_ = OperationState::kReady;
    bool cancelled_ = false;
    std::vector<std::pair<uint64_t, std::function<void(OperationState, OperationState)>>>
        observers_;
    uint64_t next_ = 1;
};

// An operation from a function.
std::shared_ptr<Operation> makeOperation(std::function<void()> fn);

// Runs operations in the order added, at most maxConcurrent at once (3 for city packs, 1 for
// speech encoding), on the global queue.
class OperationQueue {
  public:
    explicit OperationQueue(int maxConcurrent);
    ~OperationQueue();

    void add(std::shared_ptr<Operation> op);
    // Cancels everything not finished; waiting ones finish without running.
    void cancelAll();
    // What is not yet finished, in the order added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    void waitUntilAllFinished();
    int maxConcurrent() const { return max_; }

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    const int max_;
};

// A lock with a condition number: lockWhen(n) waits until the lock is free and holds n.
class ConditionLock {
  public:
    explicit ConditionLock(int condition = 0) : condition_(condition) {}

    void lock();
    void lockWhen(int condition);
    // Like lockWhen, but gives up at the clock's monotonic `deadline`; false then.
    bool lockWhenBefore(int condition, double deadline);
    bool tryLock();
    bool tryLockWhen(int condition);
    void unlock();
    void unlockWith(int condition);
    int condition() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int condition_;
    bool held_ = false;
};

}  // namespace dispatch

#include "platform/dispatch/Operation.h"

#include <algorithm>
#include <deque>

#include "platform/ns/Clock.h"

namespace dispatch {

OperationState Operation::state() const {
    std::lock_guard<std::mutex> g(mutex_);
    return state_;
}

bool Operation::isCancelled() const {
    std::lock_guard<std::mutex> g(mutex_);
    return cancelled_;
}

void Operation::cancel() {
    std::lock_guard<std::mutex> g(mutex_);
    cancelled_ = true;
}

void Operation::finish() {
    setState(OperationState::kFinished);
}

uint64_t Operation::observeState(std::function<void(OperationState, OperationState)> fn) {
    std::lock_guard<std::mutex> g(mutex_);
    observers_.emplace_back(next_, std::move(fn));
    return next_++;
}

void Operation::setState(OperationState s) {
    OperationState old;
    decltype(observers_) observers;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // States only move forward; a second finish() changes nothing.
        if (int(s) <= int(state_)) return;
        old = state_;
        state_ = s;
        observers = observers_;
    }
    for (auto& [token, fn] : observers) fn(old, s);
    if (s == OperationState::kFinished) finished_.notify_all();
}

void Operation::waitUntilFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return state_ == OperationState::kFinished; });
}

void Operation::start() {
    if (isCancelled()) {
        setState(OperationState::kFinished);
        return;
    }
    setState(OperationState::kExecuting);
    main();
    if (!concurrent_) setState(OperationState::kFinished);
}

namespace {
class FunctionOperation final : public Operation {
  public:
    explicit FunctionOperation(std::function<void()> fn) : fn_(std::move(fn)) {}
    void main() override { fn_(); }

  private:
    std::function<void()> fn_;
};
}  // namespace

std::shared_ptr<Operation> makeOperation(std::function<void()> fn) {
    return std::make_shared<FunctionOperation>(std::move(fn));
}

struct OperationQueue::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Operation>> waiting;
    std::vector<std::shared_ptr<Operation>> all;  // not yet finished, in order
    int running = 0;
    int max = 1;

    // Starts what the width allows; called with no lock held.
    static void pump(const std::shared_ptr<Shared>& self) {
        for (;;) {
            std::shared_ptr<Operation> op;
            {
                std::lock_guard<std::mutex> g(self->mutex);
                if (self->waiting.empty() || self->running >= self->max) return;
                op = self->waiting.front();
                self->waiting.pop_front();
                ++self->running;
            }
            globalQueue().async([self, op] { op->start(); });
        }
    }

    static void onFinished(const std::shared_ptr<Shared>& self, const Operation* op) {
        {
            std::lock_guard<std::mutex> g(self->mutex);
            --self->running;
            std::erase_if(self->all, [&](const auto& o) { return o.get() == op; });
        }
        self->changed.notify_all();
        pump(self);
    }
};

OperationQueue::OperationQueue(int maxConcurrent)
    : shared_(std::make_shared<Shared>()), max_(std::max(1, maxConcurrent)) {
    shared_->max = max_;
}

OperationQueue::~OperationQueue() = default;

void OperationQueue::add(std::shared_ptr<Operation> op) {
    std::weak_ptr<Shared> weak = shared_;
    const Operation* raw = op.get();
    op->observeState([weak, raw](OperationState, OperationState now) {
        if (now != OperationState::kFinished) return;
        if (auto self = weak.lock()) Shared::onFinished(self, raw);
    });
    {
        std::lock_guard<std::mutex> g(shared_->mutex);
        shared_->waiting.push_back(op);
        shared_->all.push_back(op);
    }
    Shared::pump(shared_);
}

void OperationQueue::cancelAll() {
    for (auto& op : operations()) op->cancel();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard<std::mutex> g(shared_->mutex);
    return shared_->all;
}

void OperationQueue::waitUntilAllFinished() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return shared_->all.empty(); });
}

void ConditionLock::lock() {
    std::unique_lock<std::mutex> g(mutex_);
    changed_.wait(g, [&] { return !held_; });
    held_ = true;
}

void ConditionLock::lockWhen(int condition) {
    std::unique_lock<std::mutex> g(mutex_);
    changed_.wait(g, [&] { return !held_ && condition_ == condition; });
    held_ = true;
}

bool ConditionLock::lockWhenBefore(int condition, double deadline) {
    std::unique_lock<std::mutex> g(mutex_);
    while (held_ || condition_ != condition) {
        if (ns::Clock::waitUntil(changed_, g, deadline) && (held_ || condition_ != condition)) {
            return false;
        }
    }
    held_ = true;
    return true;
}

bool ConditionLock::tryLock() {
    std::lock_guard<std::mutex> g(mutex_);
    if (held_) return false;
    held_ = true;
    return true;
}

bool ConditionLock::tryLockWhen(int condition) {
    std::lock_guard<std::mutex> g(mutex_);
    if (held_ || condition_ != condition) return false;
    held_ = true;
    return true;
}

void ConditionLock::unlock() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

void ConditionLock::unlockWith(int condition) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        held_ = false;
        condition_ = condition;
    }
    changed_.notify_all();
}

int ConditionLock::condition() const {
    std::lock_guard<std::mutex> g(mutex_);
    return condition_;
}

}  // namespace dispatch

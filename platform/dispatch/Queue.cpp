#include "platform/dispatch/Queue.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "platform/ns/Thread.h"

namespace dispatch {
namespace {

constexpr int kPoolThreads = 4;

// Counts work queued or running anywhere off main, for waitIdle.
struct Activity {
    std::mutex mutex;
    std::condition_variable idle;
    int busy = 0;

    void begin() {
        std::lock_guard<std::mutex> g(mutex);
        ++busy;
    }
    void end() {
        {
            std::lock_guard<std::mutex> g(mutex);
            --busy;
        }
        idle.notify_all();
    }
};

Activity& activity() {
    static Activity* a = new Activity;
    return *a;
}

// A thread whose loop holds the global queues' timed work until it is due.
ns::Thread& timerThread() {
    static ns::Thread* t = [] {
        auto* made = new ns::Thread("dispatch.timer");
        platform::test::Sandbox::registerReset("dispatch.timers",
                                               [made] { made->runLoop().reset(); });
        return made;
    }();
    return *t;
}

class MainQueue final : public Queue {
  public:
    void async(Fn fn) override { ns::RunLoop::main().post(std::move(fn)); }
    void after(double seconds, Fn fn) override {
        ns::RunLoop::main().schedule(seconds, std::move(fn));
    }
    void sync(Fn fn) override { ns::performOnMain(std::move(fn), true); }
    const std::string& label() const override { return label_; }

  private:
    std::string label_ = "main";
};

class Pool;
Pool& pool();

class Pool {
  public:
    Pool() {
        for (int i = 0; i < kPoolThreads; ++i) {
            std::thread([this, i] {
                pthread_setname_np(pthread_self(), ("dispatch." + std::to_string(i)).c_str());
                work();
            }).detach();
        }
        // The threads outlive main(), but the statics that running work reads (the route
        // client's settings, the loggers' tables) are destroyed at exit. This handler is
        // registered after those statics were made, so it runs before they go: it lets the work
        // under way finish and drops what has not started.
        std::atexit([] { pool().close(); });
    }

    void push(Priority priority, Fn fn) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (closed_) return;
            activity().begin();
            (priority == Priority::kDefault ? high_ : low_).push_back(std::move(fn));
        }
        cv_.notify_one();
    }

    std::atomic<bool> inlined{false};

  private:
    // A bound on the wait at exit: work that waits for the main thread (which is exiting)
    // would never end.
    static constexpr double kExitWaitSeconds = 5;

    void close() {
        std::unique_lock<std::mutex> lock(mutex_);
        closed_ = true;
        const size_t dropped = high_.size() + low_.size();
        high_.clear();
        low_.clear();
        for (size_t i = 0; i < dropped; ++i) activity().end();
        // exit() called by work of this pool waits for the others only.
        const int self = onPoolThread() ? 1 : 0;
        finished_.wait_for(lock, std::chrono::duration<double>(kExitWaitSeconds),
                           [&] { return running_ <= self; });
    }

    static bool& onPoolThread() {
        static thread_local bool on = false;
        return on;
    }

    void work() {
        onPoolThread() = true;
        for (;;) {
            Fn fn;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Once closed, the threads wait here until the process is gone.
                cv_.wait(lock, [&] { return !closed_ && (!high_.empty() || !low_.empty()); });
                auto& q = high_.empty() ? low_ : high_;
                fn = std::move(q.front());
                q.pop_front();
                ++running_;
            }
            fn();
            fn = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --running_;
            }
            finished_.notify_all();
            activity().end();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable finished_;
    std::deque<Fn> high_;
    std::deque<Fn> low_;
    int running_ = 0;
    bool closed_ = false;
};

Pool& pool() {
    static Pool* p = new Pool;  // its threads live as long as the process
    return *p;
}

class GlobalQueue final : public Queue {
  public:
    GlobalQueue(Priority priority, std::string label)
        : priority_(priority), label_(std::move(label)) {}

    void async(Fn fn) override {
        if (pool().inlined) {
            fn();
            return;
        }
        pool().push(priority_, std::move(fn));
    }
    void after(double seconds, Fn fn) override {
        timerThread().runLoop().schedule(
            seconds, [this, fn = std::move(fn)]() mutable { async(std::move(fn)); });
    }
    void sync(Fn fn) override {
        if (pool().inlined) {
            fn();
            return;
        }
        std::promise<void> done;
        async([&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }
    const std::string& label() const override { return label_; }

  private:
    Priority priority_;
    std::string label_;
};

}  // namespace

struct SerialQueue::Impl {
    explicit Impl(std::string l) : label(std::move(l)), thread(label) {}
    std::string label;
    ns::Thread thread;
};

Queue& mainQueue() {
    static MainQueue* q = new MainQueue;
    return *q;
}

Queue& globalQueue(Priority priority) {
    static GlobalQueue* high = new GlobalQueue(Priority::kDefault, "global.default");
    static GlobalQueue* low = new GlobalQueue(Priority::kBackground, "global.background");
    return priority == Priority::kDefault ? *high : *low;
}

SerialQueue::SerialQueue(std::string label) : impl_(std::make_shared<Impl>(std::move(label))) {}

// Work still queued runs before the thread ends.
SerialQueue::~SerialQueue() {
    if (impl_->thread.isCurrent()) {
        // Dropped by its own work (the last owner let go inside a task): waiting here for the
        // queue to drain, or joining its thread, would never end. Both happen on a thread of
        // their own once the running task has returned.
        activity().begin();
        std::thread([impl = std::move(impl_)]() mutable {
            std::promise<void> drained;
            impl->thread.runLoop().post([&] { drained.set_value(); });
            drained.get_future().wait();
            impl.reset();
            activity().end();
        }).detach();
        return;
    }
    std::promise<void> drained;
    impl_->thread.runLoop().post([&] { drained.set_value(); });
    drained.get_future().wait();
}

void SerialQueue::async(Fn fn) {
    activity().begin();
    impl_->thread.runLoop().post([fn = std::move(fn)] {
        fn();
        activity().end();
    });
}

void SerialQueue::after(double seconds, Fn fn) {
    impl_->thread.runLoop().schedule(seconds, std::move(fn));
}

void SerialQueue::sync(Fn fn) {
    activity().begin();
    impl_->thread.performOnThread(fn, true);
    activity().end();
}

const std::string& SerialQueue::label() const {
    return impl_->label;
}

namespace test {

bool waitIdle(double bound) {
    Activity& a = activity();
    std::unique_lock<std::mutex> lock(a.mutex);
    return a.idle.wait_for(lock, std::chrono::duration<double>(bound), [&] { return a.busy == 0; });
}

void setGlobalInline(bool inlined) {
    static std::once_flag registered;
    std::call_once(registered, [] {
        platform::test::Sandbox::registerReset("dispatch.inline", [] { pool().inlined = false; });
    });
    pool().inlined = inlined;
}

}  // namespace test
}  // namespace dispatch

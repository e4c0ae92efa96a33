#include "platform/ns/RunLoop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ns/Clock.h"
#include "platform/ns/LoopSleeps.h"
#include "platform/ns/ThreadCheck.h"

namespace ns {
namespace {

// Static initialisation runs on the process's main thread.
const std::thread::id kMainThreadId = std::this_thread::get_id();

// The loop running on this thread, so that performs and timers made inside its callbacks
// land on it.
thread_local RunLoop* tlsRunning = nullptr;

// A loop sleeps on the thread that runs it.
thread_local uint64_t tlsSleeps = 0;

}  // namespace

uint64_t test::loopSleepsOnThisThread() {
    return tlsSleeps;
}

bool isMainThread() {
    return std::this_thread::get_id() == kMainThreadId;
}

void mainThreadViolation(const char* file, int line, const char* function) {
    std::fprintf(stderr, "%s:%d: %s: called off the main thread\n", file, line, function);
    std::abort();
}

RunLoop::RunLoop() = default;

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop;  // never destroyed: other threads may post at exit
    return *loop;
}

RunLoop& RunLoop::current() {
    if (isMainThread()) return main();
    if (tlsRunning != nullptr) return *tlsRunning;
    thread_local std::unique_ptr<RunLoop> loop = std::make_unique<RunLoop>();
    return *loop;
}

void RunLoop::post(Fn fn) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        posted_.push_back(std::move(fn));
    }
    wake_.notify_all();
    poke();
}

uint64_t RunLoop::schedule(double delay, Fn fn, const void* owner, std::string key) {
    return scheduleAt(Clock::monotonic() + std::max(0.0, delay), std::move(fn), owner,
                      std::move(key));
}

uint64_t RunLoop::scheduleAt(double due, Fn fn, const void* owner, std::string key) {
    uint64_t id;
    {
        std::lock_guard<std::mutex> g(mutex_);
        id = nextId_++;
        scheduled_.emplace(Key{due, id}, Item{std::move(fn), owner, std::move(key)});
        dueById_.emplace(id, due);
    }
    wake_.notify_all();
    poke();
    return id;
}

bool RunLoop::cancel(uint64_t id) {
    Fn dropped;  // destroyed outside the lock: its captures may post or cancel
    std::lock_guard<std::mutex> g(mutex_);
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return false;
    auto node = scheduled_.extract(Key{it->second, id});
    dueById_.erase(it);
    dropped = std::move(node.mapped().fn);
    return true;
}

void RunLoop::cancel(const void* owner) {
    std::map<Key, Item> dropped;
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        dueById_.erase(it->first.second);
        auto next = std::next(it);
        dropped.insert(scheduled_.extract(it));
        it = next;
    }
}

void RunLoop::cancel(const void* owner, const std::string& key) {
    std::map<Key, Item> dropped;
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        if (it->second.owner != owner || it->second.key != key) {
            ++it;
            continue;
        }
        dueById_.erase(it->first.second);
        auto next = std::next(it);
        dropped.insert(scheduled_.extract(it));
        it = next;
    }
}

double RunLoop::nextDueLocked() const {
    if (askSteppers_) return -kForever;
    const double item = scheduled_.empty() ? kForever : scheduled_.begin()->first.first;
    return std::min(item, stepperDue_);
}

double RunLoop::nextDue() const {
    std::lock_guard<std::mutex> g(mutex_);
    return nextDueLocked();
}

uint64_t RunLoop::addStepper(Stepper stepFn) {
    uint64_t id;
    {
        std::lock_guard<std::mutex> g(mutex_);
        id = nextId_++;
        steppers_.emplace(id, std::move(stepFn));
        askSteppers_ = true;
    }
    wake_.notify_all();
    poke();
    return id;
}

void RunLoop::removeStepper(uint64_t id) {
    Stepper dropped;
    std::lock_guard<std::mutex> g(mutex_);
    auto it = steppers_.find(id);
    if (it == steppers_.end()) return;
    dropped = std::move(it->second);
    steppers_.erase(it);
}

void RunLoop::setWaker(Fn waker) {
    Fn replaced;  // destroyed once no call can be running
    std::lock_guard<std::mutex> g(wakerMutex_);
    replaced = std::exchange(waker_, std::move(waker));
}

void RunLoop::poke() {
    std::lock_guard<std::mutex> g(wakerMutex_);
    if (waker_) waker_();
}

void RunLoop::wake() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        askSteppers_ = true;
    }
    wake_.notify_all();
    poke();
}

bool RunLoop::step() {
    std::vector<std::pair<uint64_t, Stepper>> steppers;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (steppers_.empty()) {
            stepperDue_ = kForever;
            askSteppers_ = false;
            return false;
        }
        // Only when asked or due: a loop turning for other work does not step early.
        if (!askSteppers_ && !Clock::reached(stepperDue_)) return false;
        askSteppers_ = false;
        steppers.assign(steppers_.begin(), steppers_.end());
    }
    double due = kForever;
    for (auto& [id, fn] : steppers) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!steppers_.count(id)) continue;  // removed by an earlier one
        }
        due = std::min(due, fn(Clock::monotonic()));
    }
    std::lock_guard<std::mutex> g(mutex_);
    stepperDue_ = due;
    return true;
}

bool RunLoop::hasPending() const {
    std::lock_guard<std::mutex> g(mutex_);
    return !posted_.empty() || !scheduled_.empty();
}

bool RunLoop::takeReady(Fn& out) {
    std::lock_guard<std::mutex> g(mutex_);
    if (!posted_.empty()) {
        out = std::move(posted_.front());
        posted_.pop_front();
        return true;
    }
    if (!scheduled_.empty() && Clock::reached(scheduled_.begin()->first.first)) {
        auto node = scheduled_.extract(scheduled_.begin());
        dueById_.erase(node.key().second);
        out = std::move(node.mapped().fn);
        return true;
    }
    return false;
}

int RunLoop::runOnce() {
    step();
    // Only what is ready when the turn starts, so a callback that posts again cannot starve
    // the loop; limits stand in for a snapshot of the queue. Posted work and due items have
    // limits of their own, so threads that keep posting cannot starve the due items.
    size_t posted, due;
    {
        std::lock_guard<std::mutex> g(mutex_);
        posted = posted_.size();
        due = scheduled_.size();
    }
    int ran = 0;
    Fn fn;
    auto takePosted = [this](Fn& out) {
        std::lock_guard<std::mutex> g(mutex_);
        if (posted_.empty()) return false;
        out = std::move(posted_.front());
        posted_.pop_front();
        return true;
    };
    auto takeDue = [this](Fn& out) {
        std::lock_guard<std::mutex> g(mutex_);
        if (scheduled_.empty() || !Clock::reached(scheduled_.begin()->first.first)) return false;
        auto node = scheduled_.extract(scheduled_.begin());
        dueById_.erase(node.key().second);
        out = std::move(node.mapped().fn);
        return true;
    };
    while (posted-- > 0 && takePosted(fn)) {
        fn();
        fn = nullptr;
        ++ran;
    }
    while (due-- > 0 && takeDue(fn)) {
        fn();
        fn = nullptr;
        ++ran;
    }
    return ran;
}

void RunLoop::waitForWork(double deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!posted_.empty() || stopped_ || askSteppers_) return;
    ++tlsSleeps;
    Clock::waitUntil(wake_, lock, std::min(nextDueLocked(), deadline));
}

void RunLoop::run() {
    if (this == &main()) ZUVO_ASSERT_MAIN_THREAD();
    RunLoop* outer = tlsRunning;
    tlsRunning = this;
    struct Restore {
        RunLoop* outer;
        ~Restore() { tlsRunning = outer; }
    } restore{outer};
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopped_ = false;
    }
    for (;;) {
        runOnce();
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (stopped_) return;
        }
        waitForWork(kForever);
    }
}

void RunLoop::stop() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    poke();
}

bool RunLoop::runUntil(const std::function<bool()>& pred, double bound) {
    if (this == &main()) ZUVO_ASSERT_MAIN_THREAD();
    const auto realEnd = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(bound));
    const double clockEnd = Clock::monotonic() + bound;
    Fn fn;
    for (;;) {
        if (pred()) return true;
        // What a stepper changed (a display link pausing, an animation ending) is looked at
        // before the loop waits.
        if (step() && pred()) return true;
        if (takeReady(fn)) {
            fn();
            fn = nullptr;
            continue;
        }
        if (Clock::isManual()) {
            // -infinity: steppers are waiting to be asked, which the next turn does.
            double due = nextDue();
            if (due <= clockEnd) {
                if (due > -kForever) ManualClock::advanceTo(due);
                continue;
            }
        } else if (Clock::reached(clockEnd)) {
            return false;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (!posted_.empty() || askSteppers_) continue;
        if (std::chrono::steady_clock::now() >= realEnd) {
            // The predicate is the caller's code: it may take locks that are held while they
            // wake this loop.
            lock.unlock();
            return pred();
        }
        ++tlsSleeps;
        if (Clock::isManual()) {
            wake_.wait_until(lock, realEnd);
        } else {
            Clock::waitUntil(wake_, lock, std::min(nextDueLocked(), clockEnd));
        }
    }
}

void RunLoop::runFor(double seconds) {
    if (this == &main()) ZUVO_ASSERT_MAIN_THREAD();
    const double end = Clock::monotonic() + seconds;
    for (;;) {
        while (runOnce() > 0) {
        }
        if (Clock::isManual()) {
            double due = nextDue();
            ManualClock::advanceTo(std::min(due, end));
            if (due > end) {
                while (runOnce() > 0) {
                }
                return;
            }
            continue;
        }
        if (Clock::reached(end)) return;
        waitForWork(end);
    }
}

void RunLoop::reset() {
    std::deque<Fn> posted;
    std::map<Key, Item> scheduled;
    std::map<uint64_t, Stepper> steppers;  // destroyed after the lock is released
    std::lock_guard<std::mutex> g(mutex_);
    posted.swap(posted_);
    scheduled.swap(scheduled_);
    steppers.swap(steppers_);
    dueById_.clear();
    stepperDue_ = kForever;
    askSteppers_ = false;
}

uint64_t performAfter(double delay, const void* owner, const std::string& key, RunLoop::Fn fn) {
    return RunLoop::current().schedule(delay, std::move(fn), owner, key);
}

void cancelPerforms(const void* owner) {
    RunLoop::current().cancel(owner);
}

void cancelPerforms(const void* owner, const std::string& key) {
    RunLoop::current().cancel(owner, key);
}

void performOnMain(RunLoop::Fn fn, bool wait) {
    if (wait && isMainThread()) {
        fn();
        return;
    }
    if (!wait) {
        RunLoop::main().post(std::move(fn));
        return;
    }
    std::promise<void> done;
    RunLoop::main().post([&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace ns

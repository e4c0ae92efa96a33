#include "platform/ns/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

namespace ns {
namespace {

// A thread waiting on manual time until `deadline` (monotonic seconds). `users` counts movers
// still touching the waiter's mutex and condition, so the waiter does not return (and free them)
// while a mover holds them.
struct Waiter {
    std::condition_variable* cv;
    std::mutex* mutex;
    double deadline;
    int users = 0;
    bool woken = false;  // by a move that reached its deadline; counted in `waking`
};

struct ManualState {
    std::mutex mutex;
    std::condition_variable released;  // a mover dropped its hold on some waiter
    std::atomic<bool> installed{false};
    // Nanoseconds, so repeated small steps do not drift.
    std::atomic<int64_t> wallNs{0};
    std::atomic<int64_t> monoNs{0};
    std::vector<Waiter*> waiters;
    // Waiters a move reached the deadline of that have not yet returned from their wait.
    std::atomic<int> waking{0};
    std::mutex hookMutex;
    std::function<void()> moveHook;
};

ManualState& manual() {
    static ManualState* state = new ManualState;  // outlives every thread that may wait
    return *state;
}

// Times beyond what the clock counts (either way) stop at its end; nothing a conversion cannot
// hold reaches llround.
int64_t toNs(double seconds) {
    if (std::isnan(seconds)) return 0;
    return int64_t(
        std::llround(std::clamp(seconds, -ManualClock::kLatest, ManualClock::kLatest) * 1e9));
}

// Wakes the waiters whose deadline the clock has reached, or all of them when the clock is
// installed or removed (their waits change kind). A waiter short of its deadline would only
// find it not reached and wait again: a headless drive moves the clock 60 times a simulated
// second, and waking every idle thread at each step cost more than the drive's guidance.
void wakeWaiters(bool all) {
    ManualState& m = manual();
    std::vector<Waiter*> held;
    {
        std::lock_guard<std::mutex> g(m.mutex);
        for (Waiter* w : m.waiters) {
            const bool due = Clock::reached(w->deadline);
            if (!all && !due) continue;
            held.push_back(w);
            if (due && !w->woken) {
                w->woken = true;
                ++m.waking;
            }
        }
        for (Waiter* w : held) ++w->users;
    }
    // Taking each waiter's own mutex closes the gap between its deadline check and its wait.
    for (Waiter* w : held) {
        std::lock_guard<std::mutex> g(*w->mutex);
        w->cv->notify_all();
    }
    {
        std::lock_guard<std::mutex> g(m.mutex);
        for (Waiter* w : held) --w->users;
    }
    if (!held.empty()) m.released.notify_all();
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> g(m.hookMutex);
        hook = m.moveHook;
    }
    if (hook) hook();
}

// `from` moved on by `ns`, stopping at the clock's end: past it, nanoseconds would overflow
// into the past.
int64_t movedOn(int64_t from, int64_t ns) {
    const int64_t latest = toNs(ManualClock::kLatest);
    return from >= latest ? from : from + std::min(ns, latest - from);
}

void moveBy(int64_t ns) {
    if (ns <= 0) return;
    ManualState& m = manual();
    {
        std::lock_guard<std::mutex> g(m.mutex);
        m.monoNs = movedOn(m.monoNs, ns);
        m.wallNs = movedOn(m.wallNs, ns);
    }
    wakeWaiters(false);
}

}  // namespace

double Clock::now() {
    if (manual().installed) return double(manual().wallNs.load()) / 1e9;
    auto t = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(t).count();
}

double Clock::monotonic() {
    if (manual().installed) return double(manual().monoNs.load()) / 1e9;
    auto t = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(t).count();
}

bool Clock::isManual() {
    return manual().installed;
}

void Clock::sleepFor(double seconds) {
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    const double deadline = monotonic() + seconds;
    while (!waitUntil(cv, lock, deadline)) {
    }
}

bool Clock::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                      double deadline) {
    ManualState& m = manual();
    if (!m.installed) {
        if (std::isinf(deadline)) {
            cv.wait(lock);
            return false;
        }
        auto steadyDeadline = std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(deadline)));
        return cv.wait_until(lock, steadyDeadline) == std::cv_status::timeout || reached(deadline);
    }
    Waiter self{&cv, lock.mutex(), deadline};
    {
        std::lock_guard<std::mutex> g(m.mutex);
        if (reached(deadline)) return true;
        m.waiters.push_back(&self);
    }
    cv.wait(lock);
    lock.unlock();
    {
        std::unique_lock<std::mutex> g(m.mutex);
        m.waiters.erase(std::find(m.waiters.begin(), m.waiters.end(), &self));
        if (self.woken) --m.waking;
        m.released.wait(g, [&] { return self.users == 0; });
    }
    lock.lock();
    return reached(deadline);
}

void ManualClock::install(double wallStart) {
    ManualState& m = manual();
    {
        std::lock_guard<std::mutex> g(m.mutex);
        m.wallNs = toNs(wallStart);
        // Monotonic time starts far from zero so that "no deadline yet" values stay in the past.
        m.monoNs = toNs(1000000.0);
        m.installed = true;
    }
    wakeWaiters(true);
}

void ManualClock::uninstall() {
    manual().installed = false;
    wakeWaiters(true);
}

void ManualClock::setMoveHook(std::function<void()> hook) {
    ManualState& m = manual();
    std::lock_guard<std::mutex> g(m.hookMutex);
    m.moveHook = std::move(hook);
}

int ManualClock::threadsWaking() {
    return manual().waking.load();
}

void ManualClock::advance(double seconds) {
    moveBy(toNs(seconds));
}

void ManualClock::set(double wall) {
    ManualState& m = manual();
    int64_t delta;
    {
        std::lock_guard<std::mutex> g(m.mutex);
        delta = toNs(wall) - m.wallNs;
        m.wallNs = toNs(wall);
        if (delta > 0) m.monoNs = movedOn(m.monoNs, delta);
    }
    wakeWaiters(false);
}

void ManualClock::advanceTo(double monotonicDeadline) {
    // Deadlines that mean "now" or "never" (the run loop's ±infinity) and times beyond what the
    // clock can count leave it where it is: converting them to nanoseconds would overflow.
    if (!(monotonicDeadline > 0 && monotonicDeadline < kLatest)) return;
    moveBy(toNs(monotonicDeadline) - manual().monoNs.load());
}

}  // namespace ns

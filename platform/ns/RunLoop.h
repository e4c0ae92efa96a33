#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ns {

// True on the process's main thread, the one that runs RunLoop::main().
bool isMainThread();

// A thread's loop: work posted from any thread, and items due at a clock time (delayed
// performs, timers, queue `after`s). Callbacks run on the loop's thread with no lock held,
// so they may post, schedule, cancel or run the loop again.
class RunLoop {
  public:
    using Fn = std::function<void()>;

    RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main thread's loop; it drains the main queue.
    static RunLoop& main();
    // The calling thread's loop (made on first use).
    static RunLoop& current();

    // Thread-safe: runs `fn` on the next turn, after what was posted before it.
    void post(Fn fn);
    // Thread-safe: runs `fn` once `delay` seconds of the clock have passed. Items due at the
    // same time run in the order they were scheduled. Returns an id for cancel().
    uint64_t schedule(double delay, Fn fn, const void* owner = nullptr, std::string key = {});
    uint64_t scheduleAt(double monotonicDue, Fn fn, const void* owner = nullptr,
                        std::string key = {});
    bool cancel(uint64_t id);
    // Cancels the owner's scheduled items, only those under `key` when one is given.
    void cancel(const void* owner);
    void cancel(const void* owner, const std::string& key);
    // Something stepped on every turn (display links, animations): it gets the clock's
    // monotonic time, does what is due and answers when it next wants a turn (kForever while
    // idle). Steppers run on the loop's thread; wake() (thread-safe) has a waiting loop ask
    // them again.
    using Stepper = std::function<double(double now)>;
    uint64_t addStepper(Stepper step);
    void removeStepper(uint64_t id);
    void wake();
    // Thread-safe: `waker` is called, on the calling thread, after each post, schedule, new
    // stepper, wake() and stop(), so that a loop turned from another wait (a desktop's event
    // wait) is woken by work from any thread. It must not call back into this loop. Once
    // setWaker returns, the waker it replaced is no longer running.
    void setWaker(Fn waker);

    // When the next scheduled item or stepper is due, kForever when none is.
    double nextDue() const;
    bool hasPending() const;

    // Runs until stop().
    void run();
    void stop();
    // Runs what is ready now without waiting; returns how many callbacks ran.
    int runOnce();
    // Runs until `pred` holds; false when it still does not after `bound` seconds. Under the
    // manual clock, items due within the bound are reached by moving the clock; work from
    // other threads is waited for up to `bound` real seconds, as a guard against hangs.
    bool runUntil(const std::function<bool()>& pred, double bound);
    // Runs for `seconds` of the clock. Under the manual clock it jumps from one due item to
    // the next and ends with the clock `seconds` later, without waiting on real time.
    void runFor(double seconds);

    // Drops every posted and scheduled item (a process restart in tests).
    void reset();

  private:
    struct Item {
        Fn fn;
        const void* owner;
        std::string key;
    };
    using Key = std::pair<double, uint64_t>;  // (due, sequence)

    bool takeReady(Fn& out);
    // Runs every stepper once and notes the earliest time one asks for; true when any ran.
    bool step();
    double nextDueLocked() const;
    // Waits for a post or the next due item, at most until `deadline`.
    void waitForWork(double deadline);
    // Tells the waker, if any, that there is work; after mutex_ is released.
    void poke();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Fn> posted_;
    std::map<Key, Item> scheduled_;
    std::unordered_map<uint64_t, double> dueById_;
    std::map<uint64_t, Stepper> steppers_;
    double stepperDue_ = std::numeric_limits<double>::infinity();
    bool askSteppers_ = false;
    uint64_t nextId_ = 1;
    bool stopped_ = false;
    // A lock of its own, held while the waker runs: replacing it waits for a running call.
    std::mutex wakerMutex_;
    Fn waker_;
};

// Delayed performs on the calling thread's loop, cancellable by owner and key.
uint64_t performAfter(double delay, const void* owner, const std::string& key, RunLoop::Fn fn);
void cancelPerforms(const void* owner);
void cancelPerforms(const void* owner, const std::string& key);

// Runs `fn` on the main thread; with `wait`, returns once it ran (at once when called on main).
void performOnMain(RunLoop::Fn fn, bool wait = false);

}  // namespace ns

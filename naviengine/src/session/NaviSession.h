#pragma once

// What one guidance session keeps besides its control block: the clock every wait and time
// stamp reads, the four worker threads with a running flag each thread sets itself (so liveness
// never depends on probing a thread that may have exited), and the core's session-wide times.
//
// Threads of a session and what they hold:
//   core      one pass per signalled fix, under ctrlMutex (and dataMutex inside it)
//   reroute   one reroute attempt; a failed one lives until 10 s after it began
//   network   fetches queued node ids in batches of 20 until the queue is empty
//   mapMatch  one server map-match request
// Lock order: ctrlMutex, dataMutex, then the player's mutex.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/session/NaviInfoGenerator.h"

namespace norvi::map::naviengine {

struct NaviControl_t;

// One worker thread. Cancellation is cooperative: the body checks cancelled() at the points
// where the engine honours a cancellation, and sleeps through the session clock, which cancel()
// rouses.
class Worker {
  public:
    ~Worker();
    bool running() const { return running_.load(); }
    // Starts `body` when no thread of this kind runs; a finished previous thread is joined
    // first. False when one still runs or the thread cannot be created.
    bool start(std::function<void()> body);
    void requestCancel() { cancel_ = true; }
    bool cancelled() const { return cancel_.load(); }
    const std::atomic<bool>& cancelFlag() const { return cancel_; }
    // Joins the thread if there is one; 0, or the system error of the join.
    int join();
    // Waits (bounded by real time) until no thread of this kind runs; false on time-out.
    bool waitUntilIdle(double realSecondsBound = 5.0);

  private:
    std::mutex mutex_;
    std::condition_variable idle_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
};

struct NaviSession {
    explicit NaviSession(NaviControl_t* control,
                         std::shared_ptr<NaviClock> clock = NaviClock::real());
    ~NaviSession();
    NaviSession(const NaviSession&) = delete;
    NaviSession& operator=(const NaviSession&) = delete;

    // Seconds since 1970 on the session clock: the wall time when the clock started, plus the
    // clock's own seconds since then.
    long now() const;
    void setEpochBase(long secondsSince1970AtClockZero);

    // Wakes the core thread for the command or fix just written; the caller holds ctrlMutex.
    void signalCore();
    // Counts a finished pass (core thread) and lets a test wait for it.
    void notePass();
    // Waits (bounded by real time) until `n` passes have finished since the session began.
    bool waitForPasses(unsigned long n, double realSecondsBound = 5.0);
    unsigned long passes();

    // Asks every worker to stop and wakes whatever it waits on (condition, clock).
    void cancelAll();

    NaviControl_t* ctrl;
    std::shared_ptr<NaviClock> clock;
    std::atomic<long> epochBase;

    std::mutex passMutex;
    std::condition_variable passCv;
    unsigned long passCount = 0;

    Worker core;
    Worker reroute;
    Worker network;
    Worker mapMatch;

    // The per-fix decision with its remembered prompt times (one session guides at a time).
    NaviInfoGenerator generator;

    // Core state (touched only by the core thread, except as noted).
    std::atomic<bool> isReroutingGuidancePlayed{false};
    std::atomic<long> rerouteStartTime{0};
    long lastUturnPromptTime = 0;
    long lastSpeedPromptTime = 0;
    long lastWeakGpsPromptTime = 0;
    bool firstPass = true;
    // Signals sent and acted on (guarded by ctrlMutex): a wake-up without a new signal is
    // spurious and makes no pass.
    unsigned long signalsSent = 0;
    unsigned long signalsSeen = 0;
    // The reroute trigger of the latest pass was forced (first fix after start or resume).
    bool forcedTrigger = false;
};

}  // namespace norvi::map::naviengine

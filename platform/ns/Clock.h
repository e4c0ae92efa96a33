#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>

namespace ns {

// Seconds as doubles throughout; a deadline of kForever never passes.
inline constexpr double kForever = std::numeric_limits<double>::infinity();
// Seconds between 1970-01-01 and 2001-01-01 (UTC), for stamps counted from 2001.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The one source of time above the engines. Real by default; tests install the manual clock,
// under which nothing waits on real time: every wait ends only when the clock is moved.
class Clock {
  public:
    // Wall time, seconds since 1970 (dates, logs, wire stamps).
    static double now();
    static int64_t nowMs() { return int64_t(now() * 1000.0); }
    // Seconds since 2001, as city packs count them.
    static double sinceReferenceDate() { return now() - kSecondsFrom1970To2001; }
    // Seconds on a clock that never goes back; every deadline below is on this clock.
    static double monotonic();

    // The only ways a thread waits for time to pass.
    static void sleepFor(double seconds);
    // Waits on `cv` with `lock` held until notified or the monotonic deadline passes; returns
    // true when the deadline has passed. Like any condition wait it may return early, so
    // callers re-check their predicate.
    static bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          double deadline);

    static bool isManual();
    // True once the monotonic clock has reached `deadline` (within a rounding step).
    static bool reached(double deadline) { return monotonic() + kEpsilon >= deadline; }
    static constexpr double kEpsilon = 1e-7;
};

// Process-wide manual time. Moving it wakes each thread waiting through Clock whose deadline it
// reached; installing or removing it wakes them all.
class ManualClock {
  public:
    // 2013-06-01 08:00:00 in Beijing, a fixed start so that stamps in tests are stable.
    static constexpr double kDefaultStart = 1370044800.0;
    // The latest time the clock counts to, 2255-03-14, well inside 64-bit nanoseconds: a start
    // or a move beyond it stops there instead of running over into 1677.
    static constexpr double kLatest = 9.0e9;

    static void install(double wallStart = kDefaultStart);
    static void uninstall();
    static void advance(double seconds);
    // Moves the wall clock to `wall`; the monotonic clock follows forward only.
    static void set(double wall);
    // Moves the monotonic clock to `deadline` when it lies ahead (the wall clock follows); a
    // deadline that is not a finite time the clock can count changes nothing.
    static void advanceTo(double monotonicDeadline);
    // Called after every move, install and uninstall, for threads that wait on a clock of their
    // own reading this one (the map engine's). One hook; a new one replaces it.
    static void setMoveHook(std::function<void()> hook);
    // Threads a move woke at their deadline that have not yet come out of their wait: until
    // they have, what they wake for (a fix, a microphone buffer) cannot be seen anywhere.
    static int threadsWaking();
};

}  // namespace ns

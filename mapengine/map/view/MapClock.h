#pragma once

#include <atomic>

namespace mapengine {

// Woken when a manual clock moves, so a thread that waits for a time on it can look again.
class ClockWaiter {
  public:
    virtual void onClockAdvanced() = 0;

  protected:
    ~ClockWaiter() = default;
};

// The time the map's animations, frames and gestures read. The system clock unless a test
// installs a manual one; a manual clock moves only when told, and wakes every waiter.
class MapClock {
  public:
    virtual ~MapClock() = default;
    virtual long long now() const = 0;
    virtual bool isManual() const { return false; }

    // Milliseconds of the installed clock.
    static long long currentTimeMillis();
    // Null puts the system clock back. The clock must outlive its installation.
    static void install(MapClock* clock);
    static bool manualInstalled();
    static void addWaiter(ClockWaiter* waiter);
    static void removeWaiter(ClockWaiter* waiter);
    // Wakes every registered waiter.
    static void wakeWaiters();
};

// A clock for tests: starts far from 0, because the engine reads a start time of 0 as "idle".
class ManualMapClock : public MapClock {
  public:
    explicit ManualMapClock(long long start = 1000000) : now_(start) {}
    long long now() const override;
    bool isManual() const override { return true; }
    void set(long long ms);
    void advance(long long ms) { set(now() + ms); }

  private:
    std::atomic<long long> now_;
};

}  // namespace mapengine

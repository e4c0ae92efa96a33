#pragma once

// The time the prompt player polls and waits on: real by default, manual in tests so that its
// 0.3 s poll and its 3 s / 15 s busy waits run without sleeping.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace norvi::map::naviengine {

class NaviClock {
  public:
    virtual ~NaviClock() = default;
    // Seconds since an arbitrary start.
    virtual double now() = 0;
    // Seconds since 1970 on the host's wall clock, which the spoken arrival times read; the
    // system's unless the host keeps a clock of its own.
    virtual double wallNow();
    // Waits `seconds`, or less once `stop` is set and wake() was called; false when stopped.
    virtual bool sleepFor(double seconds, const std::atomic<bool>& stop) = 0;
    // Rouses every sleeper so it can see its stop flag.
    virtual void wake() = 0;

    static std::shared_ptr<NaviClock> real();

    // The wall clock of the engine's process-wide parts: the times its requests carry and the
    // gap between traffic prompts. The system's until a host that keeps its own time (a manual
    // clock in tests and headless runs) installs its clock; nullptr goes back to the system's.
    static void setHostClock(std::shared_ptr<NaviClock> clock);
    static double hostWallNow();
};

// Time moves only when a test advances it.
class ManualNaviClock : public NaviClock {
  public:
    double now() override;
    bool sleepFor(double seconds, const std::atomic<bool>& stop) override;
    void wake() override;
    void advance(double seconds);
    // Threads waiting in sleepFor whose wake-up time is still ahead.
    int sleepers();
    // Waits (bounded by real time) until at least n threads sleep towards a time still ahead,
    // that is, until they have finished what the last advance woke them for; false on time-out.
    bool waitForSleepers(int n, double realSecondsBound = 5.0);

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    double now_ = 0;
    std::multiset<double> deadlines_;
    int pendingLocked() const;
};

}  // namespace norvi::map::naviengine

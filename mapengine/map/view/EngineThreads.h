#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "mapengine/map/view/MapClock.h"
#include "mapengine/map/view/Notifications.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/Condition.h"
#include "mapengine/utility/core/LazyPeriodRunner.h"
#include "mapengine/utility/core/Lock.h"
#include "mapengine/utility/core/Runnable.h"
#include "mapengine/utility/core/Thread.h"

namespace mapengine {

class MapView;

// Runs the refresh passes; before the first it opens the map data store.
class RefreshThread : public zedor::core::LazyPeriodRunner {
  public:
    explicit RefreshThread(MapView* view);
    void onPeriodRun() override;
    void onStart() override;
    void notifyRun() override { LazyPeriodRunner::notifyRun(); }
    // Ends the loop and joins the thread; nothing when it never started.
    void stop();

    MapView* mapView;

  private:
    std::atomic<bool> stopping_{false};
};

// Fires the periodic event every `period` ms while no one-shot wake-up is pending, and each
// one-shot event at its due time. Times are those of the map clock, so a test moves them.
class Timer : public zedor::core::Thread, public ClockWaiter {
  public:
    Timer(long long period, TimerEvent* event);
    ~Timer() override;
    void run(zedor::core::Thread*) override;
    // 1 when a new wake-up was added; 0 for a null event, a past time or a taken time.
    virtual int addEvent(long long dueMs, TimerEvent* event);
    // Ends the loop and joins the thread.
    void stop();
    // One scan of the events as the loop does it, without waiting (for tests).
    long long scan(long long now);
    void onClockAdvanced() override;

    std::map<long long, TimerEvent*> events;
    zedor::core::Lock lock;
    zedor::core::Condition condition{&lock};
    long long nextDue = 0;
    long long period;
    TimerEvent* periodicEvent;

  private:
    // With the lock held: waits until the clock reaches `due`, an event is added or the loop
    // ends.
    void waitUntil(long long due);

    std::atomic<bool> quit_{false};
    // Set by addEvent, so that a wait cut short by it ends while one woken by the clock goes on.
    bool added_ = false;
    // Where the last wait ends, on the map clock (with the lock held).
    long long waitingUntil_ = 0;
};

// An event queue that nothing starts: dispatch drops what it is given.
class EventThread : public zedor::core::LazyPeriodRunner {
  public:
    EventThread() { setPeriodInterval(100); }
    void dispatch(void*, zedor::core::AutoPtr<zedor::core::Runnable>&) {}
};

}  // namespace mapengine

#pragma once

#include <atomic>

#include "mapengine/utility/core/Condition.h"
#include "mapengine/utility/core/Lock.h"
#include "mapengine/utility/core/Thread.h"

namespace zedor::core {

// A thread that runs onPeriodRun once at start, then once more after each notifyRun, never
// sooner than one period after the previous run ended. Requests during a run or before the
// period has passed fold into one run. The owner calls quit() and join() before destroying it.
class LazyPeriodRunner : public Thread {
  public:
    // running: period steps; paused: waits in the pause step; quitting: leaves the loop.
    enum State { kNotStarted = 0, kRunning = 1, kPaused = 2, kQuitting = 3 };

    LazyPeriodRunner() = default;

    void run(Thread* ignored) override;
    virtual void onPeriodRun() {}
    // Hooks, all called on the runner thread.
    virtual void onStart() {}
    virtual void onPause() {}
    virtual void onResume() {}
    virtual void onStop() {}
    // A run is due: the loop has looked at its state and is about to take the request. A quit
    // or pause may come at this point; tests hold the loop here to make one come.
    virtual void onRunDue() {}
    virtual void notifyRun();
    virtual void setPeriodInterval(long long ms);
    virtual void quit();
    virtual void pause();
    virtual void resume();
    // Whether a run is asked for or under way. Any thread.
    bool runPending();

  protected:
    void runInternal();
    void pauseInternal();

  private:
    void setState(int state);

    std::atomic<long long> period_{1000};
    long long lastRunEnd_ = 0;
    bool runRequested_ = false;
    bool running_ = false;
    std::atomic<int> state_{kNotStarted};
    Lock runnerLock_;
    Condition runnerCondition_{&runnerLock_};
};

}  // namespace zedor::core

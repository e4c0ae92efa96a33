#include "mapengine/utility/core/LazyPeriodRunner.h"

#include "mapengine/utility/core/System.h"

namespace zedor::core {

void LazyPeriodRunner::run(Thread*) {
    // Overrides a quit() or pause() made before the thread started.
    setState(kRunning);
    onStart();
    onResume();
    for (;;) {
        int state = state_;
        if (state == kPaused) {
            pauseInternal();
        } else if (state == kRunning) {
            runInternal();
        } else {
            break;
        }
    }
    onStop();
}

void LazyPeriodRunner::runInternal() {
    long long elapsed = System::currentTimeMillis() - lastRunEnd_;
    long long period = period_;
    if (elapsed < period) {
        Thread::sleep(period - elapsed);
        return;
    }
    onRunDue();
    {
        LockGuard guard(runnerLock_);
        // A quit or pause since the loop looked is a request of its own: taking it for a run
        // would leave the runner waiting for a request that has already come.
        if (state_ != kRunning) return;
        runRequested_ = false;
        running_ = true;
    }
    onPeriodRun();
    lastRunEnd_ = System::currentTimeMillis();
    // A request that came in during the work is not lost: no wait then. The loop keeps a
    // spurious wake-up from passing for a request.
    LockGuard guard(runnerLock_);
    running_ = false;
    while (!runRequested_) runnerCondition_.wait();
}

void LazyPeriodRunner::pauseInternal() {
    onPause();
    {
        LockGuard guard(runnerLock_);
        while (state_ == kPaused) runnerCondition_.wait();
    }
    onResume();
}

void LazyPeriodRunner::notifyRun() {
    LockGuard guard(runnerLock_);
    runRequested_ = true;
    runnerCondition_.notify();
}

bool LazyPeriodRunner::runPending() {
    LockGuard guard(runnerLock_);
    return runRequested_ || running_;
}

void LazyPeriodRunner::setPeriodInterval(long long ms) {
    period_ = ms;
}

void LazyPeriodRunner::setState(int state) {
    LockGuard guard(runnerLock_);
    state_ = state;
}

void LazyPeriodRunner::quit() {
    setState(kQuitting);
    notifyRun();
}

void LazyPeriodRunner::pause() {
    setState(kPaused);
    notifyRun();
}

void LazyPeriodRunner::resume() {
    setState(kRunning);
    notifyRun();
}

}  // namespace zedor::core

#include "naviengine/src/session/NaviSession.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/NaviControl.h"

namespace norvi::map::naviengine {

Worker::~Worker() {
    requestCancel();
    join();
}

bool Worker::start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    if (running_) return false;
    if (thread_.joinable()) thread_.join();  // finished: it cleared its own running flag
    cancel_ = false;
    running_ = true;
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            body();
            std::lock_guard done(mutex_);
            running_ = false;
            idle_.notify_all();
        });
    } catch (const std::system_error&) {
        running_ = false;
        return false;
    }
    return true;
}

int Worker::join() {
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        t = std::move(thread_);
    }
    if (!t.joinable()) return 0;
    try {
        t.join();
    } catch (const std::system_error& e) {
        return e.code().value();
    }
    return 0;
}

bool Worker::waitUntilIdle(double bound) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(bound), [&] { return !running_; });
}

NaviSession::NaviSession(NaviControl_t* control, std::shared_ptr<NaviClock> c)
    : ctrl(control), clock(std::move(c)), epochBase(0) {
    // The host's wall clock, so that a manual clock's day is the day the prompts speak of.
    epochBase = static_cast<long>(clock->wallNow()) - static_cast<long>(clock->now());
    generator.now = [this] { return now(); };
}

NaviSession::~NaviSession() {
    cancelAll();
    core.join();
    reroute.join();
    network.join();
    mapMatch.join();
}

long NaviSession::now() const {
    return epochBase.load() + static_cast<long>(clock->now());
}

void NaviSession::setEpochBase(long base) {
    epochBase = base;
}

void NaviSession::signalCore() {
    ++signalsSent;
    pthread_cond_broadcast(&ctrl->cond);
}

void NaviSession::notePass() {
    std::lock_guard lock(passMutex);
    ++passCount;
    passCv.notify_all();
}

bool NaviSession::waitForPasses(unsigned long n, double bound) {
    std::unique_lock lock(passMutex);
    return passCv.wait_for(lock, std::chrono::duration<double>(bound),
                           [&] { return passCount >= n; });
}

unsigned long NaviSession::passes() {
    std::lock_guard lock(passMutex);
    return passCount;
}

void NaviSession::cancelAll() {
    core.requestCancel();
    reroute.requestCancel();
    network.requestCancel();
    mapMatch.requestCancel();
    if (ctrl != nullptr && ctrl->hasSync()) {
        pthread_mutex_lock(&ctrl->ctrlMutex);
        pthread_cond_broadcast(&ctrl->cond);
        pthread_mutex_unlock(&ctrl->ctrlMutex);
    }
    clock->wake();
    // A worker pausing after a failed fetch would hold the session's end for the whole pause.
    DataFetcher::EndFailurePauses();
}

}  // namespace norvi::map::naviengine

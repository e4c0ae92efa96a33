#include "app/Route/ZVNaviClock.h"

#include "platform/ns/Clock.h"

double ZVNaviClock::now() {
    return ns::Clock::monotonic();
}

double ZVNaviClock::wallNow() {
    return ns::Clock::now();
}

bool ZVNaviClock::sleepFor(double seconds, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    const double deadline = ns::Clock::monotonic() + seconds;
    // The stop flag is read under the lock wake() takes, so a wake between the check and the
    // wait is not lost.
    while (!stop) {
        if (ns::Clock::waitUntil(cv_, lock, deadline)) break;
    }
    return !stop;
}

void ZVNaviClock::wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    cv_.notify_all();
}

std::shared_ptr<ZVNaviClock> ZVNaviClock::shared() {
    // The engine's requests and its traffic prompt gap read the application's clock too.
    static const auto clock = [] {
        auto c = std::make_shared<ZVNaviClock>();
        norvi::map::naviengine::NaviClock::setHostClock(c);
        return c;
    }();
    return clock;
}

#include "mapengine/map/view/MapClock.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "mapengine/framework/env/Env.h"
#include "mapengine/utility/core/Lock.h"
#include "mapengine/utility/core/System.h"

namespace mapengine {

namespace {

std::atomic<MapClock*> installed{nullptr};

zedor::core::Lock& waiterLock() {
    static zedor::core::Lock lock;
    return lock;
}

std::vector<ClockWaiter*>& waiters() {
    static std::vector<ClockWaiter*> list;
    return list;
}

}  // namespace

long long MapClock::currentTimeMillis() {
    MapClock* c = installed.load();
    if (c != nullptr) return c->now();
    // The host's clock, so that an application on a manual clock moves the map with it.
    if (std::shared_ptr<VodizIva::Env> env = VodizIva::Env::installed())
        return env->currentTimeMillis();
    return zedor::core::System::currentTimeMillis();
}

void MapClock::install(MapClock* clock) {
    installed.store(clock);
    wakeWaiters();
}

bool MapClock::manualInstalled() {
    MapClock* c = installed.load();
    if (c != nullptr) return c->isManual();
    std::shared_ptr<VodizIva::Env> env = VodizIva::Env::installed();
    return env && env->clockIsManual();
}

void MapClock::addWaiter(ClockWaiter* waiter) {
    zedor::core::LockGuard g(waiterLock());
    waiters().push_back(waiter);
}

void MapClock::removeWaiter(ClockWaiter* waiter) {
    zedor::core::LockGuard g(waiterLock());
    auto& list = waiters();
    list.erase(std::remove(list.begin(), list.end(), waiter), list.end());
}

void MapClock::wakeWaiters() {
    zedor::core::LockGuard g(waiterLock());
    for (ClockWaiter* w : waiters()) w->onClockAdvanced();
}

long long ManualMapClock::now() const {
    return now_.load();
}

void ManualMapClock::set(long long ms) {
    now_.store(ms);
    wakeWaiters();
}

}  // namespace mapengine

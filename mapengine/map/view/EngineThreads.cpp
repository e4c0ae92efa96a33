#include "mapengine/map/view/EngineThreads.h"

#include <string>

#include "mapengine/data/download/GeometryPackage.h"
#include "mapengine/data/manager/DataManager.h"
#include "mapengine/framework/cache/DBCache.h"
#include "mapengine/map/view/MapView.h"
#include "mapengine/utility/core/System.h"
#include "mapengine/utility/file/File.h"
#include "mapengine/utility/utils/Logger.h"

namespace mapengine {

RefreshThread::RefreshThread(MapView* view) : mapView(view) {
    setPeriodInterval(0);
}

void RefreshThread::onStart() {
    // A stop that came before the loop began must not be lost to the loop's own start.
    if (stopping_) {
        quit();
        return;
    }
    zedor::utils::logger::info("RefreshThread", "refresh thread onStart begin");
    const std::string folder = MapView::getStoragePath();
    VodizIva::DataManager::getInstance().setResourcePath(folder);
    const std::string cacheFolder = folder + "/cache";
    zedor::core::File::mkdirs(cacheFolder.c_str());
    VodizIva::DBCache::setCachePath(cacheFolder);
    VodizIva::DBCache::getInstance();
    VodizIva::GeometryPackage::open(folder, "");
    zedor::utils::logger::info("RefreshThread", "refresh thread onStart end");
}

void RefreshThread::onPeriodRun() {
    mapView->refresh();
}

void RefreshThread::stop() {
    stopping_ = true;
    quit();
    join();
}

Timer::Timer(long long p, TimerEvent* event) : period(p == 0 ? 900000 : p), periodicEvent(event) {
    MapClock::addWaiter(this);
}

Timer::~Timer() {
    MapClock::removeWaiter(this);
}

long long Timer::scan(long long now) {
    nextDue = now + 86400000;
    for (auto it = events.begin(); it != events.end();) {
        if (it->first <= now) {
            it->second->doTimeEvent(nullptr);
            it = events.erase(it);
        } else {
            if (it->first < nextDue) nextDue = it->first;
            ++it;
        }
    }
    return nextDue;
}

void Timer::waitUntil(long long due) {
    added_ = false;
    waitingUntil_ = due;
    while (!quit_ && !added_) {
        const long long left = due - MapClock::currentTimeMillis();
        if (left <= 0) return;
        // A manual clock wakes us when it moves; the system clock needs a timed wait.
        if (MapClock::manualInstalled())
            condition.wait();
        else
            condition.wait(left);
    }
}

void Timer::run(zedor::core::Thread*) {
    while (!quit_) {
        lock.lock();
        const long long now = MapClock::currentTimeMillis();
        scan(now);
        if (quit_) {
            lock.unlock();
            break;
        }
        if (events.empty()) {
            // The periodic event follows every such wait, also one cut short by a new event.
            waitUntil(now + period);
            if (!quit_ && periodicEvent != nullptr) periodicEvent->doTimeEvent(nullptr);
        } else if (nextDue - now >= 21) {
            waitUntil(nextDue);
        }
        lock.unlock();
    }
}

void Timer::onClockAdvanced() {
    lock.lock();
    // A test's clock moves sixty times a simulated second; a move short of the wait's end would
    // only wake the thread to wait again. Off the manual clock, the wait becomes a timed one.
    if (!MapClock::manualInstalled() || MapClock::currentTimeMillis() >= waitingUntil_)
        condition.notify();
    lock.unlock();
}

int Timer::addEvent(long long dueMs, TimerEvent* event) {
    if (event == nullptr || dueMs < MapClock::currentTimeMillis()) return 0;
    lock.lock();
    if (events.count(dueMs) != 0) {
        lock.unlock();
        return 0;
    }
    events[dueMs] = event;
    added_ = true;
    condition.notify();
    lock.unlock();
    return 1;
}

void Timer::stop() {
    lock.lock();
    quit_ = true;
    condition.notify();
    lock.unlock();
    join();
}

}  // namespace mapengine

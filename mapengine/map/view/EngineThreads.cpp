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

Timer::Timer(long long p, TimerEvent* event) : period(p == 0 ? 900000 : p), periodicEvent(event) {}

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

void Timer::run(zedor::core::Thread*) {
    while (!quit_) {
        lock.lock();
        const long long now = zedor::core::System::currentTimeMillis();
        scan(now);
        if (quit_) {
            lock.unlock();
            break;
        }
        if (events.empty()) {
            condition.wait(period);
            if (!quit_ && periodicEvent != nullptr) periodicEvent->doTimeEvent(nullptr);
        } else if (nextDue - now >= 21) {
            condition.wait(nextDue - now);
        }
        lock.unlock();
    }
}

int Timer::addEvent(long long dueMs, TimerEvent* event) {
    if (event == nullptr || dueMs < zedor::core::System::currentTimeMillis()) return 0;
    lock.lock();
    if (events.count(dueMs) != 0) {
        lock.unlock();
        return 0;
    }
    events[dueMs] = event;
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

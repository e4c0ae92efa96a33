#include "app/Route/ZVRouteSearcher.h"

#include <cmath>
#include <cstdio>

#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"

namespace {

constexpr double kStandInSpeedMetresPerSecond = 10;

std::weak_ptr<ZVRouteSearcher>& currentSearcher() {
    static auto* current = new std::weak_ptr<ZVRouteSearcher>;
    return *current;
}

DriveNavigationInfoPtr straightRoute(const ZVRouteSearcher::Request& r) {
    auto info = std::make_shared<DriveNavigationInfo>();
    info->tactic = r.tactic;
    info->distance = std::hypot(r.destiny.x() - r.origin.x(), r.destiny.y() - r.origin.y());
    const int seconds = static_cast<int>(info->distance / kStandInSpeedMetresPerSecond);
    info->time_ms = seconds * 1000;
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%d", (seconds + 59) / 60);
    info->time = minutes;
    info->startCoord = Coord::coordWithX(r.origin.x(), r.origin.y());
    info->endCoord = Coord::coordWithX(r.destiny.x(), r.destiny.y());
    info->start = "起点";
    info->end = "终点";
    return info;
}

}  // namespace

ZVRouteSearcher::ZVRouteSearcher() : naviEngine_(norvi::map::naviengine::NaviEngine::init()) {
    naviEngine_->set_naviCtrl(std::make_unique<norvi::map::naviengine::NaviControl_t>());
}

ZVRouteSearcher::~ZVRouteSearcher() = default;

std::shared_ptr<ZVRouteSearcher> ZVRouteSearcher::current() {
    return currentSearcher().lock();
}

void ZVRouteSearcher::searchRouteFromOrigin(const Coord& origin, const Coord& destiny, int tactic,
                                            double gpsRange) {
    Request request{origin, destiny, tactic, gpsRange};
    requests_.push_back(request);
    routeError_ = 0;
    auto self = shared_from_this();
    currentSearcher() = self;
    dispatch::mainQueue().async([self, request] {
        if (ZVRouteSearcher::current() != self) return;  // replaced by a newer search
        auto delegate = self->delegate_.lock();
        if (!delegate) return;
        Json::Value summary(Json::objectValue);
        auto route = straightRoute(request);
        summary["distance"] = route->distance;
        summary["time"] = route->time;
        delegate->successWithRouteSearcher(*self, route, {}, {summary});
    });
}

// The location feed to the engine and what the engine reports back about the route: reroutes,
// jam-avoiding switches, session states and matched fixes.
#include <chrono>
#include <cmath>

#include "Common/Log/QMLogFiles.h"
#include "Common/Log/QMNavigationLogger.h"
#include "Common/Log/QMTrafficLogger.h"
#include "app/Guidance/ZVNavRouteLine.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Search/ZVPoi.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/ns/Clock.h"
#include "platform/ns/UserDefaults.h"

namespace ne = norvi::map::naviengine;

ne::Location_info_t ZVNavViewController::fixFrom(const NVMUserLocation* user) const {
    ne::Location_info_t fix;
    if (user == nullptr) return fix;
    const NVMMapPoint p = user->locationMapPoint();
    fix.x = p.x;
    fix.y = p.y;
    if (const auto& l = user->location()) {
        fix.speed = l->speed;
        fix.bearing = l->course;
        fix.accuracy = l->horizontalAccuracy;
        // Seconds since 1970, cut to whole seconds; a time the record cannot hold reads 0.
        fix.time = std::isfinite(l->timestamp) && l->timestamp >= 0 && l->timestamp < 2147483647.0
                       ? static_cast<int>(l->timestamp)
                       : 0;
    }
    return fix;
}

void ZVNavViewController::didReceiveUserLocation(const NVMUserLocation* location) {
    naviLocation_ = location != nullptr ? location->copy() : nullptr;
    updateLocationToNaviEngine();
}

void ZVNavViewController::updateLocationToNaviEngine() {
    logLocation(naviLocation_.get());
    const ne::Location_info_t fix = fixFrom(naviLocation_.get());
    if (auto engine = naviEngine_.lock()) engine->locationChanged(&fix);
}

void ZVNavViewController::logLocation(const NVMUserLocation* user) {
    QMLocationInfo info;
    info.timeStamp = static_cast<int64_t>(ns::Clock::now());
    if (user != nullptr) {
        const NVMMapPoint p = user->locationMapPoint();
        info.gpsX = p.x;
        info.gpsY = p.y;
        if (const auto& l = user->location()) {
            info.speed = l->speed;
            info.direction = l->course;
        }
        info.hAccurancy = user->locationAccuracy();
    } else {
        info.gpsX = info.gpsY = 0;
    }
    info.gpsSignal = -1;
    const QMStoringLog log(info);
    trafLogger_->addLog(log);
    naviLogger_->addLog(log);
}

void ZVNavViewController::handleYawRoute(bool jamSwitch) {
    isFavRoute = false;
    distanceToStrat_ = 0;
    auto engine = naviEngine_.lock();
    if (!engine) return;
    ne::_RouteService_info_t summary;
    engine->getReRouteInfo(&summary);
    auto route = ZVParseDriveInfo::setDriveResultFromEngine(&summary);
    if (!route) return;
    route->tactic = 4;
    if (jamSwitch) {
        savedTime_ += summary.optTimeSaved;
        auto& defaults = ns::UserDefaults::standard();
        defaults.setInteger(
            kUnpostNavRecordSaveTimeKey,
            defaults.integerWithin(kUnpostNavRecordSaveTimeKey, 0, kMostUnpostNavRecord)
                    .value_or(0) +
                summary.optTimeSaved);
    }
    auto traffic = ZVParseDriveInfo::getTraffic(summary.traffic);
    clearCameraOnMap();
    clearDirectOnMap();
    routeInfo = route;
    trafficInfo = traffic;
    auto start = std::make_shared<ZVPoi>();
    start->setDataID(route->startUID);
    std::optional<std::string> subtitle;
    if (auto map = mapView()) subtitle = map->userLocationSubtitle();
    start->setName(subtitle && !subtitle->empty() ? *subtitle : kUnnamedRoad);
    start->setAddress(route->startCity);
    start->setCoordinate(route->startCoord);
    startPoi = start;
    route->start = start->name();
    route->end = destName_;
    showRoutes();
    const int trip = allDistance_ + static_cast<int>(route->distance);
    trafficBarPosition_ = trip > 0 ? float(allDistance_) / float(trip) : 0.0f;
    dismissTrafficNofity();
    updateTrafficBarColorAfterYaw();
    mapZoomOut();
    if (trafficRefresh_) {
        trafficRefresh_->setTrafficInfo(traffic);
        trafficRefresh_->startTrafficQueryTime(summary.traffic.updateInterval);
    }
    if (auto d = delegate()) d->navYawRoute();
}

void ZVNavViewController::showRoutes() {
    auto map = mapView();
    if (map) {
        for (const auto& pin : {originPointView, destPointView})
            if (pin) map->removeAnnotationView(pin);
        if (driveRouteOverlayView) map->removeOverlayView(driveRouteOverlayView);
    }
    driveRouteOverlayView.reset();
    if (!routeInfo) return;
    drawWayPoints();
    ZVNavTrafficRefresh::joinPointRanges(trafficInfo, routeLinePoints().size());
    driveRouteOverlayView = ZVMakeRouteOverlay(*routeInfo, trafficInfo, map);
    if (map && driveRouteOverlayView) map->addOverlayView(driveRouteOverlayView);
}

void ZVNavViewController::driveStateCallBack(int state, const std::string& message) {
    if (state == ne::kStatusGuiding || state == ne::kStatusRerouteOk) {
        hideRoadGuide();
        hideNavigationLoadingBar();
        showNavigationProgressBar();
        return;
    }
    if (message.empty()) return;
    if (state == ne::kStatusRerouteFailed) {
        const ne::Location_info_t fix = fixFrom(naviLocation_.get());
        if (auto engine = naviEngine_.lock()) engine->locationChanged(&fix);
        return;
    }
    hideNavigationProgressBar();
    hideRoadGuide();
    showNavigationLoadingBar(4, message);
}

void ZVNavViewController::driveMapMatchCallback(const ne::Location_info_t& f) {
    const ne::_Point_t p = f.locStatus != 0 ? f.matchedPoint : ne::_Point_t{f.x, f.y};
    auto map = mapView();
    if (!map || !map->userLocation()) return;
    const NVMCoordinate c = NVMCoordinateForMapPoint({p.x, p.y});
    loc::Location l;
    l.latitude = c.latitude;
    l.longitude = c.longitude;
    l.altitude = 0;
    l.horizontalAccuracy = naviLocation_ ? naviLocation_->locationAccuracy() : 0;
    l.verticalAccuracy = 0;
    l.course = f.matchedBearing;
    l.speed = f.speed;
    l.timestamp = ns::Clock::now();
    map->userLocation()->setLocation(l);
}

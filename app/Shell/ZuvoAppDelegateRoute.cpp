#include "app/Route/ZVRouteSearcher.h"
#include "app/Shell/ZVRouteLogUploader.h"
#include "app/Shell/ZuvoAppDelegate.h"

#include "app/Guidance/ZVNavViewController.h"
#include "app/Queries/ZVConfigURL.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"

void ZuvoAppDelegate::installRouteSearcherEnvironment() {
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    ZVRouteSearcherEnvironment e;
    e.naviEngine = [weak]() -> ZVRouteSearcherEnvironment::Engine {
        auto d = weak.lock();
        return d ? d->naviEngine() : nullptr;
    };
    e.setNaviEngine = [weak](ZVRouteSearcherEnvironment::Engine engine) {
        if (auto d = weak.lock()) d->setNaviEngine(std::move(engine));
    };
    e.isNavigation = [weak] {
        auto d = weak.lock();
        return d && d->isNavigation();
    };
    e.userLocationMapPoint = [weak]() -> std::optional<NVMMapPoint> {
        auto d = weak.lock();
        if (!d) return std::nullopt;
        const auto& user = d->mapView()->userLocation();
        if (!user) return std::nullopt;
        return user->locationMapPoint();
    };
    e.needCommonAddressDeletePrompt = [weak] {
        auto d = weak.lock();
        return d && d->needCommonAddressDeletePrompt();
    };
    e.setNeedCommonAddressDeletePrompt = [weak](bool on) {
        if (auto d = weak.lock()) d->setNeedCommonAddressDeletePrompt(on);
    };
    ZVRouteSearcher::setEnvironment(std::move(e));
    ZVRouteLogSink::install(
        [](const std::string& log, const std::string& logID, const std::string& routeID) {
            ZVRouteLogUploader::uploadLog(log, logID, routeID);
        });
    ZVRouteLogSink::installLogID([] { return ZVRouteLogUploader::currentRouteLogID(); });
}

void ZuvoAppDelegate::installNavEnvironment() {
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    ZVNavEnvironment e;
    e.naviEngine = [weak]() -> ZVNavEnvironment::Engine {
        auto d = weak.lock();
        return d ? d->naviEngine() : nullptr;
    };
    e.mapView = [weak]() -> std::shared_ptr<NVMMapViewInternal> {
        auto d = weak.lock();
        return d ? d->mapView() : nullptr;
    };
    e.setProcessMapViewDelegate = [weak](const std::shared_ptr<QMMapViewDelegate>& delegate) {
        if (auto d = weak.lock()) d->setProcessMapViewDelegate(delegate);
    };
    e.setIsNavigation = [weak](bool on) {
        if (auto d = weak.lock()) d->setIsNavigation(on);
    };
    e.simunavLog = [] { return ZVConfigURL::sharedConfigUrl().simunavLog(); };
    ZVNavEnvironment::install(std::move(e));
}

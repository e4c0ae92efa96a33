#include "app/Route/ZVRouteSearcher.h"
#include "app/Shell/ZVRouteLogUploader.h"
#include "app/Shell/ZuvoAppDelegate.h"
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

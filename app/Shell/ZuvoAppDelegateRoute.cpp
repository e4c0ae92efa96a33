#include "app/Route/ZVRouteSearcher.h"
#include "app/Shell/ZVRouteLogUploader.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoAppDelegate.h"

#include "Common/UI/SystemEvents.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Guidance/ZVNavViewController.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchInputEnvironment.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/ns/Bundle.h"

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
    // The home page's one common-address prompt: a route searched or a home saved raises it.
    const auto needPrompt = [weak] {
        auto d = weak.lock();
        return d && d->needCommonAddressDeletePrompt();
    };
    const auto setNeedPrompt = [weak](bool on) {
        if (auto d = weak.lock()) d->setNeedCommonAddressDeletePrompt(on);
    };
    e.needCommonAddressDeletePrompt = needPrompt;
    e.setNeedCommonAddressDeletePrompt = setNeedPrompt;
    ZVRouteSearcher::setEnvironment(std::move(e));
    ZVFavouritesManagerEnvironment favourites;
    favourites.needCommonAddressDeletePrompt = needPrompt;
    favourites.setNeedCommonAddressDeletePrompt = setNeedPrompt;
    ZVFavouritesManagerEnvironment::install(std::move(favourites));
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
    e.addCollectionAndNavButtons = [](QMAnnotationView& view) { addCollectionAndNavButtons(view); };
    ZVNavEnvironment::install(std::move(e));
    // The route screen hands its engines to guidance: both are installed together.
    installRouteScreenEnvironment();
}

void ZuvoAppDelegate::installRouteScreenEnvironment() {
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    ZVRouteScreenEnvironment e;
    e.mapView = [weak]() -> std::shared_ptr<NVMMapViewInternal> {
        auto d = weak.lock();
        return d ? d->mapView() : nullptr;
    };
    e.naviEngine = [weak]() -> ZVRouteScreenEnvironment::Engine {
        auto d = weak.lock();
        return d ? d->naviEngine() : nullptr;
    };
    e.setNaviEngine = [weak](ZVRouteScreenEnvironment::Engine engine) {
        if (auto d = weak.lock()) d->setNaviEngine(std::move(engine));
    };
    e.setProcessMapViewDelegate = [weak](const std::shared_ptr<QMMapViewDelegate>& delegate) {
        if (auto d = weak.lock()) d->setProcessMapViewDelegate(delegate);
    };
    e.canLocateUserPosition = [weak] {
        auto d = weak.lock();
        return d && d->canLocateUserPosition();
    };
    e.locationServicesEnabled = [] { return locationServicesEnabledForApplication(); };
    e.userFix = [weak]() -> std::optional<ZVRouteScreenEnvironment::Fix> {
        auto d = weak.lock();
        if (!d) return std::nullopt;
        const auto& user = d->mapView()->userLocation();
        if (!user || !user->location()) return std::nullopt;
        return ZVRouteScreenEnvironment::Fix{user->locationMapPoint(), user->location()->timestamp,
                                             user->location()->horizontalAccuracy};
    };
    e.userPoiInfo = [weak]() -> std::shared_ptr<ZVPoi> {
        auto d = weak.lock();
        return d ? d->userPoiInfo() : nullptr;
    };
    e.userLocationSubtitle = [weak]() -> std::optional<std::string> {
        auto d = weak.lock();
        return d ? d->mapView()->userLocationSubtitle() : std::nullopt;
    };
    // The search input's city, which the shell keeps current with the visible map.
    e.currentCityName = []() -> std::optional<std::string> {
        const auto& search = ZVSearchInputEnvironment::current();
        return search.currentCityName ? search.currentCityName() : std::nullopt;
    };
    e.setShowRate = [weak](bool on) {
        if (auto d = weak.lock()) d->setShowRate(on);
    };
    e.keepUserLocationCallout = [weak] {
        if (auto d = weak.lock()) d->keepUserLocationCallout();
    };
    e.displayName = [] { return ns::Bundle::main().displayName(); };
    ZVRouteScreenEnvironment::install(std::move(e));
}

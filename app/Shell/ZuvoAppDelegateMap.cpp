// The one shared map view: how it is made, and the delegate that handles a few of its events
// itself and relays every message to the screen that shows the map.
#include "Common/Log/WebLogger.h"
#include "Common/Query/ServerHosts.h"
#include "Common/UI/UIKitExtensions.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavoriteMapLooks.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Kit/CAAnimationZuvo.h"
#include "app/Kit/ZVToastView.h"
#include "app/Queries/ZVConfigURL.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapengine/annot/AnnotResolverZ.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "mapsdk/engine/NQEEnvironment.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Timer.h"
#include "platform/ui/AlertView.h"

namespace {

constexpr double kMapViewWidth = 320;
// The bars above and below the map on the screens that show it.
constexpr double kMapViewChromeHeight = 88;
constexpr double kTileFailureToastIntervalSeconds = 5;
constexpr double kTileFailureToastSeconds = 1.5;
constexpr int kEventMap = 301;
constexpr int kActionFirstDrag = 3;
constexpr int kActionFirstZoomIn = 9;
constexpr int kActionFirstZoomOut = 10;
constexpr int kByGesture = 2;
constexpr int64_t kLocationDenied = 1;

// The favourites' pins go on the shared map in the application's callout looks; a removed
// favourite's callout turns into a plain place's.
void installFavoriteMapEnvironment() {
    if (ZVFavoriteMapEnvironment::current().mapView) return;
    ZVFavoriteMapEnvironment e;
    e.mapView = [] {
        auto app = ZuvoAppDelegate::shared();
        return app ? app->mapView() : nullptr;
    };
    ZVSetFavoriteMapLooks(e);
    ZVFavoriteMapEnvironment::install(std::move(e));
}

// Saved routes going up to the user centre carry a web-map link of what the shared map shows.
// The upload's body is made on the main thread, where the map may be read.
void installRoutePageView(std::weak_ptr<NVMMapViewInternal> weak) {
    favourite_sync::setRoutePageViewProvider([weak] {
        auto map = weak.lock();
        if (!map) return ZVRoutePageView{};
        const NVMMapPoint centre = map->centerCoordinate();
        return ZVRoutePageView{centre.x, centre.y, map->level(), map->mapType()};
    });
}

}  // namespace

const std::shared_ptr<NVMMapViewInternal>& ZuvoAppDelegate::mapView() {
    if (!mapView_) {
        makeMapView();
        installRoutePageView(mapView_);
        installFavoriteMapEnvironment();
        ZVFavoriteMap::sharedInstance().followMapView();
    }
    return mapView_;
}

void ZuvoAppDelegate::makeMapView() {
    // Street names and the names of points of interest come from the label engine, which the
    // map engine reaches only once it is installed.
    mapengine::AnnotResolverZ::install();
    // The engine's own requests (the map data service's versions and tiles) go to the
    // configured host, through the platform's network and on its clock.
    if (auto env = NQEEnvironment::installIfAbsent())
        env->setServiceAddress(VodizIva::kServiceMapData, ServerHosts::mapDataHost());
    const ns::Rect app = ns::Device::current().applicationFrame();
    mapView_ =
        NVMMapViewInternal::initWithFrame({0, 0, kMapViewWidth, app.height - kMapViewChromeHeight});
    NVMMapViewInternal& map = *mapView_;
    map.setMapType(0);
    map.setDelegate(std::static_pointer_cast<QMMapViewDelegate>(shared_from_this()));
    map.setShowsCompass(true);
    map.setCompassCenterOffset({20, 80});
    map.setAnnotationViewCalloutClass(
        [](std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier) {
            return std::make_shared<QMCalloutAnnotationView>(std::move(annotation),
                                                             std::move(reuseIdentifier));
        });
    prepareUserLocation(map);

    // The state saved on the way into the background; a saved "no rendering" is the street map.
    auto state = preference().mapState();
    if (!state) state = std::make_shared<QMMapState>();
    map.setMapType(state->type);
    if (map.mapType() == -1) {
        QMMapState fresh(mapView_.get());
        fresh.type = 0;
        preference().setMapState(&fresh);
        map.setMapType(0);
    }
    map.setShowsTraffic(preference().showTrafficState());
    map.setCenterCoordinateLevel(state->center ? state->center->mapPoint() : NVMMapPoint{0, 0},
                                 state->level, false);

    if (NQEGpsView* gps = map.gpsView())
        gps->setDirectionView(UIImageCommonExtension::imageWithName("Navigation_Direction.png"));
    map.setCalloutDisplayAnimation(CAAnimationZuvo::calloutPopUpAnimation());
    map.setCalloutDismissAnimation(CAAnimationZuvo::calloutPopDownAnimation());
    if (NQEMapView* engine = map.rizozuVovView()) engine->setTrafficStyle(1);
    const auto& urls = ZVConfigURL::sharedInstance();
    NQEMapView::setDefaultLayerWithGeoHost(urls.mapTileServerUrl().c_str(),
                                           urls.mapStyleUrl().c_str(), "4");
    map.setCompassImage(UIImageCommonExtension::imageWithName("compass.png"));
}

void ZuvoAppDelegate::setProcessMapViewDelegate(const std::shared_ptr<QMMapViewDelegate>& d) {
    if (d != processMapViewDelegate_.lock() && mapView_ && mapView_->rizozuVovView())
        touchesDownAtHandOver_ = mapView_->rizozuVovView()->touchesDown();
    processMapViewDelegate_ = d;
    installFavoriteMapEnvironment();
    ZVFavoriteMap::sharedInstance().setDelegate(
        std::dynamic_pointer_cast<ZVFavoriteMapDelegate>(d));
}

// ---- messages relayed as they are ----

void ZuvoAppDelegate::mapViewTouchBeginAtPoint(NVMMapViewInternal& m, ui::Point p) {
    relay([&](QMMapViewDelegate& d) { d.mapViewTouchBeginAtPoint(m, p); });
}
void ZuvoAppDelegate::mapViewDidDetectTapWithType(NVMMapViewInternal& m, unsigned type,
                                                  NVMMapPoint p) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidDetectTapWithType(m, type, p); });
}
void ZuvoAppDelegate::mapViewDidChangeMapType(NVMMapViewInternal& m, int type, int old) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidChangeMapType(m, type, old); });
}
void ZuvoAppDelegate::mapViewDidSelectLocationAnnotationCallout(NVMMapViewInternal& m,
                                                                NVMAnnotationView& v) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidSelectLocationAnnotationCallout(m, v); });
}
std::optional<std::vector<std::shared_ptr<QMAnnotationView>>>
ZuvoAppDelegate::mapViewWillShowMergedCalloutWithAnnotations(
    NVMMapViewInternal& m, const std::vector<std::shared_ptr<QMAnnotationView>>& list) {
    std::optional<std::vector<std::shared_ptr<QMAnnotationView>>> answer;
    relay([&](QMMapViewDelegate& d) {
        if (auto a = d.mapViewWillShowMergedCalloutWithAnnotations(m, list)) answer = std::move(a);
    });
    return answer;
}
void ZuvoAppDelegate::mapViewDidStopLocatingUser(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidStopLocatingUser(m); });
}
void ZuvoAppDelegate::mapViewDidUpdateUserHeading(NVMMapViewInternal& m, double degrees) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidUpdateUserHeading(m, degrees); });
}
void ZuvoAppDelegate::mapViewDidChangeUserTrackingMode(NVMMapViewInternal& m, int mode) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidChangeUserTrackingMode(m, mode); });
}
std::optional<bool> ZuvoAppDelegate::mapViewShouldDisplayHeadingCalibration(NVMMapViewInternal& m) {
    std::optional<bool> answer;
    relay([&](QMMapViewDelegate& d) {
        if (auto a = d.mapViewShouldDisplayHeadingCalibration(m)) answer = a;
    });
    return answer;
}
void ZuvoAppDelegate::mapViewDidChangeLocationServiceAuthorizationStatus(NVMMapViewInternal& m,
                                                                         int status) {
    relay([&](QMMapViewDelegate& d) {
        d.mapViewDidChangeLocationServiceAuthorizationStatus(m, status);
    });
}
void ZuvoAppDelegate::mapViewWillBeginZooming(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewWillBeginZooming(m); });
}
void ZuvoAppDelegate::mapViewWillBeginDragging(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewWillBeginDragging(m); });
}
void ZuvoAppDelegate::mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewWillBeginChangeVisibleMapRect(m); });
}
void ZuvoAppDelegate::mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidEndChangeVisibleMapRect(m); });
}
std::shared_ptr<NVMAnnotationView> ZuvoAppDelegate::mapViewViewForAnnotation(
    NVMMapViewInternal& m, const std::shared_ptr<NVMAnnotation>& a) {
    std::shared_ptr<NVMAnnotationView> answer;
    relay([&](QMMapViewDelegate& d) {
        if (auto v = d.mapViewViewForAnnotation(m, a)) answer = std::move(v);
    });
    return answer;
}
std::shared_ptr<NVMOverlayView> ZuvoAppDelegate::mapViewViewForOverlay(
    NVMMapViewInternal& m, const std::shared_ptr<NVMOverlay>& o) {
    std::shared_ptr<NVMOverlayView> answer;
    relay([&](QMMapViewDelegate& d) {
        if (auto v = d.mapViewViewForOverlay(m, o)) answer = std::move(v);
    });
    return answer;
}
void ZuvoAppDelegate::mapViewDidTapOnPoi(NVMMapViewInternal& m, NVMMapPoiAnnotation& poi) {
    // The engine names a tapped label only once its wait for a second tap is over. A label tapped
    // on the screen before this one (the guidance screen's map tapped just before "结束导航")
    // belongs to that screen: shown here, it would cover what this screen selects on arrival.
    if (const NQEMapView* engine = m.rizozuVovView();
        engine && engine->touchesDown() == touchesDownAtHandOver_)
        return;
    relay([&](QMMapViewDelegate& d) { d.mapViewDidTapOnPoi(m, poi); });
}
void ZuvoAppDelegate::mapViewDidTapOnCompass(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidTapOnCompass(m); });
}

// ---- messages with work of their own ----

void ZuvoAppDelegate::mapViewDidChangeVisiableMapRect(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidChangeVisiableMapRect(m); });
    preMapLevel_ = m.level();
}

void ZuvoAppDelegate::mapViewDidEndDragging(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidEndDragging(m); });
    if (firstDragMap_) {
        WebLogger::ZuvoLogger().sendMapLogWithEvent(kEventMap, kActionFirstDrag);
        firstDragMap_ = false;
    }
    preMapLevel_ = m.level();
}

void ZuvoAppDelegate::mapViewDidEndZooming(NVMMapViewInternal& m) {
    relay([&](QMMapViewDelegate& d) { d.mapViewDidEndZooming(m); });
    const int16_t level = m.level();
    if (firstZoomMap_) {
        WebLogger::ZuvoLogger().sendMapLogWithEvent(
            kEventMap, level > preMapLevel_ ? kActionFirstZoomIn : kActionFirstZoomOut, kByGesture);
        firstZoomMap_ = false;
    }
    preMapLevel_ = level;
}

void ZuvoAppDelegate::mapViewDidFailLoadTileWithError(NVMMapViewInternal& m, const ns::Error& e) {
    const double now = ns::Clock::now();
    const bool due = !failedLoadTilesToastShownDate_ ||
                     now - *failedLoadTilesToastShownDate_ > kTileFailureToastIntervalSeconds;
    if (due && net::Reachability::internet().status() == net::kNotReachable) {
        failedLoadTilesToastShownDate_ = now;
        ZVToastView::showToast("网络不给力哦", kTileFailureToastSeconds, {0, 0});
    }
    relay([&](QMMapViewDelegate& d) { d.mapViewDidFailLoadTileWithError(m, e); });
}

void ZuvoAppDelegate::mapViewWillStartLocatingUser(NVMMapViewInternal& m) {
    canLocateUserPosition_ = true;
    relay([&](QMMapViewDelegate& d) { d.mapViewWillStartLocatingUser(m); });
}

void ZuvoAppDelegate::mapViewDidFailToLocateUserWithError(NVMMapViewInternal& m,
                                                          const ns::Error& e) {
    if (e.code == kLocationDenied) {
        const std::string name = ns::Bundle::main().displayName();
        auto alert = std::make_shared<ui::AlertView>(
            "定位服务不可用", "请在系统设置-“定位服务”中，允许" + name + "确定你的位置。",
            std::weak_ptr<ui::AlertViewDelegate>(), "知道了", std::vector<std::string>{});
        alert->show();
        canLocateUserPosition_ = false;
    }
    relay([&](QMMapViewDelegate& d) { d.mapViewDidFailToLocateUserWithError(m, e); });
}

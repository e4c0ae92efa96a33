// The user's position on the shared map: the place "我的位置" kept up to date from reverse
// geocoding, the city pack of the city the user is in, the first-fix log and the notifications
// before and after every update.
#include <cstdio>

#include "Common/Log/QMLocationLogger.h"
#include "Common/Log/WebLogger.h"
#include "app/CityPack/NVMCityPackService.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/loc/Location.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Device.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"

namespace {

constexpr double kUserLocationCalloutSeconds = 5;
constexpr int kFollowWithHeading = 2;
constexpr const char* kNoAddress = "获取地址失败";

std::string formatted(const char* format, double a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string formatted(const char* format, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// The location logger's hold on the location service: the shared map's, while there is one.
class LocationLoggerHost : public QMLocationLoggerProtocal {
  public:
    explicit LocationLoggerHost(std::weak_ptr<ZuvoAppDelegate> app) : app_(std::move(app)) {}
    double currentDistanceFilter() override {
        auto* m = manager();
        return m ? m->distanceFilter() : loc::kDistanceFilterNone;
    }
    void setNewDistanceFilter(double metres) override {
        if (auto* m = manager()) m->setDistanceFilter(metres);
    }
    void setNewDesiredAccuracy(double metres) override {
        if (auto* m = manager()) m->setDesiredAccuracy(metres);
    }

  private:
    loc::LocationManager* manager() {
        auto app = app_.lock();
        if (!app || !app->mapView()) return nullptr;
        return &app->mapView()->locationManager();
    }
    std::weak_ptr<ZuvoAppDelegate> app_;
};

}  // namespace

void ZuvoAppDelegate::prepareUserLocation(NVMMapViewInternal& map) {
    map.setShowsUserLocation(true);
    if (auto view = map.userLocationView()) ZuvoUserLocationStyle(*view);
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    userTrackingModeObserver_ = map.observeUserTrackingMode([weak](int, int mode) {
        auto self = weak.lock();
        if (!self || !self->mapView_) return;
        // Following with heading, the marker sits lower so the road ahead shows.
        if (auto view = self->mapView_->userLocationView())
            view->setCenterOffset(mode == kFollowWithHeading ? ui::Point{0, 10} : ui::Point{0, 0});
    });
}

void ZuvoAppDelegate::adoptLocationLogger() {
    locationLoggerHost_ = std::make_shared<LocationLoggerHost>(weak_from_this());
    QMLocationLogger::sharedInstance()->setDelegate(locationLoggerHost_);
}

void ZuvoAppDelegate::locateUserPosition(const NVMMapPoint& point) {
    if (!locator_) {
        locator_ = std::make_shared<QMGeoLocator>();
        locator_->delegate = std::static_pointer_cast<QMGeoLocatorDelegate>(shared_from_this());
    }
    locator_->cancel();
    locator_->coordinate = Coord::initWithWithMapPoint(point);
    locator_->locate();
}

void ZuvoAppDelegate::mapViewDidSelectLocationAnnotation(NVMMapViewInternal& m,
                                                         NVMAnnotationView& view) {
    if (const auto& user = m.userLocation()) locateUserPosition(user->locationMapPoint());
    if (dismissUserLocationCalloutTimer_) dismissUserLocationCalloutTimer_->invalidate();
    std::weak_ptr<ZuvoAppDelegate> weak = weak_from_this();
    dismissUserLocationCalloutTimer_ =
        ns::Timer::scheduled(kUserLocationCalloutSeconds, false, [weak] {
            if (auto self = weak.lock()) self->dismissUserLocationCallout();
        });
    relay([&](QMMapViewDelegate& d) { d.mapViewDidSelectLocationAnnotation(m, view); });
}

void ZuvoAppDelegate::dismissUserLocationCallout() {
    if (mapView_) {
        // Deselected, not only closed: the map lays a selected annotation's callout out again
        // whenever it moves, as it does all the time during guidance, so a callout merely
        // closed came back at once and stayed over the route with an address gone stale.
        if (auto view = mapView_->userLocationView(); view && view->isSelected())
            mapView_->deselectAnnotation(view->annotation(), false);
    }
    if (dismissUserLocationCalloutTimer_) dismissUserLocationCalloutTimer_->invalidate();
    dismissUserLocationCalloutTimer_.reset();
}

// Called off for a callout opened for the driver rather than by a tap.
void ZuvoAppDelegate::keepUserLocationCallout() {
    if (dismissUserLocationCalloutTimer_) dismissUserLocationCalloutTimer_->invalidate();
    dismissUserLocationCalloutTimer_.reset();
}

std::optional<bool> ZuvoAppDelegate::mapViewWillUpdateUserLocation(NVMMapViewInternal& m,
                                                                   NVMUserLocation& user) {
    ns::NotificationCenter::defaultCenter().post(kVodizIvaNotificationDidReceiveUserLocation,
                                                 &user);
    const NVMMapPoint point = user.locationMapPoint();
    // The map hands over its own user location, already moved: compare with the last fix seen.
    if (!lastUserLocationMapPoint_ || lastUserLocationMapPoint_->x != point.x ||
        lastUserLocationMapPoint_->y != point.y) {
        lastUserLocationMapPoint_ = point;
        if (auto view = m.userLocationView())
            if (auto s = std::dynamic_pointer_cast<ZVCollectView>(view->leftCalloutAccessoryView()))
                s->changeToWhiteAnimate(false, {});
        std::lock_guard lock(monitor_);
        if (userPoiInfo_) userPoiInfo_->setDataID(ZVPoi::createNewDataId());
    }
    relay([&](QMMapViewDelegate& d) { d.mapViewWillUpdateUserLocation(m, user); });
    if (isFirstUpdateLocation_) {
        isFirstUpdateLocation_ = false;
        const auto& fix = user.location();
        const ns::Device device = ns::Device::current();
        auto& log = WebLogger::ZuvoLogger();
        log.addParam(device.mnc.value_or(""), "mnc");
        log.addParam(device.mcc.value_or(""), "mcc");
        log.addParam(formatted("%f", fix ? fix->horizontalAccuracy : 0), "hAccuracy");
        log.addParam(formatted("%f", fix ? fix->verticalAccuracy : 0), "vAccuracy");
        log.addParam(formatted("%f", ns::Clock::now() - startLocationTime_), "timescape");
        log.addParam(formatted("%f,%f", fix ? fix->longitude : 0, fix ? fix->latitude : 0),
                     "location");
        log.addParam(formatted("%f", fix ? fix->speed : 0), "speed");
        log.addParam(formatted("%f", fix ? fix->course : 0), "heading");
        log.sendLog();
    }
    // While guiding, the guidance screen moves the marker.
    return !isNavigation_;
}

void ZuvoAppDelegate::mapViewDidUpdateUserLocation(NVMMapViewInternal& m, NVMUserLocation& user) {
    const NVMMapPoint point = user.locationMapPoint();
    locateUserPosition(point);
    {
        std::lock_guard lock(monitor_);
        if (userPoiInfo_) userPoiInfo_->setCoordinate(Coord::initWithWithMapPoint(point));
    }
    relay([&](QMMapViewDelegate& d) { d.mapViewDidUpdateUserLocation(m, user); });
    WebLogger::ZuvoLogger().setCoordinate(Coord(point));
    QMLocationInfo info;
    info.timeStamp = static_cast<int64_t>(ns::Clock::now());
    info.gpsX = point.x;
    info.gpsY = point.y;
    if (const auto& fix = user.location()) {
        info.speed = fix->speed;
        info.direction = fix->course;
    }
    info.hAccurancy = user.locationAccuracy();
    QMLocationLogger::sharedInstance()->addLocation(info);
    canLocateUserPosition_ = true;
    ns::NotificationCenter::defaultCenter().post(kVodizIvaNotificationUserLocationUpdated, &user);
}

void ZuvoAppDelegate::geoLocator(QMGeoLocator&, const std::optional<QMGeoLocation>& location) {
    const std::string text =
        location ? location->locationDescription().value_or(kNoAddress) : kNoAddress;
    if (mapView_) mapView_->setUserLocationSubtitle(text);
    {
        std::lock_guard lock(monitor_);
        if (userPoiInfo_) {
            userPoiInfo_->setAddress(text);
            userPoiInfo_->setName(location ? text : ZVPoi::kMyPositionName);
        }
    }
    if (!location) return;
    std::shared_ptr<NVMCityPack> current;
    std::string rememberedName;
    {
        std::lock_guard lock(monitor_);
        if (currentCityPack_) rememberedName = currentCityPack_->name();
        auto pack = NVMCityPackService::sharedInstance().cityPackWithName(location->city);
        if (pack != currentCityPack_ || (pack && pack->name() != rememberedName))
            currentCityPack_ = std::move(pack);
        current = currentCityPack_;
    }
    if (current && current->name() != rememberedName)
        ns::NotificationCenter::defaultCenter().post(kNotifyPositionUpdate, current.get());
    if (!preference().firstGetCity()) {
        const NVMMapPoint p = mapView_ && mapView_->userLocation()
                                  ? mapView_->userLocation()->locationMapPoint()
                                  : NVMMapPoint{0, 0};
        const std::string loc = formatted("%f,%f", p.x, p.y);
        WebLogger::ZuvoLogger().addParam(loc, "loc");
        Json::Value log(Json::objectValue);
        log["loc"] = loc;
        log["event"] = "2801";
        WebLogger::ZuvoLogger().sendInstantLogWithParams(log);
        preference().setFirstGetCity(true);
    }
}

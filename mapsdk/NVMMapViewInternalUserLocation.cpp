// The map view follows the user: location updates, the user-location model and its history, the
// engine's location marker and the camera in the two tracking modes.
#include <cmath>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMCalloutAnnotationView.h"
#include "mapsdk/QMMapSDKResources.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Image.h"
#include "platform/loc/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ns/Timer.h"

namespace {

constexpr double kAnimatedSeconds = 0.5;
constexpr size_t kHistoryLength = 5;
constexpr double kMovingSpeedMetresPerSecond = 1.5;
constexpr double kCheckStartMovingSeconds = 5;
constexpr double kCheckStopMovingSeconds = 90;
constexpr double kHeadingFilterDegrees = 10;
constexpr double kHeadingDistanceFilterMetres = 4.0;
constexpr double kCalibrationIntervalSeconds = 300;
// What no one sees: a fix that would move the map or the marker by less than this, or turn the
// map by less, leaves them as they are. A standing car's fixes wander by hundredths of a point
// and thousandths of a degree, and following each of them would start an animation again once a
// second, so the map would never be still.
constexpr double kUnseenShiftPoints = 0.5;
constexpr double kUnseenTurnDegrees = 0.02;

// The location manager holds its delegate weakly; this relays to a map view that may be gone.
class LocationRelay : public loc::LocationManagerDelegate {
  public:
    LocationRelay(NVMMapViewInternal* map, std::weak_ptr<bool> alive)
        : map_(map), alive_(std::move(alive)) {}
    void didUpdateLocations(loc::LocationManager&, const std::vector<loc::Location>& l) override {
        if (alive_.lock() && !l.empty()) map_->locationManagerUpdateWithLatestLocation(l.back());
    }
    void didUpdateHeading(loc::LocationManager&, const loc::Heading& h) override {
        if (alive_.lock()) map_->locationManagerDidUpdateHeading(h);
    }
    void didFail(loc::LocationManager&, const ns::Error& e) override {
        if (alive_.lock()) map_->locationManagerDidFailWithError(e);
    }
    void didChangeAuthorization(loc::LocationManager&, int status) override {
        if (alive_.lock()) map_->locationManagerDidChangeAuthorizationStatus(status);
    }
    bool shouldDisplayHeadingCalibration(loc::LocationManager&) override {
        return alive_.lock() && map_->locationManagerShouldDisplayHeadingCalibration();
    }

  private:
    NVMMapViewInternal* map_;
    std::weak_ptr<bool> alive_;
};

}  // namespace

// Switching on and off.

void NVMMapViewInternal::setShowsUserLocation(bool on) {
    if (on == showsUserLocation_) return;
    showsUserLocation_ = on;
    // Before the first layout the layout starts the updates.
    if (!layouted_) return;
    if (on)
        startUpdateLocation();
    else
        cleanUserLocation();
}

void NVMMapViewInternal::startLocationUpdatesIfShown() {
    if (showsUserLocation_ && !locationUpdateStartDate_) startUpdateLocation();
}

loc::LocationManager& NVMMapViewInternal::locationManager() {
    if (!locationManager_) {
        locationManager_ = std::make_shared<loc::LocationManager>();
        locationRelay_ = std::make_shared<LocationRelay>(this, alive_);
        locationManager_->setDelegate(locationRelay_);
        locationManager_->setHeadingFilter(kHeadingFilterDegrees);
        locationManager_->setDesiredAccuracy(loc::kAccuracyNearestTenMeters);
    }
    return *locationManager_;
}

void NVMMapViewInternal::setLocationDesireAccuracy(double metres) {
    locationManager().setDesiredAccuracy(metres);
}

double NVMMapViewInternal::locationDesireAccuracy() {
    return locationManager().desiredAccuracy();
}

void NVMMapViewInternal::setLocationDistanceFilter(double metres) {
    if (metres == locationDistanceFilter_) return;
    locationDistanceFilter_ = metres;
    applyDistanceFilter();
}

double NVMMapViewInternal::acturalLocationDistanceFilter() {
    return locationManager().distanceFilter();
}

void NVMMapViewInternal::startUpdateLocation() {
    locationUpdateStartDate_ = ns::Clock::now();
    ns::NotificationCenter::defaultCenter().post(kQMMapViewWillStartLocatingNotification);
    if (auto d = delegate()) d->mapViewWillStartLocatingUser(*this);
    loc::LocationManager& m = locationManager();
    m.startUpdatingLocation();
    m.startUpdatingHeading();
}

void NVMMapViewInternal::stopUpdateLocation() {
    locationUpdateStartDate_.reset();
    loc::LocationManager& m = locationManager();
    m.stopUpdatingLocation();
    m.stopUpdatingHeading();
    NQEGpsView* gps = internal_->gpsView();
    gps->setPointViewVisable(false);
    gps->setDirectionViewVisable(false);
    gps->setCircleRediosGeo(0);
    if (userLocation_) {
        userLocation_->removeObserver(this);
        // Closes its callout too.
        annotationContainerView_->removeAnnotation(
            std::static_pointer_cast<NVMAnnotation>(userLocation_));
        userLocation_.reset();
    }
    lastCourse_.reset();
    ns::NotificationCenter::defaultCenter().post(kQMMapViewDidStopLocatingNotification);
    if (auto d = delegate()) d->mapViewDidStopLocatingUser(*this);
}

void NVMMapViewInternal::cleanUserLocation() {
    setUserTrackingMode(0, true);
    stopUpdateLocation();
}

// The user location.

NVMMapPoint NVMMapViewInternal::userLocationMapPoint() const {
    return userLocation_ ? userLocation_->locationMapPoint() : NVMMapPoint{};
}

std::shared_ptr<NVMAnnotationView> NVMMapViewInternal::userLocationView() {
    if (!userLocationView_) {
        userLocationView_ = calloutViewFactory_
                                ? calloutViewFactory_(userLocation_, "")
                                : std::make_shared<QMCalloutAnnotationView>(userLocation_, "");
        userLocationView_->setDelegate(calloutViewDelegate());
        const double h = gpsNormalImage_ ? gpsNormalImage_->size().height : 0;
        userLocationView_->calloutOffset = {0, -h / 2};
    }
    userLocationView_->setAnnotation(userLocation_);
    return userLocationView_;
}

void NVMMapViewInternal::setUserLocationTitle(std::optional<std::string> title) {
    userLocationTitle_ = title;
    if (userLocation_) userLocation_->setTitle(std::move(title));
}

std::optional<std::string> NVMMapViewInternal::userLocationTitle() const {
    return userLocation_ ? userLocation_->title() : userLocationTitle_;
}

void NVMMapViewInternal::setUserLocationSubtitle(std::optional<std::string> subtitle) {
    userLocationSubtitle_ = subtitle;
    if (userLocation_) userLocation_->setSubtitle(std::move(subtitle));
}

std::optional<std::string> NVMMapViewInternal::userLocationSubtitle() const {
    return userLocation_ ? userLocation_->subtitle() : userLocationSubtitle_;
}

std::vector<std::shared_ptr<NVMUserLocation>> NVMMapViewInternal::historyLocations() const {
    std::lock_guard<std::mutex> lock(historyLock_);
    return historyLocations_;
}

void NVMMapViewInternal::setHistoryLocations(std::vector<std::shared_ptr<NVMUserLocation>> list) {
    std::lock_guard<std::mutex> lock(historyLock_);
    historyLocations_ = std::move(list);
}

ui::Point NVMMapViewInternal::userLocationCenterOnMapView() const {
    const ui::Rect b = bounds();
    return {b.width * userLocationCenterPoint_.x, b.height * userLocationCenterPoint_.y};
}

void NVMMapViewInternal::zoomToUserLocationAtLevel(int level, bool animated,
                                                   std::function<void(bool)> completion) {
    if (!userLocation_) return;
    setCenterCoordinateLevelAnchor(userLocationMapPoint(), level, true,
                                   userLocationCenterOnMapView(), animated ? kAnimatedSeconds : 0,
                                   std::move(completion));
}

double NVMMapViewInternal::userDirection() const {
    if (!userLocation_) return 0;
    const auto& fix = userLocation_->location();
    const bool useCourse =
        locationMoving_ || (userTrackingMode_ == 2 && useLocationCourseAsDirection_);
    // A fix without a measured course (a standing car's) keeps the last measured one: -1 is no
    // direction, and turning to it would swing the map against each matched fix that has one.
    if (useCourse && fix) {
        if (fix->course >= 0) return fix->course;
        if (lastCourse_) return *lastCourse_;
    }
    const auto& h = userLocation_->heading();
    return h ? NVMHeadingDirection(*h) : 0;
}

// Tracking.

void NVMMapViewInternal::setUserTrackingMode(int mode, bool animated) {
    setUserTrackingMode(mode, false, animated);
}

void NVMMapViewInternal::setUserTrackingMode(int mode, bool keepRotation, bool animated) {
    if (!userLocation_) {
        // Waits for the first fix, which applies it.
        const int old = userTrackingMode_;
        userTrackingMode_ = 0;
        userTrackingModeToSet_ = mode;
        animateUserTracking_ = animated;
        if (old != 0) {
            for (auto& [token, fn] : std::map(trackingModeObservers_)) fn(old, 0);
            if (auto d = delegate()) d->mapViewDidChangeUserTrackingMode(*this, 0);
        }
        return;
    }
    const int old = userTrackingMode_;
    if (mode == old) return;
    if (old == 2 && !keepRotation) setMapViewAngle(0, animated);
    userTrackingMode_ = mode;
    userTrackingModeToSet_ = 0;
    animateUserTracking_ = animated;
    for (auto& [token, fn] : std::map(trackingModeObservers_)) fn(old, mode);
    updateUserLocationView();
    switch (mode) {
        case 0:
            internal_->setEnableZoomCenter(false);
            break;
        case 1:
            internal_->setEnableZoomCenter(true);
            internal_->setZoomCenter(userLocationCenterOnMapView());
            followUserLocation(animated, old != 2);
            if (old == 2) setMapViewAngle(0, animated);
            break;
        case 2: {
            internal_->setEnableZoomCenter(true);
            internal_->setZoomCenter(userLocationCenterOnMapView());
            applyDistanceFilter();
            std::weak_ptr<bool> alive = alive_;
            setCenterCoordinateLevelAnchor(userLocationMapPoint(), level(), false,
                                           userLocationCenterOnMapView(), 0, [this, alive](bool) {
                                               if (alive.lock() && userLocation_)
                                                   setMapViewAngle(-userDirection(), true);
                                           });
            break;
        }
        default:
            break;
    }
    if (auto d = delegate()) d->mapViewDidChangeUserTrackingMode(*this, mode);
}

uint64_t NVMMapViewInternal::observeUserTrackingMode(std::function<void(int, int)> fn) {
    trackingModeObservers_.emplace(nextTrackingModeObserver_, std::move(fn));
    return nextTrackingModeObserver_++;
}

void NVMMapViewInternal::unobserveUserTrackingMode(uint64_t token) {
    trackingModeObservers_.erase(token);
}

void NVMMapViewInternal::followUserLocation(bool animated, bool zoom) {
    if (!userLocation_ || inBackground()) return;
    if (!zoom && followsUserLocationAlready(false)) return;
    const NVMMapPoint p = userLocationMapPoint();
    const int c = level();
    int target = c;
    if (zoom) {
        const double a = userLocation_->locationAccuracy();
        const int fit = levelForMapSize({a, a}, {});
        if (c < levelForFollowingUserLocation) {
            target = std::min<int>(levelForFollowingUserLocation, fit);
        } else if (c < fit) {
            target = c;
        } else {
            // The accuracy square centred on the user.
            const NVMMapRect square{{p.x - a, p.y - a}, {2 * a, 2 * a}};
            target = NVMMapRectContainsRect(visiableMapRect(), square) ? c : fit;
        }
    }
    setCenterCoordinateLevelAnchor(p, target, target != c, userLocationCenterOnMapView(),
                                   animated ? kAnimatedSeconds : 0);
}

bool NVMMapViewInternal::followsUserLocationAlready(bool withHeading) {
    if (isAnimating()) return false;
    const ui::Point at = convertMapPointToPoint(userLocationMapPoint(), this);
    const ui::Point want = userLocationCenterOnMapView();
    if (std::hypot(at.x - want.x, at.y - want.y) >= kUnseenShiftPoints) return false;
    return !withHeading ||
           std::fabs(std::remainder(mapViewAngle() + userDirection(), 360.0)) < kUnseenTurnDegrees;
}

void NVMMapViewInternal::followUserLocationWithHeading() {
    if (!userLocation_ || inBackground() || followsUserLocationAlready(true)) return;
    setCenterCoordinateLevelAnchor(userLocationMapPoint(), level(), false,
                                   userLocationCenterOnMapView(), kAnimatedSeconds);
    setMapViewAngle(-userDirection(), true);
}

void NVMMapViewInternal::applyMapViewHeading() {
    if (userTrackingMode_ == 2 && userLocation_) setMapViewAngle(-userDirection(), true);
}

void NVMMapViewInternal::applyDistanceFilter() {
    if (!locationManager_) return;
    double filter;
    if (locationDistanceFilter_ >= 0 && disableDistanceFilterAdjustion_)
        filter = locationDistanceFilter_;
    else if (userTrackingMode_ == 2)
        filter = kHeadingDistanceFilterMetres;
    else
        // The marker then moves by visible steps of about two points.
        filter = std::round(2 * internal_->pyramid()->pointGeoWidthInLevel(level()));
    locationManager_->setDistanceFilter(filter);
}

void NVMMapViewInternal::updateUserLocationView() {
    if (!userLocation_ || inBackground()) return;
    NQEGpsView* gps = internal_->gpsView();
    gps->setPointViewVisable(true);
    gps->setCircleRediosGeo(userLocation_->locationAccuracy());
    if (userTrackingMode_ == 2) {
        gps->setDirection(mapViewAngle());
        if (!gps->directionView()) {
            auto path = QMMapSDKResources::pathForImageWithName("map_direction");
            if (path) gps->setDirectionView(gfx::Image::fromFile(*path));
        }
        gps->setDirectionViewVisable(true);
    } else {
        gps->setDirection(-userDirection());
        gps->setDirectionViewVisable(false);
    }
    const NVMMapPoint to = userLocationMapPoint();
    const NQEMapPoint from = gps->mapPoint();
    if (from.x == to.x && from.y == to.y) return;
    const ui::Rect b = bounds();
    const ui::Point a = convertMapPointToPoint({from.x, from.y}, this);
    const ui::Point z = convertMapPointToPoint(to, this);
    const bool onScreen = from.x != 0 && from.y != 0 && b.contains(a) && b.contains(z);
    if (onScreen && std::hypot(z.x - a.x, z.y - a.y) >= kUnseenShiftPoints)
        gps->moveTo({to.x, to.y}, true, kAnimatedSeconds);
    else
        gps->setMapPoint({to.x, to.y});
}

// Location manager delegate.

void NVMMapViewInternal::locationManagerUpdateWithLatestLocation(const loc::Location& fix) {
    if (!userLocation_) {
        userLocation_ = std::make_shared<NVMUserLocation>();
        if (userLocationTitle_) userLocation_->setTitle(userLocationTitle_);
        if (userLocationSubtitle_) userLocation_->setSubtitle(userLocationSubtitle_);
        std::weak_ptr<bool> alive = alive_;
        userLocation_->addObserver(this, [this, alive](NVMAnnotation&, const std::string& key) {
            if (alive.lock()) userLocationDidChange(key);
        });
    }
    userLocation_->setLocation(fix);
    if (!userLocation_->heading())
        if (auto h = loc::LocationManager::heading()) userLocation_->setHeading(*h);
    {
        std::lock_guard<std::mutex> lock(historyLock_);
        auto list = historyLocations_;
        if (list.size() >= kHistoryLength) list.erase(list.begin());
        list.push_back(userLocation_->copy());
        historyLocations_ = std::move(list);
    }
    const auto d = delegate();
    const bool follow =
        !d || d->mapViewWillUpdateUserLocation(*this, *userLocation_).value_or(true);
    if (follow) {
        if (userTrackingModeToSet_ != 0) {
            setUserTrackingMode(userTrackingModeToSet_, animateUserTracking_);
        } else {
            updateUserLocationView();
            if (userTrackingMode_ == 1) followUserLocation(true, false);
        }
        if (userTrackingMode_ == 2) followUserLocationWithHeading();
    }
    if (auto dd = delegate()) dd->mapViewDidUpdateUserLocation(*this, *userLocation_);
    if (checkMovingTimer_) return;
    const double s = fix.speed;
    double after = 0;
    if (locationMoving_ && s < kMovingSpeedMetresPerSecond)
        after = kCheckStopMovingSeconds;
    else if (!locationMoving_ && s >= kMovingSpeedMetresPerSecond)
        after = kCheckStartMovingSeconds;
    if (after == 0) return;
    std::weak_ptr<bool> alive = alive_;
    checkMovingTimer_ = ns::Timer::scheduled(after, false, [this, alive] {
        if (alive.lock()) checkLocationMovingStatus();
    });
}

void NVMMapViewInternal::checkLocationMovingStatus() {
    const auto& fix = userLocation_ ? userLocation_->location() : std::nullopt;
    locationMoving_ = fix && fix->speed >= kMovingSpeedMetresPerSecond;
    checkMovingTimer_.reset();
}

void NVMMapViewInternal::userLocationDidChange(const std::string& key) {
    if (key != "location" && key != "heading") return;
    if (const auto& fix = userLocation_->location(); fix && fix->course >= 0)
        lastCourse_ = fix->course;
    updateUserLocationView();
    if (userTrackingMode_ == 2)
        followUserLocationWithHeading();
    else if (userTrackingMode_ == 1 && key == "location")
        followUserLocation(true, false);
}

void NVMMapViewInternal::locationManagerDidUpdateHeading(const loc::Heading& heading) {
    if (!userLocation_ || heading.headingAccuracy < 0) return;
    userLocation_->setHeading(heading);
    if (userTrackingMode_ == 2) followUserLocationWithHeading();
    if (auto d = delegate()) d->mapViewDidUpdateUserHeading(*this, NVMHeadingDirection(heading));
}

void NVMMapViewInternal::locationManagerDidFailWithError(const ns::Error& error) {
    const bool transient = error.code == loc::kErrorUnknown || error.code == loc::kErrorNetwork;
    if (transient && net::Reachability::internet().status() != net::kNotReachable) return;
    if (auto d = delegate()) d->mapViewDidFailToLocateUserWithError(*this, error);
    if (error.code == loc::kErrorDenied || error.code == loc::kErrorNetwork) {
        cleanUserLocation();
        setUserTrackingMode(0, true);
    }
}

void NVMMapViewInternal::locationManagerDidChangeAuthorizationStatus(int status) {
    if (status == loc::kDenied) {
        cleanUserLocation();
        setUserTrackingMode(0, true);
    } else if (status == loc::kAuthorized) {
        startLocationUpdatesIfShown();
    }
    if (auto d = delegate()) d->mapViewDidChangeLocationServiceAuthorizationStatus(*this, status);
}

bool NVMMapViewInternal::locationManagerShouldDisplayHeadingCalibration() {
    // At most once per interval, and not in the first interval after updates start: a compass
    // right after start-up is still settling and the panel would only be in the way.
    const double now = ns::Clock::now();
    if (!locationUpdateStartDate_ || now - *locationUpdateStartDate_ < kCalibrationIntervalSeconds)
        return false;
    if (calibarationShownTime_ > 0 && now - calibarationShownTime_ < kCalibrationIntervalSeconds)
        return false;
    const auto d = delegate();
    const bool show = d && d->mapViewShouldDisplayHeadingCalibration(*this).value_or(false);
    if (show) calibarationShownTime_ = now;
    return show;
}

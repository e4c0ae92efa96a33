// Taps, gestures and engine events of the map view, told to its delegate and the process.
#include <cmath>

#include "mapsdk/NVMAnnotationContainerView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

constexpr double kVisibleMapRectChangeIntervalSeconds = 1.0;
// How long after a tap on the location marker a label pick is taken as that tap's.
constexpr double kTapEchoSeconds = 0.5;

// The long press works together with the annotation views' own recognisers: those sit on direct
// children of the engine view (the annotation container and what it holds is reached through it).
class LongPressDelegate : public ui::GestureRecognizerDelegate {
  public:
    explicit LongPressDelegate(ui::View* engineView) : engineView_(engineView) {}
    bool shouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                       ui::GestureRecognizer& other) override {
        return other.view() && other.view()->superview() == engineView_;
    }

  private:
    ui::View* engineView_;
};

NVMAnnotationView* asAnnotationView(const std::shared_ptr<ui::View>& v) {
    return dynamic_cast<NVMAnnotationView*>(v.get());
}

}  // namespace

void NVMMapViewInternal::installLongPressDelegate() {
    longPressDelegate_ = std::make_shared<LongPressDelegate>(internal_.get());
    longPress_->setDelegate(longPressDelegate_);
}

void NVMMapViewInternal::setLongPressDuration(double seconds) {
    longPress_->minimumPressDuration = seconds;
}

double NVMMapViewInternal::longPressDuration() const {
    return longPress_->minimumPressDuration;
}

void NVMMapViewInternal::fireDelegateWithType(unsigned type, NVMMapPoint p) {
    if (!(enabledTapTypes_ & type)) return;
    if (auto d = delegate()) d->mapViewDidDetectTapWithType(*this, type, p);
}

bool NVMMapViewInternal::tapsEngineDrawnAnnotation(ui::Point p) {
    for (const auto& a :
         annotationViews().value_or(std::vector<std::shared_ptr<QMAnnotationView>>{})) {
        const auto at = a->mapPoint();
        if (!at) continue;
        const ui::Point centre = convertMapPointToPoint(*at, internal_.get());
        const ui::Point anchor = a->anchor();
        const ui::Size size = a->size();
        if (ui::Rect{centre.x - anchor.x, centre.y - anchor.y, size.width, size.height}.contains(p))
            return true;
    }
    return false;
}

void NVMMapViewInternal::clickedAt(ui::Point p) {
    if (longPress_->state() != ui::GestureState::kPossible) return;
    if (canTapOnAnnotations) {
        const ui::Point inContainer =
            annotationContainerView_->convertPointFrom(p, internal_.get());
        const auto& views = annotationContainerView_->subviews();
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            NVMAnnotationView* a = asAnnotationView(*it);
            if (a && a->enabled && a->frame().contains(inContainer)) {
                annotationContainerView_->selectAnnotationView(a, true);
                return;
            }
        }
    }
    // The engine hits its own markers on another thread, and its selection may come before this
    // tap: a tap on one of them leaves the callout to that selection.
    if (dismissCalloutAfterTap && !(canTapOnAnnotations && tapsEngineDrawnAnnotation(p)))
        dismissCallout();
    fireDelegateWithType(kQMMapTapTypeSingle, convertPointToMapPoint(p, internal_.get()));
}

void NVMMapViewInternal::mutiTimeClickAt(ui::Point p, int clickCount) {
    if (clickCount == 2)
        fireDelegateWithType(kQMMapTapTypeDouble, convertPointToMapPoint(p, internal_.get()));
}

void NVMMapViewInternal::mutiFingerClickAt(ui::Point p, int fingerCount) {
    if (fingerCount == 2)
        fireDelegateWithType(kQMMapTapTypeTwoFinger, convertPointToMapPoint(p, internal_.get()));
}

void NVMMapViewInternal::dragInitAt(ui::Point p, int fingerCount) {
    auto d = delegate();
    if (d) d->mapViewTouchBeginAtPoint(*this, p);
    setUserTrackingMode(0, true, true);
    d = delegate();
    if (!d) return;
    if (fingerCount == 2) d->mapViewWillBeginZooming(*this);
    if (fingerCount == 1) d->mapViewWillBeginDragging(*this);
}

void NVMMapViewInternal::dragOver(int fingerCount) {
    auto d = delegate();
    if (!d) return;
    if (fingerCount == 2) d->mapViewDidEndZooming(*this);
    if (fingerCount == 1) d->mapViewDidEndDragging(*this);
}

std::optional<bool> NVMMapViewInternal::shouldReceiveTouch(const ui::Touch&) {
    // Touches on an open callout being pressed must not move the map.
    const auto shown = viewForAnnotation(calloutShownAnnotation());
    return !(shown && shown->calloutView() && shown->calloutView()->isHighlighted());
}

void NVMMapViewInternal::didTapOnCompass() {
    if (userTrackingMode() == 2)
        setUserTrackingMode(1, false, true);
    else
        setMapViewAngle(0, true);
    if (auto d = delegate()) d->mapViewDidTapOnCompass(*this);
}

// Camera and viewport.

void NVMMapViewInternal::viewportChangeBegin() {
    levelWhenViewportBeginChange_ = level();
    if (auto d = delegate()) d->mapViewWillBeginChangeVisibleMapRect(*this);
}

void NVMMapViewInternal::viewportChangeEnd() {
    if (level() != levelWhenViewportBeginChange_) applyDistanceFilter();
    annotationContainerView_->mapDidComeToRest();
    if (auto d = delegate()) d->mapViewDidEndChangeVisibleMapRect(*this);
}

void NVMMapViewInternal::locationDidChangedToX(double, double) {
    visibleMapRectDidChange();
}

void NVMMapViewInternal::rotationXDidChangedTo(double) {
    visibleMapRectDidChange();
}

void NVMMapViewInternal::locationDidChangedToZ(double) {
    visibleMapRectDidChange();
    setupScaleView();
}

void NVMMapViewInternal::rotationZDidChangedTo(double degrees) {
    visibleMapRectDidChange();
    setupCompassView();
    if (userTrackingMode() == 2) internal_->gpsView()->setDirection(degrees);
}

void NVMMapViewInternal::visibleMapRectDidChange() {
    layoutAnnotationsForCamera();
    for (auto& [token, fn] : std::map(visibleMapRectObservers_)) fn();
    const double now = ns::Clock::now();
    const double since = now - lastVisibleMapRectChangeTime_;
    if (since > kVisibleMapRectChangeIntervalSeconds) {
        lastVisibleMapRectChangeTime_ = now;
        if (auto d = delegate()) d->mapViewDidChangeVisiableMapRect(*this);
        return;
    }
    // Inside the window: one trailing report when it closes, so the camera's last position of a
    // gesture is always reported.
    if (visibleMapRectChangePending_) return;
    visibleMapRectChangePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    dispatch::mainQueue().after(kVisibleMapRectChangeIntervalSeconds - since, [this, alive] {
        if (!alive.lock()) return;
        visibleMapRectChangePending_ = false;
        lastVisibleMapRectChangeTime_ = ns::Clock::now();
        if (auto d = delegate()) d->mapViewDidChangeVisiableMapRect(*this);
    });
}

// Engine map events.

void NVMMapViewInternal::mapPointDidClickAt(NQEMapPoint ground) {
    // The location marker was tapped: the user location shows its callout.
    if (!userLocation_) return;
    // The marker answers a finger anywhere in a wide square around the car; a place's marker
    // drawn under the finger there is what was aimed at. The engine reports that marker's tap
    // on another thread, before or after this one, and its callout alone opens.
    if (canTapOnAnnotations &&
        tapsEngineDrawnAnnotation(convertMapPointToPoint({ground.x, ground.y}, internal_.get())))
        return;
    userLocationTappedAt_ = ns::Clock::now();
    selectUserLocationAnnotationView();
}

void NVMMapViewInternal::poiDidClickedAt(NQEMapPoint p, const std::string& name,
                                         const std::string& layerCode, const std::string& geoUrl,
                                         const std::string& uuid) {
    auto d = delegate();
    if (!d) return;
    // A label under the location marker (a district's name at overview zoom) answers the same
    // tap: the marker drawn above it keeps it.
    if (userLocationTappedAt_ && ns::Clock::now() - *userLocationTappedAt_ < kTapEchoSeconds)
        return;
    NVMMapPoiAnnotation poi(NVMCoordinateForMapPoint({p.x, p.y}), name);
    poi.layerCode = layerCode;
    poi.geoURL = geoUrl;
    poi.UUID = uuid;
    d->mapViewDidTapOnPoi(*this, poi);
}

void NVMMapViewInternal::trafficDidRefresh(int64_t timeMs) {
    ns::Dictionary info(Json::objectValue);
    // In double precision: a float of seconds since 1970 is off by up to a minute.
    info[kQMMapViewRefreshTrafficDate] = double(timeMs) / 1000.0;
    ns::NotificationCenter::defaultCenter().post(kQMMapViewWillRefreshTraffic, this,
                                                 std::move(info));
}

void NVMMapViewInternal::tileInScreenDidRendered(int64_t) {
    ns::NotificationCenter::defaultCenter().post(kQMMapViewNotificationDidFinishRender, this);
}

uint64_t NVMMapViewInternal::observeVisibleMapRect(std::function<void()> fn) {
    visibleMapRectObservers_.emplace(nextVisibleMapRectObserver_, std::move(fn));
    return nextVisibleMapRectObserver_++;
}

void NVMMapViewInternal::unobserveVisibleMapRect(uint64_t token) {
    visibleMapRectObservers_.erase(token);
}

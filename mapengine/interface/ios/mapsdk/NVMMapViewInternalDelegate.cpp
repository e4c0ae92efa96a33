// Taps, gestures and engine events of the map view, told to its delegate and the process.
#include <cmath>

#include "mapengine/interface/ios/mapengine/NQEGpsView.h"
#include "mapengine/interface/ios/mapengine/NQEMapView.h"
#include "mapengine/interface/ios/mapsdk/NVMAnnotationView.h"
#include "mapengine/interface/ios/mapsdk/NVMMapPoiAnnotation.h"
#include "mapengine/interface/ios/mapsdk/NVMMapViewInternal.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"

namespace {

constexpr double kVisibleMapRectChangeIntervalSeconds = 1.0;
constexpr double kLongPressAllowableMovement = 5;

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

void NVMMapViewInternal::setUpLongPress() {
    std::weak_ptr<bool> alive = alive_;
    longPressGR_ =
        std::make_shared<ui::LongPressGestureRecognizer>([this, alive](ui::GestureRecognizer& r) {
            if (alive.lock()) longPressGestureRecognized(r);
        });
    longPressGR_->minimumPressDuration = 0.5;
    longPressGR_->allowableMovement = kLongPressAllowableMovement;
    longPressGR_->cancelsTouchesInView = false;
    longPressDelegate_ = std::make_shared<LongPressDelegate>(internal_.get());
    longPressGR_->setDelegate(longPressDelegate_);
    addGestureRecognizer(longPressGR_);
}

void NVMMapViewInternal::setLongPressDuration(double seconds) {
    longPressGR_->minimumPressDuration = seconds;
}

double NVMMapViewInternal::longPressDuration() const {
    return longPressGR_->minimumPressDuration;
}

void NVMMapViewInternal::fireDelegateWithType(unsigned type, NVMMapPoint p) {
    if (!(enabledTapTypes_ & type)) return;
    if (auto d = delegate()) d->mapViewDidDetectTapWithType(*this, type, p);
}

NVMAnnotationView* NVMMapViewInternal::calloutShownAnnotationView() const {
    for (const auto& v : annotationContainerView_->subviews())
        if (NVMAnnotationView* a = asAnnotationView(v); a && a->isSelected() && a->calloutView())
            return a;
    return nullptr;
}

void NVMMapViewInternal::clickedAt(ui::Point p) {
    if (longPressGR_->state() != ui::GestureState::kPossible) return;
    if (canTapOnAnnotations) {
        const ui::Point inContainer =
            annotationContainerView_->convertPointFrom(p, internal_.get());
        const auto& views = annotationContainerView_->subviews();
        for (auto it = views.rbegin(); it != views.rend(); ++it) {
            NVMAnnotationView* a = asAnnotationView(*it);
            if (a && a->enabled && a->frame().contains(inContainer)) {
                selectAnnotationViewInContainer(a);
                return;
            }
        }
    }
    if (dismissCalloutAfterTap)
        if (NVMAnnotationView* shown = calloutShownAnnotationView())
            shown->setSelected(false, true);
    fireDelegateWithType(kQMMapTapTypeSingle, convertPointToMapPoint(p, internal_.get()));
}

void NVMMapViewInternal::selectAnnotationViewInContainer(NVMAnnotationView* view) {
    if (NVMAnnotationView* shown = calloutShownAnnotationView(); shown && shown != view)
        shown->setSelected(false, true);
    view->setSelected(true, true);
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
    NVMAnnotationView* shown = calloutShownAnnotationView();
    return !(shown && shown->calloutView() && shown->calloutView()->isHighlighted());
}

void NVMMapViewInternal::longPressGestureRecognized(ui::GestureRecognizer& r) {
    using ui::GestureState;
    GestureState state = r.state();
    if (state == GestureState::kPossible) {
        if (draggingAnnotation_) draggingAnnotation_->setDragState(0, false);
        state = GestureState::kBegan;
    }
    switch (state) {
        case GestureState::kBegan: {
            if (NVMAnnotationView* shown = calloutShownAnnotationView()) {
                const ui::Point inView = r.locationIn(shown);
                if (shown->calloutView()->frame().contains(inView)) {
                    // Disabling cancels the press; it is enabled again when it reports so.
                    r.setEnabled(false);
                    return;
                }
            }
            draggingAnnotation_ = nullptr;
            const ui::Point inContainer = r.locationIn(annotationContainerView_.get());
            for (const auto& v : annotationContainerView_->subviews()) {
                NVMAnnotationView* a = asAnnotationView(v);
                if (!a || !a->isUserInteractionEnabled() || !a->draggable ||
                    !a->frame().contains(inContainer))
                    continue;
                annotationContainerView_->bringSubviewToFront(a);
                a->setDragState(1, true);
                draggingAnnotation_ = a;
                internal_->setEnableScroll(false);
                return;
            }
            fireDelegateWithType(kQMMapTapTypeLongPress,
                                 convertPointToMapPoint(r.locationIn(this), this));
            return;
        }
        case GestureState::kChanged:
            if (draggingAnnotation_ && draggingAnnotation_->dragState() == 2) {
                const NVMMapPoint at = convertPointToMapPoint(r.locationIn(this), this);
                if (const auto& model = draggingAnnotation_->annotation())
                    model->setCoordinate(NVMCoordinateForMapPoint(at));
                draggingAnnotation_->setDragState(2, true);
            }
            return;
        case GestureState::kEnded:
            if (draggingAnnotation_) draggingAnnotation_->setDragState(4, true);
            draggingAnnotation_ = nullptr;
            internal_->setEnableScroll(true);
            return;
        case GestureState::kCancelled:
            if (draggingAnnotation_) draggingAnnotation_->setDragState(3, true);
            draggingAnnotation_ = nullptr;
            internal_->setEnableScroll(true);
            r.setEnabled(true);
            return;
        default:
            return;
    }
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
    if (!annotationContainerView_->subviews().empty()) annotationContainerView_->setNeedsLayout();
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

void NVMMapViewInternal::poiDidClickedAt(NQEMapPoint p, const std::string& name,
                                         const std::string& layerCode, const std::string& geoUrl,
                                         const std::string& uuid) {
    auto d = delegate();
    if (!d) return;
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

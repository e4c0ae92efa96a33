// The route screen as the shared map's delegate: taps and the long press, the user-location
// messages, zooming and dragging, engine POI taps, and the traffic, locate, speed-camera and
// zoom buttons.
#include "Common/Log/WebLogger.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Shell/ZuvoAnnotationStyles.h"
#include "app/Shell/ZuvoPreference.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/gfx/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Error.h"

namespace {

constexpr unsigned kTapSingle = 1, kTapLongPress = 8;
constexpr double kButtonToastSeconds = 1.5;

}  // namespace

void ZVRouteViewController::mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type,
                                                        NVMMapPoint p) {
    restartTimers();
    if (type == kTapLongPress) return onLongPress(p);
    if (type == kTapSingle) onSingleTap();
}

void ZVRouteViewController::onLongPress(NVMMapPoint p) {
    if (mapNavType_ >= kModePickFavourite || !mapView_) return;
    getLongPressNameCondition()->setNeedWaitForLongPressName(true);
    auto pin = ZuvoMakeLongPressPin(
        *mapView_, longPressCallout_, p, this,
        std::dynamic_pointer_cast<QMPositionCalloutAnnotationViewDelegate>(shared_from_this()));
    mapView_->addAnnotationView(pin);
    longPressCallout_ = pin;
}

void ZVRouteViewController::onSingleTap() {
    showControlView();
    logWithPage(pageForMode(), {{"action", "5"}}, 301);
    std::weak_ptr<ZVRouteViewController> weak = self();
    if (routeShareShown())
        shareViewController().removeShareViewAnimated(true, [weak] {
            if (auto s = weak.lock()) s->summaryBackAfterShare();
        });
    if (driveInfoViewController_) {
        if (auto* panel = routeMoveView();
            panel && panel->frame().height > panel->minHeight() + 0.001) {
            const double former = panel->frame().height;
            driveInfoViewController_->shrinkToMinHeightAnimated(true);
            dragEndedWithHeightDelta(panel->minHeight() - former);
        }
    }
    if (sharedView_ && sharedView_->superview() == view().get()) {
        auto panel = std::move(sharedView_);
        panel->scrollDownFromView(*view(), [weak] {
            if (auto s = weak.lock()) s->afterSharedViewDown();
        });
    }
    if (mapNavType_ == kModeChoosing && poiMoveView_ && poiMoveView_->superview()) {
        poiMoveView_->moveDownInView(*view(), poiMoveView_->minHeight(), true, {});
        keepZoomColumnClear();
    }
}

bool ZVRouteViewController::takeDownPanel() {
    const bool calloutShare =
        sharedView_ && sharedView_->superview() == view().get() && sharedView_->isOnScreen();
    if (!slided() && !calloutShare && !routeShareShown()) return false;
    onSingleTap();
    return true;
}

// The route summary comes back where a share panel was, unless the trip summary is up. The
// bar went when the details panel was dragged up to its share button; the panel is back at
// its summary height, so the bar is too.
void ZVRouteViewController::summaryBackAfterShare() {
    onSwipDown();
    if (!routeInfo_ || (summarizeView_ && summarizeView_->superview())) return;
    const auto params = panelParams();
    driveInfoViewController().showSummaryViewWithRoute(routeInfo_, &params, view().get(), true);
    startRefreshRouteTimer();
}

void ZVRouteViewController::afterSharedViewDown() {
    if (mapView_) mapView_->dismissCalloutAfterTap = true;
    if (mapNavType_ == kModeRoutes) summaryBackAfterShare();
    if (mapNavType_ == kModeChoosing && poiMoveView_) {
        poiMoveView_->moveUpInView(*view(), nullptr, true, {});
        keepZoomColumnClear();
    }
}

// A WeChat share leaves its panel below the screen once answered; it goes as a tap on the
// map would take it.
void ZVRouteViewController::ZVSharedViewDidGoDown(ZVSharedView& panel) {
    if (shareViewController_ && shareViewController_->shareRouteView().get() == &panel) {
        shareViewController_->removeShareViewAnimated(false);
        return summaryBackAfterShare();
    }
    if (sharedView_.get() != &panel) return;
    sharedView_->removeFromSuperview();
    sharedView_.reset();
    afterSharedViewDown();
}

void ZVRouteViewController::mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int) {
    configLocateButton();
}
void ZVRouteViewController::mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) {
    configLocateButton();
}
void ZVRouteViewController::mapViewWillStartLocatingUser(NVMMapViewInternal&) {
    configLocateButton();
}

void ZVRouteViewController::mapViewDidFailToLocateUserWithError(NVMMapViewInternal&,
                                                                const ns::Error& error) {
    if (error.code == 0 || error.code == 2)
        ZVToastView::showToast("无法定位你的当前位置，请稍后再试", 1.0, {0, 0});
    // A spinner would promise a fix that is not coming.
    configLocateButton(true);
}

void ZVRouteViewController::mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) {
    if (!mapView_ || !mapView_->userLocation()) return;
    const NVMMapPoint c = mapView_->centerCoordinate();
    const NVMMapPoint u = mapView_->userLocation()->locationMapPoint();
    if (!Coord(c.x, c.y).isEqual(std::make_shared<Coord>(u.x, u.y).get())) slideInLocateView();
}

void ZVRouteViewController::mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal&) {
    updateScaleButtons();
}

void ZVRouteViewController::mapViewWillBeginDragging(NVMMapViewInternal&) {
    stopTimer();
}

void ZVRouteViewController::mapViewDidEndDragging(NVMMapViewInternal&) {
    dragMap_ = true;
    startTimer();
    startRefreshRouteTimer();
    if (poiMoveView_) poiMoveView_->setHaveLocate(false);
}

void ZVRouteViewController::mapViewWillBeginZooming(NVMMapViewInternal&) {
    stopTimer();
    removeRefreshRouteTimer();
}

void ZVRouteViewController::mapViewDidEndZooming(NVMMapViewInternal&) {
    startTimer();
    startRefreshRouteTimer();
    updateScaleButtons();
}

void ZVRouteViewController::mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation& poi) {
    if (mapNavType_ > kModeRoutes || !mapView_) return;
    auto copy = std::make_shared<NVMMapPoiAnnotation>(poi.coordinate(), poi.title().value_or(""));
    copy->UUID = poi.UUID;
    copy->layerCode = poi.layerCode;
    copy->geoURL = poi.geoURL;
    mapView_->addAnnotation(copy);
}

void ZVRouteViewController::mapViewDidTapOnCompass(NVMMapViewInternal&) {
    WebLogger::ZuvoLogger().sendMapLogWithEvent(301, 20);
}

// ---- buttons ----

void ZVRouteViewController::onTrafficButtonTouched(bool selected) {
    restartTimers();
    auto& prefs = ZuvoPreference::sharedInstance();
    if (mapView_) mapView_->setShowsTraffic(selected);
    prefs.setShowTrafficState(selected);
    if (selected) {
        const bool online = net::Reachability::internet().status() != net::kNotReachable;
        ZVToastView::showToast(online ? "路况已开启" : "网络不给力哦", kButtonToastSeconds, {0, 0});
        logWithPage(mapNavType_ == kModeRoutes ? "11" : "16", {{"action", "16"}}, 301);
    } else {
        ZVToastView::showToast("路况已关闭", kButtonToastSeconds, {0, 0});
        logWithPage(mapNavType_ == kModeRoutes ? "11" : nullptr, {{"action", "17"}}, 301);
    }
}

void ZVRouteViewController::onLocateButtonTouched() {
    restartTimers();
    if (poiMoveView_) poiMoveView_->setHaveLocate(false);
    const auto& env = ZVRouteScreenEnvironment::current();
    if (env.locationServicesEnabled && !env.locationServicesEnabled())
        return showLocationServicesAlert();
    if (!env.canLocateUserPosition || !env.canLocateUserPosition()) {
        toast("无法定位你的当前位置，请稍后再试", 3.0);
        return;
    }
    if (!mapView_) return;
    switch (mapView_->userTrackingMode()) {
        case 2:
            logWithPage(pageForMode(), {{"action", "11"}}, 301);
            mapView_->setUserTrackingMode(1, true);
            break;
        case 1:
            logWithPage(pageForMode(), {{"action", "12"}}, 301);
            mapView_->setUserTrackingMode(2, true);
            break;
        case 0:
            logWithPage(pageForMode(), {{"action", "18"}}, 301);
            mapView_->setUserTrackingMode(1, true);
            break;
        default:
            break;
    }
}

void ZVRouteViewController::onCameraButtonTouched() {
    restartTimers();
    auto& prefs = ZuvoPreference::sharedInstance();
    const bool on = !prefs.showCamera();
    prefs.setShowCamera(on);
    sendEventLog(on ? 1402 : 1403);
    ZVToastView::showToast(on ? "摄像头提醒已开启" : "摄像头提醒已关闭", kButtonToastSeconds,
                           {0, 0});
}

// ---- zoom ----

// One limit for both ways, read once the zoom has settled: the level right after an animated
// zoom is still the old one.
void ZVRouteViewController::updateScaleButtons() {
    if (!mapView_) return;
    const int level = mapView_->level();
    setScaleButtonsEnabled(level<kMaxZoomLevel, level> kMinZoomLevel);
}

void ZVRouteViewController::scaleUpMap() {
    if (mapView_ && mapView_->level() < kMaxZoomLevel) mapView_->zoomIn();
    restartTimers();
    if (mapNavType_ <= kModeRoutes) logWithPage(pageForMode(), {{"action", "9"}}, 301);
}

void ZVRouteViewController::scaleDownMap() {
    if (mapView_ && mapView_->level() > kMinZoomLevel) mapView_->zoomOut();
    restartTimers();
    if (mapNavType_ <= kModeRoutes) logWithPage(pageForMode(), {{"action", "10"}}, 301);
}

#include "mapengine/map/view/MapController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "mapengine/map/view/MapClock.h"
#include "mapengine/map/view/MapGesture.h"
#include "mapengine/map/view/MapView.h"
#include "mapengine/utility/core/System.h"
#include "mapengine/utility/utils/Logger.h"

namespace mapengine {

namespace {

constexpr const char* kTag = "RizozuVovController";
constexpr double kFlingPower = 2.8;

std::string tail(const Point& target, const Point& anchor, bool smooth, int64_t time) {
    return target.toString() + " anchor:" + anchor.toString() + " smooth:" + (smooth ? "1" : "0") +
           " time:" + std::to_string(time);
}

std::string tail(double value, bool smooth, int64_t time) {
    return std::to_string(value) + " smooth:" + (smooth ? "1" : "0") +
           " time:" + std::to_string(time);
}

}  // namespace

double MapController::getMoveRate(double t) {
    return (std::sin((t - 0.5) * M_PI) + 1) / 2;
}

Camera* MapController::camera() const {
    return mapView->getCamera();
}

Point MapController::groundUnder(const Point& anchor) const {
    Point g = camera()->rayGroundInternal(anchor);
    g.z = 0;
    return g;
}

void MapController::debugLog(const std::string& text) const {
    if (!MapView::isDebug()) return;
    zedor::utils::logger::info(kTag, text);
}

void MapController::shiftBy(const Point& delta) {
    // A shift that is not a number (the anchor already over its target, a ray that misses the
    // ground) would only be refused by the camera; keep it out.
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y)) return;
    const Point eye = camera()->getLocationInternal();
    camera()->setLocationXYInternal(eye.x + delta.x, eye.y + delta.y);
}

void MapController::stepTowards(const Point& target, const Point& anchor, double remaining) {
    const Point g = groundUnder(anchor);
    const double d = g.distanceTo(target);
    if (!(d > 0) || !std::isfinite(d)) return;
    shiftBy((target - g) * ((d - remaining) / d));
}

bool MapController::flyTo(const Point& target, const Point& anchor, bool smooth, int64_t time) {
    // Unlike a move, a fly request is not logged, not even when refused.
    if (dragging || (occupy && isAnimating())) return false;
    stopMoving();
    Point t = target;
    mapView->mercatorToEngine(t);
    return flyToInternal(t, anchor, smooth, time, true);
}

bool MapController::moveTo(const Point& target, const Point& anchor, bool smooth, int64_t time) {
    if (MapView::isDebug()) {
        debugLog("moveTo { target=" + tail(target, anchor, smooth, time));
        debugLog(zedor::core::System::currentCallStack());
    }
    if (dragging) {
        debugLog("moveTo failed due to gesture ommit { target=" +
                 tail(target, anchor, smooth, time));
        return false;
    }
    if (occupy && isAnimating()) {
        debugLog("moveTo failed due to occupy animating { target=" +
                 tail(target, anchor, smooth, time));
        return false;
    }
    stopFlying();
    Point t = target;
    mapView->mercatorToEngine(t);
    return moveToInternal(t, anchor, smooth, time, true);
}

bool MapController::moveToInternal(const Point& target, const Point& anchor, bool smooth,
                                   int64_t time, bool finish) {
    debugLog("moveToInternal { target=" + tail(target, anchor, smooth, time));
    stopFlying();
    moveAnchor = anchor;
    moveTarget = Point(target.x, target.y, 0);
    moveDuration = double(time);
    startGlide(moveTarget, moveAnchor, smooth, finish, moveDistance, moveStart);
    return true;
}

bool MapController::flyToInternal(const Point& target, const Point& anchor, bool smooth,
                                  int64_t time, bool finish) {
    flingAnchor = anchor;
    flingTarget = Point(target.x, target.y, 0);
    flingDuration = double(time);
    startGlide(flingTarget, flingAnchor, smooth, finish, flingDistance, flingStart);
    return true;
}

void MapController::startGlide(const Point& target, const Point& anchor, bool smooth, bool finish,
                               double& distance, int64_t& start) {
    const Point g = groundUnder(anchor);
    if (smooth) {
        distance = g.distanceTo(target);
        start = MapClock::currentTimeMillis();
        mapView->notifyDraw();
        beforeAnimation();
    } else {
        start = 0;
        shiftBy(target - g);
        beforeAnimation();
        if (finish) afterAnimation();
    }
}

bool MapController::zoomTo(double level, bool smooth, int64_t time) {
    if (MapView::isDebug()) {
        debugLog("zoomTo { targetLayer=" + tail(level, smooth, time));
        debugLog(zedor::core::System::currentCallStack());
    }
    if (dragging || isFlying()) {
        debugLog("zoomTo faile due to gesture omit { targetLayer=" + tail(level, smooth, time));
        return false;
    }
    if (occupy && isAnimating()) {
        debugLog("zoomTo faile due to occupy animating { targetLayer=" + tail(level, smooth, time));
        return false;
    }
    return zoomToInternal(level, smooth, time, true);
}

bool MapController::zoomToInternal(double level, bool smooth, int64_t time, bool finish) {
    debugLog("zoomToInternal{ targetLayer=" + tail(level, smooth, time));
    Camera* c = camera();
    if (std::isnan(level) || level < c->getZoomMin() || level > c->getZoomMax()) return false;
    const double lo = c->getSuitableHeight(c->getZoomMax()), hi = c->getSuitableHeight(0);
    zoomToDistance = std::clamp(c->getSuitableHeight(level), lo, hi);
    zoomDuration = double(time);
    if (smooth) {
        zoomFromDistance = c->getDistanceToScreenCenter();
        zoomStart = MapClock::currentTimeMillis();
        mapView->notifyDraw();
        beforeAnimation();
    } else {
        zoomStart = 0;
        c->setDistanceToScreenCenter(zoomToDistance);
        beforeAnimation();
        if (finish) afterAnimation();
    }
    return true;
}

bool MapController::zoomIn(bool smooth, int64_t time) {
    if (dragging || (occupy && isAnimating())) return false;
    return zoomInInternal(smooth, time, true);
}

bool MapController::zoomOut(bool smooth, int64_t time) {
    if (dragging || (occupy && isAnimating())) return false;
    return zoomOutInternal(smooth, time, true);
}

bool MapController::zoomInInternal(bool smooth, int64_t time, bool finish) {
    const double level =
        std::min(std::round(camera()->getCurrentLayer() + 1), camera()->getZoomMax());
    return zoomToInternal(level, smooth, time, finish);
}

bool MapController::zoomOutInternal(bool smooth, int64_t time, bool finish) {
    const double level = std::max(std::round(camera()->getCurrentLayer() - 1), 0.0);
    return zoomToInternal(level, smooth, time, finish);
}

bool MapController::rotateXTo(double tilt, bool smooth, int64_t time) {
    if (MapView::isDebug()) {
        debugLog("rotateXTo { targetX=" + tail(tilt, smooth, time));
        debugLog(zedor::core::System::currentCallStack());
    }
    if (dragging) {
        debugLog("rotateXTo failed due to gesture ommit { targetX=" + tail(tilt, smooth, time));
        return false;
    }
    if (occupy && isAnimating()) {
        debugLog("rotateXTo failed due to occupy ommit { targetX=" + tail(tilt, smooth, time));
        return false;
    }
    return rotateXToInternal(tilt, smooth, time, true);
}

bool MapController::rotateXToInternal(double tilt, bool smooth, int64_t time, bool finish) {
    rotateXFrom = camera()->getRotateX();
    rotateXTarget = tilt;
    rotateXDuration = double(time);
    if (smooth) {
        rotateXStart = MapClock::currentTimeMillis();
        mapView->notifyDraw();
        beforeAnimation();
    } else {
        rotateXStart = 0;
        tiltAboutCentre(tilt);
        beforeAnimation();
        if (finish) afterAnimation();
    }
    return true;
}

bool MapController::rotateZTo(double heading, bool smooth, bool nearest, int64_t time) {
    if (MapView::isDebug()) {
        debugLog("rotateZTo { targetZ=" + tail(heading, smooth, time));
        debugLog(zedor::core::System::currentCallStack());
    }
    if (occupy && isAnimating()) {
        debugLog("rotateZTo failed due to occupy ommit { targetZ=" + tail(heading, smooth, time));
        return false;
    }
    stopFlying();
    return rotateZToInternal(heading, smooth, nearest, time, true);
}

bool MapController::rotateZToInternal(double heading, bool smooth, bool nearest, int64_t time,
                                      bool finish) {
    rotateZFrom = camera()->getRotateZ();
    rotateZDuration = double(time);
    if (smooth) {
        if (nearest) {
            double delta = heading - rotateZFrom;
            delta -= 360 * std::floor(delta / 360);
            if (delta > 180) delta -= 360;
            rotateZTarget = rotateZFrom + delta;
        } else {
            rotateZTarget = heading;
        }
        rotateZStart = MapClock::currentTimeMillis();
        mapView->notifyDraw();
        beforeAnimation();
    } else {
        rotateZStart = 0;
        rotateZTarget = heading;
        camera()->setRotateZ(heading);
        beforeAnimation();
        if (finish) afterAnimation();
    }
    return true;
}

void MapController::stopAnimation() {
    if (MapView::isDebug()) {
        debugLog("stopAnnimation");
        zedor::core::System::printCallStack();
    }
    stopMoving();
    stopZooming();
    stopFlying();
    stopRotatingX();
    stopRotatingZ();
}

void MapController::update(int64_t now) {
    bool running = updateRotatingXIfNeeded(now);
    running = updateRotatingZIfNeeded(now) || running;
    running = updateZoomingIfNeeded(now) || running;
    running = updateFlingIfNeeded(now) || running;
    running = updateMovingIfNeeded(now) || running;
    if (!running && !mapView->getGesture()->isTouching()) afterAnimation();
}

bool MapController::stepScalar(int64_t now, int64_t& start, double duration, double from, double to,
                               void (MapController::*set)(double)) {
    const double elapsed = double(now - start);
    if (elapsed < duration) {
        (this->*set)(from + getMoveRate(elapsed / duration) * (to - from));
        mapView->notifyDraw();
        return true;
    }
    if (start <= 0) return false;
    (this->*set)(to);
    start = 0;
    return false;
}

bool MapController::updateRotatingXIfNeeded(int64_t now) {
    return stepScalar(now, rotateXStart, rotateXDuration, rotateXFrom, rotateXTarget,
                      &MapController::tiltAboutCentre);
}

bool MapController::updateRotatingZIfNeeded(int64_t now) {
    return stepScalar(now, rotateZStart, rotateZDuration, rotateZFrom, rotateZTarget,
                      &MapController::setHeading);
}

bool MapController::updateZoomingIfNeeded(int64_t now) {
    return stepScalar(now, zoomStart, zoomDuration, zoomFromDistance, zoomToDistance,
                      &MapController::setDistance);
}

void MapController::tiltAboutCentre(double tilt) {
    // The eye turns about the ground at the screen centre and keeps its distance to it: with
    // only the angle changed the view would drift and zoom out by 1 / cos(tilt), away from the
    // level the tile search works from.
    Camera* c = camera();
    const double distance = c->getDistanceToScreenCenter();
    const Point centre = groundUnder(c->getScreenCenterPixel());
    c->setRotateX(tilt);
    c->setDistanceToScreenCenter(distance);
    shiftBy(centre - groundUnder(c->getScreenCenterPixel()));
}

void MapController::setHeading(double heading) {
    camera()->setRotateZ(heading);
}

void MapController::setDistance(double distance) {
    camera()->setDistanceToScreenCenter(distance);
}

bool MapController::updateMovingIfNeeded(int64_t now) {
    const double elapsed = double(now - moveStart);
    if (elapsed < moveDuration) {
        const double rate = getMoveRate(elapsed / moveDuration);
        stepTowards(moveTarget, moveAnchor, moveDistance * (1 - rate));
        mapView->notifyDraw();
        return true;
    }
    if (moveStart <= 0) return false;
    moveToInternal(moveTarget, moveAnchor, false, 260, true);
    moveStart = 0;
    return false;
}

bool MapController::updateFlingIfNeeded(int64_t now) {
    const double elapsed = double(now - flingStart);
    if (elapsed < flingDuration) {
        const double r = std::pow((flingDuration - elapsed) / flingDuration, kFlingPower);
        stepTowards(flingTarget, flingAnchor, flingDistance * r);
        mapView->notifyDraw();
        return true;
    }
    if (flingStart <= 0) return false;
    flyToInternal(flingTarget, flingAnchor, false, 400, true);
    flingStart = 0;
    return false;
}

void MapController::beforeAnimation() {
    if (animationBegun) return;
    animationBegun = true;
    if (zedor::core::AutoPtr<MapControllerListener> l = listener; l != nullptr)
        l->onAnimationBegin();
}

void MapController::afterAnimation() {
    if (isAnimating()) return;
    occupy = false;
    if (!animationBegun) return;
    animationBegun = false;
    if (zedor::core::AutoPtr<MapControllerListener> l = listener; l != nullptr) l->onAnimationEnd();
}

}  // namespace mapengine

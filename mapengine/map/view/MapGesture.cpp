#include "mapengine/map/view/MapGesture.h"

#include <cmath>
#include <string>

#include "mapengine/map/view/MapView.h"
#include "mapengine/utility/utils/Logger.h"

namespace mapengine {

using zedor::core::AutoPtr;

namespace {
constexpr const char* kTag = "MapGesture";
constexpr double kFlingGlideMs = 800;
constexpr int64_t kTapZoomMs = 260;
}  // namespace

void DragEvent::run(zedor::core::Thread*) {
    if (gesture != nullptr) gesture->Gesture::onDrag(fingers, x, y, scale, rotate, towards);
}

int32_t MapGesture::now32() {
    return int32_t(uint32_t(uint64_t(MapClock::currentTimeMillis()) & 0xFFFFFFFFu));
}

bool MapGesture::onDragInit(int n, int x, int y) {
    const Camera copy(*mapView->getCamera());
    if (n == 1) {
        dragStartTime = now32();
        dragStartCenterGround = copy.rayGroundCenterInternal();
        dragStartZoom = copy.getZoom();
        dragStartPixel = Point(x, y, 0);
    } else {
        singleFingerScaleBlocked = true;
    }
    MapController* controller = mapView->getController();
    controller->dragging = true;
    controller->stopAnimation();
    if (!Gesture::onDragInit(n, x, y)) {
        dragAnchorGround = copy.rayGroundInternal(x, y);
        dragAnchorGround.z = 0;
        dragStartDistance = copy.getDistanceToScreenCenter();
        tiltDecided = tiltRefused = headingMode = false;
    }
    return false;
}

bool MapGesture::onDrag(int n, int x, int y, double scale, double rotate, Towards towards) {
    AutoPtr<zedor::core::Runnable> task(new DragEvent(this, n, x, y, scale, rotate, towards));
    mapView->dispatchEvent(this, task);
    if (Gesture::onDrag(n, x, y, scale, rotate, towards)) return false;
    if (checkAndSingleFingerScale(n, x, y)) return false;
    if (checkAndRotateXOfCamera(n, x, y, scale, rotate, towards)) return false;
    Camera* camera = mapView->getCamera();
    if (enableZoom) camera->setDistanceToScreenCenter(dragStartDistance / scale);
    const double a = rotate * 180.0 / M_PI;
    if (!headingMode && std::abs(a) > headingThreshold) {
        headingMode = true;
        headingStart = camera->getRotateZ();
        headingAngleStart = a;
    }
    if (headingMode && enableRotateZ) camera->setRotateZ(a + headingStart - headingAngleStart);
    if (enableScroll)
        mapView->getController()->flyToInternal(dragAnchorGround, Point(x, y, 0), false, 0, false);
    return false;
}

bool MapGesture::checkAndSingleFingerScale(int, int, int y) {
    if (singleFingerScaleBlocked) return false;
    if (!singleFingerScale) {
        if (lastDragDuration >= 1 && lastDragDuration <= 100 &&
            int32_t(uint32_t(dragStartTime) - uint32_t(lastDragStartTime)) <= 600) {
            singleFingerScale = true;
            singleFingerScaleBlocked = false;
            tiltRefused = true;
        } else {
            singleFingerScale = false;
            singleFingerScaleBlocked = true;
            return false;
        }
    }
    Camera* camera = mapView->getCamera();
    const int width = camera->getWidthByPixel(), height = camera->getHeightByPixel();
    // A view less than five pixels high has no step: leave the zoom alone.
    const int step = height / 5;
    if (step > 0) {
        const double level = dragStartZoom + (dragStartPixel.y - y) / double(step);
        mapView->getController()->zoomToInternal(level, false, 0, false);
    }
    mapView->getController()->flyToInternal(dragStartCenterGround, Point(width / 2, height / 2, 0),
                                            false, 0, false);
    return true;
}

bool MapGesture::checkAndRotateXOfCamera(int n, int x, int y, double, double, Towards towards) {
    if (!enableRotateX || tiltRefused) return false;
    Camera* camera = mapView->getCamera();
    if (!tiltDecided) {
        if (towards == TOWARDS_DISAGREE) {
            tiltRefused = true;
            return false;
        }
        if (towards == TOWARDS_NONE) return false;
        tiltDecided = true;
        if (n != 2) {
            tiltRefused = true;
            return false;
        }
        tiltStartRotateX = camera->getRotateX();
        tiltCenterGround = camera->getScreenCenterCoordinateInternal();
        tiltCenterGround.z = 0;
        tiltStartPixel = Point(x, y, 0);
    }
    const double t = tiltStartRotateX +
                     camera->getRotateXMax() * (y - tiltStartPixel.y) / (camera->getScaleY() * 256);
    const double present = camera->getRotateX();
    if (present >= t || t < rotateXMax) camera->setRotateX(t);
    camera->setDistanceToScreenCenter(dragStartDistance);
    mapView->getController()->moveToInternal(tiltCenterGround, camera->getScreenCenterPixel(),
                                             false, 260, true);
    return true;
}

bool MapGesture::onDragOver(int n) {
    MapController* controller = mapView->getController();
    controller->dragging = false;
    if (!controller->isAnimating() && isConfirmNotSingleClick()) mapView->notifyMapStilled();
    if (!Gesture::onDragOver(n)) mapView->notifyDragOver();
    if (n == 1) {
        lastDragDuration = int32_t(uint32_t(now32()) - uint32_t(dragStartTime));
        lastDragStartTime = dragStartTime;
        if (!multiFinger) singleFingerScale = singleFingerScaleBlocked = false;
        if (doubleTapZoomed) {
            singleFingerScaleBlocked = true;
            doubleTapZoomed = false;
        }
    }
    return false;
}

bool MapGesture::onFling(double vx, double vy) {
    if (Gesture::onFling(vx, vy) || !enableScroll || singleFingerScale) return false;
    const double s = std::sqrt(vx * vx + vy * vy);
    if (!(s > 0)) return false;
    const Camera copy(*mapView->getCamera());
    const double g = copy.getPixelGeoLength();
    const Point c = copy.getScreenCenterPixel();
    const double k = std::sqrt(s * s / 0.000008 / (s * s));
    const Point p(c.x - k * vx, c.y - k * vy, 0);
    const double d = p.distanceTo(c);
    Point gc = copy.rayGroundInternal(c), gp = copy.rayGroundInternal(p);
    gc.z = gp.z = 0;
    const double len = gp.distanceTo(gc);
    if (!(len > 0) || !std::isfinite(len)) return false;
    const Point target = gc + (gp - gc) * (g * d / len);
    mapView->getController()->flyToInternal(target, c, true, int64_t(kFlingGlideMs), true);
    return false;
}

bool MapGesture::onMutiTimeClick(int x, int y, int count) {
    if (MapView::isDebug())
        zedor::utils::logger::info(kTag, "onMutiTimeClick=> x:" + std::to_string(x) + " y:" +
                                             std::to_string(y) + " count:" + std::to_string(count));
    if (!Gesture::onMutiTimeClick(x, y, count) && enableZoom) {
        const Point anchor = enableZoomCenter ? getZoomCenter() : Point(x, y, 0);
        Point g = mapView->getCamera()->rayGroundInternal(anchor);
        g.z = 0;
        mapView->getController()->zoomInInternal(true, kTapZoomMs, true);
        mapView->getController()->moveToInternal(g, anchor, true, kTapZoomMs, true);
    }
    if (!singleFingerScale) doubleTapZoomed = true;
    return false;
}

bool MapGesture::onMutiFingerClick(int x, int y, int count) {
    if (MapView::isDebug())
        zedor::utils::logger::info(kTag, "onMutiFingerClick=> x:" + std::to_string(x) + " y:" +
                                             std::to_string(y) + " count:" + std::to_string(count));
    if (!Gesture::onMutiFingerClick(x, y, count) && enableZoom) {
        const Point anchor = enableZoomCenter ? getZoomCenter() : Point(x, y, 0);
        Point g = mapView->getCamera()->rayGroundInternal(anchor);
        g.z = 0;
        mapView->getController()->zoomOutInternal(true, kTapZoomMs, true);
        mapView->getController()->moveToInternal(g, anchor, true, kTapZoomMs, true);
    }
    if (!singleFingerScale) doubleTapZoomed = true;
    return false;
}

bool MapGesture::onClick(int x, int y) {
    if (MapView::isDebug())
        zedor::utils::logger::info(kTag,
                                   "onClick=> x:" + std::to_string(x) + " y:" + std::to_string(y));
    // The tap is told before the label under it is looked for: the label's report comes from
    // the refresh thread, and told first, the tap that follows it would close the callout the
    // label just opened.
    const bool taken = Gesture::onClick(x, y);
    mapView->trigerClick(x, y);
    return taken;
}

}  // namespace mapengine

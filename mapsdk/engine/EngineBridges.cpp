#include "mapsdk/engine/EngineBridges.h"

#include <algorithm>

#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEMapView.h"
#include "mapsdk/engine/NQEThreadUtil.h"

using zedor::core::AutoPtr;

namespace {

// Runs `fn(listener)` on the main thread if the listener is still there then; the closure keeps
// `self` alive until it ran.
template <typename Bridge, typename Listener, typename Fn>
void deliver(Bridge* self, std::weak_ptr<Listener> Bridge::*field, Fn fn) {
    AutoPtr<Bridge> keep(self);
    NQEThreadUtil::runOnUIThread([keep, field, fn]() {
        if (auto l = (keep.getPointer()->*field).lock()) fn(*l, *keep.getPointer());
    });
}

double scaleOf(const std::weak_ptr<NQEMapView>& host) {
    auto h = host.lock();
    return h ? h->scale() : 1.0;
}

ui::Point points(const std::weak_ptr<NQEMapView>& host, int x, int y) {
    const double s = scaleOf(host);
    return {double(float(x / s)), double(float(y / s))};
}

}  // namespace

void EngineCameraListener::onLocationXYChanged(double x, double y) {
    deliver(this, &EngineCameraListener::listener,
            [x, y](NQECameraListener& l, EngineCameraListener&) { l.locationDidChangedToX(x, y); });
}

void EngineCameraListener::onLocationZChanged(double z) {
    deliver(this, &EngineCameraListener::listener,
            [z](NQECameraListener& l, EngineCameraListener&) { l.locationDidChangedToZ(z); });
}

void EngineCameraListener::onRotateZChanged(double a) {
    deliver(this, &EngineCameraListener::listener,
            [a](NQECameraListener& l, EngineCameraListener&) { l.rotationZDidChangedTo(a); });
}

void EngineCameraListener::onRotateXChanged(double a) {
    deliver(this, &EngineCameraListener::listener,
            [a](NQECameraListener& l, EngineCameraListener&) { l.rotationXDidChangedTo(a); });
}

void OCUIDrawNotify::notifyDraw() {
    AutoPtr<OCUIDrawNotify> keep(this);
    NQEThreadUtil::runOnUIThread([keep]() {
        if (auto h = keep->host.lock()) h->notifyDraw();
    });
}

void OCMapViewListener::onPOIClick(const framework::Point3D<double>& p,
                                   const zedor::core::String& name,
                                   const zedor::core::String& layerCode,
                                   const zedor::core::String& geoUrl,
                                   const zedor::core::String& uuid) {
    std::string shown = name;
    shown.erase(std::remove(shown.begin(), shown.end(), '|'), shown.end());
    const NQEMapPoint at{p.x, p.y};
    deliver(this, &OCMapViewListener::listener,
            [at, shown, code = std::string(layerCode), url = std::string(geoUrl),
             id = std::string(uuid)](NQEMapViewListener& l, OCMapViewListener&) {
                l.poiDidClickedAt(at, shown, code, url, id);
            });
}

void OCMapViewListener::onTilesInScreenRenderd(long long v) {
    deliver(this, &OCMapViewListener::listener,
            [v](NQEMapViewListener& l, OCMapViewListener&) { l.tileInScreenDidRendered(v); });
}

void OCMapViewListener::onTrafficRefresh(long long v) {
    deliver(this, &OCMapViewListener::listener,
            [v](NQEMapViewListener& l, OCMapViewListener&) { l.trafficDidRefresh(v); });
}

void OCMapControllerListener::onAnimationBegin() {
    deliver(this, &OCMapControllerListener::listener,
            [](NQEMapViewportListener& l, OCMapControllerListener&) { l.viewportChangeBegin(); });
}

void OCMapControllerListener::onAnimationEnd() {
    deliver(this, &OCMapControllerListener::listener,
            [](NQEMapViewportListener& l, OCMapControllerListener&) { l.viewportChangeEnd(); });
}

bool OCGestureListener::onClick(int x, int y) {
    // The ground is read from the engine's camera on this thread, as the engine saw the tap.
    std::shared_ptr<NQEMapView> h = host.lock();
    if (!h) return false;
    const double s = h->scale();
    const NQEMapPoint ground = h->camera()->rayGround({x / s, y / s});
    AutoPtr<OCGestureListener> keep(this);
    // The host travels with the closure, so its last reference is never dropped here.
    NQEThreadUtil::runOnUIThread([keep, h = std::move(h), ground, x, y]() {
        auto l = keep->listener.lock();
        if (!l || !l->implementsClickedAt()) return;
        if (h->tapHitsLocationMarker(ground)) return;
        l->clickedAt(points(keep->host, x, y));
    });
    return false;
}

bool OCGestureListener::onMutiTimeClick(int x, int y, int n) {
    deliver(this, &OCGestureListener::listener,
            [x, y, n](NQEMapViewGestureListener& l, OCGestureListener& b) {
                l.mutiTimeClickAt(points(b.host, x, y), n);
            });
    return false;
}

bool OCGestureListener::onMutiFingerClick(int x, int y, int n) {
    deliver(this, &OCGestureListener::listener,
            [x, y, n](NQEMapViewGestureListener& l, OCGestureListener& b) {
                l.mutiFingerClickAt(points(b.host, x, y), n);
            });
    return false;
}

bool OCGestureListener::onLongClick(int x, int y) {
    deliver(this, &OCGestureListener::listener,
            [x, y](NQEMapViewGestureListener& l, OCGestureListener& b) {
                l.longClickAt(points(b.host, x, y));
            });
    return false;
}

bool OCGestureListener::onDrag(int fingers, int x, int y, double, double, mapengine::Towards) {
    if (dragging) return false;
    dragging = true;
    deliver(this, &OCGestureListener::listener,
            [x, y, fingers](NQEMapViewGestureListener& l, OCGestureListener& b) {
                l.dragInitAt(points(b.host, x, y), fingers);
            });
    return false;
}

bool OCGestureListener::onDragOver(int fingers) {
    if (!dragging) return false;
    dragging = false;
    deliver(this, &OCGestureListener::listener,
            [fingers](NQEMapViewGestureListener& l, OCGestureListener&) { l.dragOver(fingers); });
    return false;
}

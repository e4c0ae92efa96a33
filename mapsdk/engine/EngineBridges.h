#pragma once

// The engine's listener interfaces implemented for the platform side. Each engine call copies
// its arguments into a closure that runs on the main thread and there asks the platform
// listener. A queued closure holds a reference to its bridge, so a bridge the engine has
// already replaced stays alive until its last closure ran; hosts and listeners are not owned
// and are looked up when the closure runs.

#include <memory>

#include "mapengine/map/camera/Camera.h"
#include "mapengine/map/view/Gesture.h"
#include "mapengine/map/view/MapController.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/engine/NQEListeners.h"

class NQEMapView;

class EngineCameraListener : public vodiziva::engine::core::CameraListener {
  public:
    explicit EngineCameraListener(std::weak_ptr<NQECameraListener> l) : listener(std::move(l)) {}
    void onLocationXYChanged(double x, double y) override;
    void onLocationZChanged(double z) override;
    void onRotateZChanged(double degrees) override;
    void onRotateXChanged(double degrees) override;

    std::weak_ptr<NQECameraListener> listener;
};

class OCUIDrawNotify : public vodiziva::engine::core::UIDrawNotify {
  public:
    explicit OCUIDrawNotify(std::weak_ptr<NQEMapView> h) : host(std::move(h)) {}
    void notifyDraw() override;

    std::weak_ptr<NQEMapView> host;
};

class OCMapViewListener : public vodiziva::engine::core::MapViewListener {
  public:
    OCMapViewListener(std::weak_ptr<NQEMapView> h, std::weak_ptr<NQEMapViewListener> l)
        : host(std::move(h)), listener(std::move(l)) {}
    void onPOIClick(const framework::Point3D<double>& p, const zedor::core::String& name,
                    const zedor::core::String& layerCode, const zedor::core::String& geoUrl,
                    const zedor::core::String& uuid) override;
    void onTilesInScreenRenderd(long long timeMs) override;
    void onTrafficRefresh(long long time) override;

    std::weak_ptr<NQEMapView> host;
    std::weak_ptr<NQEMapViewListener> listener;
};

class OCMapControllerListener : public mapengine::MapControllerListener {
  public:
    OCMapControllerListener(std::weak_ptr<NQEMapView> h, std::weak_ptr<NQEMapViewportListener> l)
        : host(std::move(h)), listener(std::move(l)) {}
    void onAnimationBegin() override;
    void onAnimationEnd() override;

    std::weak_ptr<NQEMapView> host;
    std::weak_ptr<NQEMapViewportListener> listener;
};

// Answers "not handled" to everything, so the engine's own gesture reactions always happen.
class OCGestureListener : public mapengine::GestureListener {
  public:
    OCGestureListener(std::weak_ptr<NQEMapView> h, std::weak_ptr<NQEMapViewGestureListener> l)
        : host(std::move(h)), listener(std::move(l)) {}
    bool onClick(int x, int y) override;
    bool onMutiTimeClick(int x, int y, int count) override;
    bool onMutiFingerClick(int x, int y, int count) override;
    bool onLongClick(int x, int y) override;
    bool onDrag(int fingers, int x, int y, double scale, double rotate,
                mapengine::Towards towards) override;
    bool onDragOver(int fingers) override;

    std::weak_ptr<NQEMapView> host;
    std::weak_ptr<NQEMapViewGestureListener> listener;
    // Written on the gesture thread only: one drag start and one drag end per drag.
    bool dragging = false;
};

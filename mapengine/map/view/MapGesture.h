#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "mapengine/map/view/Gesture.h"
#include "mapengine/utility/core/Runnable.h"

namespace mapengine {

class MapView;

// One drag step as a task for the map view's event thread.
class DragEvent : public zedor::core::Runnable {
  public:
    DragEvent(Gesture* g, int n, int px, int py, double s, double r, Towards t)
        : gesture(g), fingers(n), x(px), y(py), scale(s), rotate(r), towards(t) {}
    int cancel() override { return 0; }
    bool isCancel() override { return false; }
    void run(zedor::core::Thread*) override;

    Gesture* gesture;
    int fingers, x, y;
    double scale, rotate;
    Towards towards;
};

// The map view's recogniser: recognised gestures move its live camera, directly or through the
// controller, unless the listener consumed them first.
class MapGesture : public Gesture {
  public:
    using Point = framework::Point3D<double>;

    explicit MapGesture(MapView* owner) : mapView(owner) {}

    bool onFling(double vx, double vy) override;
    bool onClick(int x, int y) override;
    bool onMutiTimeClick(int x, int y, int count) override;
    bool onMutiFingerClick(int x, int y, int count) override;
    bool onDragInit(int fingers, int x, int y) override;
    bool onDrag(int fingers, int x, int y, double scale, double rotate, Towards towards) override;
    bool onDragOver(int fingers) override;

    virtual void setEnableRotateZ(bool v) { enableRotateZ = v; }
    virtual void setEnableRotateX(bool v) { enableRotateX = v; }
    virtual void setEnableScroll(bool v) { enableScroll = v; }
    virtual void setEnableZoom(bool v) { enableZoom = v; }
    virtual void setEnableZoomCenter(bool v) { enableZoomCenter = v; }
    virtual void setZoomCenter(const Point& p) {
        std::lock_guard<std::mutex> g(zoomCenterLock);
        zoomCenter = p;
    }
    virtual void setRotateXMax(double v) { rotateXMax = v; }
    virtual bool isScrollEnabled() const { return enableScroll; }
    virtual bool isZoomEnabled() const { return enableZoom; }
    virtual bool isRotateZEnabled() const { return enableRotateZ; }
    virtual bool isRotateXEnabled() const { return enableRotateX; }
    virtual bool isZoomCenterEnabled() const { return enableZoomCenter; }
    virtual Point getZoomCenter() const {
        std::lock_guard<std::mutex> g(zoomCenterLock);
        return zoomCenter;
    }

    bool checkAndSingleFingerScale(int fingers, int x, int y);
    bool checkAndRotateXOfCamera(int fingers, int x, int y, double scale, double rotate,
                                 Towards towards);

  private:
    static int32_t now32();

    MapView* mapView;
    int32_t lastDragStartTime = 0;
    int32_t dragStartTime = 0;
    int32_t lastDragDuration = 0;
    Point dragStartCenterGround;
    Point dragStartPixel;
    double dragStartZoom = 0;
    bool singleFingerScale = false;
    bool singleFingerScaleBlocked = false;
    bool doubleTapZoomed = false;
    bool tiltDecided = false;
    bool tiltRefused = false;
    bool headingMode = false;
    // Set by the map SDK on the main thread, read by taps on the gesture thread.
    mutable std::mutex zoomCenterLock;
    Point zoomCenter;
    Point dragAnchorGround;
    Point tiltCenterGround;
    Point tiltStartPixel;
    double dragStartDistance = 0;
    double headingStart = 0;
    double tiltStartRotateX = 0;
    double headingAngleStart = 0;
    double headingThreshold = 5.0;
    double rotateXMax = 60.0;
    // Switched by the map SDK on the main thread while gestures run on the gesture thread.
    std::atomic<bool> enableRotateZ{true};
    std::atomic<bool> enableRotateX{true};
    std::atomic<bool> enableScroll{true};
    std::atomic<bool> enableZoom{true};
    std::atomic<bool> enableZoomCenter{false};
};

}  // namespace mapengine

#pragma once

#include <cstdint>

#include "mapengine/map/camera/Camera.h"
#include "mapengine/utility/core/AutoPtr.h"
#include "mapengine/utility/core/AutoRelease.h"

namespace mapengine {

class MapView;

// Told when a burst of camera changes begins and when it has ended.
class MapControllerListener : public zedor::core::AutoRelease {
  public:
    virtual void onAnimationBegin() {}
    virtual void onAnimationEnd() {}
};

// Animates the live camera of one map view: moves (eased), flings (decelerating), zoom, tilt
// and heading, each immediate or over a duration. `update` steps them once per frame. The
// public requests refuse work while the map gestures hold the camera; the gestures use the
// internal forms. Main thread only: no lock.
class MapController : public CameraAnimator {
  public:
    explicit MapController(MapView* owner) : mapView(owner) {}
    virtual ~MapController() = default;
    MapController(const MapController&) = delete;
    MapController& operator=(const MapController&) = delete;

    // Targets are map coordinates, anchors screen pixels.
    virtual bool flyTo(const Point& target, const Point& anchor, bool smooth, int64_t time);
    bool moveTo(const Point& target, const Point& anchor, bool smooth, int64_t time) override;
    bool zoomTo(double level, bool smooth, int64_t time) override;
    bool rotateXTo(double tilt, bool smooth, int64_t time) override;
    bool rotateZTo(double heading, bool smooth, bool nearest, int64_t time) override;
    virtual bool zoomOut(bool smooth, int64_t time);
    virtual bool zoomIn(bool smooth, int64_t time);
    virtual void stopAnimation();
    virtual void stopMoving() { moveStart = 0; }
    virtual void stopZooming() { zoomStart = 0; }
    virtual void stopFlying() { flingStart = 0; }
    virtual void stopRotatingX() { rotateXStart = 0; }
    virtual void stopRotatingZ() { rotateZStart = 0; }
    virtual bool isAnimating() const {
        return isMoving() || isZooming() || isFlying() || isRotatingX() || isRotatingZ();
    }
    virtual bool isMoving() const { return moveStart > 0; }
    virtual bool isZooming() const { return zoomStart > 0; }
    virtual bool isFlying() const { return flingStart > 0; }
    virtual bool isRotatingX() const { return rotateXStart > 0; }
    virtual bool isRotatingZ() const { return rotateZStart > 0; }
    virtual bool isOccupy() const { return occupy; }
    virtual void occupyBefore() { occupy = false; }
    virtual void occupyAfter() { occupy = true; }
    // One frame: every running animation places the camera for `now`.
    virtual void update(int64_t now);

    // Targets in engine coordinates; never refused (but a zoom outside the range).
    bool flyToInternal(const Point& target, const Point& anchor, bool smooth, int64_t time,
                       bool finish);
    bool moveToInternal(const Point& target, const Point& anchor, bool smooth, int64_t time,
                        bool finish);
    bool zoomToInternal(double level, bool smooth, int64_t time, bool finish);
    bool rotateXToInternal(double tilt, bool smooth, int64_t time, bool finish);
    bool rotateZToInternal(double heading, bool smooth, bool nearest, int64_t time, bool finish);
    bool zoomInInternal(bool smooth, int64_t time, bool finish);
    bool zoomOutInternal(bool smooth, int64_t time, bool finish);

    bool updateRotatingXIfNeeded(int64_t now);
    bool updateRotatingZIfNeeded(int64_t now);
    bool updateZoomingIfNeeded(int64_t now);
    bool updateFlingIfNeeded(int64_t now);
    bool updateMovingIfNeeded(int64_t now);
    void beforeAnimation();
    void afterAnimation();

    // Eased progress for a fraction t of the duration: slow at both ends.
    static double getMoveRate(double t);

    bool dragging = false;
    zedor::core::AutoPtr<MapControllerListener> listener;

  private:
    Camera* camera() const;
    Point groundUnder(const Point& anchor) const;
    // Shifts the camera so that the ground under `anchor` lies `remaining` from `target`.
    void stepTowards(const Point& target, const Point& anchor, double remaining);
    void shiftBy(const Point& delta);
    bool stepScalar(int64_t now, int64_t& start, double duration, double from, double to,
                    void (MapController::*set)(double));
    void tiltAboutCentre(double tilt);
    void setHeading(double heading);
    void setDistance(double distance);
    void debugLog(const std::string& text) const;
    // Starts a move or a fly towards `target` under `anchor`: a smooth one is stepped by
    // update() from now on (its `distance` and `start` set), any other jumps there at once and,
    // with `finish`, also ends the animation.
    void startGlide(const Point& target, const Point& anchor, bool smooth, bool finish,
                    double& distance, int64_t& start);

    Point flingAnchor, flingTarget;
    double flingDistance = 0;
    int64_t flingStart = 0;
    double flingDuration = 400;
    Point moveAnchor, moveTarget;
    double moveDistance = 0;
    int64_t moveStart = 0;
    double moveDuration = 260;
    double zoomFromDistance = 0, zoomToDistance = 0;
    int64_t zoomStart = 0;
    double zoomDuration = 260;
    double rotateXFrom = 0, rotateXTarget = 0;
    int64_t rotateXStart = 0;
    double rotateXDuration = 260;
    double rotateZFrom = 0, rotateZTarget = 0;
    int64_t rotateZStart = 0;
    double rotateZDuration = 260;
    bool animationBegun = false;
    MapView* mapView;
    bool occupy = false;
};

}  // namespace mapengine

#pragma once

#include <cstdint>

#include "mapengine/map/camera/Camera.h"

namespace mapengine {

// Moves the live camera. Steps are applied at once; animated moves come with the interaction
// work. Main thread only.
class MapController : public CameraAnimator {
  public:
    explicit MapController(Camera* camera) : camera_(camera) {}

    // Tilts about the screen centre, keeping the eye's distance to it.
    void rotateXTo(double tilt, bool smooth, int64_t time) override;
    void rotateZTo(double heading, bool, bool, int64_t) override { camera_->setRotateZ(heading); }
    // Puts map point `center` under screen pixel `pixel`.
    void moveTo(const Point& center, const Point& pixel, bool smooth, int64_t time) override;
    void zoomTo(double zoom, bool smooth, int64_t time) override;
    void stopAnimation() {}
    bool isAnimating() const { return false; }
    // One frame of the running animations.
    void update(long long) {}

  private:
    Camera* camera_;
};

}  // namespace mapengine

#pragma once

#include <memory>
#include <mutex>

#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"
#include "platform/ns/Geometry.h"

namespace gfx {
class Context;
}

// Converts between map points and an overlay's own pixel space (y downwards).
class NQEOverlayProjection {
  public:
    virtual ~NQEOverlayProjection() = default;
    virtual ns::Point toPixel(NVMMapPoint point) const = 0;
    virtual NVMMapPoint toMapPoint(ns::Point pixel) const = 0;
};

// A platform overlay that the engine draws into its map tiles. Drawn, bounded and hit-tested on
// engine threads while the main thread changes it.
class NQEOverlay {
  public:
    virtual ~NQEOverlay() = default;
    virtual void draw(gfx::Context&, const NVMMapRect&, int) {}
    virtual NVMMapRect bound() const { return {{-21178841, -20605601}, {40771580, 38788916}}; }
    virtual bool checkAndTrigerClick(NVMMapPoint) { return false; }
    void setNeedsDisplay() {}

    std::shared_ptr<NQEOverlayProjection> projection() const {
        std::lock_guard lock(mutex_);
        return projection_;
    }
    void setProjection(std::shared_ptr<NQEOverlayProjection> projection) {
        std::lock_guard lock(mutex_);
        projection_ = std::move(projection);
    }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<NQEOverlayProjection> projection_;
};

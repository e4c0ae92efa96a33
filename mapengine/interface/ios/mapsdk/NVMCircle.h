#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "mapengine/interface/ios/mapsdk/NVMOverlay.h"
#include "mapengine/interface/ios/mapsdk/NVMShape.h"

// A circle of a radius in metres around a centre coordinate. Radius and bounding rectangle are
// plain properties: setting one does not recompute the other.
class NVMCircle : public NVMShape, public NVMOverlay {
  public:
    static std::shared_ptr<NVMCircle> circleWithCenterCoordinate(NVMCoordinate centre,
                                                                 double radiusMeters);
    static std::shared_ptr<NVMCircle> circleWithMapRect(const NVMMapRect& rect);

    NVMCoordinate coordinate() const override { return NVMShape::coordinate(); }
    double radius() const { return radius_; }
    void setRadius(double radius) { radius_ = radius; }
    NVMMapRect boundingMapRect() const override;
    void setBoundingMapRect(const NVMMapRect& rect);

  private:
    NVMCircle() = default;

    std::atomic<double> radius_{0};
    mutable std::mutex mutex_;
    NVMMapRect bounds_;
};

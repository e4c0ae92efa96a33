#pragma once

#include <memory>

#include "mapengine/interface/ios/mapsdk/NVMMultiPoint.h"
#include "mapengine/interface/ios/mapsdk/NVMOverlay.h"

// An open line of map points; its position is the middle of its bounding rectangle.
class NVMPolyline : public NVMMultiPoint, public NVMOverlay {
  public:
    static std::shared_ptr<NVMPolyline> polylineWithPoints(const NVMMapPoint* points, size_t count);
    static std::shared_ptr<NVMPolyline> polylineWithCoordinates(const NVMCoordinate* coords,
                                                                size_t count);

    NVMCoordinate coordinate() const override;
    // The position follows the points; setting it has no effect.
    void setCoordinate(NVMCoordinate) override {}
    NVMMapRect boundingMapRect() const override { return boundingRect(); }

  private:
    using NVMMultiPoint::NVMMultiPoint;
};

// The map point in the middle of a rectangle.
NVMMapPoint NVMMapRectMidPoint(const NVMMapRect& rect);

#pragma once

#include <cstddef>
#include <vector>

#include "mapengine/interface/ios/mapsdk/NVMShape.h"

// A shape of map points that never change after creation, with the bounding rectangle its
// subclass's factory computed.
class NVMMultiPoint : public NVMShape {
  public:
    const NVMMapPoint* points() const { return points_.data(); }
    size_t pointCount() const { return points_.size(); }
    // Writes the coordinates of the points [location, location + length) into `out`; a range
    // that ends past the last point fails an assertion.
    void getCoordinates(NVMCoordinate* out, size_t location, size_t length) const;

  protected:
    NVMMultiPoint(const NVMMapPoint* points, size_t count);
    NVMMapRect boundingRect() const { return boundingRect_; }

  private:
    std::vector<NVMMapPoint> points_;
    NVMMapRect boundingRect_;
};

#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "mapengine/interface/ios/mapsdk/NVMMultiPoint.h"
#include "mapengine/interface/ios/mapsdk/NVMOverlay.h"

// A ring of map points with optional holes (interior polygons).
class NVMPolygon : public NVMMultiPoint, public NVMOverlay {
  public:
    using Interiors = std::vector<std::shared_ptr<NVMPolygon>>;

    static std::shared_ptr<NVMPolygon> polygonWithPoints(const NVMMapPoint* points, size_t count,
                                                         Interiors interiorPolygons = {});
    static std::shared_ptr<NVMPolygon> polygonWithCoordinates(const NVMCoordinate* coords,
                                                              size_t count,
                                                              Interiors interiorPolygons = {});
    // Only whether every hole's box lies inside the polygon's box, despite the name.
    static bool isConvex(const NVMPolygon& polygon);

    Interiors interiorPolygons() const;
    NVMCoordinate coordinate() const override;
    NVMMapRect boundingMapRect() const override { return boundingRect(); }

  private:
    NVMPolygon(const NVMMapPoint* points, size_t count, Interiors interiors);

    mutable std::mutex mutex_;
    Interiors interiors_;
};

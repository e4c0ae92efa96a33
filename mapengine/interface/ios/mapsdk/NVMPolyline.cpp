#include "mapengine/interface/ios/mapsdk/NVMPolyline.h"

#include <vector>

NVMMapPoint NVMMapRectMidPoint(const NVMMapRect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

std::shared_ptr<NVMPolyline> NVMPolyline::polylineWithPoints(const NVMMapPoint* points,
                                                             size_t count) {
    return std::shared_ptr<NVMPolyline>(new NVMPolyline(points, count));
}

std::shared_ptr<NVMPolyline> NVMPolyline::polylineWithCoordinates(const NVMCoordinate* coords,
                                                                  size_t count) {
    std::vector<NVMMapPoint> points(count);
    for (size_t i = 0; i < count; ++i) points[i] = NVMMapPointForCoordinate(coords[i]);
    return polylineWithPoints(points.data(), count);
}

NVMCoordinate NVMPolyline::coordinate() const {
    return NVMCoordinateForMapPoint(NVMMapRectMidPoint(boundingRect()));
}

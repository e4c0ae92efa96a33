#include "mapengine/interface/ios/mapsdk/NVMMultiPoint.h"

#include "mapengine/interface/ios/mapsdk/NVMErrors.h"

NVMMultiPoint::NVMMultiPoint(const NVMMapPoint* points, size_t count)
    : points_(points, points + count), boundingRect_(NVMMapRectWithPoints(points, count)) {}

void NVMMultiPoint::getCoordinates(NVMCoordinate* out, size_t location, size_t length) const {
    if (location > points_.size() || length > points_.size() - location)
        NVMAssertionFailure("Out of range: {" + std::to_string(location) + ", " +
                            std::to_string(length) + "}");
    for (size_t i = 0; i < length; ++i) out[i] = NVMCoordinateForMapPoint(points_[location + i]);
}

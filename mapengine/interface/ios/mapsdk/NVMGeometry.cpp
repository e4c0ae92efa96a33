#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mapengine/map/core/CoordSysConvertor.h"

using vodiziva::engine::core::CoordSysConvertor;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// Near the equator the metres between two points come from an acos close to 1; a hundredth of
// a degree keeps them exact to far below the polynomial's own accuracy.
constexpr double kEquatorProbeDegrees = 0.01;
}  // namespace

const NVMMapRect NVMMapRectNull = {{kInf, kInf}, {kInf, kInf}};

bool NVMMapRectIsNull(const NVMMapRect& rect) {
    return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

NVMMapPoint NVMMapPointForCoordinate(NVMCoordinate coordinate) {
    NVMMapPoint p;
    CoordSysConvertor::LL2Mer(coordinate.longitude, coordinate.latitude, p.x, p.y);
    return p;
}

NVMCoordinate NVMCoordinateForMapPoint(NVMMapPoint point) {
    NVMCoordinate c;
    CoordSysConvertor::Mer2LL(point.x, point.y, c.longitude, c.latitude);
    return c;
}

double NVMMetersBetweenMapPoints(NVMMapPoint a, NVMMapPoint b) {
    return CoordSysConvertor::distanceMer(a.x, a.y, b.x, b.y);
}

double NVMDistanceBetweenPoints(NVMMapPoint a, NVMMapPoint b) {
    return NVMMetersBetweenMapPoints(a, b);
}

double NVMMapPointsPerMeterAtLatitude(double latitude) {
    // The quotient is 0/0 at the equator; its limit there is the ratio just beside it.
    if (std::fabs(latitude) < kEquatorProbeDegrees) latitude = kEquatorProbeDegrees;
    const NVMMapPoint p0 = NVMMapPointForCoordinate({0, 0});
    const NVMMapPoint p1 = NVMMapPointForCoordinate({latitude, 0});
    return std::fabs(p0.y - p1.y) / NVMMetersBetweenMapPoints(p0, p1);
}

NVMZoomScale NVMMapZoomScaleForScale(float scale) {
    return {static_cast<int16_t>(std::floor(std::log2(scale)) + 18.0f), scale};
}

NVMMapRect NVMMapRectIntersection(const NVMMapRect& a, const NVMMapRect& b) {
    const double minX = std::max(a.origin.x, b.origin.x);
    const double minY = std::max(a.origin.y, b.origin.y);
    const double maxX = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double maxY = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    if (!(maxX - minX > 0 && maxY - minY > 0)) return NVMMapRectNull;
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

bool NVMMapRectContainsRect(const NVMMapRect& outer, const NVMMapRect& inner) {
    if (NVMMapRectIsNull(inner)) return true;
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

bool NVMMapRectIntersectsRect(const NVMMapRect& a, const NVMMapRect& b) {
    const NVMMapRect r = NVMMapRectIntersection(a, b);
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y);
}

NVMMapRect NVMMapRectWithPoints(const NVMMapPoint* points, size_t count) {
    const double big = std::numeric_limits<double>::max();
    double minX = big, minY = big, maxX = -big, maxY = -big;
    for (size_t i = 0; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxX = std::max(maxX, points[i].x);
        maxY = std::max(maxY, points[i].y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

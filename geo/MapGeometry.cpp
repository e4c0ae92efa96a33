#include "geo/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geo/Projection.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMetersPerDegreeLatitude = 111110;
constexpr double kEarthRadiusMeters = 6371004;
constexpr double kPi = 3.141592653589793;
// How far from the equator its own ratio is measured: near enough to be the limit, far
// enough that the distance is not lost in rounding.
constexpr double kEquatorProbeDegrees = 0.01;

double right(const NVMMapRect& r) {
    return r.origin.x + r.size.width;
}
double top(const NVMMapRect& r) {
    return r.origin.y + r.size.height;
}

double unitsPerMeterFromEquator(double latitude) {
    const NVMMapPoint p0 = NVMMapPointForCoordinate({0, 0});
    const NVMMapPoint p1 = NVMMapPointForCoordinate({latitude, 0});
    return std::fabs(p0.y - p1.y) / NVMMetersBetweenMapPoints(p0, p1);
}

}  // namespace

const NVMMapRect NVMMapRectNull = {{kInf, kInf}, {kInf, kInf}};

bool NVMMapRectIsNull(const NVMMapRect& r) {
    return std::isinf(r.origin.x) || std::isinf(r.origin.y);
}

NVMMapPoint NVMMapPointForCoordinate(NVMCoordinate c) {
    NVMMapPoint p{kNaN, kNaN};
    geo::project(c.longitude, c.latitude, geo::kLonLatToMap, p.x, p.y);
    return p;
}

NVMCoordinate NVMCoordinateForMapPoint(NVMMapPoint p) {
    NVMCoordinate c{kNaN, kNaN};
    geo::project(p.x, p.y, geo::kMapToLonLat, c.longitude, c.latitude);
    return c;
}

double NVMMetersBetweenMapPoints(NVMMapPoint a, NVMMapPoint b) {
    return geo::distanceMap(a.x, a.y, b.x, b.y);
}

double NVMDistanceBetweenPoints(NVMMapPoint a, NVMMapPoint b) {
    return NVMMetersBetweenMapPoints(a, b);
}

double NVMMapPointsPerMeterAtLatitude(double latitude) {
    // Zero over zero at the equator: the value there is the limit from just north of it.
    if (std::fabs(latitude) < kEquatorProbeDegrees)
        return unitsPerMeterFromEquator(kEquatorProbeDegrees);
    return unitsPerMeterFromEquator(latitude);
}

NVMZoomScale NVMMapZoomScaleForScale(float scale) {
    NVMZoomScale z;
    z.level = int16_t(std::floor(std::log2(scale)) + 18.0f);
    z.scale = scale;
    return z;
}

NVMMapRect NVMMapRectUnion(const NVMMapRect& a, const NVMMapRect& b) {
    NVMMapRect r;
    r.origin = {std::min(a.origin.x, b.origin.x), std::min(a.origin.y, b.origin.y)};
    r.size = {std::max(right(a), right(b)) - r.origin.x, std::max(top(a), top(b)) - r.origin.y};
    return r;
}

NVMMapRect NVMMapRectIntersection(const NVMMapRect& a, const NVMMapRect& b) {
    const double x0 = std::max(a.origin.x, b.origin.x), x1 = std::min(right(a), right(b));
    const double y0 = std::max(a.origin.y, b.origin.y), y1 = std::min(top(a), top(b));
    if (!(x1 - x0 > 0) || !(y1 - y0 > 0)) return NVMMapRectNull;
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool NVMMapRectContainsPoint(const NVMMapRect& r, NVMMapPoint p) {
    return r.origin.x <= p.x && p.x <= right(r) && r.origin.y <= p.y && p.y <= top(r);
}

bool NVMMapRectContainsRect(const NVMMapRect& outer, const NVMMapRect& inner) {
    if (NVMMapRectIsNull(inner)) return true;
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           right(inner) <= right(outer) && top(inner) <= top(outer);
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

NVMCoordinateRegion NVMCoordinateRegionForMapRect(const NVMMapRect& r) {
    const NVMCoordinate low = NVMCoordinateForMapPoint(r.origin);
    const NVMCoordinate high = NVMCoordinateForMapPoint({right(r), top(r)});
    NVMCoordinateRegion region;
    region.center =
        NVMCoordinateForMapPoint({r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
    region.span = {high.latitude - low.latitude, high.longitude - low.longitude};
    return region;
}

NVMMapRect NVMMapRectForCoordinateRegion(const NVMCoordinateRegion& region) {
    // The span is the region's full extent, so each side of the centre gets half of it.
    const double dLat = region.span.latitudeDelta / 2, dLon = region.span.longitudeDelta / 2;
    const NVMCoordinate c = region.center;
    const NVMMapPoint corners[4] = {
        NVMMapPointForCoordinate({c.latitude - dLat, c.longitude - dLon}),
        NVMMapPointForCoordinate({c.latitude - dLat, c.longitude + dLon}),
        NVMMapPointForCoordinate({c.latitude + dLat, c.longitude - dLon}),
        NVMMapPointForCoordinate({c.latitude + dLat, c.longitude + dLon}),
    };
    return NVMMapRectWithPoints(corners, 4);
}

NVMCoordinateRegion NVMCoordinateRegionMakeWithDistance(NVMCoordinate center,
                                                        double latitudinalMeters,
                                                        double longitudinalMeters) {
    NVMCoordinateRegion region;
    region.center = center;
    region.span.latitudeDelta = latitudinalMeters / kMetersPerDegreeLatitude;
    // A degree of longitude shrinks with the cosine of the latitude, taken at the region's
    // middle.
    const double middle = (center.latitude + region.span.latitudeDelta / 2) * kPi / 180;
    const double metersPerDegree = kEarthRadiusMeters * std::cos(middle) * kPi / 180;
    region.span.longitudeDelta = longitudinalMeters / metersPerDegree;
    return region;
}

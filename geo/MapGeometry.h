#pragma once

// The units the screens talk to the map in: map points (the engine's projected plane, about a
// metre per unit at the equator, x east, y north) and latitude/longitude in degrees, with the
// plain functions between them. Pure functions, callable from any thread; the map SDK, the
// application's models and queries share them.

#include <cstddef>
#include <cstdint>

struct NVMMapPoint {
    double x = 0;
    double y = 0;
};

struct NVMMapSize {
    double width = 0;
    double height = 0;
};

// `origin` is the south-west corner.
struct NVMMapRect {
    NVMMapPoint origin;
    NVMMapSize size;
};

struct NVMCoordinate {
    double latitude = 0;
    double longitude = 0;
};

struct NVMCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

struct NVMCoordinateRegion {
    NVMCoordinate center;
    NVMCoordinateSpan span;
};

struct NVMZoomScale {
    int16_t level = 0;
    float scale = 0;
};

// All four fields infinite; a rectangle whose origin is infinite counts as null.
extern const NVMMapRect NVMMapRectNull;
bool NVMMapRectIsNull(const NVMMapRect& r);

// A coordinate or point with a not-a-number part converts to not-a-number.
NVMMapPoint NVMMapPointForCoordinate(NVMCoordinate c);
NVMCoordinate NVMCoordinateForMapPoint(NVMMapPoint p);
double NVMMetersBetweenMapPoints(NVMMapPoint a, NVMMapPoint b);
double NVMDistanceBetweenPoints(NVMMapPoint a, NVMMapPoint b);
// Map units per metre along the meridian between the equator and `latitude`; at the equator
// itself, the equator's own value.
double NVMMapPointsPerMeterAtLatitude(double latitude);
NVMZoomScale NVMMapZoomScaleForScale(float scale);

NVMMapRect NVMMapRectUnion(const NVMMapRect& a, const NVMMapRect& b);
// Rectangles that only touch do not intersect: the result is null.
NVMMapRect NVMMapRectIntersection(const NVMMapRect& a, const NVMMapRect& b);
bool NVMMapRectContainsPoint(const NVMMapRect& r, NVMMapPoint p);
bool NVMMapRectContainsRect(const NVMMapRect& outer, const NVMMapRect& inner);
bool NVMMapRectIntersectsRect(const NVMMapRect& a, const NVMMapRect& b);
NVMMapRect NVMMapRectWithPoints(const NVMMapPoint* points, size_t count);

// Spans are the rectangle's full extent.
NVMCoordinateRegion NVMCoordinateRegionForMapRect(const NVMMapRect& r);
// The rectangle the region covers: half the span on each side of the centre.
NVMMapRect NVMMapRectForCoordinateRegion(const NVMCoordinateRegion& region);
NVMCoordinateRegion NVMCoordinateRegionMakeWithDistance(NVMCoordinate center,
                                                        double latitudinalMeters,
                                                        double longitudinalMeters);

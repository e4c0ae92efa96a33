#pragma once

#include <cstddef>
#include <cstdint>

#include "Common/Model/NVMMapTypes.h"

// Latitude/longitude in degrees, laid out like the platform's location coordinate.
struct NVMCoordinate {
    double latitude = 0;
    double longitude = 0;
};

// What an overlay view is handed per tile: the tile's display level and 2^(level - 18).
struct NVMZoomScale {
    int16_t level = 0;
    float scale = 0;
};

// All four fields infinite; a rectangle counts as null when its origin is infinite.
extern const NVMMapRect NVMMapRectNull;
bool NVMMapRectIsNull(const NVMMapRect& rect);

NVMMapPoint NVMMapPointForCoordinate(NVMCoordinate coordinate);
NVMCoordinate NVMCoordinateForMapPoint(NVMMapPoint point);
double NVMMetersBetweenMapPoints(NVMMapPoint a, NVMMapPoint b);
double NVMDistanceBetweenPoints(NVMMapPoint a, NVMMapPoint b);
// Map units per metre along the meridian from the equator; at the equator itself the limit.
double NVMMapPointsPerMeterAtLatitude(double latitude);
NVMZoomScale NVMMapZoomScaleForScale(float scale);

NVMMapRect NVMMapRectIntersection(const NVMMapRect& a, const NVMMapRect& b);
bool NVMMapRectContainsRect(const NVMMapRect& outer, const NVMMapRect& inner);
bool NVMMapRectIntersectsRect(const NVMMapRect& a, const NVMMapRect& b);
// The bounding box; with no points the origin is the largest double and the size -infinity.
NVMMapRect NVMMapRectWithPoints(const NVMMapPoint* points, size_t count);

#pragma once

// The map SDK's plain point and rectangle in map units (Web-Mercator metres), which the
// application's coordinate and rectangle models convert to and from.

struct NVMMapPoint {
    double x = 0;
    double y = 0;
};

struct NVMMapSize {
    double width = 0;
    double height = 0;
};

// The origin is the minimum corner.
struct NVMMapRect {
    NVMMapPoint origin;
    NVMMapSize size;
};

// Edges count as inside.
inline bool NVMMapRectContainsPoint(const NVMMapRect& rect, const NVMMapPoint& point) {
    return point.x >= rect.origin.x && point.x <= rect.origin.x + rect.size.width &&
           point.y >= rect.origin.y && point.y <= rect.origin.y + rect.size.height;
}

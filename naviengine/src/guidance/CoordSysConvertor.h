#pragma once

// Conversion between the route service's planar map units and longitude/latitude, and ground
// distances and search rectangles derived from it.

#include "geo/Projection.h"

namespace norvi::map::naviengine {

class CoordSysConvertor {
  public:
    enum DirectionType { kLonLatToMap = 0, kMapToLonLat = 1 };

    static constexpr double kEarthRadiusMetres = geo::kEarthRadiusMetres;

    // a is longitude (direction 0) or map x (direction 1); b latitude or map y.
    static void convertCoord(double a, double b, int direction, double& outA, double& outB);
    static double distanceLL(double lon1, double lat1, double lon2, double lat2);
    static double distanceMer(double x1, double y1, double x2, double y2);
    // out: min lon, min lat, max lon, max lat.
    static void getBoundLL(double lon, double lat, double radius, double out[4]);
    // out: min x, min y, max x, max y.
    static void getBoundMer(double x, double y, double radius, double out[4]);
};

}  // namespace norvi::map::naviengine

#include "naviengine/src/guidance/CoordSysConvertor.h"

#include <algorithm>
#include <cmath>

#include "geo/Projection.h"

namespace norvi::map::naviengine {
namespace {

constexpr double kPi = 3.141592653589793;

double toRadians(double deg) {
    return deg / 180.0 * kPi;
}
double toDegrees(double rad) {
    return rad * 180.0 / kPi;
}

}  // namespace

void CoordSysConvertor::convertCoord(double a, double b, int direction, double& outA,
                                     double& outB) {
    geo::project(a, b, direction == kMapToLonLat ? geo::kMapToLonLat : geo::kLonLatToMap, outA,
                 outB);
}

double CoordSysConvertor::distanceLL(double lon1, double lat1, double lon2, double lat2) {
    return geo::distanceLonLat(lon1, lat1, lon2, lat2);
}

double CoordSysConvertor::distanceMer(double x1, double y1, double x2, double y2) {
    double lon1, lat1, lon2, lat2;
    convertCoord(x1, y1, kMapToLonLat, lon1, lat1);
    convertCoord(x2, y2, kMapToLonLat, lon2, lat2);
    return distanceLL(lon1, lat1, lon2, lat2);
}

void CoordSysConvertor::getBoundLL(double lon, double lat, double radius, double out[4]) {
    const double beta = radius / kEarthRadiusMetres;
    const double k = std::trunc(beta);
    const double c = std::cos(beta - k * kPi);
    const double phi = toRadians(lat);
    const double s = std::sin(phi);
    const double co = std::cos(phi);
    const double dLambda = std::acos(std::clamp((c - s * s) / (co * co), -1.0, 1.0));
    out[0] = lon - toDegrees(dLambda);
    out[2] = lon + toDegrees(dLambda);
    const double lo = phi - beta;
    const double hi = phi + beta;
    out[1] = toDegrees(std::min(lo, hi));
    out[3] = toDegrees(std::max(lo, hi));
}

void CoordSysConvertor::getBoundMer(double x, double y, double radius, double out[4]) {
    double lon, lat;
    convertCoord(x, y, kMapToLonLat, lon, lat);
    double ll[4];
    getBoundLL(lon, lat, radius, ll);
    convertCoord(ll[0], ll[1], kLonLatToMap, out[0], out[1]);
    convertCoord(ll[2], ll[3], kLonLatToMap, out[2], out[3]);
}

}  // namespace norvi::map::naviengine

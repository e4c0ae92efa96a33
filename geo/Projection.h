#pragma once

// The one projection between longitude/latitude and the map plane (map units, about a metre
// per unit at the equator): a six-band polynomial fit per direction. The map engine, the
// guidance engine and the application all convert through it, so a point lands in the same
// place whoever converts it. Pure functions, callable from any thread.

namespace geo {

enum ProjectionDirection { kLonLatToMap = 0, kMapToLonLat = 1 };

// Which band a value exactly on a band's edge falls into. The engines take the band above
// (latitude 45 uses the 45 band); the application's own conversions were written with a
// strict comparison and take the band below, and stored map points depend on that.
enum class BandEdge { kUpper, kLower };

// The bands' lower edges (degrees of latitude, then map units of y) and, per band, the ten
// coefficients of the fit.
extern const double kProjectionBand[2][6];
extern const double kProjectionFactor[2][6][10];

inline constexpr double kEarthRadiusMetres = 6370996.81;

// a is longitude (kLonLatToMap) or map x (kMapToLonLat); b latitude or map y. A not-a-number
// input gives not-a-number out.
void project(double a, double b, ProjectionDirection direction, double& outA, double& outB,
             BandEdge edge = BandEdge::kUpper);

// Great-circle metres; exactly 0 for the same point, and the cosine is clamped so that points
// millimetres apart or antipodes never give not-a-number.
double distanceLonLat(double lon1, double lat1, double lon2, double lat2);
// The same between two points in map units.
double distanceMap(double x1, double y1, double x2, double y2, BandEdge edge = BandEdge::kUpper);

}  // namespace geo

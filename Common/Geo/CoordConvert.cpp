#include "Common/Geo/CoordConvert.h"

#include "geo/Projection.h"

// The application picks its band with a strict comparison, so a value exactly on a threshold
// falls to the band below (latitude 45 uses the 30 band); the engines keep the band above.
void ConvertCoord(double a, double b, int mode, double out[2]) {
    geo::project(a, b, mode == 1 ? geo::kMapToLonLat : geo::kLonLatToMap, out[0], out[1],
                 geo::BandEdge::kLower);
}

void LL2Mer(double longitude, double latitude, double out[2]) {
    ConvertCoord(longitude, latitude, 0, out);
}

double DistanceMer(double x1, double y1, double x2, double y2) {
    return geo::distanceMap(x1, y1, x2, y2, geo::BandEdge::kLower);
}

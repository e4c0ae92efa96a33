#include "Common/Geo/CoordConvert.h"

#include <cmath>

#include "mapengine/map/core/CoordSysConvertor.h"

namespace {

using Engine = vodiziva::engine::core::CoordSysConvertor;

// The application picks its band with a strict comparison, so a value exactly on a threshold
// falls to the band below (latitude 45 uses the 30 band); the engine's own conversion keeps
// the band above. Only the tables are shared.
int bandFor(int dir, double magnitude) {
    for (int i = 0; i < 5; ++i) {
        if (Engine::CoordSysConvertor_band[dir][i] < magnitude) return i;
    }
    return 5;
}

}  // namespace

void ConvertCoord(double a, double b, int mode, double out[2]) {
    const int dir = mode == 1 ? 1 : 0;
    const double absA = std::fabs(a), absB = std::fabs(b);
    const double* c = Engine::CoordSysConvertor_factor[dir][bandFor(dir, absB)];
    const double first = c[0] + c[1] * absA;
    const double t = absB / c[9];
    const double t2 = t * t, t3 = t2 * t;
    const double second =
        c[2] + c[3] * t + c[4] * t2 + c[5] * t3 + c[6] * t3 * t + c[7] * t3 * t2 + c[8] * t3 * t3;
    out[0] = a < 0 ? -first : first;
    out[1] = b < 0 ? -second : second;
}

void LL2Mer(double longitude, double latitude, double out[2]) {
    ConvertCoord(longitude, latitude, 0, out);
}

double DistanceMer(double x1, double y1, double x2, double y2) {
    if (x1 == x2 && y1 == y2) return 0;
    double p1[2], p2[2];
    ConvertCoord(x1, y1, 1, p1);
    ConvertCoord(x2, y2, 1, p2);
    // The engine's great circle clamps the cosine into [-1, 1]: points millimetres apart can
    // round just above 1, where acos gives no number.
    return Engine::distanceLL(p1[0], p1[1], p2[0], p2[1]);
}

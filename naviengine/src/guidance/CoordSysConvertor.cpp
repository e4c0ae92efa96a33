#include "naviengine/src/guidance/CoordSysConvertor.h"

#include <algorithm>
#include <cmath>

namespace norvi::map::naviengine {
namespace {

constexpr double kPi = 3.141592653589793;

const double CoordSysConvertor_band[2][6] = {
    {75, 60, 45, 30, 15, 0},
    {12890594.86, 8362377.87, 5591021, 3481989.83, 1678043.12, 0},
};

const double CoordSysConvertor_factor[2][6][10] = {
    {
        {-0.0015702102444, 111320.7020616939, 1704480524535203, -1.033898737604234e+16,
         2.611266785660388e+16, -3.51496691766537e+16, 2.659570071840392e+16,
         -1.072501245418824e+16, 1800819912950474, 82.5},
        {0.0008277824516172526, 111320.7020463578, 647795574.6671607, -4082003173.641316,
         10774905663.51142, -15171875531.51559, 12053065338.62167, -5124939663.577472,
         913311935.9512032, 67.5},
        {0.00337398766765, 111320.7020202162, 4481351.045890365, -23393751.19931662,
         79682215.47186455, -115964993.2797253, 97236711.15602145, -43661946.33752821,
         8477230.501135234, 52.5},
        {0.00220636496208, 111320.7020209128, 51751.86112841131, 3796837.749470245,
         992013.7397791013, -1221952.21711287, 1340652.697009075, -620943.6990984312,
         144416.9293806241, 37.5},
        {-0.0003441963504368392, 111320.7020576856, 278.2353980772752, 2485758.690035394,
         6070.750963243378, 54821.18345352118, 9540.606633304236, -2710.55326746645,
         1405.483844121726, 22.5},
        {-0.0003218135878613132, 111320.7020701615, 0.00369383431289, 823725.6402795718,
         0.46104986909093, 2351.343141331292, 1.58060784298199, 8.77738589078284, 0.37238884252424,
         7.45},
    },
    {
        {1.410526172116255e-08, 8.98305509648872e-06, -1.9939833816331, 200.9824383106796,
         -187.2403703815547, 91.6087516669843, -23.38765649603339, 2.57121317296198,
         -0.03801003308653, 17337981.2},
        {-7.435856389565537e-09, 8.983055097726239e-06, -0.78625201886289, 96.32687599759846,
         -1.85204757529826, -59.36935905485877, 47.40033549296737, -16.50741931063887,
         2.28786674699375, 10260144.86},
        {-3.030883460898826e-08, 8.98305509983578e-06, 0.30071316287616, 59.74293618442277,
         7.357984074871, -25.38371002664745, 13.45380521110908, -3.29883767235584, 0.32710905363475,
         6856817.37},
        {-1.981981304930552e-08, 8.983055099779535e-06, 0.03278182852591, 40.31678527705744,
         0.65659298677277, -4.44255534477492, 0.85341911805263, 0.12923347998204, -0.04625736007561,
         4482777.06},
        {3.09191371068437e-09, 8.983055096812155e-06, 6.995724062e-05, 23.10934304144901,
         -0.00023663490511, -0.6321817810242, -0.00663494467273, 0.03430082397953,
         -0.00466043876332, 2555164.4},
        {2.890871144776878e-09, 8.983055095805407e-06, -3.068298e-08, 7.47137025468032,
         -3.53937994e-06, -0.02145144861037, -1.234426596e-05, 0.00010322952773, -3.23890364e-06,
         826088.5},
    },
};

double toRadians(double deg) {
    return deg / 180.0 * kPi;
}
double toDegrees(double rad) {
    return rad * 180.0 / kPi;
}

}  // namespace

void CoordSysConvertor::convertCoord(double a, double b, int direction, double& outA,
                                     double& outB) {
    const int dir = direction == kMapToLonLat ? 1 : 0;
    const double m = std::fabs(b);
    int band = -1;
    for (int i = 0; i < 6; ++i) {
        if (CoordSysConvertor_band[dir][i] <= m) {
            band = i;
            break;
        }
    }
    if (band < 0) {  // not a number: no band matches
        outA = outB = std::nan("");
        return;
    }
    const double* c = CoordSysConvertor_factor[dir][band];
    outA = c[0] + c[1] * std::fabs(a);
    const double t = m / c[9];
    outB = c[2] + t * (c[3] + t * (c[4] + t * (c[5] + t * (c[6] + t * (c[7] + t * c[8])))));
    if (a < 0) outA = -outA;
    if (b < 0) outB = -outB;
}

double CoordSysConvertor::distanceLL(double lon1, double lat1, double lon2, double lat2) {
    if (lon1 == lon2 && lat1 == lat2) return 0;
    const double p1 = toRadians(lat1);
    const double p2 = toRadians(lat2);
    const double l1 = toRadians(lon1);
    const double l2 = toRadians(lon2);
    double f = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(l2 - l1);
    // Rounding can push the cosine just outside [-1, 1]; clamping keeps antipodes at half the
    // circumference instead of 0 and keeps acos away from NaN.
    f = std::clamp(f, -1.0, 1.0);
    return std::acos(f) * kEarthRadiusMetres;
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

#include "mapengine/map/core/CoordSysConvertor.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "mapengine/utility/core/String.h"

namespace vodiziva::engine::core {

const double CoordSysConvertor::CoordSysConvertor_band[2][6] = {
    {75.0, 60.0, 45.0, 30.0, 15.0, 0.0},
    {12890594.86, 8362377.87, 5591021.0, 3481989.83, 1678043.12, 0.0},
};

const double CoordSysConvertor::CoordSysConvertor_factor[2][6][10] = {
    {
        {-0.0015702102444, 111320.7020616939, 1704480524535203.0, -1.033898737604234e+16,
         2.611266785660388e+16, -3.51496691766537e+16, 2.659570071840392e+16,
         -1.072501245418824e+16, 1800819912950474.0, 82.5},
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

ECityConvertParam::ECityConvertParam()
    : fromECity1{1.88457182215e-06, -2.85780627498e-06, 39.93053546},
      fromECity2{2.41541734285e-06, 3.76520448076e-06, 116.3082551},
      toECityX{268970.0898, 204149.4595, -34484387.13},
      toECityY{-172546.9743, 134625.6881, -8768185.794} {}

void CoordSysConvertor::convertCoord(double x, double y, DirectionType direction, double& outX,
                                     double& outY) {
    if (std::isnan(x) || std::isnan(y)) return;
    const int dir = direction == MER_TO_LL ? 1 : 0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    int row = 5;
    for (int i = 0; i < 6; ++i) {
        if (ay >= CoordSysConvertor_band[dir][i]) {
            row = i;
            break;
        }
    }
    const double* c = CoordSysConvertor_factor[dir][row];
    outX = c[0] + c[1] * ax;
    const double t = ay / c[9];
    outY = c[2] + c[3] * t + c[4] * t * t + c[5] * t * t * t + c[6] * std::pow(t, 4) +
           c[7] * std::pow(t, 5) + c[8] * std::pow(t, 6);
    if (x < 0) outX = -outX;
    if (y < 0) outY = -outY;
}

void CoordSysConvertor::LL2Mer(double longitude, double latitude, double& x, double& y) {
    convertCoord(longitude, latitude, LL_TO_MER, x, y);
}

void CoordSysConvertor::Mer2LL(double x, double y, double& longitude, double& latitude) {
    convertCoord(x, y, MER_TO_LL, longitude, latitude);
}

double CoordSysConvertor::distanceLL(double lon1, double lat1, double lon2, double lat2) {
    if (lon1 == lon2 && lat1 == lat2) return 0;
    const double k = 3.141592653589793 / 180.0;
    const double a1 = lat1 * k, a2 = lat2 * k;
    double c =
        std::sin(a1) * std::sin(a2) + std::cos(a1) * std::cos(a2) * std::cos((lon2 - lon1) * k);
    // Rounding can push c just outside [-1, 1]; clamping keeps antipodal points half the globe
    // apart.
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    return std::acos(c) * 6370996.81;
}

double CoordSysConvertor::distanceMer(double x1, double y1, double x2, double y2) {
    double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
    Mer2LL(x1, y1, lon1, lat1);
    Mer2LL(x2, y2, lon2, lat2);
    return distanceLL(lon1, lat1, lon2, lat2);
}

void CoordSysConvertor::ECity2Mer(const ECityConvertParam& p, double ex, double ey, double& x,
                                  double& y) {
    if (p.mode == 1) {
        x = p.fromECity1.apply(ex, ey);
        y = p.fromECity2.apply(ex, ey);
    } else if (p.mode == 0) {
        LL2Mer(p.fromECity2.apply(ex, ey), p.fromECity1.apply(ex, ey), x, y);
    }
}

void CoordSysConvertor::Mer2ECity(const ECityConvertParam& p, double x, double y, double& ex,
                                  double& ey) {
    if (p.mode == 1) {
        ex = p.toECityX.apply(x, y);
        ey = p.toECityY.apply(x, y);
    } else if (p.mode == 0) {
        double lon = 0, lat = 0;
        Mer2LL(x, y, lon, lat);
        ex = p.toECityX.apply(lat, lon);
        ey = p.toECityY.apply(lat, lon);
    }
}

namespace {
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        if (at == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}
}  // namespace

std::string extractValue(const std::string& s) {
    std::string t = s;
    VodizIva::trim(t);
    if (t.empty()) return t;
    if (t.front() == '"') t.erase(0, 1);
    if (!t.empty() && t.back() == '"') t.pop_back();
    return t;
}

int parseInt(const std::string& s) {
    std::istringstream in(extractValue(s));
    int v = 0;
    in >> v;
    return v;
}

double parseDouble(const std::string& s) {
    std::istringstream in(extractValue(s));
    double v = 0;
    in >> v;
    return v;
}

ECityInfo::ECityInfo() : pinyin_("beijing") {}

ECityInfo::ECityInfo(const std::string& text) {
    std::string t = text;
    VodizIva::trim(t);
    if (!t.empty() && t.front() == '[') {
        t.erase(0, 1);
        if (!t.empty() && t.back() == ']') t.pop_back();
    }
    const std::vector<std::string> f = split(t, ',');
    if (f.size() < 22) return;
    const int mode = parseInt(f[0]);
    if (mode > 1) return;
    pinyin_ = extractValue(f[1]);
    param_.mode = mode;
    ECityConvertParamItem* items[4] = {&param_.fromECity1, &param_.fromECity2, &param_.toECityX,
                                       &param_.toECityY};
    for (int i = 0; i < 4; ++i) {
        items[i]->offset = parseDouble(f[6 + 3 * i]);
        items[i]->scaleU = parseDouble(f[7 + 3 * i]);
        items[i]->scaleV = parseDouble(f[8 + 3 * i]);
    }
}

}  // namespace vodiziva::engine::core

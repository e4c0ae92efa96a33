#include "mapengine/map/core/CoordSysConvertor.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "geo/Projection.h"
#include "mapengine/utility/core/String.h"

namespace vodiziva::engine::core {

ECityConvertParam::ECityConvertParam()
    : fromECity1{1.88457182215e-06, -2.85780627498e-06, 39.93053546},
      fromECity2{2.41541734285e-06, 3.76520448076e-06, 116.3082551},
      toECityX{268970.0898, 204149.4595, -34484387.13},
      toECityY{-172546.9743, 134625.6881, -8768185.794} {}

void CoordSysConvertor::convertCoord(double x, double y, DirectionType direction, double& outX,
                                     double& outY) {
    // A not-a-number input leaves the outputs as the caller set them.
    if (std::isnan(x) || std::isnan(y)) return;
    geo::project(x, y, direction == MER_TO_LL ? geo::kMapToLonLat : geo::kLonLatToMap, outX, outY);
}

void CoordSysConvertor::LL2Mer(double longitude, double latitude, double& x, double& y) {
    convertCoord(longitude, latitude, LL_TO_MER, x, y);
}

void CoordSysConvertor::Mer2LL(double x, double y, double& longitude, double& latitude) {
    convertCoord(x, y, MER_TO_LL, longitude, latitude);
}

double CoordSysConvertor::distanceLL(double lon1, double lat1, double lon2, double lat2) {
    return geo::distanceLonLat(lon1, lat1, lon2, lat2);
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

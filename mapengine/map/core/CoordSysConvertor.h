#pragma once

#include <string>

#include "geo/Projection.h"

namespace vodiziva::engine::core {

enum DirectionType { LL_TO_MER = 0, MER_TO_LL = 1 };

// value = offset + (scaleU * u + scaleV * v)
struct ECityConvertParamItem {
    double scaleU = 0;
    double scaleV = 0;
    double offset = 0;

    double apply(double u, double v) const { return offset + (scaleU * u + scaleV * v); }
    bool operator==(const ECityConvertParamItem& o) const {
        return scaleU == o.scaleU && scaleV == o.scaleV && offset == o.offset;
    }
};

// Mode 0 ties the e-city plane to latitude/longitude, mode 1 to map units.
struct ECityConvertParam {
    ECityConvertParam();
    bool operator==(const ECityConvertParam& o) const {
        return fromECity1 == o.fromECity1 && fromECity2 == o.fromECity2 && toECityX == o.toECityX &&
               toECityY == o.toECityY && mode == o.mode;
    }

    ECityConvertParamItem fromECity1;
    ECityConvertParamItem fromECity2;
    ECityConvertParamItem toECityX;
    ECityConvertParamItem toECityY;
    int mode = 0;
};

class CoordSysConvertor {
  public:
    static void convertCoord(double x, double y, DirectionType direction, double& outX,
                             double& outY);
    static void LL2Mer(double longitude, double latitude, double& x, double& y);
    static void Mer2LL(double x, double y, double& longitude, double& latitude);
    static double distanceLL(double lon1, double lat1, double lon2, double lat2);
    static double distanceMer(double x1, double y1, double x2, double y2);
    static void ECity2Mer(const ECityConvertParam& p, double ex, double ey, double& x, double& y);
    static void Mer2ECity(const ECityConvertParam& p, double x, double y, double& ex, double& ey);

    // The one projection's tables (geo/Projection.h).
    static constexpr const double (&CoordSysConvertor_band)[2][6] = geo::kProjectionBand;
    static constexpr const double (&CoordSysConvertor_factor)[2][6][10] = geo::kProjectionFactor;
};

class ECityInfo {
  public:
    ECityInfo();
    // "[mode,"name",...]": 22 or more comma-separated fields; anything else leaves the info
    // invalid.
    explicit ECityInfo(const std::string& text);
    virtual ~ECityInfo() = default;

    void setPinYin(const std::string& pinyin) { pinyin_ = pinyin; }
    const std::string& getPinyin() const { return pinyin_; }
    void setECityConvertParam(const ECityConvertParam& p) { param_ = p; }
    const ECityConvertParam& getECityConvertParam() const { return param_; }
    bool operator==(const ECityInfo& o) const { return pinyin_ == o.pinyin_ && param_ == o.param_; }
    bool isValid() const { return !pinyin_.empty(); }

  private:
    std::string pinyin_;
    ECityConvertParam param_;
};

std::string extractValue(const std::string& s);
int parseInt(const std::string& s);
double parseDouble(const std::string& s);

}  // namespace vodiziva::engine::core

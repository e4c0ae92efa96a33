#include "mapengine/data/layer/BoundUtil.h"

#include <cmath>

#include "mapengine/framework/geometry/Bound.h"

namespace VodizIva {

double BoundUtil::tileSize(int level) {
    return 125.0 * std::pow(2.0, 19 - level);
}

void BoundUtil::bound2Point(const Bound& b, int level, int& x, int& y) {
    const double d = tileSize(level);
    x = static_cast<int>(std::floor((b.minx + b.maxx) / 2.0 / d));
    y = static_cast<int>(std::floor((b.miny + b.maxy) / 2.0 / d));
}

void BoundUtil::geo2Img(double x, double y, int level, double& outX, double& outY) {
    const double d = tileSize(level);
    outX = std::floor(x / d);
    outY = std::floor(y / d);
}

void BoundUtil::calcBound(Bound& b, int x, int y, int level) {
    const double d = tileSize(level);
    b.merge(static_cast<float>(x * d), static_cast<float>(y * d));
    b.maxx = b.minx + static_cast<float>(d);
    b.maxy = b.miny + static_cast<float>(d);
}

void BoundUtil::calcNetPoint(int x, int y, int level, int& outX, int& outY) {
    const int shift = netShift(level);
    outX = x / (1 << shift);
    outY = y / (1 << shift);
}

int BoundUtil::netShift(int level) {
    if (level <= 15) return 0;
    return level <= 17 ? level - 15 : level - 16;
}

}  // namespace VodizIva

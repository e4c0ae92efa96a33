#include "mapengine/framework/geometry/Bound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/geometry/Geometry.h"

namespace VodizIva {
namespace {
constexpr const char* kSource = "framework/include/geometry/Bound";
}

void Bound::init(float x1, float y1, float x2, float y2) {
    minx = std::min(x1, x2);
    maxx = std::max(x1, x2);
    miny = std::min(y1, y2);
    maxy = std::max(y1, y2);
}

void Bound::merge(float x, float y) {
    if (!isValid()) {
        minx = maxx = x;
        miny = maxy = y;
        return;
    }
    minx = std::min(minx, x);
    maxx = std::max(maxx, x);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
}

void Bound::merge(GeoPoint& point) {
    merge(point.x, point.y);
}

void Bound::merge(const Bound& other) {
    if (!other.isValid()) return;
    if (!isValid()) {
        *this = other;
        return;
    }
    minx = std::min(minx, other.minx);
    maxx = std::max(maxx, other.maxx);
    miny = std::min(miny, other.miny);
    maxy = std::max(maxy, other.maxy);
}

bool Bound::intersect(const Bound& o) const {
    return !(o.maxx < minx || maxx < o.minx || o.maxy < miny || o.miny > maxy);
}

bool Bound::contain(const Bound& o) const {
    return minx <= o.minx && o.maxx <= maxx && miny <= o.miny && o.maxy <= maxy;
}

bool Bound::operator==(const Bound& o) const {
    auto near = [](float a, float b) { return std::fabs(double(a) - double(b)) < 1e-5; };
    return near(minx, o.minx) && near(miny, o.miny) && near(maxx, o.maxx) && near(maxy, o.maxy);
}

bool Bound::operator<(const Bound& o) const {
    if (minx != o.minx) return minx < o.minx;
    if (miny != o.miny) return miny < o.miny;
    if (maxx != o.maxx) return maxx < o.maxx;
    return maxy < o.maxy;
}

void Bound::Reduce(float d) {
    minx += d;
    miny += d;
    maxx -= d;
    maxy -= d;
}

void Bound::Expand(float d) {
    Reduce(-d);
}

double Bound::distance(const Bound& o) const {
    double dx = (double(minx) + maxx) / 2 - (double(o.minx) + o.maxx) / 2;
    double dy = (double(miny) + maxy) / 2 - (double(o.miny) + o.maxy) / 2;
    return std::sqrt(dx * dx + dy * dy);
}

void Bound::setWidthRev(float width) {
    if (!FW_CHECK(width >= 0 && width <= getWidth(), "width >= 0 && width <= getWidth()", kSource))
        return;
    minx = maxx - width;
}

void Bound::setHeightRev(float height) {
    if (!FW_CHECK(height >= 0 && height <= getHeight(), "height >= 0 && height <= getHeight()",
                  kSource))
        return;
    miny = maxy - height;
}

void Bound::posCode(const GeoPoint& p, int& code) const {
    if (p.x < minx)
        code |= 1;
    else if (p.x > maxx)
        code |= 2;
    if (p.y < miny)
        code |= 4;
    else if (p.y > maxy)
        code |= 8;
}

void Bound::getMaxDistance(const GeoPoint& p, double& minDistance, double& maxDistance) const {
    double px = p.x, py = p.y;
    if (!isValid()) {
        minDistance = maxDistance = 0;
        return;
    }
    double nx = std::clamp(px, double(minx), double(maxx));
    double ny = std::clamp(py, double(miny), double(maxy));
    minDistance = std::hypot(px - nx, py - ny);
    double fx = std::max(std::fabs(px - minx), std::fabs(px - maxx));
    double fy = std::max(std::fabs(py - miny), std::fabs(py - maxy));
    maxDistance = std::hypot(fx, fy);
}

std::string Bound::toString() const {
    char text[192];
    std::snprintf(text, sizeof text, "{Bound minx:%f miny:%f maxx:%f maxy:%f}", double(minx),
                  double(miny), double(maxx), double(maxy));
    return text;
}

}  // namespace VodizIva

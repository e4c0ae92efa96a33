#include "naviengine/src/guidance/NaviUtil.h"

#include <cmath>
#include <limits>

#include "naviengine/src/guidance/CoordSysConvertor.h"

namespace norvi::map::naviengine {

double NaviUtil::Distance(const _Point_t& a, const _Point_t& b) {
    return CoordSysConvertor::distanceMer(a.x, a.y, b.x, b.y);
}

double NaviUtil::MinDistanceToVertex(const _Point_t& p, const _Point_t* pts, int n, int& index,
                                     double bound) {
    index = -1;
    for (int i = 0; i < n; ++i) {
        const double d = Distance(pts[i], p);
        if (d < bound) {
            bound = d;
            index = i;
        }
    }
    return bound;
}

double NaviUtil::MinDistanceToSegment(const _Point_t& p, const _Point_t* pts, int n, int& index,
                                      double bound) {
    index = -1;
    for (int i = 0; i + 1 < n; ++i) {
        if (!IsProjectOnLineSegment(p, pts[i], pts[i + 1])) continue;
        const double d = Distance(p, ProjectPoint(p, pts[i], pts[i + 1]));
        if (d < bound) {
            bound = d;
            index = i;
        }
    }
    return bound;
}

double NaviUtil::Distance(const _Point_t& p, const _Point_t* pts, int n, int& index) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    int vertex = -1;
    const double v = MinDistanceToVertex(p, pts, n, vertex, kInf);
    if (vertex < 0 || v < 0) {
        index = -1;
        return kInf;
    }
    int segment = -1;
    const double s = MinDistanceToSegment(p, pts, n, segment, v);
    if (segment >= 0 && s >= 0) {
        index = segment;
        return s;
    }
    index = vertex;
    return v;
}

bool NaviUtil::IsProjectOnLineSegment(const _Point_t& p, const _Point_t& a, const _Point_t& b) {
    if (std::fabs(a.x - b.x) < 1e-13 && std::fabs(a.y - b.y) < 1e-13) return true;
    auto sq = [](const _Point_t& u, const _Point_t& v) {
        const double dx = u.x - v.x;
        const double dy = u.y - v.y;
        return dx * dx + dy * dy;
    };
    const double pa = sq(p, a);
    const double ab = sq(a, b);
    const double pb = sq(p, b);
    return !(pa + ab < pb || pb + ab < pa);
}

_Point_t NaviUtil::ProjectPoint(const _Point_t& p, const _Point_t& a, const _Point_t& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 == 0) return a;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    return {a.x + t * dx, a.y + t * dy};
}

double NaviUtil::Azimuth(const _Point_t& a, const _Point_t& b) {
    double x = 1.5707963267948966 - std::atan2(b.y - a.y, b.x - a.x);
    if (x < 0) x += 6.283185307179586;
    return x * 57.29577951308232;
}

double NaviUtil::Length(const _Point_t* pts, int n) {
    double sum = 0.0;
    for (int i = 0; i + 1 < n; ++i) sum += Distance(pts[i], pts[i + 1]);
    return sum;
}

double NaviUtil::Length(const std::vector<_Point_t>& pts, int first, int count) {
    if (pts.empty() || count < 1 || first < 0) return 0.0;
    double sum = 0.0;
    const long last = static_cast<long>(pts.size()) - 1;
    for (long i = first; i < static_cast<long>(first) + count - 1 && i < last; ++i) {
        sum += Distance(pts[i], pts[i + 1]);
    }
    return sum;
}

_Bound_t NaviUtil::Bounds(const _Point_t* pts, int n) {
    _Bound_t b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; ++i) {
        b.minX = std::fmin(b.minX, pts[i].x);
        b.minY = std::fmin(b.minY, pts[i].y);
        b.maxX = std::fmax(b.maxX, pts[i].x);
        b.maxY = std::fmax(b.maxY, pts[i].y);
    }
    return b;
}

_Bound_t NaviUtil::Makebound(const _Point_t& p, double radius) {
    double out[4];
    CoordSysConvertor::getBoundMer(p.x, p.y, radius, out);
    return {out[0], out[1], out[2], out[3]};
}

}  // namespace norvi::map::naviengine

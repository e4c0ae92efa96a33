#include "mapengine/framework/geometry/Clip.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "mapengine/framework/base/Check.h"

namespace VodizIva {

namespace {
const char* const kSource = "framework/src/geometry/PolygonClip";

bool opposite(double a, double b) {
    return (a < 0 && b < 0) || (a > 0 && b > 0);
}

bool ensureBound(Geometry& g) {
    if (!g.boundComputed) g.boundComputed = g.computeBound();
    return g.boundComputed;
}
}  // namespace

bool PolygonClip::intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                            double x4, double y4) {
    const double l = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    const double m = (x2 - x1) * (y4 - y1) - (x4 - x1) * (y2 - y1);
    if (opposite(l, m)) return false;
    const double n = (x4 - x3) * (y1 - y3) - (y4 - y3) * (x1 - x3);
    const double o = (x4 - x3) * (y2 - y3) - (x2 - x3) * (y4 - y3);
    if (opposite(n, o)) return false;
    if (l == 0 && m == 0 && n == 0 && o == 0) {
        // All four points on one line: they meet only where their extents overlap.
        return std::max(std::min(x1, x2), std::min(x3, x4)) <=
                   std::min(std::max(x1, x2), std::max(x3, x4)) &&
               std::max(std::min(y1, y2), std::min(y3, y4)) <=
                   std::min(std::max(y1, y2), std::max(y3, y4));
    }
    return true;
}

bool PolygonClip::intersetsRing(const PointSequence& ring, const GeoPoint& point) {
    const unsigned count = ring.size();
    if (count <= 2) return false;
    const double x = point.x, y = point.y;
    bool inside = false;
    double px = ring.getPointX(count - 1), py = ring.getPointY(count - 1);
    for (unsigned i = 0; i < count; ++i) {
        const double cx = ring.getPointX(i), cy = ring.getPointY(i);
        if (cy != py) {
            const double loY = std::min(py, cy), hiY = std::max(py, cy);
            if (x < std::max(px, cx) && y >= loY && y < hiY) {
                const double xCross = px + (y - py) * (cx - px) / (cy - py);
                if (x < std::min(px, cx) || x < xCross) inside = !inside;
            }
        }
        px = cx;
        py = cy;
    }
    return inside;
}

void PolygonClip::intersectionPoint(unsigned char side, const Bound& b, GeoPoint& a, GeoPoint& c,
                                    GeoPoint& out) {
    const double xa = a.x, ya = a.y, xb = c.x, yb = c.y;
    if (side == 1 || side == 3) {
        const double sx = side == 1 ? b.maxx : b.minx;
        out.x = static_cast<float>(sx);
        out.y = static_cast<float>(ya + (yb - ya) * (sx - xa) / (xb - xa));
    } else {
        const double sy = side == 0 ? b.maxy : b.miny;
        out.x = static_cast<float>(xa + (xb - xa) * (sy - ya) / (yb - ya));
        out.y = static_cast<float>(sy);
    }
    out.boundComputed = false;
}

namespace {
bool insideSide(int side, const Bound& b, const GeoPoint& p) {
    switch (side) {
        case 0:
            return p.y <= b.maxy;
        case 1:
            return p.x <= b.maxx;
        case 2:
            return p.y >= b.miny;
        default:
            return p.x >= b.minx;
    }
}
}  // namespace

void PolygonClip::clipPointSequence(PointSequence& ring, const Bound& bound, bool closed) {
    if (ring.size() == 0) return;
    std::vector<GeoPoint> in;
    ring.getPointArray(in);
    // The two lists trade places after each side, so the four passes share two allocations.
    std::vector<GeoPoint> out;
    out.reserve(in.size() + 1);
    for (int side = 0; side < 4; ++side) {
        out.clear();
        for (size_t i = 0; i + 1 < in.size(); ++i) {
            GeoPoint& a = in[i];
            GeoPoint& b = in[i + 1];
            const bool ai = insideSide(side, bound, a), bi = insideSide(side, bound, b);
            GeoPoint cross;
            if (ai && bi) {
                out.push_back(b);
            } else if (ai) {
                intersectionPoint(static_cast<unsigned char>(side), bound, a, b, cross);
                out.push_back(cross);
            } else if (bi) {
                intersectionPoint(static_cast<unsigned char>(side), bound, a, b, cross);
                out.push_back(cross);
                out.push_back(b);
            }
        }
        if (out.empty()) {
            in.clear();
            break;
        }
        if (closed && (std::fabs(out.front().x - out.back().x) >= 1e-5 ||
                       std::fabs(out.front().y - out.back().y) >= 1e-5))
            out.push_back(out.front());
        in.swap(out);
    }
    ring.setPointArray(in);
}

bool PolygonClip::segmentIntersectsBound(const Bound& b, const GeoPoint& p, const GeoPoint& q) {
    int c1 = 0, c2 = 0;
    b.posCode(p, c1);
    b.posCode(q, c2);
    if (c1 == 0 || c2 == 0) return true;
    if ((c1 & c2) != 0) return false;
    const int both = c1 | c2;
    if (both == (1 | 2) || both == (4 | 8)) return true;
    const double x1 = p.x, y1 = p.y, x2 = q.x, y2 = q.y;
    if ((both & 1) && intersect(x1, y1, x2, y2, b.minx, b.miny, b.minx, b.maxy)) return true;
    if ((both & 2) && intersect(x1, y1, x2, y2, b.maxx, b.miny, b.maxx, b.maxy)) return true;
    if ((both & 4) && intersect(x1, y1, x2, y2, b.minx, b.miny, b.maxx, b.miny)) return true;
    if ((both & 8) && intersect(x1, y1, x2, y2, b.minx, b.maxy, b.maxx, b.maxy)) return true;
    return false;
}

bool PolygonClip::intersectPointSequence(PointSequence& ring, const Bound& bound, bool) {
    const unsigned count = ring.size();
    if (count == 0) return false;
    for (unsigned i = 0; i + 1 < count; ++i)
        if (segmentIntersectsBound(bound, ring.getPoint(i), ring.getPoint(i + 1))) return true;
    return intersetsRing(ring, GeoPoint(bound.minx, bound.miny));
}

int PolygonClip::clipLine(GeoLine& line, const Bound& bound) {
    PointSequence* seq = line.getPointSequence();
    if (!FW_CHECK(seq != nullptr, "(mPoints)!=NULL", kSource)) return 0;
    const unsigned count = seq->size();
    if (count < 2) return 0;
    int begin = -1, end = -1;
    for (unsigned i = 1; i < count; ++i) {
        Bound box;
        box.init(static_cast<float>(seq->getPointX(i - 1)),
                 static_cast<float>(seq->getPointY(i - 1)), static_cast<float>(seq->getPointX(i)),
                 static_cast<float>(seq->getPointY(i)));
        if (box.intersect(bound)) {
            if (begin < 0) begin = static_cast<int>(i) - 1;
            end = static_cast<int>(i);
        }
    }
    if (begin < 0) {
        seq->removePoints(0, count - 1);
        return 1;
    }
    if (static_cast<unsigned>(end) + 1 < count) seq->removePoints(end + 1, count - 1);
    if (begin > 0) seq->removePoints(0, begin - 1);
    return 1;
}

int PolygonClip::clipPolygon(GeoPolygon& polygon, const Bound& bound) {
    PointSequence* shell = polygon.getPointSequence();
    if (!FW_CHECK(shell != nullptr, "(shell)!=NULL", kSource)) return 0;
    if (polygon.isEmpty()) return 1;
    clipPointSequence(*shell, bound, true);
    for (unsigned i = 0; i < polygon.getHoleCount(); ++i)
        clipPointSequence(*polygon.getHolePointSequence(i), bound, true);
    polygon.boundComputed = false;
    return 1;
}

bool PolygonClip::polygonIntersect(GeoPolygon& polygon, const Bound& bound) {
    if (!ensureBound(polygon) || !polygon.bound.intersect(bound)) return false;
    if (bound.contain(polygon.bound)) return true;
    return intersectPointSequence(*polygon.getPointSequence(), bound, true);
}

bool PolygonClip::polygonContains(const GeoPolygon& polygon, const GeoPoint& point) {
    for (unsigned i = 0; i < polygon.getHoleCount(); ++i)
        if (intersetsRing(*polygon.getHolePointSequence(i), point)) return false;
    const PointSequence* shell = polygon.getPointSequence();
    return shell != nullptr && intersetsRing(*shell, point);
}

bool PolygonClip::geometryIntersect(Geometry& g, const Bound& bound) {
    switch (g.getType()) {
        case 3:
            return polygonIntersect(static_cast<GeoPolygon&>(g), bound);
        case 4:
        case 5:
        case 6:
        case 7: {
            auto& multi = static_cast<MultiGeometry&>(g);
            for (unsigned i = 0; i < multi.getSubGeometryCount(); ++i)
                if (geometryIntersect(*multi.getSubGeometry(i), bound)) return true;
            return false;
        }
        default:
            return ensureBound(g) && g.bound.intersect(bound);
    }
}

bool PolygonClip::geometryContains(const Geometry& g, const GeoPoint& point) {
    switch (g.getType()) {
        case 3:
            return polygonContains(static_cast<const GeoPolygon&>(g), point);
        case 4:
        case 5:
        case 6:
        case 7: {
            const auto& multi = static_cast<const MultiGeometry&>(g);
            for (unsigned i = 0; i < multi.getSubGeometryCount(); ++i)
                if (geometryContains(*multi.getSubGeometry(i), point)) return true;
            return false;
        }
        default:
            return false;
    }
}

int PolygonClip::clipGeometry(Geometry& g, const Bound& bound) {
    int r = 0;
    switch (g.getType()) {
        case 2:
            r = clipLine(static_cast<GeoLine&>(g), bound);
            break;
        case 3:
            r = clipPolygon(static_cast<GeoPolygon&>(g), bound);
            break;
        case 4:
        case 5:
        case 6:
        case 7: {
            auto& multi = static_cast<MultiGeometry&>(g);
            if (multi.isEmpty()) return 0;
            for (unsigned i = 0; i < multi.getSubGeometryCount(); ++i)
                clipGeometry(*multi.getSubGeometry(i), bound);
            r = 1;
            break;
        }
        default:
            r = g.clip(bound);
    }
    if (r != 1) return r;
    g.boundComputed = g.computeBound();
    return g.boundComputed ? 1 : 0;
}

GeoQuad::GeoQuad() {
    for (int i = 0; i < 5; ++i) polygon_.getPointSequence()->add(0.0, 0.0);
}

GeoQuad::GeoQuad(const GeoQuad& other) {
    polygon_.getPointSequence()->setArrayDouble(
        other.polygon_.getPointSequence()->getArrayDouble());
}

GeoQuad& GeoQuad::operator=(const GeoQuad& other) {
    if (this != &other) {
        polygon_.getPointSequence()->setArrayDouble(
            other.polygon_.getPointSequence()->getArrayDouble());
        polygon_.boundComputed = false;
    }
    return *this;
}

void GeoQuad::setPointXY(int corner, double x, double y) {
    if (!FW_CHECK(corner >= 0 && corner < 4, "pntIndex>=0 && pntIndex<4",
                  "framework/src/geometry/GeoQuad"))
        return;
    PointSequence* seq = polygon_.getPointSequence();
    seq->setPointX(corner, x);
    seq->setPointY(corner, y);
    if (corner == 0) {
        seq->setPointX(4, x);
        seq->setPointY(4, y);
    }
    polygon_.boundComputed = false;
}

double GeoQuad::getPointX(int i) const {
    return polygon_.getPointSequence()->getPointX(i);
}
double GeoQuad::getPointY(int i) const {
    return polygon_.getPointSequence()->getPointY(i);
}
GeoPoint GeoQuad::getRightTop() const {
    return polygon_.getPointSequence()->getPoint(1);
}
GeoPoint GeoQuad::getLeftBottom() const {
    return polygon_.getPointSequence()->getPoint(3);
}

bool GeoQuad::intersect(const Bound& bound, bool boxOnly) {
    if (!boxOnly) return PolygonClip::polygonIntersect(polygon_, bound);
    return ensureBound(polygon_) && polygon_.bound.intersect(bound);
}

std::string GeoQuad::toString() const {
    std::ostringstream out;
    out << "{Poly ";
    for (int i = 0; i < 5; ++i) out << "GeoPoint(" << getPointX(i) << "," << getPointY(i) << "),";
    out << "}";
    return out.str();
}

}  // namespace VodizIva

#include "platform/ui/Geometry.h"

#include <algorithm>

namespace ui {

Rect AffineTransform::apply(const Rect& r) const {
    const Point p[4] = {apply(Point{r.x, r.y}), apply(Point{r.maxX(), r.y}),
                        apply(Point{r.x, r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, b = p[0].y;
    for (const Point& q : p) {
        l = std::min(l, q.x), t = std::min(t, q.y), rr = std::max(rr, q.x), b = std::max(b, q.y);
    }
    return {l, t, rr - l, b - t};
}

bool Transform3D::operator==(const Transform3D& o) const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            if (m[i][j] != o.m[i][j]) return false;
        }
    }
    return true;
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
    Transform3D t;
    t.m[0][0] = sx, t.m[1][1] = sy, t.m[2][2] = sz;
    return t;
}

Transform3D Transform3D::translation(double tx, double ty, double tz) {
    Transform3D t;
    t.m[3][0] = tx, t.m[3][1] = ty, t.m[3][2] = tz;
    return t;
}

Transform3D Transform3D::rotation(double radians, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) return {};
    x /= len, y /= len, z /= len;
    const double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    Transform3D t;
    t.m[0][0] = x * x * k + c, t.m[0][1] = x * y * k + z * s, t.m[0][2] = x * z * k - y * s;
    t.m[1][0] = y * x * k - z * s, t.m[1][1] = y * y * k + c, t.m[1][2] = y * z * k + x * s;
    t.m[2][0] = z * x * k + y * s, t.m[2][1] = z * y * k - x * s, t.m[2][2] = z * z * k + c;
    return t;
}

Transform3D Transform3D::fromAffine(const AffineTransform& a) {
    Transform3D t;
    t.m[0][0] = a.a, t.m[0][1] = a.b, t.m[1][0] = a.c, t.m[1][1] = a.d;
    t.m[3][0] = a.tx, t.m[3][1] = a.ty;
    return t;
}

Transform3D Transform3D::concat(const Transform3D& then) const {
    Transform3D r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[i][k] * then.m[k][j];
            r.m[i][j] = sum;
        }
    }
    return r;
}

}  // namespace ui

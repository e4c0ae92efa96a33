#include "platform/gfx/Geometry.h"

#include <cmath>
#include <numbers>

namespace gfx {

Matrix Matrix::rotate(double degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(t), s = std::sin(t);
    return {c, -s, 0, s, c, 0};
}

Matrix Matrix::operator*(const Matrix& o) const {
    return {sx * o.sx + kx * o.ky, sx * o.kx + kx * o.sy, sx * o.tx + kx * o.ty + tx,
            ky * o.sx + sy * o.ky, ky * o.kx + sy * o.sy, ky * o.tx + sy * o.ty + ty};
}

Point Matrix::map(Point p) const {
    return {float(sx * p.x + kx * p.y + tx), float(ky * p.x + sy * p.y + ty)};
}

bool Matrix::invert(Matrix* out) const {
    const double det = sx * sy - kx * ky;
    if (det == 0 || !std::isfinite(det)) return false;
    const double is = 1.0 / det;
    *out = {sy * is,  -kx * is, (kx * ty - sy * tx) * is,
            -ky * is, sx * is,  (ky * tx - sx * ty) * is};
    return true;
}

}  // namespace gfx

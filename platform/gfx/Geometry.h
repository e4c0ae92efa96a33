#pragma once

namespace gfx {

struct Point {
    float x = 0;
    float y = 0;
};

// Edges, not origin and size: the engine's rectangles come as left, top, right, bottom.
struct Rect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;

    static Rect xywh(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    float width() const { return right - left; }
    float height() const { return bottom - top; }
    bool isEmpty() const { return !(left < right && top < bottom); }
};

// Affine map: x' = sx*x + kx*y + tx, y' = ky*x + sy*y + ty.
struct Matrix {
    double sx = 1, kx = 0, tx = 0;
    double ky = 0, sy = 1, ty = 0;

    static Matrix translate(double dx, double dy) { return {1, 0, dx, 0, 1, dy}; }
    static Matrix scale(double x, double y) { return {x, 0, 0, 0, y, 0}; }
    static Matrix rotate(double degrees);
    // this after other: (this * other)(p) = this(other(p)).
    Matrix operator*(const Matrix& other) const;
    Point map(Point p) const;
    bool invert(Matrix* out) const;
};

}  // namespace gfx

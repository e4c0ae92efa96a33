#pragma once

#include <cmath>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ns/Geometry.h"

namespace ui {

using Point = ns::Point;
using Size = ns::Size;
using Rect = ns::Rect;
using EdgeInsets = ns::EdgeInsets;
using Color = gfx::Color;

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform rotation(double radians) {
        const double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    bool isIdentity() const { return *this == AffineTransform{}; }
    // This transform, then `then`.
    AffineTransform concat(const AffineTransform& then) const {
        return {a * then.a + b * then.c,
                a * then.b + b * then.d,
                c * then.a + d * then.c,
                c * then.b + d * then.d,
                tx * then.a + ty * then.c + then.tx,
                tx * then.b + ty * then.d + then.ty};
    }
    AffineTransform scaled(double sx, double sy) const { return scale(sx, sy).concat(*this); }
    AffineTransform rotated(double r) const { return rotation(r).concat(*this); }
    AffineTransform translated(double dx, double dy) const {
        return translation(dx, dy).concat(*this);
    }
    // A singular transform inverts to itself, as the phone platform answers.
    AffineTransform inverted() const {
        const double det = a * d - b * c;
        if (std::fabs(det) < 1e-12) return *this;
        return {
            d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
    gfx::Matrix matrix() const { return {a, c, tx, b, d, ty}; }
};

// A 4×4 layer transform in row-vector form (p' = p·M). Only its affine part is drawn.
struct Transform3D {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool operator==(const Transform3D& o) const;

    static Transform3D identity() { return {}; }
    static Transform3D scale(double sx, double sy, double sz = 1);
    static Transform3D translation(double tx, double ty, double tz = 0);
    // About the axis (x, y, z), as the platform turns layers.
    static Transform3D rotation(double radians, double x, double y, double z);
    static Transform3D fromAffine(const AffineTransform& t);
    bool isIdentity() const { return *this == Transform3D{}; }
    // This transform, then `then`.
    Transform3D concat(const Transform3D& then) const;
    AffineTransform affine() const {
        return {m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]};
    }
};

}  // namespace ui

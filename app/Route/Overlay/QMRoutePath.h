#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/Geometry.h"

namespace gfx {
class Context;
}

// A run of point indexes of a route line, as a location and a length.
struct QMIndexRange {
    uint32_t location = 0;
    uint32_t length = 0;
    bool operator==(const QMIndexRange&) const = default;
};

// A shape of the route drawings in the overlay's drawing space: lines and quadratic curves in
// sub-paths, kept as plain data so that it can be built and measured without a context.
class QMRoutePath {
  public:
    void moveTo(ui::Point p);
    void lineTo(ui::Point p);
    void quadTo(ui::Point control, ui::Point end);
    void closePath();

    bool empty() const { return elements_.empty(); }
    // Adds the sub-paths to the context's current path (after beginning a new one).
    void addTo(gfx::Context& context) const;
    // The box of every point of the path (controls included), grown by `margin`.
    ui::Rect bounds(double margin) const;

  private:
    enum class Op : uint8_t { kMove, kLine, kQuad, kClose };
    struct Element {
        Op op;
        ui::Point a;  // the point, or the control of a curve
        ui::Point b;  // the end of a curve
    };

    std::vector<Element> elements_;
};

// The point `length` from `first` in the direction of `second`.
ui::Point _pointForPointsWithLength(ui::Point first, ui::Point second, double length);
// Appends the join at `b` of the left-hand outline, `width / 2` off the line a -> b -> c: a
// straight line to the miter point on the inner side of the bend, a rounded corner on the outer.
void CGPathAppendWithPoints(QMRoutePath& path, ui::Point a, ui::Point b, ui::Point c, double width);
// Distance from a point to the stretch a-b.
double QMDistanceToStretch(ui::Point p, ui::Point a, ui::Point b);

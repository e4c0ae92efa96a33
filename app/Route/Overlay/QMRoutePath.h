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

// A shape of the route drawings in the overlay's drawing space: lines, quadratic curves and
// circle arcs in sub-paths. Kept as plain data so that it can be drawn into a tile on the render
// thread and measured for a tap on the gesture thread without a graphics context.
class QMRoutePath {
  public:
    void moveTo(ui::Point p);
    void lineTo(ui::Point p);
    void quadTo(ui::Point control, ui::Point end);
    // Angles from +x towards +y; `decreasing` runs from `start` down to `end`. Starts a new
    // sub-path at the arc's first point.
    void addArc(ui::Point centre, double radius, double start, double end, bool decreasing);
    void closePath();

    bool empty() const { return elements_.empty(); }
    // Adds the sub-paths to the context's current path (after beginning a new one).
    void addTo(gfx::Context& context) const;
    // Whether the point lies under a stroke of `width` along the path with round caps and
    // joins: within width / 2 of a line of it (curves and arcs flattened).
    bool strokeContains(ui::Point p, double width) const;
    // The box of every point the path passes (controls included), grown by `margin`.
    ui::Rect bounds(double margin) const;

  private:
    enum class Op : uint8_t { kMove, kLine, kQuad, kArc, kClose };
    struct Element {
        Op op;
        ui::Point a;  // the point; the control of a curve; the centre of an arc
        ui::Point b;  // the end of a curve
        double radius = 0, start = 0, end = 0;
        bool decreasing = false;
    };
    // Calls `visit` with each straight stretch of the flattened path.
    template <typename Visit>
    void forEachStretch(Visit&& visit) const;

    std::vector<Element> elements_;
};

// The angle between two vectors: acos of their dot product over the product of their lengths;
// not a number when either has no length or rounding puts the quotient outside -1 to 1.
double radianInTwoDimentionVectors(ui::Point v1, ui::Point v2);
// The point `length` from `first` in the direction of `second`.
ui::Point _pointForPointsWithLength(ui::Point first, ui::Point second, double length);
// Appends the join at `b` of the left-hand outline, `width / 2` off the line a -> b -> c: a
// straight line to the miter point on the inner side of the bend, a rounded corner on the outer.
void CGPathAppendWithPoints(QMRoutePath& path, ui::Point a, ui::Point b, ui::Point c, double width);
// Distance from a point to the stretch a-b.
double QMDistanceToStretch(ui::Point p, ui::Point a, ui::Point b);

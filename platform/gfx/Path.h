#pragma once

#include <vector>

#include "platform/gfx/Geometry.h"

namespace gfx {

// Contours of lines and curves in canvas units. Reused across features with rewind(), which
// keeps the storage.
class Path {
  public:
    enum class Verb : unsigned char { kMove, kLine, kQuad, kCubic, kClose };
    enum class FillType { kWinding, kEvenOdd };

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadTo(float x1, float y1, float x2, float y2);
    void cubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    void close();
    void rewind();

    void addRect(const Rect& r);
    // Corner radii are clamped to half the sides.
    void addRoundRect(const Rect& r, float rx, float ry);
    void addCircle(float cx, float cy, float radius);

    void setFillType(FillType type) { fillType_ = type; }
    FillType fillType() const { return fillType_; }
    bool isEmpty() const { return verbs_.empty(); }
    const std::vector<Verb>& verbs() const { return verbs_; }
    const std::vector<Point>& points() const { return points_; }

    // The first contour as a polyline (curves flattened), for measuring along it.
    std::vector<Point> firstContourPolyline() const;

  private:
    void ensureMove();

    std::vector<Verb> verbs_;
    std::vector<Point> points_;
    FillType fillType_ = FillType::kWinding;
    bool needsMove_ = true;
};

// Distance along a polyline: position and unit tangent at a distance from its start.
class PathMeasure {
  public:
    explicit PathMeasure(const Path& path);
    float length() const { return total_; }
    // False outside [0, length()].
    bool posTan(float distance, Point* pos, Point* tangent) const;

  private:
    std::vector<Point> points_;
    std::vector<float> cumulative_;
    float total_ = 0;
};

}  // namespace gfx

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Common/Model/Coord.h"
#include "geo/MapGeometry.h"
#include "platform/ns/KeyedArchive.h"

// A rectangle in map units. No invariant is kept: a minimum above its maximum stays as given.
class Bound : public ns::Archivable {
  public:
    Bound() = default;
    Bound(double minX, double minY, double maxX, double maxY);  // initWithMinx:minY:maxX:maxY:
    explicit Bound(const NVMMapRect& rect);                     // initWithMapRect:

    // The smallest bound holding every coordinate; callers never pass an empty list.
    static std::shared_ptr<Bound> boundByPoints(const std::vector<CoordPtr>& points);

    double minX() const { return minX_; }
    double minY() const { return minY_; }
    double maxX() const { return maxX_; }
    double maxY() const { return maxY_; }
    void setMinX(double v) { minX_ = v; }
    void setMinY(double v) { minY_ = v; }
    void setMaxX(double v) { maxX_ = v; }
    void setMaxY(double v) { maxY_ = v; }
    double width() const { return maxX_ - minX_; }
    double height() const { return maxY_ - minY_; }

    // Edges included.
    bool containsCoordinate(const Coord& c) const;
    NVMMapRect mapRect() const;
    // "minX,minY,maxX,maxY" with six decimals: query parameters carry this text as it is.
    std::string description() const;

    std::string archiveClassName() const override { return "Bound"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};

using BoundPtr = std::shared_ptr<Bound>;

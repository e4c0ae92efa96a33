#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "geo/MapGeometry.h"
#include "platform/ns/KeyedArchive.h"

// A position in map units. Two coordinates closer than 1e-9 on both axes are equal, so values
// that went through a text form or an archive still match their originals.
class Coord : public ns::Archivable {
  public:
    // A platform point: two 32-bit floats.
    struct CGPoint {
        float x = 0;
        float y = 0;
    };

    Coord() = default;
    Coord(double x, double y) : x_(x), y_(y) {}                 // initWithX:Y:
    explicit Coord(const NVMMapPoint& p) : x_(p.x), y_(p.y) {}  // initWithWithMapPoint:

    static std::shared_ptr<Coord> coordWithX(double x, double y);
    static std::shared_ptr<Coord> coordZero();
    static std::shared_ptr<Coord> coordWithCGPoint(CGPoint p);
    static std::shared_ptr<Coord> initWithWithMapPoint(const NVMMapPoint& p);

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double x) { x_ = x; }
    void setY(double y) { y_ = y; }

    CGPoint cgPoint() const { return {float(x_), float(y_)}; }
    NVMMapPoint mapPoint() const { return {x_, y_}; }
    // "<x, y>" with six decimals each.
    std::string description() const;
    uint32_t hash() const;
    // False for none; otherwise both axes within 1e-9 (strictly).
    bool isEqual(const Coord* other) const;
    bool operator==(const Coord& o) const { return isEqual(&o); }

    std::string archiveClassName() const override { return "Coord"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;

  private:
    double x_ = 0;
    double y_ = 0;
};

using CoordPtr = std::shared_ptr<Coord>;

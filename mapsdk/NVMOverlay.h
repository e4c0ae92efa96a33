#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mapsdk/NVMGeometry.h"

// What every overlay model answers.
class NVMOverlay {
  public:
    virtual ~NVMOverlay() = default;
    virtual NVMCoordinate coordinate() const = 0;
    virtual NVMMapRect boundingMapRect() const = 0;
    virtual bool intersectsMapRect(const NVMMapRect& r) const {
        return NVMMapRectIntersectsRect(boundingMapRect(), r);
    }
};

// How an overlay names itself in messages: "<ClassName: 0xADDRESS>", or "(null)" for none, so a
// refused model can be told apart from another of the same class.
std::string NVMOverlayDescription(const NVMOverlay* overlay);

// A titled shape at a coordinate; title and subtitle may be read from any thread.
class NVMShape {
  public:
    virtual ~NVMShape() = default;
    std::string title() const;
    void setTitle(std::string t);
    std::string subtitle() const;
    void setSubtitle(std::string s);
    virtual NVMCoordinate coordinate() const { return coordinate_; }
    virtual void setCoordinate(NVMCoordinate c) { coordinate_ = c; }

  private:
    mutable std::mutex lock_;
    std::string title_, subtitle_;
    NVMCoordinate coordinate_;
};

class NVMPointAnnotation : public NVMShape {};

// A shape of map points, fixed at creation.
class NVMMultiPoint : public NVMShape {
  public:
    const std::vector<NVMMapPoint>& points() const { return points_; }
    size_t pointCount() const { return points_.size(); }
    // The coordinates of points [location, location + length); throws std::out_of_range
    // ("Out of range: {location, length}") when the range ends beyond the last point.
    void getCoordinates(NVMCoordinate* out, size_t location, size_t length) const;

  protected:
    std::vector<NVMMapPoint> points_;
    NVMMapRect bounds_;
};

class NVMPolyline : public NVMMultiPoint, public NVMOverlay {
  public:
    static std::shared_ptr<NVMPolyline> polylineWithPoints(const NVMMapPoint* points, size_t n);
    static std::shared_ptr<NVMPolyline> polylineWithCoordinates(const NVMCoordinate* c, size_t n);
    NVMCoordinate coordinate() const override;
    void setCoordinate(NVMCoordinate) override {}
    NVMMapRect boundingMapRect() const override { return bounds_; }
};

class NVMPolygon : public NVMMultiPoint, public NVMOverlay {
  public:
    using Holes = std::vector<std::shared_ptr<NVMPolygon>>;
    static std::shared_ptr<NVMPolygon> polygonWithPoints(const NVMMapPoint* points, size_t n,
                                                         Holes interiorPolygons = {});
    static std::shared_ptr<NVMPolygon> polygonWithCoordinates(const NVMCoordinate* c, size_t n,
                                                              Holes interiorPolygons = {});
    // Whether every hole's box lies inside the polygon's box.
    static bool isConvex(const NVMPolygon& polygon);
    Holes interiorPolygons() const;
    NVMCoordinate coordinate() const override;
    void setCoordinate(NVMCoordinate) override {}
    NVMMapRect boundingMapRect() const override { return bounds_; }

  private:
    mutable std::mutex holesLock_;
    Holes holes_;
};

class NVMCircle : public NVMShape, public NVMOverlay {
  public:
    static std::shared_ptr<NVMCircle> circleWithCenterCoordinate(NVMCoordinate centre,
                                                                 double radiusMeters);
    static std::shared_ptr<NVMCircle> circleWithMapRect(const NVMMapRect& r);
    NVMCoordinate coordinate() const override { return NVMShape::coordinate(); }
    double radius() const { return radius_; }
    void setRadius(double r) { radius_ = r; }
    NVMMapRect boundingMapRect() const override { return bounds_; }
    void setBoundingMapRect(const NVMMapRect& r) { bounds_ = r; }

  private:
    double radius_ = 0;
    NVMMapRect bounds_;
};

#pragma once

#include <string>
#include <vector>

#include "mapengine/framework/geometry/Geometry.h"

namespace VodizIva {

// Rectangle clipping and hit tests over the geometry model. Sides are numbered for clipping:
// 0 top (y = maxy), 1 right (x = maxx), 2 bottom (y = miny), 3 left (x = minx).
class PolygonClip {
  public:
    // Whether segment P1P2 meets P3P4, touching included. Collinear segments meet only when
    // they overlap or touch.
    static bool intersect(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4);
    // Even-odd rule; a point on a bottom or left edge counts as inside, on a top edge not.
    static bool intersetsRing(const PointSequence& ring, const GeoPoint& point);
    // Sutherland-Hodgman against each side in turn, in place.
    static void clipPointSequence(PointSequence& ring, const Bound& bound, bool closed);
    static void intersectionPoint(unsigned char side, const Bound& bound, GeoPoint& a, GeoPoint& b,
                                  GeoPoint& out);
    static bool intersectPointSequence(PointSequence& ring, const Bound& bound, bool closed);
    // Whether segment ab meets the rectangle.
    static bool segmentIntersectsBound(const Bound& bound, const GeoPoint& a, const GeoPoint& b);

    // Clipping and hit tests of lines and polygons (what their _clip, Intersect and intersets do).
    static int clipLine(GeoLine& line, const Bound& bound);
    static int clipPolygon(GeoPolygon& polygon, const Bound& bound);
    static bool polygonIntersect(GeoPolygon& polygon, const Bound& bound);
    static bool polygonContains(const GeoPolygon& polygon, const GeoPoint& point);
    // Hit tests of any geometry: polygons as above, collections when any part answers true.
    static bool geometryIntersect(Geometry& geometry, const Bound& bound);
    static bool geometryContains(const Geometry& geometry, const GeoPoint& point);
    // Clips any geometry: lines and polygons as above, collections part by part; recomputes the
    // bound afterwards. Returns what the geometry's clip would.
    static int clipGeometry(Geometry& geometry, const Bound& bound);
};

// The four-cornered ground footprint of the camera. Corners run around the quad; corner 1 is
// the right-top and corner 3 the left-bottom one; point 4 repeats corner 0 to close the ring.
class GeoQuad {
  public:
    GeoQuad();
    GeoQuad(const GeoQuad& other);
    GeoQuad& operator=(const GeoQuad& other);
    virtual ~GeoQuad() = default;
    virtual std::string toString() const;

    // boxOnly tests the quad's bounding box only (the cheap per-tile test).
    bool intersect(const Bound& bound, bool boxOnly);
    double getPointX(int i) const;
    double getPointY(int i) const;
    void setPointXY(int corner, double x, double y);
    GeoPoint getRightTop() const;
    GeoPoint getLeftBottom() const;

  private:
    GeoPolygon polygon_;
};

}  // namespace VodizIva

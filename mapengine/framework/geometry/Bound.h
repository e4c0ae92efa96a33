#pragma once

#include <string>

namespace VodizIva {

class GeoPoint;

// Axis-aligned rectangle in map units. A new bound is empty (invalid): min 0, max -1.
class Bound {
  public:
    float minx = 0;
    float maxx = -1;
    float miny = 0;
    float maxy = -1;

    Bound() = default;
    Bound(float minX, float maxX, float minY, float maxY)
        : minx(minX), maxx(maxX), miny(minY), maxy(maxY) {}
    virtual ~Bound() = default;
    Bound(const Bound&) = default;
    Bound& operator=(const Bound&) = default;

    void init(float x1, float y1, float x2, float y2);
    bool isValid() const { return minx <= maxx && miny <= maxy; }
    bool pntInBound(float x, float y) const {
        return minx <= x && x <= maxx && miny <= y && y <= maxy;
    }
    float getWidth() const { return maxx - minx; }
    float getHeight() const { return maxy - miny; }

    void merge(float x, float y);
    void merge(GeoPoint& point);
    void merge(const Bound& other);
    bool intersect(const Bound& other) const;
    bool contain(const Bound& other) const;
    bool operator==(const Bound& other) const;
    bool operator<(const Bound& other) const;
    void Reduce(float d);
    void Expand(float d);
    double distance(const Bound& other) const;
    void setWidthRev(float width);
    void setHeightRev(float height);
    void posCode(const GeoPoint& point, int& code) const;
    // Smallest and largest distance from the point to the rectangle (0 as smallest when inside).
    void getMaxDistance(const GeoPoint& point, double& minDistance, double& maxDistance) const;
    virtual std::string toString() const;
};

}  // namespace VodizIva

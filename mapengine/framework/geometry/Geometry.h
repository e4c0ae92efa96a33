#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "mapengine/framework/geometry/Bound.h"
#include "mapengine/framework/io/Stream.h"

namespace VodizIva {

class PointSequence;
class GeoPoint;

// Base of every map geometry. Type codes: 1 point, 2 line, 3 polygon, 4 multi-point,
// 5 multi-line, 6 multi-polygon, 7 collection, 8 3-D point. A geometry owns what it points to.
class Geometry {
  public:
    bool boundComputed = false;
    Bound bound;
    int partIndex = 0;
    int beginIdx = 0;
    int endIdx = 0;

    Geometry() = default;
    Geometry(const Geometry&) = default;
    Geometry& operator=(const Geometry&) = default;
    virtual ~Geometry() = default;

    virtual bool isEmpty() const = 0;
    virtual int getType() const = 0;
    virtual int getPointNum() const = 0;
    virtual Geometry* clone() const = 0;
    virtual int clip(const Bound& clipBound);
    virtual bool Intersect(const Bound& other) const;
    virtual bool intersets(const GeoPoint& point) const;
    virtual bool filterBySize(double size) const;
    virtual int getBeginIdx() const { return beginIdx; }
    virtual int getEndIdx() const { return endIdx; }
    virtual int setBound(Bound& b);
    virtual std::string debug() const { return ""; }
    virtual int write(Stream& stream);
    virtual int read(Stream& stream) = 0;
    virtual int _write(Stream& stream) = 0;
    virtual int _clip(const Bound& clipBound);
    virtual bool computeBound() = 0;

    // The cached bound, computed first when it is not yet.
    const Bound& getBound();

  protected:
    void copyState(const Geometry& other);
};

}  // namespace VodizIva

namespace framework {

template <typename T>
class Point2D : public VodizIva::Geometry {
  public:
    T x = 0;
    T y = 0;

    Point2D() = default;
    Point2D(T px, T py) : x(px), y(py) {}

    bool isEmpty() const override { return false; }
    int getType() const override { return 1; }
    int getPointNum() const override { return 1; }
    VodizIva::Geometry* clone() const override { return new Point2D<T>(*this); }
    bool computeBound() override {
        bound.minx = bound.maxx = float(x);
        bound.miny = bound.maxy = float(y);
        return true;
    }
    int read(VodizIva::Stream& s) override { return readCoord(s, x) & readCoord(s, y); }
    int _write(VodizIva::Stream& s) override { return writeCoord(s, x) & writeCoord(s, y); }

  private:
    static int readCoord(VodizIva::Stream& s, float& v) { return s.readFloat(v); }
    static int readCoord(VodizIva::Stream& s, double& v) { return s.readDouble(v); }
    static int writeCoord(VodizIva::Stream& s, float v) { return s.writeFloat(v); }
    static int writeCoord(VodizIva::Stream& s, double v) { return s.writeDouble(v); }
};

template <typename T>
class Point3D : public VodizIva::Geometry {
  public:
    T x = 0;
    T y = 0;
    T z = 0;

    Point3D() = default;
    Point3D(T px, T py, T pz) : x(px), y(py), z(pz) {}

    bool isEmpty() const override { return false; }
    int getType() const override { return 8; }
    int getPointNum() const override { return 1; }
    VodizIva::Geometry* clone() const override { return new Point3D<T>(*this); }
    bool computeBound() override {
        bound.minx = bound.maxx = float(x);
        bound.miny = bound.maxy = float(y);
        return true;
    }
    int read(VodizIva::Stream& s) override {
        double a = 0, b = 0, c = 0;
        int ok = s.readDouble(a) & s.readDouble(b) & s.readDouble(c);
        x = T(a);
        y = T(b);
        z = T(c);
        return ok;
    }
    int _write(VodizIva::Stream& s) override {
        return s.writeDouble(double(x)) & s.writeDouble(double(y)) & s.writeDouble(double(z));
    }

    virtual void setX(T v) { x = v, boundComputed = false; }
    virtual void setY(T v) { y = v, boundComputed = false; }
    virtual void setZ(T v) { z = v, boundComputed = false; }
    virtual T getX() const { return x; }
    virtual T getY() const { return y; }
    virtual T getZ() const { return z; }
    virtual bool equals(const Point3D& o) const { return x == o.x && y == o.y && z == o.z; }
    virtual Point3D operator+(const Point3D& o) const { return Point3D(x + o.x, y + o.y, z + o.z); }
    virtual Point3D operator-(const Point3D& o) const { return Point3D(x - o.x, y - o.y, z - o.z); }
    virtual Point3D operator*(double k) const { return Point3D(T(x * k), T(y * k), T(z * k)); }
    virtual Point3D operator/(double k) const { return Point3D(T(x / k), T(y / k), T(z / k)); }
    virtual Point3D crossProduct(const Point3D& o) const {
        return Point3D(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    // Signed angle in radians from this vector to `o`, positive counter-clockwise in the x/y plane.
    virtual double operator*(const Point3D& o) const {
        double angle = getAngleOfVector(x, y, z, o.x, o.y, o.z);
        return (x * o.y - y * o.x > 0) ? angle : -angle;
    }
    virtual T& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    virtual const T& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    virtual double distanceTo(const Point3D& o) const {
        double dx = x - o.x, dy = y - o.y, dz = z - o.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    virtual double distanceToOri() const {
        return std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    }
    virtual bool isNan() const { return std::isnan(x) || std::isnan(y) || std::isnan(z); }
    virtual std::string toString() const {
        return "(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + ")";
    }
    virtual bool operator==(const Point3D& o) const { return equals(o); }
    virtual bool operator!=(const Point3D& o) const { return !equals(o); }

    static double getAngleOfVector(double x1, double y1, double z1, double x2, double y2,
                                   double z2) {
        double lengths =
            std::sqrt(x1 * x1 + y1 * y1 + z1 * z1) * std::sqrt(x2 * x2 + y2 * y2 + z2 * z2);
        if (lengths == 0) return 0;
        double c = (x1 * x2 + y1 * y2 + z1 * z2) / lengths;
        return std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
    }
};

}  // namespace framework

namespace VodizIva {

class GeoPoint : public framework::Point2D<float> {
  public:
    GeoPoint() = default;
    GeoPoint(float px, float py) : Point2D<float>(px, py) {}
    Geometry* clone() const override { return new GeoPoint(*this); }
};

class GeoLine : public Geometry {
  public:
    GeoLine();
    explicit GeoLine(PointSequence* sequence);
    GeoLine(const GeoLine&) = delete;
    GeoLine& operator=(const GeoLine&) = delete;
    ~GeoLine() override;

    void assign(PointSequence* sequence);
    PointSequence* getPointSequence() const { return sequence_; }

    bool isEmpty() const override;
    int getType() const override { return 2; }
    int getPointNum() const override;
    Geometry* clone() const override;
    bool filterBySize(double size) const override;
    int read(Stream& s) override;
    int _write(Stream& s) override;
    int _clip(const Bound& clipBound) override;
    bool computeBound() override;

    // Filled by the offline package reader; carried, copied and written unchanged.
    int further1 = 0;
    int further2 = 0;

  private:
    PointSequence* sequence_;
};

class GeoPolygon : public Geometry {
  public:
    GeoPolygon();
    explicit GeoPolygon(PointSequence* sequence);
    GeoPolygon(const GeoPolygon&) = delete;
    GeoPolygon& operator=(const GeoPolygon&) = delete;
    ~GeoPolygon() override;

    void addHole(PointSequence* hole);
    unsigned getHoleCount() const { return unsigned(holes_.size()); }
    PointSequence* getHolePointSequence(unsigned index) const;
    PointSequence* getPointSequence() { return shell_; }
    const PointSequence* getPointSequence() const { return shell_; }

    bool isEmpty() const override;
    int getType() const override { return 3; }
    int getPointNum() const override;
    Geometry* clone() const override;
    bool filterBySize(double size) const override;
    std::string debug() const override;
    int read(Stream& s) override;
    int _write(Stream& s) override;
    int _clip(const Bound& clipBound) override;
    bool Intersect(const Bound& other) const override;
    bool intersets(const GeoPoint& point) const override;
    bool computeBound() override;

  private:
    void deleteHoles();
    PointSequence* shell_;
    std::vector<PointSequence*> holes_;
};

class MultiGeometry : public Geometry {
  public:
    MultiGeometry() = default;
    MultiGeometry(const MultiGeometry&) = delete;
    MultiGeometry& operator=(const MultiGeometry&) = delete;
    ~MultiGeometry() override;

    bool isEmpty() const override;
    int getType() const override { return 7; }
    int getPointNum() const override;
    Geometry* clone() const override;
    bool Intersect(const Bound& other) const override;
    bool intersets(const GeoPoint& point) const override;
    int read(Stream& s) override;
    int _write(Stream& s) override;
    int _clip(const Bound& clipBound) override;
    bool computeBound() override;

    virtual int addGeometry(Geometry* geometry);
    virtual unsigned getSubGeometryCount() const { return unsigned(geos_.size()); }
    virtual Geometry* getSubGeometry(unsigned idx) const;
    // Forgets the parts without deleting them: whoever holds their pointers owns them now.
    virtual void removeAllSubGeometry() { geos_.clear(); }

  protected:
    void deleteAll();
    std::vector<Geometry*> geos_;
};

class MultiPoint : public MultiGeometry {
  public:
    int getType() const override { return 4; }
    int addGeometry(Geometry* g) override;
};

class MultiLine : public MultiGeometry {
  public:
    int getType() const override { return 5; }
    int addGeometry(Geometry* g) override;
};

class MultiPolygon : public MultiGeometry {
  public:
    int getType() const override { return 6; }
    int addGeometry(Geometry* g) override;
};

class GeoFactory {
  public:
    // An empty geometry of type 1 to 7; null for any other code.
    static Geometry* createGeometry(int type);
    // Type byte and body; null (and nothing more read) for an unknown type or a corrupt body.
    static Geometry* readGeometry(Stream& stream);
};

}  // namespace VodizIva

#include "mapengine/framework/geometry/PointSequence.h"

#pragma once

#include <vector>

#include "mapengine/framework/geometry/Geometry.h"

namespace VodizIva {

class Stream;

// A list of x/y points kept as doubles.
class PointSequence {
  public:
    virtual ~PointSequence() = default;

    virtual unsigned size() const = 0;
    virtual int getPoint(unsigned index, GeoPoint& out) const = 0;
    virtual GeoPoint getPoint(unsigned index) const = 0;
    virtual int setPoint(unsigned index, const GeoPoint& point) = 0;
    virtual void setPointX(unsigned index, double x) = 0;
    virtual void setPointY(unsigned index, double y) = 0;
    virtual double getPointX(unsigned index) const = 0;
    virtual double getPointY(unsigned index) const = 0;
    virtual void add(double x, double y) = 0;
    virtual void add(const GeoPoint& point) = 0;
    virtual void removePoints(unsigned from, unsigned to) = 0;
    virtual void getArrayDouble(std::vector<double>& out) const = 0;
    virtual const std::vector<double>& getArrayDouble() const = 0;
    virtual int setArrayDouble(const std::vector<double>& values) = 0;
    virtual void setPointArray(const std::vector<GeoPoint>& points) = 0;
    virtual void getPointArray(std::vector<GeoPoint>& points) const = 0;
    virtual void cloneFromSeq(PointSequence* other) = 0;
    // Varint value count, then delta-coded zigzag varints (integer map units).
    virtual int read(Stream& stream);
    virtual int write(Stream& stream);
    virtual PointSequence& operator=(const PointSequence& other) = 0;
    virtual std::vector<double>& getArrayDouble() = 0;

    static PointSequence* createDefaultSeq();
};

class PointArraySequence : public PointSequence {
  public:
    PointArraySequence() = default;
    explicit PointArraySequence(int n) : points(n > 0 ? size_t(n) * 2 : 0, 0.0) {}

    unsigned size() const override { return unsigned(points.size() / 2); }
    int getPoint(unsigned index, GeoPoint& out) const override;
    GeoPoint getPoint(unsigned index) const override;
    int setPoint(unsigned index, const GeoPoint& point) override;
    void setPointX(unsigned index, double x) override;
    void setPointY(unsigned index, double y) override;
    double getPointX(unsigned index) const override;
    double getPointY(unsigned index) const override;
    void add(double x, double y) override;
    void add(const GeoPoint& point) override;
    void removePoints(unsigned from, unsigned to) override;
    void getArrayDouble(std::vector<double>& out) const override { out = points; }
    const std::vector<double>& getArrayDouble() const override { return points; }
    int setArrayDouble(const std::vector<double>& values) override;
    void setPointArray(const std::vector<GeoPoint>& pts) override;
    void getPointArray(std::vector<GeoPoint>& pts) const override;
    void cloneFromSeq(PointSequence* other) override;
    PointArraySequence& operator=(const PointSequence& other) override;
    std::vector<double>& getArrayDouble() override { return points; }

  private:
    std::vector<double> points;
};

}  // namespace VodizIva

#pragma once

#include <cstdint>

namespace framework {

template <class T>
class Point3D;

// The view that drawing code draws against; the camera is its one implementation.
class Projection {
  public:
    virtual ~Projection() = default;
    virtual int getLevel() const = 0;
    virtual double getPixelGeoLength() const = 0;
    virtual Point3D<double> getLocation() const = 0;
    virtual void engineToGl(Point3D<double>& p) const = 0;
    virtual double engineToGlScale() const = 0;
    virtual void switchMode(int mode) = 0;
    virtual int getMode() const = 0;
    virtual void nightOn() = 0;
    virtual bool isNightOn() const = 0;
    virtual int64_t getNow() const = 0;
};

}  // namespace framework

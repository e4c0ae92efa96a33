#pragma once

namespace zedor::core {

class Math {
  public:
    static const double PI;

    static double abs(double x);
    static double pow(double base, double exponent);
    static double sin(double x);
    static double cos(double x);
    static double acos(double x);
    static double atan(double x);
    static double sqrt(double x);
    static double floor(double x);
    static double round(double x);
    // Logarithm of x to the given base.
    static double log(double x, double base);
    static double radian(double degrees);
    static double angle(double radians);
};

}  // namespace zedor::core

#include "mapengine/utility/core/Math.h"

#include <cmath>

namespace zedor::core {

const double Math::PI = 3.141592653589793;

double Math::abs(double x) {
    return x >= 0 ? x : -x;
}
double Math::pow(double base, double exponent) {
    return std::pow(base, exponent);
}
double Math::sin(double x) {
    return std::sin(x);
}
double Math::cos(double x) {
    return std::cos(x);
}
double Math::acos(double x) {
    return std::acos(x);
}
double Math::atan(double x) {
    return std::atan(x);
}
double Math::sqrt(double x) {
    return std::sqrt(x);
}
double Math::floor(double x) {
    return std::floor(x);
}
double Math::round(double x) {
    return std::round(x);
}
double Math::log(double x, double base) {
    return std::log(x) / std::log(base);
}
double Math::radian(double degrees) {
    return PI * degrees / 180;
}
double Math::angle(double radians) {
    return 180 / PI * radians;
}

}  // namespace zedor::core

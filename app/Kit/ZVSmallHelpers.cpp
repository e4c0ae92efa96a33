#include "app/Kit/ZVSmallHelpers.h"

#include <cstdlib>

#include "platform/ns/Clock.h"

namespace {

// Numbers and texts have a 64-bit integer value (a text its leading digits, else 0); nothing
// else does.
std::optional<int64_t> longLongValue(const Json::Value& v) {
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isInt64()) return v.asInt64();
    if (v.isUInt64()) return int64_t(v.asUInt64());
    if (v.isDouble()) return int64_t(v.asDouble());
    return std::nullopt;
}

std::optional<double> dateFrom(const Json::Value& stamp, double perSecond) {
    const auto v = longLongValue(stamp);
    if (!v) return std::nullopt;
    return double(*v) / perSecond;
}

}  // namespace

void getColorComponentsWithRed(const ui::Color& color, float* red, float* green, float* blue,
                               float* alpha) {
    if (red) *red = float(color.r);
    if (green) *green = float(color.g);
    if (blue) *blue = float(color.b);
    if (alpha) *alpha = float(color.a);
}

std::optional<double> dateWithLongLongMicrosecondsSince1970(const Json::Value& stamp) {
    return dateFrom(stamp, 1000000.0);
}

std::optional<double> dateWithLongLongMillisecondsSince1970(const Json::Value& stamp) {
    return dateFrom(stamp, 1000.0);
}

int64_t longLongMicrosecondsSince1970(double date) {
    return int64_t(date * 1000000.0);
}

int64_t longLongMillisecondsSince1970(double date) {
    return int64_t(date * 1000.0);
}

int64_t longLongMicrosecondsSince1970() {
    return longLongMicrosecondsSince1970(ns::Clock::now());
}

int64_t longLongMillisecondsSince1970() {
    return longLongMillisecondsSince1970(ns::Clock::now());
}

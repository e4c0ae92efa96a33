#include "Common/Model/Coord.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<Coord>("Coord"), true);

// Equal numbers give equal hashes: -0 and 0 fold together before the bits are mixed.
uint32_t hashDouble(double v) {
    if (v == 0) v = 0;
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return uint32_t(bits ^ (bits >> 32));
}

}  // namespace

std::shared_ptr<Coord> Coord::coordWithX(double x, double y) {
    return std::make_shared<Coord>(x, y);
}

std::shared_ptr<Coord> Coord::coordZero() {
    return std::make_shared<Coord>(0, 0);
}

std::shared_ptr<Coord> Coord::coordWithCGPoint(CGPoint p) {
    return std::make_shared<Coord>(double(p.x), double(p.y));
}

std::shared_ptr<Coord> Coord::initWithWithMapPoint(const NVMMapPoint& p) {
    return std::make_shared<Coord>(p);
}

std::string Coord::description() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "<%f, %f>", x_, y_);
    return buf;
}

uint32_t Coord::hash() const {
    return 31u * hashDouble(x_) + hashDouble(y_) + 6727u;
}

bool Coord::isEqual(const Coord* other) const {
    if (other == this) return true;
    if (other == nullptr) return false;
    return std::fabs(other->x_ - x_) < 1e-9 && std::fabs(other->y_ - y_) < 1e-9;
}

void Coord::encode(ns::KeyedArchiver& coder) const {
    coder.encodeDouble("x", x_);
    coder.encodeDouble("y", y_);
}

bool Coord::init(ns::KeyedUnarchiver& decoder) {
    x_ = decoder.decodeDouble("x");
    y_ = decoder.decodeDouble("y");
    return true;
}

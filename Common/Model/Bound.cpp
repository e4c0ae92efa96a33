#include "Common/Model/Bound.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {
[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<Bound>("Bound"), true);
}

Bound::Bound(double minX, double minY, double maxX, double maxY) {
    setMinX(minX);
    setMinY(minY);
    setMaxX(maxX);
    setMaxY(maxY);
}

Bound::Bound(const NVMMapRect& rect)
    : Bound(rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width,
            rect.origin.y + rect.size.height) {}

std::shared_ptr<Bound> Bound::boundByPoints(const std::vector<CoordPtr>& points) {
    if (points.empty() || !points.front()) return nullptr;
    double minX = points.front()->x(), maxX = minX;
    double minY = points.front()->y(), maxY = minY;
    for (size_t i = 1; i < points.size(); ++i) {
        if (!points[i]) continue;
        minX = std::min(minX, points[i]->x());
        maxX = std::max(maxX, points[i]->x());
        minY = std::min(minY, points[i]->y());
        maxY = std::max(maxY, points[i]->y());
    }
    return std::make_shared<Bound>(minX, minY, maxX, maxY);
}

bool Bound::containsCoordinate(const Coord& c) const {
    return minX_ <= c.x() && c.x() <= maxX_ && minY_ <= c.y() && c.y() <= maxY_;
}

NVMMapRect Bound::mapRect() const {
    return {{minX_, minY_}, {maxX_ - minX_, maxY_ - minY_}};
}

std::string Bound::description() const {
    // Six decimals, as "%f" writes them; query builders call this for every request.
    char buf[4 * 330];
    char* p = buf;
    char* const end = buf + sizeof buf;
    for (double v : {minX_, minY_, maxX_, maxY_}) {
        if (p != buf) *p++ = ',';
        p = std::to_chars(p, end, v, std::chars_format::fixed, 6).ptr;
    }
    return std::string(buf, p);
}

void Bound::encode(ns::KeyedArchiver& coder) const {
    coder.encodeDouble("minx", minX_);
    coder.encodeDouble("miny", minY_);
    coder.encodeDouble("maxx", maxX_);
    coder.encodeDouble("maxy", maxY_);
}

bool Bound::init(ns::KeyedUnarchiver& decoder) {
    minX_ = decoder.decodeDouble("minx");
    minY_ = decoder.decodeDouble("miny");
    maxX_ = decoder.decodeDouble("maxx");
    maxY_ = decoder.decodeDouble("maxy");
    return true;
}

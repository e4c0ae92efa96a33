#include "mapengine/framework/geometry/PointSequence.h"

#include "mapengine/framework/base/Check.h"
#include "mapengine/framework/io/Stream.h"
#include "mapengine/framework/io/VarintEncoder.h"

namespace VodizIva {
namespace {
constexpr const char* kSource = "framework/include/geometry/PointSequence";
}

PointSequence* PointSequence::createDefaultSeq() {
    return new PointArraySequence();
}

int PointSequence::write(Stream& stream) {
    std::vector<double> values;
    getArrayDouble(values);
    int ok = stream.writeVarInt(int(values.size()));
    VarintEncoder<std::vector<double>>::saveDiffVarsPnt(values);
    return ok & VarintEncoder<std::vector<double>>::encodeVarints(values, stream, true);
}

int PointSequence::read(Stream& stream) {
    int count = 0;
    stream.readVarInt(count);
    std::vector<double> values;
    if (stream.hasError() || count % 2 != 0 ||
        !VarintEncoder<std::vector<double>>::decodeVarintsCount(values, stream, count)) {
        stream.markError();
        return 0;
    }
    VarintEncoder<std::vector<double>>::readDiffVarsPnt(values);
    // The count is known even, so the decoded values become the points without a copy.
    getArrayDouble().swap(values);
    return 1;
}

int PointArraySequence::getPoint(unsigned index, GeoPoint& out) const {
    if (!FW_CHECK(index < size(), "index<points.size()", kSource)) return 0;
    out.x = float(points[2 * index]);
    out.y = float(points[2 * index + 1]);
    out.boundComputed = false;
    return 1;
}

GeoPoint PointArraySequence::getPoint(unsigned index) const {
    GeoPoint p;
    getPoint(index, p);
    return p;
}

int PointArraySequence::setPoint(unsigned index, const GeoPoint& point) {
    if (!FW_CHECK(index < size(), "index<points.size()", kSource)) return 0;
    points[2 * index] = point.x;
    points[2 * index + 1] = point.y;
    return 1;
}

// Unchecked by contract, but never written outside the list.
void PointArraySequence::setPointX(unsigned index, double x) {
    if (index < size()) points[2 * index] = x;
}
void PointArraySequence::setPointY(unsigned index, double y) {
    if (index < size()) points[2 * index + 1] = y;
}

double PointArraySequence::getPointX(unsigned index) const {
    if (!FW_CHECK(index < size(), "index<points.size()", kSource)) return 0;
    return points[2 * index];
}

double PointArraySequence::getPointY(unsigned index) const {
    if (!FW_CHECK(index < size(), "index<points.size()", kSource)) return 0;
    return points[2 * index + 1];
}

void PointArraySequence::add(double x, double y) {
    points.push_back(x);
    points.push_back(y);
}

void PointArraySequence::add(const GeoPoint& point) {
    add(point.x, point.y);
}

void PointArraySequence::removePoints(unsigned from, unsigned to) {
    if (from > to || to >= size()) return;
    points.erase(points.begin() + long(2 * from), points.begin() + long(2 * to + 2));
}

int PointArraySequence::setArrayDouble(const std::vector<double>& values) {
    if (!FW_CHECK(values.size() % 2 == 0, "points.size()%2==0", kSource)) return 0;
    points = values;
    return 1;
}

void PointArraySequence::setPointArray(const std::vector<GeoPoint>& pts) {
    points.clear();
    points.reserve(pts.size() * 2);
    for (const auto& p : pts) add(p.x, p.y);
}

void PointArraySequence::getPointArray(std::vector<GeoPoint>& pts) const {
    pts.clear();
    pts.reserve(size());
    for (unsigned i = 0; i < size(); ++i)
        pts.emplace_back(float(points[2 * i]), float(points[2 * i + 1]));
}

void PointArraySequence::cloneFromSeq(PointSequence* other) {
    if (other == nullptr) return;
    setArrayDouble(other->getArrayDouble());
}

PointArraySequence& PointArraySequence::operator=(const PointSequence& other) {
    if (&other != this) points = other.getArrayDouble();
    return *this;
}

}  // namespace VodizIva

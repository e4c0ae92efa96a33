#include "mapsdk/NVMOverlay.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace {

NVMCoordinate centreOf(const NVMMapRect& r) {
    return NVMCoordinateForMapPoint(
        {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2});
}

std::vector<NVMMapPoint> toPoints(const NVMCoordinate* c, size_t n) {
    std::vector<NVMMapPoint> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = NVMMapPointForCoordinate(c[i]);
    return out;
}

}  // namespace

std::string NVMShape::title() const {
    std::lock_guard<std::mutex> g(lock_);
    return title_;
}
void NVMShape::setTitle(std::string t) {
    std::lock_guard<std::mutex> g(lock_);
    title_ = std::move(t);
}
std::string NVMShape::subtitle() const {
    std::lock_guard<std::mutex> g(lock_);
    return subtitle_;
}
void NVMShape::setSubtitle(std::string s) {
    std::lock_guard<std::mutex> g(lock_);
    subtitle_ = std::move(s);
}

void NVMMultiPoint::getCoordinates(NVMCoordinate* out, size_t location, size_t length) const {
    if (location + length > points_.size())
        throw std::out_of_range("Out of range: {" + std::to_string(location) + ", " +
                                std::to_string(length) + "}");
    for (size_t i = 0; i < length; ++i) out[i] = NVMCoordinateForMapPoint(points_[location + i]);
}

std::shared_ptr<NVMPolyline> NVMPolyline::polylineWithPoints(const NVMMapPoint* points, size_t n) {
    auto p = std::make_shared<NVMPolyline>();
    p->points_.assign(points, points + n);
    p->bounds_ = NVMMapRectWithPoints(p->points_.data(), n);
    return p;
}

std::shared_ptr<NVMPolyline> NVMPolyline::polylineWithCoordinates(const NVMCoordinate* c,
                                                                  size_t n) {
    const std::vector<NVMMapPoint> points = toPoints(c, n);
    return polylineWithPoints(points.data(), n);
}

NVMCoordinate NVMPolyline::coordinate() const {
    return centreOf(bounds_);
}

std::shared_ptr<NVMPolygon> NVMPolygon::polygonWithPoints(const NVMMapPoint* points, size_t n,
                                                          Holes holes) {
    auto p = std::make_shared<NVMPolygon>();
    p->points_.assign(points, points + n);
    p->bounds_ = NVMMapRectWithPoints(p->points_.data(), n);
    p->holes_ = std::move(holes);
    return p;
}

std::shared_ptr<NVMPolygon> NVMPolygon::polygonWithCoordinates(const NVMCoordinate* c, size_t n,
                                                               Holes holes) {
    const std::vector<NVMMapPoint> points = toPoints(c, n);
    return polygonWithPoints(points.data(), n, std::move(holes));
}

bool NVMPolygon::isConvex(const NVMPolygon& polygon) {
    const Holes holes = polygon.interiorPolygons();
    return std::all_of(holes.begin(), holes.end(), [&](const std::shared_ptr<NVMPolygon>& h) {
        return NVMMapRectContainsRect(polygon.boundingMapRect(), h->boundingMapRect());
    });
}

NVMPolygon::Holes NVMPolygon::interiorPolygons() const {
    std::lock_guard<std::mutex> g(holesLock_);
    return holes_;
}

NVMCoordinate NVMPolygon::coordinate() const {
    return centreOf(bounds_);
}

std::shared_ptr<NVMCircle> NVMCircle::circleWithCenterCoordinate(NVMCoordinate centre,
                                                                 double radiusMeters) {
    auto c = std::make_shared<NVMCircle>();
    c->setCoordinate(centre);
    c->radius_ = radiusMeters;
    const NVMMapPoint p = NVMMapPointForCoordinate(centre);
    const double half = radiusMeters * NVMMapPointsPerMeterAtLatitude(centre.latitude);
    c->bounds_ = {{p.x - half, p.y - half}, {2 * half, 2 * half}};
    return c;
}

std::shared_ptr<NVMCircle> NVMCircle::circleWithMapRect(const NVMMapRect& r) {
    const double across =
        NVMDistanceBetweenPoints(r.origin, {r.origin.x + r.size.width, r.origin.y});
    const double up = NVMDistanceBetweenPoints(r.origin, {r.origin.x, r.origin.y + r.size.height});
    return circleWithCenterCoordinate(centreOf(r), std::max(across, up) / 2);
}

std::string NVMOverlayDescription(const NVMOverlay* overlay) {
    if (!overlay) return "(null)";
    const char* mangled = typeid(*overlay).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(overlay));
    return "<" + name + ": " + address + ">";
}

#include "mapengine/interface/ios/mapsdk/NVMCircle.h"

#include <algorithm>

std::shared_ptr<NVMCircle> NVMCircle::circleWithCenterCoordinate(NVMCoordinate centre,
                                                                 double radiusMeters) {
    std::shared_ptr<NVMCircle> circle(new NVMCircle());
    circle->setCoordinate(centre);
    circle->setRadius(radiusMeters);
    const NVMMapPoint c = NVMMapPointForCoordinate(centre);
    const double half = radiusMeters * NVMMapPointsPerMeterAtLatitude(centre.latitude);
    circle->setBoundingMapRect({{c.x - half, c.y - half}, {2 * half, 2 * half}});
    return circle;
}

std::shared_ptr<NVMCircle> NVMCircle::circleWithMapRect(const NVMMapRect& rect) {
    const NVMMapPoint o = rect.origin;
    const double across = NVMDistanceBetweenPoints(o, {o.x + rect.size.width, o.y});
    const double up = NVMDistanceBetweenPoints(o, {o.x, o.y + rect.size.height});
    const NVMMapPoint mid = {o.x + rect.size.width / 2, o.y + rect.size.height / 2};
    return circleWithCenterCoordinate(NVMCoordinateForMapPoint(mid), std::max(across, up) / 2);
}

NVMMapRect NVMCircle::boundingMapRect() const {
    std::lock_guard lock(mutex_);
    return bounds_;
}

void NVMCircle::setBoundingMapRect(const NVMMapRect& rect) {
    std::lock_guard lock(mutex_);
    bounds_ = rect;
}

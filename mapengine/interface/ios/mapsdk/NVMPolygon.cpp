#include "mapengine/interface/ios/mapsdk/NVMPolygon.h"

#include "mapengine/interface/ios/mapsdk/NVMPolyline.h"

NVMPolygon::NVMPolygon(const NVMMapPoint* points, size_t count, Interiors interiors)
    : NVMMultiPoint(points, count), interiors_(std::move(interiors)) {}

std::shared_ptr<NVMPolygon> NVMPolygon::polygonWithPoints(const NVMMapPoint* points, size_t count,
                                                          Interiors interiorPolygons) {
    std::shared_ptr<NVMPolygon> polygon(new NVMPolygon(points, count, std::move(interiorPolygons)));
    isConvex(*polygon);
    return polygon;
}

std::shared_ptr<NVMPolygon> NVMPolygon::polygonWithCoordinates(const NVMCoordinate* coords,
                                                               size_t count,
                                                               Interiors interiorPolygons) {
    std::vector<NVMMapPoint> points(count);
    for (size_t i = 0; i < count; ++i) points[i] = NVMMapPointForCoordinate(coords[i]);
    return polygonWithPoints(points.data(), count, std::move(interiorPolygons));
}

bool NVMPolygon::isConvex(const NVMPolygon& polygon) {
    const NVMMapRect outer = polygon.boundingMapRect();
    for (const auto& hole : polygon.interiorPolygons())
        if (hole && !NVMMapRectContainsRect(outer, hole->boundingMapRect())) return false;
    return true;
}

NVMPolygon::Interiors NVMPolygon::interiorPolygons() const {
    std::lock_guard lock(mutex_);
    return interiors_;
}

NVMCoordinate NVMPolygon::coordinate() const {
    return NVMCoordinateForMapPoint(NVMMapRectMidPoint(boundingRect()));
}

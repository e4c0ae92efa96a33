#include "app/Shell/QMMapState.h"

#include "mapsdk/NVMMapViewInternal.h"

namespace {
[[maybe_unused]] const bool kRegistered = (ns::ArchiveClasses::add<QMMapState>("QMMapState"), true);
}  // namespace

QMMapState::QMMapState(NVMMapViewInternal* mapView) {
    if (!mapView) return;
    level = mapView->level();
    center = Coord::initWithWithMapPoint(mapView->centerCoordinate());
    type = mapView->mapType();
    showsTraffic = mapView->showsTraffic();
}

void QMMapState::encode(ns::KeyedArchiver& coder) const {
    coder.encodeInt32("level", level);
    coder.encodeObject("center", center.get());
    coder.encodeInt32("type", type);
    coder.encodeBool("showsTraffic", showsTraffic);
}

bool QMMapState::init(ns::KeyedUnarchiver& decoder) {
    level = decoder.decodeInt32("level");
    center = decoder.decodeObject<Coord>("center");
    type = decoder.decodeInt32("type");
    showsTraffic = decoder.decodeBool("showsTraffic");
    return true;
}

#pragma once

#include <cstdint>

#include "Common/Model/Coord.h"
#include "platform/ns/KeyedArchive.h"

class NVMMapViewInternal;

// What the shared map view looked like, kept across launches and while in the background.
class QMMapState : public ns::Archivable {
  public:
    // init: no map view, every field zero or missing.
    QMMapState() = default;
    // initWithMapView: the view's level, centre, map type and traffic flag.
    explicit QMMapState(NVMMapViewInternal* mapView);

    int32_t level = 0;
    CoordPtr center;
    int32_t type = 0;  // 0 street map; -1 no rendering (background)
    bool showsTraffic = false;

    std::string archiveClassName() const override { return "QMMapState"; }
    void encode(ns::KeyedArchiver& coder) const override;
    bool init(ns::KeyedUnarchiver& decoder) override;
};

#pragma once

#include <optional>
#include <string>

#include "mapengine/interface/ios/mapsdk/NVMAnnotation.h"

// A POI label of the engine that the user tapped: its name, position and the engine's keys.
class NVMMapPoiAnnotation : public NVMAnnotation {
  public:
    NVMMapPoiAnnotation(NVMCoordinate c, std::string title)
        : coordinate_(c), title_(std::move(title)) {}
    NVMCoordinate coordinate() const override { return coordinate_; }
    std::optional<std::string> title() const override { return title_; }

    std::string UUID;
    std::string layerCode;
    std::string geoURL;

  private:
    NVMCoordinate coordinate_;
    std::string title_;
};

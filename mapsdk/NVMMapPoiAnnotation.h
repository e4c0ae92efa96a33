#pragma once

#include <string>

#include "mapsdk/NVMSimpleAnnotation.h"

// A POI label of the engine that the user tapped: its name and position, and the engine's keys.
class NVMMapPoiAnnotation : public NVMSimpleAnnotation {
  public:
    NVMMapPoiAnnotation(NVMCoordinate c, std::string title)
        : NVMSimpleAnnotation(c, std::move(title)) {}

    std::string UUID;
    std::string layerCode;
    std::string geoURL;
};

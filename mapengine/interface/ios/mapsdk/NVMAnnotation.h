#pragma once

#include <optional>
#include <string>

#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"

// Anything the map view marks at one position.
class NVMAnnotation {
  public:
    virtual ~NVMAnnotation() = default;
    virtual NVMCoordinate coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
    virtual void setCoordinate(NVMCoordinate) {}
    // A model that knows its map point is placed by it instead of by its coordinate.
    virtual std::optional<NVMMapPoint> mapPoint() const { return std::nullopt; }
};

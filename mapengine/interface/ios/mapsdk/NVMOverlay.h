#pragma once

#include <optional>

#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"

// What every overlay model tells its view: where it is and what it covers. Views draw only
// inside the bounding rectangle.
class NVMOverlay {
  public:
    virtual ~NVMOverlay() = default;
    virtual NVMCoordinate coordinate() const = 0;
    virtual NVMMapRect boundingMapRect() const = 0;
    // Optional: nothing when the model does not answer it.
    virtual std::optional<bool> intersectsMapRect(const NVMMapRect&) const { return std::nullopt; }
};

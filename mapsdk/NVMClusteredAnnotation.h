#pragma once

#include <memory>
#include <vector>

#include "mapsdk/NVMAnnotation.h"

// Annotations shown together in one merged callout; the group sits at the centre of its
// members' bounding box and does not move on its own.
class NVMClusteredAnnotation : public NVMAnnotation {
  public:
    explicit NVMClusteredAnnotation(std::vector<std::shared_ptr<NVMAnnotation>> annotations);

    const std::vector<std::shared_ptr<NVMAnnotation>>& annotations() const { return annotations_; }
    std::optional<NVMMapPoint> mapPoint() const override { return mapPoint_; }
    NVMCoordinate coordinate() const override { return NVMCoordinateForMapPoint(mapPoint_); }
    void setCoordinate(NVMCoordinate) override;

  private:
    std::vector<std::shared_ptr<NVMAnnotation>> annotations_;
    NVMMapPoint mapPoint_;
};

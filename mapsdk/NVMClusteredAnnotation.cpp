#include "mapsdk/NVMClusteredAnnotation.h"

#include <algorithm>
#include <limits>

#include "platform/ns/Log.h"

namespace {

// A member without a map point of its own is placed by its coordinate.
NVMMapPoint pointOf(const NVMAnnotation& a) {
    if (auto p = a.mapPoint()) return *p;
    return NVMMapPointForCoordinate(a.coordinate());
}

}  // namespace

NVMClusteredAnnotation::NVMClusteredAnnotation(
    std::vector<std::shared_ptr<NVMAnnotation>> annotations)
    : annotations_(std::move(annotations)) {
    std::erase(annotations_, nullptr);
    if (annotations_.empty()) return;
    constexpr double kMax = std::numeric_limits<double>::max();
    double minX = kMax, minY = kMax, maxX = -kMax, maxY = -kMax;
    for (const auto& a : annotations_) {
        const NVMMapPoint p = pointOf(*a);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    mapPoint_ = {(minX + maxX) / 2, (minY + maxY) / 2};
}

void NVMClusteredAnnotation::setCoordinate(NVMCoordinate) {
    ns::Log::warning("WARN: You should not set coordiante on NVMClusteredAnnotation");
}

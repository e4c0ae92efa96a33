#include "mapengine/interface/ios/mapsdk/NVMShape.h"

std::string NVMShape::title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

void NVMShape::setTitle(const std::string& title) {
    std::lock_guard lock(mutex_);
    title_ = title;
}

std::string NVMShape::subtitle() const {
    std::lock_guard lock(mutex_);
    return subtitle_;
}

void NVMShape::setSubtitle(const std::string& subtitle) {
    std::lock_guard lock(mutex_);
    subtitle_ = subtitle;
}

NVMCoordinate NVMShape::coordinate() const {
    std::lock_guard lock(mutex_);
    return coordinate_;
}

void NVMShape::setCoordinate(NVMCoordinate coordinate) {
    std::lock_guard lock(mutex_);
    coordinate_ = coordinate;
}

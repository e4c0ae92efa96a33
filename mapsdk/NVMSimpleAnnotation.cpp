#include "mapsdk/NVMSimpleAnnotation.h"

namespace {

std::optional<std::string> noneWhenEmpty(std::string s) {
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace

void NVMSimpleAnnotation::setCoordinate(NVMCoordinate c) {
    coordinate_ = c;
    didChangeValueForKey("coordinate");
}

void NVMSimpleAnnotation::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    didChangeValueForKey("title");
}

void NVMSimpleAnnotation::setSubtitle(std::optional<std::string> subtitle) {
    subtitle_ = std::move(subtitle);
    didChangeValueForKey("subtitle");
}

void QMSimpleAnnotation::setMapPoint(NVMMapPoint p) {
    mapPoint_ = p;
    didChangeValueForKey("coordinate");
}

std::optional<std::string> QMSimpleAnnotation::title() const {
    return noneWhenEmpty(NVMShape::title());
}

void QMSimpleAnnotation::setTitle(std::string title) {
    NVMShape::setTitle(std::move(title));
    didChangeValueForKey("title");
}

std::optional<std::string> QMSimpleAnnotation::subtitle() const {
    return noneWhenEmpty(NVMShape::subtitle());
}

void QMSimpleAnnotation::setSubtitle(std::string subtitle) {
    NVMShape::setSubtitle(std::move(subtitle));
    didChangeValueForKey("subtitle");
}

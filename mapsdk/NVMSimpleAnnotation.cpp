#include "mapsdk/NVMSimpleAnnotation.h"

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

#include "mapsdk/NVMUserLocation.h"

#include <cmath>
#include <cstdio>

#include "platform/ns/Error.h"

void NVMUserLocation::setLocation(std::optional<loc::Location> location) {
    const NVMCoordinate before = coordinate();
    location_ = std::move(location);
    locationMapPoint_ = location_ ? NVMMapPointForCoordinate(coordinate()) : NVMMapPoint{};
    const NVMCoordinate after = coordinate();
    if (before.latitude != after.latitude || before.longitude != after.longitude)
        didChangeValueForKey("coordinate");
    didChangeValueForKey("location");
}

void NVMUserLocation::setHeading(std::optional<loc::Heading> heading) {
    heading_ = std::move(heading);
    didChangeValueForKey("heading");
}

double NVMUserLocation::locationAccuracy() const {
    return location_ ? location_->horizontalAccuracy : 0;
}

NVMCoordinate NVMUserLocation::coordinate() const {
    if (!location_) return {};
    return {location_->latitude, location_->longitude};
}

void NVMUserLocation::setCoordinate(NVMCoordinate) {
    throw ns::Exception(kSetCoordinateException, kSetCoordinateException);
}

std::optional<std::string> NVMUserLocation::title() const {
    if (title_) return title_;
    return "我的位置（" + accuracyTextWithAccuracy(locationAccuracy()) + "）";
}

std::shared_ptr<NVMUserLocation> NVMUserLocation::copy() const {
    auto c = std::make_shared<NVMUserLocation>();
    c->location_ = location_;
    c->heading_ = heading_;
    c->locationMapPoint_ = locationMapPoint_;
    c->updating_ = updating_;
    c->title_ = title();
    c->subtitle_ = subtitle_;
    return c;
}

std::string NVMUserLocation::accuracyTextWithAccuracy(double metres) {
    char text[64];
    if (std::isnan(metres) || metres >= 2000) return "精确到2公里";
    if (metres < 1000)
        std::snprintf(text, sizeof text, "精确到%i米", int(metres));
    else
        std::snprintf(text, sizeof text, "精确到%.1f公里", metres / 1000);
    return text;
}

#include "app/Route/ZVDestNameLocation.h"

ZVDestNameLocation::~ZVDestNameLocation() {
    retriveDelegate_.reset();
    cancel();
}

void ZVDestNameLocation::startQueryWithMapPoint(NVMMapPoint point) {
    cancel();
    retriesLeft_ = kRetries;
    locator_ = std::make_unique<QMGeoLocator>();
    locator_->coordinate = Coord::initWithWithMapPoint(point);
    locator_->delegate = weak_from_this();
    locator_->locate();
}

void ZVDestNameLocation::cancel() {
    if (!locator_) return;
    locator_->cancel();
    locator_.reset();
}

void ZVDestNameLocation::geoLocator(QMGeoLocator& locator,
                                    const std::optional<QMGeoLocation>& location) {
    if (&locator != locator_.get()) return;
    if (location) {
        if (auto d = retriveDelegate_.lock()) d->ZVDestNameLocationdidRetrievePosition(*location);
        return;
    }
    if (retriesLeft_ > 0) {
        --retriesLeft_;
        locator.locate();
        return;
    }
    if (auto d = retriveDelegate_.lock()) d->ZVDestNameLocationFailedRetrievePosition();
}

#include "app/Route/ZuvoPositionAlterAnnotationView.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Route/ZVLocatePoint.h"
#include "app/Route/ZVUpdatePlacePayload.h"

ZuvoPositionAlterAnnotationView::~ZuvoPositionAlterAnnotationView() {
    alterDelegate_.reset();
    if (locator_) locator_->cancel();
}

void ZuvoPositionAlterAnnotationView::setAlter(bool on) {
    alter_ = on;
    if (on) getPosition();
}

void ZuvoPositionAlterAnnotationView::setImageName(const std::string& name) {
    imageName_ = name;
    setImage(UIImageCommonExtension::imageWithName(name));
}

void ZuvoPositionAlterAnnotationView::getPosition() {
    if (locator_) locator_->cancel();
    setSubtitle(std::string(kLocatingSubtitle));
    // Engine-drawn annotations are always owned by a shared pointer.
    locator_ = ZVLocatePoint(
        mapPoint().value_or(NVMMapPoint{0, 0}),
        std::static_pointer_cast<ZuvoPositionAlterAnnotationView>(shared_from_this()));
}

void ZuvoPositionAlterAnnotationView::didDisplayCalloutWithAnimation(bool animated) {
    ZVAnnotationView::didDisplayCalloutWithAnimation(animated);
    if (alter_) getPosition();
}

void ZuvoPositionAlterAnnotationView::geoLocator(QMGeoLocator&,
                                                 const std::optional<QMGeoLocation>& location) {
    const std::optional<std::string> found =
        location ? location->locationDescription() : std::nullopt;
    enabled = true;
    // Only a real name goes into the favourite: the failure text is no address, and a place
    // the geocoder found but could not name keeps the name it had.
    if (found) ZVUpdatePlacePayload(data, *found, *mapPoint());
    setSubtitle(found ? *found : std::string(kNotFoundSubtitle));
    if (auto d = alterDelegate_.lock())
        d->ZuvoPositionAlterAnnotationViewdidRetrievePosition(*this);
}

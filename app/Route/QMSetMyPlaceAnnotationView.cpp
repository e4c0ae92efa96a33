#include "app/Route/QMSetMyPlaceAnnotationView.h"

#include "Common/UI/UIKitExtensions.h"
#include "app/Route/ZVLocatePoint.h"
#include "app/Route/ZVUpdatePlacePayload.h"
#include "platform/ui/ImageView.h"

QMSetMyPlaceAnnotationView::QMSetMyPlaceAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                                                       std::string reuseIdentifier)
    : NVMPopupAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
    draggable = true;
    setCenterOffset({0, -12});
    setImage(UIImageCommonExtension::imageWithName("drag_annotation_image"));
    dropHintView =
        std::make_shared<ui::ImageView>(UIImageCommonExtension::imageWithName("drag_hint"));
}

QMSetMyPlaceAnnotationView::~QMSetMyPlaceAnnotationView() {
    if (locator_) locator_->cancel();
}

NVMMapPoint QMSetMyPlaceAnnotationView::pinMapPoint() const {
    if (!annotation()) return {0, 0};
    if (auto p = annotation()->mapPoint()) return *p;
    return NVMMapPointForCoordinate(annotation()->coordinate());
}

void QMSetMyPlaceAnnotationView::setAnnotationSubtitle(const std::string& text) {
    if (auto* shape = dynamic_cast<NVMShape*>(annotation().get())) shape->setSubtitle(text);
}

void QMSetMyPlaceAnnotationView::setAlter(bool on) {
    alter_ = on;
    if (on) getPosition();
}

void QMSetMyPlaceAnnotationView::getPosition() {
    if (locator_) locator_->cancel();
    setAnnotationSubtitle(kLocatingSubtitle);
    caption_ = kMarkedCaption;
    locator_ = ZVLocatePoint(
        pinMapPoint(), std::static_pointer_cast<QMSetMyPlaceAnnotationView>(shared_from_this()));
}

void QMSetMyPlaceAnnotationView::didDisplayCalloutWithAnimation(bool animated) {
    NVMPopupAnnotationView::didDisplayCalloutWithAnimation(animated);
    if (alter_) getPosition();
}

void QMSetMyPlaceAnnotationView::setAddress(const std::string& text) {
    ZVUpdatePlacePayload(data, text, pinMapPoint());
}

void QMSetMyPlaceAnnotationView::geoLocator(QMGeoLocator&,
                                            const std::optional<QMGeoLocation>& location) {
    // A place the geocoder could not name is a failure too: the place keeps what it had.
    const std::optional<std::string> found =
        location ? location->locationDescription() : std::nullopt;
    if (found) {
        setAnnotationSubtitle(*found);
        caption_ = *found;
        setAddress(*found);
    } else {
        setAnnotationSubtitle(kFailedSubtitle);
        caption_ = kMarkedCaption;
    }
    enabled = true;
}

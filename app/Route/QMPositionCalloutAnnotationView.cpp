#include "app/Route/QMPositionCalloutAnnotationView.h"

#include "Common/Model/QMMarkedPlace.h"
#include "app/Route/ZVLocatePoint.h"

QMPositionCalloutAnnotationView::QMPositionCalloutAnnotationView(NVMMapViewInternal* mapView,
                                                                 NVMMapPoint mapPoint)
    : ZVAnnotationView(mapView, mapPoint, "QMPositionCalloutAnnotationView") {
    setTitle(std::string(kLocatingTitle));
}

QMPositionCalloutAnnotationView::~QMPositionCalloutAnnotationView() {
    if (locator_) locator_->cancel();
    auto d = retriveDelegate_.lock();
    retriveDelegate_.reset();
    if (d && nameOutstanding_) d->QMPositionCalloutAnnotationViewFailedRetrievePosition(*this);
}

void QMPositionCalloutAnnotationView::didDisplayCalloutWithAnimation(bool animated) {
    ZVAnnotationView::didDisplayCalloutWithAnimation(animated);
    if (locator_) locator_->cancel();
    nameOutstanding_ = true;
    // The view is owned by a shared pointer as every engine-drawn annotation is.
    locator_ = ZVLocatePoint(
        mapPoint().value_or(NVMMapPoint{0, 0}),
        std::static_pointer_cast<QMPositionCalloutAnnotationView>(shared_from_this()));
}

void QMPositionCalloutAnnotationView::geoLocator(QMGeoLocator&,
                                                 const std::optional<QMGeoLocation>& location) {
    nameOutstanding_ = false;
    // Every kind of failure ends alike: no address, the marked-point title.
    const std::optional<std::string> found =
        location ? location->locationDescription() : std::nullopt;
    if (found) {
        setTitle(*found);
    } else {
        setSubtitle(std::string(kFailedSubtitle));
        setTitle(std::string(kFailedTitle));
    }
    if (const auto* place = std::any_cast<std::shared_ptr<QMMarkedPlace>>(&data); place && *place)
        (*place)->setCaption(title());
    if (auto d = retriveDelegate_.lock()) {
        if (found)
            d->QMPositionCalloutAnnotationViewdidRetrievePosition(*this);
        else
            d->QMPositionCalloutAnnotationViewFailedRetrievePosition(*this);
    }
}

#include "app/Route/QMBubbleAnnotationView.h"

#include "mapsdk/NVMMapViewInternal.h"

QMBubbleAnnotationView::QMBubbleAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                                               std::string reuseIdentifier)
    : QMAnnotationView(NQEMapPoint{mapPoint.x, mapPoint.y}, std::move(reuseIdentifier)),
      bubbleMapView_(mapView) {}

void QMBubbleAnnotationView::didAddToMapView() {
    if (!bubbleMapView_ || mapView() != bubbleMapView_) return;
    bubbleMapView_->selectAnnotationView(
        std::static_pointer_cast<QMAnnotationView>(shared_from_this()));
}

void QMBubbleAnnotationView::didDismissCalloutWithAnimation(bool animated) {
    QMAnnotationView::didDismissCalloutWithAnimation(animated);
    if (!bubbleMapView_ || mapView() != bubbleMapView_) return;
    // Held until the map has let go of it.
    auto self = std::static_pointer_cast<QMAnnotationView>(shared_from_this());
    bubbleMapView_->removeAnnotationView(self);
}

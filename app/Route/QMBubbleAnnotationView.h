#pragma once

#include <string>

#include "mapsdk/QMAnnotationView.h"

// An annotation that lives only as long as its callout: added to its map view it selects
// itself, so the callout opens at once, and when the callout is dismissed it takes itself off
// the map. The map view is remembered, not retained; made without one it is a plain
// annotation that stays.
class QMBubbleAnnotationView : public QMAnnotationView {
  public:
    QMBubbleAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                           std::string reuseIdentifier = "");

    NVMMapViewInternal* bubbleMapView() const { return bubbleMapView_; }

    void didAddToMapView() override;
    void didDismissCalloutWithAnimation(bool animated) override;

  private:
    NVMMapViewInternal* bubbleMapView_;
};

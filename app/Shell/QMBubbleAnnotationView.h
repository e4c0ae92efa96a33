#pragma once

#include <memory>
#include <string>

#include "mapsdk/QMAnnotationView.h"

namespace gfx {
class Image;
}

// An annotation that lives only as long as its callout: added to its map view it selects
// itself, so the callout opens at once, and when the callout is dismissed it takes itself off
// the map. The map view is remembered, not retained.
class QMBubbleAnnotationView : public QMAnnotationView {
  public:
    QMBubbleAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                           std::string reuseIdentifier = "QMBubbleAnnotationView");

    NVMMapViewInternal* bubbleMapView() const { return bubbleMapView_; }

    void didAddToMapView() override;
    void didDismissCalloutWithAnimation(bool animated) override;

  private:
    NVMMapViewInternal* bubbleMapView_;
};

// The route screens' bubble: sharing enabled, callout text aligned left and the drag hint
// picture "drag_hint.png"; everything else is the bubble's.
class ZVAnnotationView : public QMBubbleAnnotationView {
  public:
    ZVAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                     std::string reuseIdentifier = "ZVAnnotationView");

    bool shareEnabled() const { return shareEnabled_; }
    const std::shared_ptr<gfx::Image>& dragHintImage() const { return dragHintImage_; }

  private:
    bool shareEnabled_ = true;
    std::shared_ptr<gfx::Image> dragHintImage_;
};

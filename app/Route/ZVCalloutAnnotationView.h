#pragma once

#include "app/Route/ZVAnnotationView.h"

// A bubble that exists to show its callout at a map point. The map view is not kept: the
// callout stays until the screen removes the annotation.
class ZVCalloutAnnotationView : public ZVAnnotationView {
  public:
    ZVCalloutAnnotationView(NVMMapViewInternal* mapView, NVMMapPoint mapPoint,
                            std::string reuseIdentifier = "");

    // For the screens; this class does not read it.
    bool displayWithAnimation() const { return displayWithAnimation_; }
    void setDisplayWithAnimation(bool on) { displayWithAnimation_ = on; }

  private:
    bool displayWithAnimation_ = true;
};

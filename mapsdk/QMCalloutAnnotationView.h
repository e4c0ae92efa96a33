#pragma once

#include "mapsdk/NVMAnnotationView.h"

// An annotation view without an image: only its callout shows. The map view uses it for a
// selected engine-drawn annotation and for the user location.
class QMCalloutAnnotationView : public NVMAnnotationView {
  public:
    QMCalloutAnnotationView(std::shared_ptr<NVMAnnotation> annotation, std::string reuseIdentifier)
        : NVMAnnotationView(std::move(annotation), std::move(reuseIdentifier)) {
        canShowCallout = true;
    }

    // For the application; the SDK does not read it.
    bool displayWithAnimation() const { return displayWithAnimation_; }
    void setDisplayWithAnimation(bool on) { displayWithAnimation_ = on; }

  private:
    bool displayWithAnimation_ = true;
};

#pragma once

// The speed camera ahead with a speed limit: a point on the map drawn as a round limit sign
// with the limit in it.

#include <memory>

#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMOverlay.h"

namespace ui {
class Label;
}

class QMSpeedLimitCameraAnnotation : public NVMPointAnnotation {
  public:
    int limitedSpeed = 0;  // km/h
};

class QMSpeedLimitCameraAnnotationView : public NVMAnnotationView {
  public:
    static constexpr const char* kReuseIdentifier = "speedlimit";
    QMSpeedLimitCameraAnnotationView(std::shared_ptr<NVMAnnotation> annotation,
                                     std::string reuseIdentifier);
    void layoutSubviews() override;
    const ui::Label& limitLabel() const { return *label_; }

  private:
    std::shared_ptr<ui::Label> label_;
};

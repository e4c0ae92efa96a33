#pragma once

#include "mapengine/interface/ios/mapsdk/NVMCircle.h"
#include "mapengine/interface/ios/mapsdk/NVMOverlayPathView.h"

// Fills then strokes the ellipse inscribed in its circle's bounding rectangle.
class NVMCircleView : public NVMOverlayPathView {
  public:
    // The model must be a circle; anything else fails an assertion.
    static std::shared_ptr<NVMCircleView> initWithOverlay(std::shared_ptr<NVMOverlay> overlay);
    static std::shared_ptr<NVMCircleView> initWithCircle(std::shared_ptr<NVMCircle> circle);

    std::shared_ptr<NVMCircle> circle() const;
    void createPath() override;

  private:
    using NVMOverlayPathView::NVMOverlayPathView;
};

#pragma once

#include "mapengine/interface/ios/mapsdk/NVMOverlayPathView.h"
#include "mapengine/interface/ios/mapsdk/NVMPolygon.h"

// Fills then strokes its polygon; holes are further closed contours.
class NVMPolygonView : public NVMOverlayPathView {
  public:
    // The model must be a polygon; anything else fails an assertion.
    static std::shared_ptr<NVMPolygonView> initWithOverlay(std::shared_ptr<NVMOverlay> overlay);
    static std::shared_ptr<NVMPolygonView> initWithPolygon(std::shared_ptr<NVMPolygon> polygon);

    std::shared_ptr<NVMPolygon> polygon() const;
    void createPath() override;

  private:
    using NVMOverlayPathView::NVMOverlayPathView;
};

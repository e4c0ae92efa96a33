#pragma once

#include "mapengine/interface/ios/mapsdk/NVMOverlayPathView.h"
#include "mapengine/interface/ios/mapsdk/NVMPolyline.h"

// Strokes its polyline's points, in order.
class NVMPolylineView : public NVMOverlayPathView {
  public:
    // The model must be a polyline; anything else fails an assertion.
    static std::shared_ptr<NVMPolylineView> initWithOverlay(std::shared_ptr<NVMOverlay> overlay);
    static std::shared_ptr<NVMPolylineView> initWithPolyline(std::shared_ptr<NVMPolyline> polyline);

    std::shared_ptr<NVMPolyline> polyline() const;
    void createPath() override;
    void drawMapRect(const NVMMapRect& mapRect, float zoomScale, gfx::Context& context) override;

  private:
    using NVMOverlayPathView::NVMOverlayPathView;
};

// "<Class: address>", as a failed type check names the model it got.
std::string NVMOverlayDescription(const NVMOverlay* overlay);

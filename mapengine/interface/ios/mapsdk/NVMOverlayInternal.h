#pragma once

#include <memory>
#include <mutex>

#include "mapengine/interface/ios/mapengine/NQEOverlay.h"
#include "mapengine/interface/ios/mapsdk/NVMGeometry.h"

class NVMOverlayView;

// The engine overlay of an overlay view. The view owns it; it only looks at the view, and
// keeps it alive for the length of each engine call, so a view dropped on the main thread
// mid-draw goes away after the draw.
class NVMOverlayInternal : public NQEOverlay {
  public:
    explicit NVMOverlayInternal(std::weak_ptr<NVMOverlayView> view) : view_(std::move(view)) {}

    void draw(gfx::Context& context, const NQEMapRect& rect, int level) override;
    // The model's bounding rectangle; the zero rectangle without view or model.
    NQEMapRect bound() override;
    bool checkAndTrigerClick(NQEMapPoint point) override;

    std::shared_ptr<NVMOverlayView> overlayView() const;
    void setOverlayView(std::weak_ptr<NVMOverlayView> view);

  private:
    mutable std::mutex mutex_;
    std::weak_ptr<NVMOverlayView> view_;
};

#pragma once

#include "mapsdk/QMMultiPointsOverlayView.h"

// A red round-capped line of 3 points through the points drawn at the tile's level; the
// application's route line is one of these.
class QMPolylineView : public QMMultiPointsOverlayView {
  public:
    ~QMPolylineView() override { detachFromEngine(); }
    static std::shared_ptr<QMPolylineView> initWithMapRectPoints(const NVMMapRect& rect,
                                                                 const NVMMapPoint* points,
                                                                 size_t count);
    static std::shared_ptr<QMPolylineView> initWithMapRectPointsLevels(
        const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>& levels,
        size_t count);

    void drawMapRectMapZoomScale(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                 gfx::Context& context) override;

  protected:
    friend class QMOverlayView;
    using QMMultiPointsOverlayView::QMMultiPointsOverlayView;
    void applyDefaults() override;
};

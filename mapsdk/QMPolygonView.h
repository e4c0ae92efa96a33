#pragma once

#include "mapsdk/QMMultiPointsOverlayView.h"

// A blue area with a red 1-point edge through its points; the fill closes the ring, the edge
// closes only when the last point repeats the first.
class QMPolygonView : public QMMultiPointsOverlayView {
  public:
    ~QMPolygonView() override { detachFromEngine(); }
    // The closed ring around the rectangle.
    static std::shared_ptr<QMPolygonView> polygonViewWithMapRect(const NVMMapRect& rect);
    static std::shared_ptr<QMPolygonView> initWithMapRectPoints(const NVMMapRect& rect,
                                                                const NVMMapPoint* points,
                                                                size_t count);
    static std::shared_ptr<QMPolygonView> initWithMapRectPointsLevels(
        const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>& levels,
        size_t count);

    void drawMapRectMapZoomScale(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                 gfx::Context& context) override;

  protected:
    friend class QMOverlayView;
    using QMMultiPointsOverlayView::QMMultiPointsOverlayView;
    void applyDefaults() override;
};

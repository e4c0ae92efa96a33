#pragma once

#include <vector>

#include "mapsdk/QMOverlayPathView.h"

// Several separate lines stroked as one path, in the order they were added.
class QMMultiLineOverlayView : public QMOverlayPathView {
  public:
    ~QMMultiLineOverlayView() override { detachFromEngine(); }
    static std::shared_ptr<QMMultiLineOverlayView> initWithMapRect(const NVMMapRect& rect);

    void addLinePoints(const NVMMapPoint* points, size_t count);
    std::vector<std::vector<NVMMapPoint>> lines();
    void prepareGlobalPath() override;
    void drawMapRectMapZoomScale(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                 gfx::Context& context) override;

  protected:
    friend class QMOverlayView;
    using QMOverlayPathView::QMOverlayPathView;

  private:
    std::vector<std::vector<NVMMapPoint>> lines_;
};

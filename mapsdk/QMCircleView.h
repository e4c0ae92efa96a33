#pragma once

#include "mapsdk/QMOverlayPathView.h"

// A circle of a radius in map units around a map point; its rectangle follows the two.
class QMCircleView : public QMOverlayPathView {
  public:
    ~QMCircleView() override { detachFromEngine(); }
    static std::shared_ptr<QMCircleView> initWithCenterMapPoint(NVMMapPoint centre);

    double radius() const;
    void setRadius(double radius);
    NVMMapPoint centerPoint() const;
    void setCenterPoint(NVMMapPoint centre);

    void prepareGlobalPath() override;
    void drawMapRectMapZoomScale(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                 gfx::Context& context) override;

  protected:
    friend class QMOverlayView;
    QMCircleView(std::shared_ptr<QMDelegationOverlay> model, const NVMMapRect& rect,
                 NVMMapPoint centre);

  private:
    void reshape(NVMMapPoint centre, double radius);

    mutable std::mutex shapeMutex_;
    NVMMapPoint centre_;
    double radius_ = 0;
};

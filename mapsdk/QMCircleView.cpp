#include "mapsdk/QMCircleView.h"

QMCircleView::QMCircleView(std::shared_ptr<QMDelegationOverlay> model, const NVMMapRect& rect,
                           NVMMapPoint centre)
    : QMOverlayPathView(std::move(model), rect), centre_(centre) {
    setLineWidth(1);
}

std::shared_ptr<QMCircleView> QMCircleView::initWithCenterMapPoint(NVMMapPoint centre) {
    return make<QMCircleView>(NVMMapRect{}, centre);
}

double QMCircleView::radius() const {
    std::lock_guard lock(shapeMutex_);
    return radius_;
}

NVMMapPoint QMCircleView::centerPoint() const {
    std::lock_guard lock(shapeMutex_);
    return centre_;
}

void QMCircleView::setRadius(double radius) {
    reshape(centerPoint(), radius);
}

void QMCircleView::setCenterPoint(NVMMapPoint centre) {
    reshape(centre, radius());
}

void QMCircleView::reshape(NVMMapPoint centre, double radius) {
    {
        std::lock_guard lock(shapeMutex_);
        if (centre.x == centre_.x && centre.y == centre_.y && radius == radius_) return;
        centre_ = centre;
        radius_ = radius;
    }
    // setMapRect asks for the redraw when the rectangle moved; the path goes either way.
    {
        std::lock_guard lock(pathLock());
        setGlobalPath(nullptr);
    }
    setMapRect({{centre.x - radius, centre.y - radius}, {2 * radius, 2 * radius}});
    redraw();
}

void QMCircleView::prepareGlobalPath() {
    auto path = std::make_shared<NVMPath>();
    const ui::Rect r = rectForMapRect(mapRect());
    path->push_back({NVMPathElement::kEllipse, r.x, r.y, r.width, r.height});
    setGlobalPath(std::move(path));
}

void QMCircleView::drawMapRectMapZoomScale(const NVMMapRect&, NVMZoomScale zoomScale,
                                           gfx::Context& context) {
    std::lock_guard lock(pathLock());
    applyStrokePropertiesToContext(context, zoomScale.scale);
    applyFillPropertiesToContext(context, zoomScale.scale);
    drawPath(globalPath(), context, kFillStroke);
}

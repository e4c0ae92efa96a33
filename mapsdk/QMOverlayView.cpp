#include "mapsdk/QMOverlayView.h"

#include <stdexcept>

NVMCoordinate QMDelegationOverlay::coordinate() const {
    throw std::invalid_argument(
        "-[QMDelegationOverlay coordinate]: unrecognized selector sent to instance");
}

void QMDelegationOverlay::setCoordinate(NVMCoordinate) {
    throw std::invalid_argument(
        "-[QMDelegationOverlay setCoordinate:]: unrecognized selector sent to instance");
}

NVMMapRect QMDelegationOverlay::boundingMapRect() const {
    auto view = overlayView();
    return view ? view->mapRect() : NVMMapRect{};
}

bool QMDelegationOverlay::intersectsMapRect(const NVMMapRect& rect) const {
    return NVMMapRectIntersectsRect(boundingMapRect(), rect);
}

QMOverlayView::QMOverlayView(std::shared_ptr<QMDelegationOverlay> model, const NVMMapRect& rect)
    : NVMOverlayView(std::move(model)), mapRect_(rect) {
    setBackgroundColor(ui::Color{0, 0, 0, 0});
}

std::shared_ptr<QMOverlayView> QMOverlayView::initWithMapRect(const NVMMapRect& rect) {
    return make<QMOverlayView>(rect);
}

std::shared_ptr<QMOverlayView> QMOverlayView::initWithFrame(const ui::Rect&) {
    return initWithMapRect({});
}

std::shared_ptr<QMOverlayView> QMOverlayView::initWithOverlay(const NVMOverlay& overlay) {
    return initWithMapRect(overlay.boundingMapRect());
}

NVMMapRect QMOverlayView::mapRect() const {
    std::lock_guard lock(rectMutex_);
    return mapRect_;
}

void QMOverlayView::setMapRect(const NVMMapRect& rect) {
    {
        std::lock_guard lock(rectMutex_);
        if (rect.origin.x == mapRect_.origin.x && rect.origin.y == mapRect_.origin.y &&
            rect.size.width == mapRect_.size.width && rect.size.height == mapRect_.size.height)
            return;
        mapRect_ = rect;
    }
    redraw();
}

void QMOverlayView::drawMapRect(const NVMMapRect& mapRect, float zoomScale, gfx::Context& context) {
    drawMapRectMapZoomScale(mapRect, NVMMapZoomScaleForScale(zoomScale), context);
}

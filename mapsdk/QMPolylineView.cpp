#include "mapsdk/QMPolylineView.h"

std::shared_ptr<QMPolylineView> QMPolylineView::initWithMapRectPoints(const NVMMapRect& rect,
                                                                      const NVMMapPoint* points,
                                                                      size_t count) {
    return makePoints<QMPolylineView>(rect, points, count, nullptr);
}

std::shared_ptr<QMPolylineView> QMPolylineView::initWithMapRectPointsLevels(
    const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>& levels,
    size_t count) {
    return makePoints<QMPolylineView>(rect, points, count, &levels);
}

void QMPolylineView::applyDefaults() {
    QMMultiPointsOverlayView::applyDefaults();
    setLineWidth(3);
    setLineCap(1);
    setStrokeColor(gfx::Color{1, 0, 0, 1});
}

void QMPolylineView::drawMapRectMapZoomScale(const NVMMapRect&, NVMZoomScale zoomScale,
                                             gfx::Context& context) {
    // Engine drawing holds the lock so that the main thread cannot drop the path or move the
    // points under it.
    std::lock_guard lock(pathLock());
    applyStrokePropertiesToContext(context, zoomScale.scale);
    drawPath(pathForLevel(zoomScale.level), context, kStroke);
}

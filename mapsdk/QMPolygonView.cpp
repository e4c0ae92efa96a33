#include "mapsdk/QMPolygonView.h"

std::shared_ptr<QMPolygonView> QMPolygonView::polygonViewWithMapRect(const NVMMapRect& rect) {
    const double x = rect.origin.x, y = rect.origin.y;
    const double r = x + rect.size.width, t = y + rect.size.height;
    const NVMMapPoint ring[] = {{x, y}, {r, y}, {r, t}, {x, t}, {x, y}};
    return initWithMapRectPoints(rect, ring, 5);
}

std::shared_ptr<QMPolygonView> QMPolygonView::initWithMapRectPoints(const NVMMapRect& rect,
                                                                    const NVMMapPoint* points,
                                                                    size_t count) {
    return makePoints<QMPolygonView>(rect, points, count, nullptr);
}

std::shared_ptr<QMPolygonView> QMPolygonView::initWithMapRectPointsLevels(
    const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>& levels,
    size_t count) {
    return makePoints<QMPolygonView>(rect, points, count, &levels);
}

void QMPolygonView::applyDefaults() {
    QMMultiPointsOverlayView::applyDefaults();
    setLineWidth(1);
    setStrokeColor(gfx::Color{1, 0, 0, 1});
    setFillColor(gfx::Color{0, 0, 1, 1});
}

void QMPolygonView::drawMapRectMapZoomScale(const NVMMapRect&, NVMZoomScale zoomScale,
                                            gfx::Context& context) {
    std::lock_guard lock(pathLock());
    applyFillPropertiesToContext(context, zoomScale.scale);
    applyStrokePropertiesToContext(context, zoomScale.scale);
    drawPath(pathForLevel(zoomScale.level), context, kFillStroke);
}

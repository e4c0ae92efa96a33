#include "mapsdk/QMMultiLineOverlayView.h"

std::shared_ptr<QMMultiLineOverlayView> QMMultiLineOverlayView::initWithMapRect(
    const NVMMapRect& rect) {
    return make<QMMultiLineOverlayView>(rect);
}

void QMMultiLineOverlayView::addLinePoints(const NVMMapPoint* points, size_t count) {
    {
        std::lock_guard lock(pathLock());
        lines_.emplace_back(points, points + count);
        setGlobalPath(nullptr);
    }
    redraw();
}

std::vector<std::vector<NVMMapPoint>> QMMultiLineOverlayView::lines() {
    std::lock_guard lock(pathLock());
    return lines_;
}

void QMMultiLineOverlayView::prepareGlobalPath() {
    std::lock_guard lock(pathLock());
    if (lines_.empty()) return;
    auto path = std::make_shared<NVMPath>();
    for (const auto& line : lines_) {
        for (size_t i = 0; i < line.size(); ++i) addPoint(*path, pointForMapPoint(line[i]), i == 0);
    }
    setGlobalPath(std::move(path));
}

void QMMultiLineOverlayView::drawMapRectMapZoomScale(const NVMMapRect&, NVMZoomScale zoomScale,
                                                     gfx::Context& context) {
    std::lock_guard lock(pathLock());
    applyStrokePropertiesToContext(context, zoomScale.scale);
    drawPath(globalPath(), context, kStroke);
}

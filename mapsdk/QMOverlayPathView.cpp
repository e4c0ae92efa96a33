#include "mapsdk/QMOverlayPathView.h"

#include "platform/gfx/Context.h"

std::optional<gfx::Color> QMOverlayPathView::fillColor() const {
    std::lock_guard lock(propertyMutex_);
    return fillColor_;
}

void QMOverlayPathView::setFillColor(std::optional<gfx::Color> color) {
    std::lock_guard lock(propertyMutex_);
    fillColor_ = color;
}

std::optional<gfx::Color> QMOverlayPathView::strokeColor() const {
    std::lock_guard lock(propertyMutex_);
    return strokeColor_;
}

void QMOverlayPathView::setStrokeColor(std::optional<gfx::Color> color) {
    std::lock_guard lock(propertyMutex_);
    strokeColor_ = color;
}

std::vector<double> QMOverlayPathView::lineDashPattern() const {
    std::lock_guard lock(propertyMutex_);
    return dashPattern_;
}

void QMOverlayPathView::setLineDashPattern(std::vector<double> pattern) {
    std::lock_guard lock(propertyMutex_);
    dashPattern_ = std::move(pattern);
}

void QMOverlayPathView::applyFillPropertiesToContext(gfx::Context& context, float) {
    if (auto color = fillColor()) context.setFillColor(*color);
}

void QMOverlayPathView::applyStrokePropertiesToContext(gfx::Context& context, float zoomScale) {
    context.setLineWidth(lineWidth_ / zoomScale);
    if (auto color = strokeColor()) context.setStrokeColor(*color);
    context.setLineCap(static_cast<gfx::LineCap>(lineCap_.load()));
    context.setLineJoin(static_cast<gfx::LineJoin>(lineJoin_.load()));
    std::vector<double> dashes = lineDashPattern();
    if (!dashes.empty()) {
        for (double& d : dashes) d /= zoomScale;
        context.setDash(std::move(dashes), lineDashPhase_ / zoomScale);
    }
}

void QMOverlayPathView::fillPath(const QMPathRef& path, gfx::Context& context) {
    if (fillColor()) drawPath(path, context, kFill);
}

void QMOverlayPathView::strokePath(const QMPathRef& path, gfx::Context& context) {
    if (strokeColor()) drawPath(path, context, kStroke);
}

void QMOverlayPathView::drawPath(const QMPathRef& path, gfx::Context& context, DrawingMode mode) {
    if (!path) return;
    NVMOverlayPathView::addPath(*path, context);
    switch (mode) {
        case kFill:
            context.fill();
            break;
        case kStroke:
            context.stroke();
            break;
        case kFillStroke:
            context.fillAndStroke();
            break;
    }
}

void QMOverlayPathView::addPoint(NVMPath& path, ui::Point p, bool first) {
    path.push_back({first ? NVMPathElement::kMove : NVMPathElement::kLine, p.x, p.y});
}

QMPathRef QMOverlayPathView::pathForLevel(int level) {
    std::lock_guard lock(pathLock());
    if (auto it = levelPaths_.find(level); it != levelPaths_.end()) return it->second;
    if (QMPathRef path = createPathForLevel(level)) {
        levelPaths_[level] = path;
        return path;
    }
    return globalPath();
}

QMPathRef QMOverlayPathView::globalPath() {
    std::lock_guard lock(pathLock());
    if (!globalPath_) prepareGlobalPath();
    return globalPath_;
}

void QMOverlayPathView::setGlobalPath(QMPathRef path) {
    std::lock_guard lock(pathLock());
    globalPath_ = std::move(path);
}

void QMOverlayPathView::dropCachedPaths() {
    std::lock_guard lock(pathLock());
    levelPaths_.clear();
    globalPath_.reset();
}

void QMOverlayPathView::coordinateSystemDidChange() {
    QMOverlayView::coordinateSystemDidChange();
    dropCachedPaths();
    redraw();
}

void QMOverlayPathView::draw(gfx::Context& context) {
    std::lock_guard lock(pathLock());
    QMOverlayView::draw(context);
}

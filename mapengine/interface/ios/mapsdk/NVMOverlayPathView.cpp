#include "mapengine/interface/ios/mapsdk/NVMOverlayPathView.h"

#include "platform/gfx/Context.h"

std::shared_ptr<NVMOverlayPathView> NVMOverlayPathView::initWithOverlay(
    std::shared_ptr<NVMOverlay> overlay) {
    return finish(std::shared_ptr<NVMOverlayPathView>(new NVMOverlayPathView(std::move(overlay))));
}

std::optional<gfx::Color> NVMOverlayPathView::fillColor() const {
    std::lock_guard lock(propertyMutex_);
    return fillColor_;
}

void NVMOverlayPathView::setFillColor(std::optional<gfx::Color> color) {
    std::lock_guard lock(propertyMutex_);
    fillColor_ = color;
}

std::optional<gfx::Color> NVMOverlayPathView::strokeColor() const {
    std::lock_guard lock(propertyMutex_);
    return strokeColor_;
}

void NVMOverlayPathView::setStrokeColor(std::optional<gfx::Color> color) {
    std::lock_guard lock(propertyMutex_);
    strokeColor_ = color;
}

std::vector<double> NVMOverlayPathView::lineDashPattern() const {
    std::lock_guard lock(propertyMutex_);
    return dashPattern_;
}

void NVMOverlayPathView::setLineDashPattern(std::vector<double> pattern) {
    std::lock_guard lock(propertyMutex_);
    dashPattern_ = std::move(pattern);
}

NVMPathRef NVMOverlayPathView::path() {
    std::lock_guard lock(pathLock());
    if (!path_) createPath();
    return path_;
}

void NVMOverlayPathView::setPath(NVMPathRef path) {
    std::lock_guard lock(pathLock());
    path_ = std::move(path);
}

void NVMOverlayPathView::coordinateSystemDidChange() {
    NVMOverlayView::coordinateSystemDidChange();
    invalidatePath();
}

void NVMOverlayPathView::applyFillPropertiesToContext(gfx::Context& context, float) {
    if (auto color = fillColor()) context.setFillColor(*color);
}

void NVMOverlayPathView::applyStrokePropertiesToContext(gfx::Context& context, float zoomScale) {
    context.setLineWidth(lineWidth_ / zoomScale);
    if (auto color = strokeColor()) context.setStrokeColor(*color);
    context.setLineCap(static_cast<gfx::LineCap>(lineCap_.load()));
    const int join = lineJoin_;
    context.setLineJoin(static_cast<gfx::LineJoin>(join));
    if (join == 0) context.setMiterLimit(miterLimit_);
    std::vector<double> dashes = lineDashPattern();
    if (!dashes.empty()) {
        for (double& d : dashes) d /= zoomScale;
        context.setDash(std::move(dashes), lineDashPhase_ / zoomScale);
    }
}

void NVMOverlayPathView::fillPath(const NVMPathRef& path, gfx::Context& context) {
    if (!path) return;
    NVMAddPathToContext(context, *path);
    context.fill();
}

void NVMOverlayPathView::strokePath(const NVMPathRef& path, gfx::Context& context) {
    if (!path) return;
    NVMAddPathToContext(context, *path);
    context.stroke();
}

void NVMOverlayPathView::drawMapRect(const NVMMapRect&, float zoomScale, gfx::Context& context) {
    std::lock_guard lock(pathLock());
    applyFillPropertiesToContext(context, zoomScale);
    fillPath(path(), context);
    applyStrokePropertiesToContext(context, zoomScale);
    strokePath(path(), context);
}

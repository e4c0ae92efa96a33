#include "mapengine/interface/ios/mapsdk/NVMOverlayView.h"

#include "mapengine/interface/ios/mapsdk/NVMOverlayInternal.h"
#include "platform/ns/Notification.h"

NVMOverlayView::NVMOverlayView(std::shared_ptr<NVMOverlay> overlay)
    : ui::View(ui::Rect{}), overlay_(std::move(overlay)) {}

std::shared_ptr<NVMOverlayView> NVMOverlayView::initWithOverlay(
    std::shared_ptr<NVMOverlay> overlay) {
    return finish(std::shared_ptr<NVMOverlayView>(new NVMOverlayView(std::move(overlay))));
}

void NVMOverlayView::attachBridge() {
    bridge_ = std::make_shared<NVMOverlayInternal>(
        std::static_pointer_cast<NVMOverlayView>(shared_from_this()));
    ns::NotificationCenter::defaultCenter().addObserver(
        kQMMapViewCoordinateSystemWillChangeNotification, nullptr,
        [this](const ns::Notification&) { coordinateSystemDidChange(); }, this);
}

NVMOverlayView::~NVMOverlayView() {
    ns::NotificationCenter::defaultCenter().removeAll(this);
    if (bridge_) bridge_->setOverlayView({});
}

void NVMOverlayView::drawMapRect(const NVMMapRect&, float, gfx::Context&) {}

bool NVMOverlayView::canDrawMapRect(const NVMMapRect& mapRect, float) const {
    if (!overlay_) return false;
    const NVMMapRect bounds = overlay_->boundingMapRect();
    return NVMMapRectContainsRect(bounds, mapRect) || NVMMapRectIntersectsRect(bounds, mapRect);
}

bool NVMOverlayView::mapPointInside(NVMMapPoint) const {
    return false;
}

ns::Point NVMOverlayView::pointForMapPoint(NVMMapPoint point) const {
    auto projection = bridge_ ? bridge_->projection() : nullptr;
    return projection ? projection->toPixel({point.x, point.y}) : ns::Point{};
}

NVMMapPoint NVMOverlayView::mapPointForPoint(ns::Point point) const {
    auto projection = bridge_ ? bridge_->projection() : nullptr;
    if (!projection) return {};
    const NQEMapPoint p = projection->toMapPoint(point);
    return {p.x, p.y};
}

ns::Rect NVMOverlayView::rectForMapRect(const NVMMapRect& rect) const {
    // Pixel space runs downwards from the north-west corner.
    const ns::Point p1 = pointForMapPoint({rect.origin.x, rect.origin.y + rect.size.height});
    const ns::Point p2 = pointForMapPoint({rect.origin.x + rect.size.width, rect.origin.y});
    return {p1.x, p1.y, p2.x - p1.x, p2.y - p1.y};
}

NVMMapRect NVMOverlayView::mapRectForRect(const ns::Rect& rect) const {
    const NVMMapPoint q1 = mapPointForPoint({rect.minX(), rect.maxY()});
    const NVMMapPoint q2 = mapPointForPoint({rect.maxX(), rect.minY()});
    return {q1, {q2.x - q1.x, q2.y - q1.y}};
}

std::recursive_mutex& NVMOverlayView::drawLock() const {
    return bridge_->drawLock();
}

void NVMOverlayView::setNeedsDisplay() {
    if (bridge_) bridge_->setNeedsDisplay();
}

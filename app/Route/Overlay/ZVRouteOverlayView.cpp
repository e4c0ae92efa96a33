#include "app/Route/Overlay/ZVRouteOverlayView.h"

#include <algorithm>

#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMMapViewDelegate.h"
#include "platform/gfx/Context.h"
#include "platform/ns/Notification.h"

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

const std::map<std::string, uint32_t> kPaleJamColors = {
    {DRIVE_TRAFFIC_JAM_GOOD_COLOR, 0xCFDFBF},
    {DRIVE_TRAFFIC_JAM_OKAY_COLOR, 0xDED0B2},
    {DRIVE_TRAFFIC_JAM_BAD_COLOR, 0xDEB5B5},
    {DRIVE_TRAFFIC_JAM_NO_CONDITION_COLOR, 0xD1D0CD},
};

bool sameRect(const std::optional<NVMMapRect>& a, const std::optional<NVMMapRect>& b) {
    if (!a || !b) return !a && !b;
    return a->origin.x == b->origin.x && a->origin.y == b->origin.y &&
           a->size.width == b->size.width && a->size.height == b->size.height;
}

}  // namespace

std::shared_ptr<ZVRouteOverlayView> ZVRouteOverlayView::initWithMapRect(
    const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>* levels, size_t count,
    const std::string& routeId, std::vector<DriveNavigationSegmentPtr> routeSegments,
    const TrafficList& trafficSegments, size_t routesCount,
    std::weak_ptr<NVMMapViewInternal> mapView) {
    auto view = makePoints<ZVRouteOverlayView>(rect, points, count, levels);
    ZVRouteOverlayView& v = *view;
    Guard g(v.routePathsLock());
    v.routeidArray_.reserve(routesCount);
    auto renderer =
        v.makeRenderer(rect, points, levels, count, std::move(routeSegments), trafficSegments);
    v.applyLook(*renderer, true);
    v.highlightRouteId_ = routeId;
    v.highlightOverlay_ = renderer.get();
    v.routeOverlayViewArray_[routeId] = std::move(renderer);
    v.routeidArray_.push_back(routeId);
    v.setMapView(std::move(mapView));
    return view;
}

ZVRouteOverlayView::~ZVRouteOverlayView() {
    detachFromEngine();
    if (renderObserver_ != 0) ns::NotificationCenter::defaultCenter().remove(renderObserver_);
}

std::unique_ptr<QMRouteOverlayView> ZVRouteOverlayView::makeRenderer(
    const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>* levels, size_t count,
    std::vector<DriveNavigationSegmentPtr> segs, const TrafficList& traffic) {
    auto renderer = std::make_unique<QMRouteOverlayView>(rect, points, levels, count);
    renderer->setRouteSegments(std::move(segs));
    renderer->setTrafficSegments(traffic);
    renderer->setDelegate(this);
    renderer->setOverlayView(this);
    renderer->setDirectionCornerDisplayLevelRange(directionCornerLevels_);
    return renderer;
}

void ZVRouteOverlayView::applyLook(QMRouteOverlayView& renderer, bool highlighted) {
    renderer.setStrokeColor(gfx::Color::hex(highlighted ? 0x363533 : 0x969695));
    renderer.setFillAlpha(highlighted ? 1.0 : 0.9);
    renderer.setJamColor(highlighted ? std::nullopt : std::optional(kPaleJamColors));
}

void ZVRouteOverlayView::addRoute(const NVMMapRect& rect, const NVMMapPoint* points,
                                  const std::vector<int>* levels, size_t count,
                                  const std::string& routeId, bool isHighlight,
                                  std::vector<DriveNavigationSegmentPtr> routeSegments,
                                  const TrafficList& trafficSegments) {
    {
        Guard g(routePathsLock());
        auto renderer =
            makeRenderer(rect, points, levels, count, std::move(routeSegments), trafficSegments);
        QMRouteOverlayView* added = renderer.get();
        // A route planned again under its id takes the place of the old one.
        if (highlightOverlay_ != nullptr && highlightOverlay_ == routeOverlay(routeId))
            highlightOverlay_ = added;
        routeOverlayViewArray_[routeId] = std::move(renderer);
        if (isHighlight) {
            applyLook(*added, true);
            setHighlightRouteId(routeId);
            highlightOverlay_ = added;
            for (const std::string& id : routeidArray_)
                if (id != routeId)
                    if (QMRouteOverlayView* other = routeOverlay(id)) applyLook(*other, false);
        } else {
            applyLook(*added, false);
        }
        if (std::find(routeidArray_.begin(), routeidArray_.end(), routeId) == routeidArray_.end())
            routeidArray_.push_back(routeId);
        setMapRect(NVMMapRectUnion(mapRect(), rect));
    }
    refreshVisibleMapRect();
    redraw();
}

void ZVRouteOverlayView::highlightRoute(const std::string& routeId) {
    {
        Guard g(routePathsLock());
        highlightOverlay_ = nullptr;
        for (const std::string& id : routeidArray_) {
            QMRouteOverlayView* renderer = routeOverlay(id);
            if (renderer == nullptr) continue;
            renderer->setHighlightRange({0, 0});
            const bool chosen = id == routeId;
            applyLook(*renderer, chosen);
            if (chosen) highlightOverlay_ = renderer;
        }
        highlightRouteId_ = routeId;
    }
    redraw();
}

void ZVRouteOverlayView::removeUnHighlightRoute() {
    {
        Guard g(routePathsLock());
        for (auto it = routeOverlayViewArray_.begin(); it != routeOverlayViewArray_.end();)
            it = it->first == highlightRouteId_ ? std::next(it) : routeOverlayViewArray_.erase(it);
        routeidArray_.assign(1, highlightRouteId_);
    }
    redraw();
}

void ZVRouteOverlayView::setHighlightRange(QMIndexRange range) {
    {
        Guard g(routePathsLock());
        if (highlightOverlay_ != nullptr) highlightOverlay_->setHighlightRange(range);
    }
    redraw();
}

void ZVRouteOverlayView::setTraffic(const TrafficList& trafficSegments,
                                    const std::string& routeId) {
    {
        Guard g(routePathsLock());
        if (QMRouteOverlayView* renderer = routeOverlay(routeId))
            renderer->setTrafficSegments(trafficSegments);
    }
    redraw();
}

void ZVRouteOverlayView::setDirectionCornerIndexes(std::optional<std::vector<uint32_t>> indexes) {
    {
        Guard g(routePathsLock());
        if (highlightOverlay_ == nullptr) return;
        const std::optional<std::vector<uint32_t>> current =
            highlightOverlay_->directionCornerIndexes();
        if (!indexes && !current) return;
        auto first = [](const std::optional<std::vector<uint32_t>>& list) {
            return list && !list->empty() ? (*list)[0] : 0u;
        };
        if (first(indexes) == first(current)) return;
        highlightOverlay_->setDirectionCornerIndexes(std::move(indexes));
    }
    redraw();
}

void ZVRouteOverlayView::setMapView(std::weak_ptr<NVMMapViewInternal> mapView) {
    auto& centre = ns::NotificationCenter::defaultCenter();
    if (renderObserver_ != 0) centre.remove(renderObserver_);
    renderObserver_ = 0;
    mapView_ = std::move(mapView);
    if (auto map = mapView_.lock()) {
        // The screen settles after every move of the camera: its new rectangle is read then.
        renderObserver_ =
            centre.addObserver(kQMMapViewNotificationDidFinishRender, map.get(),
                               [this](const ns::Notification&) { refreshVisibleMapRect(); });
    }
    refreshVisibleMapRect();
}

void ZVRouteOverlayView::refreshVisibleMapRect() {
    auto map = mapView_.lock();
    if (!map) return;
    setVisibleMapRect(map->visiableMapRect());
}

void ZVRouteOverlayView::setVisibleMapRect(std::optional<NVMMapRect> rect) {
    // Whether a whole route is on screen decides where its chevrons go: tiles are drawn again
    // only when that changes.
    Guard g(routePathsLock());
    auto fits = [&] {
        std::vector<bool> out;
        for (auto& [id, renderer] : routeOverlayViewArray_)
            out.push_back(renderer->wholeRouteVisible());
        return out;
    };
    const std::vector<bool> before = fits();
    {
        std::lock_guard lock(visibleLock_);
        if (sameRect(visibleMapRect_, rect)) return;
        visibleMapRect_ = rect;
    }
    if (fits() != before) redraw();
}

std::optional<NVMMapRect> ZVRouteOverlayView::overlayVisibleMapRect(ZVRouteOverlayView*) {
    std::lock_guard lock(visibleLock_);
    return visibleMapRect_;
}

std::string ZVRouteOverlayView::highlightRouteId() {
    Guard g(routePathsLock());
    return highlightRouteId_;
}

void ZVRouteOverlayView::setHighlightRouteId(const std::string& routeId) {
    Guard g(routePathsLock());
    highlightRouteId_ = routeId;
}

QMRouteOverlayView* ZVRouteOverlayView::highlightOverlay() {
    Guard g(routePathsLock());
    return highlightOverlay_;
}

void ZVRouteOverlayView::setDelegate(std::weak_ptr<ZVRouteOverlayViewProtocol> delegate) {
    Guard g(routePathsLock());
    delegate_ = std::move(delegate);
}

std::shared_ptr<ZVRouteOverlayViewProtocol> ZVRouteOverlayView::delegate() {
    Guard g(routePathsLock());
    return delegate_.lock();
}

std::vector<std::string> ZVRouteOverlayView::routeIds() {
    Guard g(routePathsLock());
    return routeidArray_;
}

QMRouteOverlayView* ZVRouteOverlayView::routeOverlay(const std::string& routeId) {
    Guard g(routePathsLock());
    auto it = routeOverlayViewArray_.find(routeId);
    return it == routeOverlayViewArray_.end() ? nullptr : it->second.get();
}

void ZVRouteOverlayView::drawMapRectMapZoomScale(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                                 gfx::Context& context) {
    Guard g(routePathsLock());
    for (const std::string& id : routeidArray_) {
        if (id == highlightRouteId_) continue;
        if (QMRouteOverlayView* renderer = routeOverlay(id))
            renderer->drawMapRect(mapRect, zoomScale, context);
    }
    if (highlightOverlay_ != nullptr) highlightOverlay_->drawMapRect(mapRect, zoomScale, context);
}

bool ZVRouteOverlayView::mapPointInside(NVMMapPoint p) {
    Guard g(routePathsLock());
    if (routeidArray_.size() <= 1) return false;
    const auto told = delegate_.lock();
    if (highlightOverlay_ != nullptr && isOverlayViewContainsPoint(*highlightOverlay_, p)) {
        if (told) told->didSelectRoute(highlightRouteId_, true, *this);
        return false;
    }
    for (const std::string& id : routeidArray_) {
        QMRouteOverlayView* renderer = routeOverlay(id);
        if (renderer == nullptr || renderer == highlightOverlay_) continue;
        if (isOverlayViewContainsPoint(*renderer, p)) {
            if (told) told->didSelectRoute(id, false, *this);
            return true;
        }
    }
    return false;
}

bool ZVRouteOverlayView::isOverlayViewContainsPoint(QMRouteOverlayView& overlay, NVMMapPoint p) {
    Guard g(routePathsLock());
    return overlay.containsMapPoint(p);
}

void ZVRouteOverlayView::coordinateSystemDidChange() {
    {
        Guard g(routePathsLock());
        for (auto& [id, renderer] : routeOverlayViewArray_) renderer->dropDrawingCaches();
    }
    QMPolylineView::coordinateSystemDidChange();
}

ui::Point ZVRouteOverlayView::overlayPointForMapPoint(ZVRouteOverlayView* overlay, NVMMapPoint p) {
    return overlay != nullptr ? overlay->pointForMapPoint(p) : ui::Point{};
}

NVMMapPoint ZVRouteOverlayView::overlayMapPointForCGPoint(ZVRouteOverlayView* overlay,
                                                          ui::Point p) {
    return overlay != nullptr ? overlay->mapPointForPoint(p) : NVMMapPoint{};
}

void ZVRouteOverlayView::overlayDrawPath(ZVRouteOverlayView*, const QMRoutePath& path,
                                         gfx::Context& context,
                                         QMRouteOverlayViewDelegate::DrawingMode mode) {
    path.addTo(context);
    if (mode == QMRouteOverlayViewDelegate::kStroke)
        context.stroke();
    else
        context.fill();
}

void ZVRouteOverlayView::overlayEnumeratePoints(
    ZVRouteOverlayView*, const NVMMapPoint* points, const std::vector<int>* levels, int level,
    QMIndexRange range, const QMRouteOverlayViewDelegate::PointVisitor& visit) {
    QMMultiPointsOverlayView::enumeratePoints(points, levels, level, range.location, range.length,
                                              visit);
}

#include "mapsdk/NVMOverlayView.h"

#include <cmath>
#include <stdexcept>

#include "mapsdk/NVMMapViewInternal.h"
#include "platform/gfx/Context.h"
#include "platform/ns/Notification.h"

using Guard = std::lock_guard<std::recursive_mutex>;

void NVMOverlayInternal::draw(gfx::Context& ctx, const NQEMapRect& rect, int level) {
    Guard g(drawLock());
    if (overlayView_ == nullptr) return;
    overlayView_->drawMapRect({{rect.origin.x, rect.origin.y}, {rect.width, rect.height}},
                              std::pow(2.0f, float(level - 18)), ctx);
}

NQEMapRect NVMOverlayInternal::bound() {
    Guard g(drawLock());
    if (overlayView_ == nullptr || !overlayView_->overlay()) return {};
    const NVMMapRect r = overlayView_->overlay()->boundingMapRect();
    return {{r.origin.x, r.origin.y}, r.size.width, r.size.height};
}

bool NVMOverlayInternal::checkAndTrigerClick(NQEMapPoint p) {
    Guard g(drawLock());
    return overlayView_ != nullptr && overlayView_->mapPointInside({p.x, p.y});
}

NVMOverlayView* NVMOverlayInternal::overlayView() const {
    Guard g(drawLock());
    return overlayView_;
}

void NVMOverlayInternal::setOverlayView(NVMOverlayView* view) {
    Guard g(drawLock());
    overlayView_ = view;
}

NVMOverlayView::NVMOverlayView(std::shared_ptr<NVMOverlay> overlay)
    : ui::View(ui::Rect{}), overlay_(std::move(overlay)) {
    bridge_ = std::make_shared<NVMOverlayInternal>(this);
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kQMMapViewCoordinateSystemWillChangeNotification, nullptr,
        [this](const ns::Notification&) { coordinateSystemDidChange(); });
}

NVMOverlayView::~NVMOverlayView() {
    ns::NotificationCenter::defaultCenter().remove(observer_);
    // Waits for a tile being drawn with this view, and keeps later tiles from reaching it.
    bridge_->setOverlayView(nullptr);
}

void NVMOverlayView::drawMapRect(const NVMMapRect&, float, gfx::Context&) {}

ui::Point NVMOverlayView::pointForMapPoint(NVMMapPoint p) const {
    auto projection = bridge_->projection();
    return projection ? projection->toPixel({p.x, p.y}) : ui::Point{};
}

NVMMapPoint NVMOverlayView::mapPointForPoint(ui::Point p) const {
    auto projection = bridge_->projection();
    if (!projection) return {};
    const NQEMapPoint m = projection->toMapPoint(p);
    return {m.x, m.y};
}

ui::Rect NVMOverlayView::rectForMapRect(const NVMMapRect& r) const {
    const ui::Point p1 = pointForMapPoint({r.origin.x, r.origin.y + r.size.height});
    const ui::Point p2 = pointForMapPoint({r.origin.x + r.size.width, r.origin.y});
    return {p1.x, p1.y, p2.x - p1.x, p2.y - p1.y};
}

NVMMapRect NVMOverlayView::mapRectForRect(const ui::Rect& r) const {
    const NVMMapPoint q1 = mapPointForPoint({r.minX(), r.y + r.height});
    const NVMMapPoint q2 = mapPointForPoint({r.x + r.width, r.minY()});
    return {{q1.x, q1.y}, {q2.x - q1.x, q2.y - q1.y}};
}

bool NVMOverlayView::canDrawMapRect(const NVMMapRect& r, float) const {
    if (!overlay_) return false;
    const NVMMapRect b = overlay_->boundingMapRect();
    return NVMMapRectContainsRect(b, r) || NVMMapRectIntersectsRect(b, r);
}

void NVMOverlayView::redraw() {
    bridge_->setNeedsDisplay();
}

std::optional<ui::Color> NVMOverlayPathView::fillColor() const {
    std::lock_guard<std::mutex> g(styleLock_);
    return fill_;
}
void NVMOverlayPathView::setFillColor(std::optional<ui::Color> c) {
    std::lock_guard<std::mutex> g(styleLock_);
    fill_ = c;
}
std::optional<ui::Color> NVMOverlayPathView::strokeColor() const {
    std::lock_guard<std::mutex> g(styleLock_);
    return stroke_;
}
void NVMOverlayPathView::setStrokeColor(std::optional<ui::Color> c) {
    std::lock_guard<std::mutex> g(styleLock_);
    stroke_ = c;
}
std::vector<double> NVMOverlayPathView::lineDashPattern() const {
    std::lock_guard<std::mutex> g(styleLock_);
    return dash_;
}
void NVMOverlayPathView::setLineDashPattern(std::vector<double> p) {
    std::lock_guard<std::mutex> g(styleLock_);
    dash_ = std::move(p);
}

std::shared_ptr<const NVMPath> NVMOverlayPathView::path() {
    {
        Guard g(pathLock_);
        if (path_) return path_;
    }
    // Built without the path lock: placing points takes the overlay's draw lock, which the
    // render thread holds before it takes the path lock.
    createPath();
    Guard g(pathLock_);
    return path_;
}

void NVMOverlayPathView::setPath(std::shared_ptr<const NVMPath> p) {
    Guard g(pathLock_);
    path_ = std::move(p);
}

void NVMOverlayPathView::applyFillPropertiesToContext(gfx::Context& ctx, float) const {
    if (auto c = fillColor()) ctx.setFillColor(*c);
}

void NVMOverlayPathView::applyStrokePropertiesToContext(gfx::Context& ctx, float s) const {
    ctx.setLineWidth(lineWidth / s);
    if (auto c = strokeColor()) ctx.setStrokeColor(*c);
    static const gfx::LineCap caps[] = {gfx::LineCap::kButt, gfx::LineCap::kRound,
                                        gfx::LineCap::kSquare};
    static const gfx::LineJoin joins[] = {gfx::LineJoin::kMiter, gfx::LineJoin::kRound,
                                          gfx::LineJoin::kBevel};
    ctx.setLineCap(caps[std::clamp(lineCap.load(), 0, 2)]);
    ctx.setLineJoin(joins[std::clamp(lineJoin.load(), 0, 2)]);
    if (lineJoin == 0) ctx.setMiterLimit(miterLimit);
    std::vector<double> dash = lineDashPattern();
    if (!dash.empty()) {
        for (double& d : dash) d /= s;
        ctx.setDash(dash, lineDashPhase / s);
    }
}

void NVMOverlayPathView::addPath(const NVMPath& path, gfx::Context& ctx) {
    ctx.beginPath();
    for (const NVMPathElement& e : path) {
        switch (e.kind) {
            case NVMPathElement::kMove:
                ctx.moveTo(e.x, e.y);
                break;
            case NVMPathElement::kLine:
                ctx.lineTo(e.x, e.y);
                break;
            case NVMPathElement::kClose:
                ctx.closePath();
                break;
            case NVMPathElement::kEllipse:
                ctx.addEllipse({e.x, e.y, e.w, e.h});
                break;
        }
    }
}

void NVMOverlayPathView::fillPath(const NVMPath& path, gfx::Context& ctx) const {
    addPath(path, ctx);
    ctx.fill();
}

void NVMOverlayPathView::strokePath(const NVMPath& path, gfx::Context& ctx) const {
    addPath(path, ctx);
    ctx.stroke();
}

void NVMOverlayPathView::drawMapRect(const NVMMapRect&, float s, gfx::Context& ctx) {
    Guard g(pathLock_);
    auto p = path();
    if (!p) return;
    applyFillPropertiesToContext(ctx, s);
    fillPath(*p, ctx);
    applyStrokePropertiesToContext(ctx, s);
    strokePath(*p, ctx);
}

namespace {

template <typename T>
std::shared_ptr<T> requireOverlay(const std::shared_ptr<NVMOverlay>& o, const char* before,
                                  const char* after) {
    auto t = std::dynamic_pointer_cast<T>(o);
    if (!t) throw std::invalid_argument(before + NVMOverlayDescription(o.get()) + after);
    return t;
}

}  // namespace

NVMPolylineView::NVMPolylineView(std::shared_ptr<NVMOverlay> overlay)
    : NVMOverlayPathView(
          requireOverlay<NVMPolyline>(overlay, "overlay(", ") should be a NVMPolyline")) {}

std::shared_ptr<NVMPolyline> NVMPolylineView::polyline() const {
    return std::dynamic_pointer_cast<NVMPolyline>(overlay());
}

void NVMPolylineView::createPath() {
    auto line = polyline();
    auto p = std::make_shared<NVMPath>();
    bool first = true;
    for (const NVMMapPoint& m : line->points()) {
        const ui::Point q = pointForMapPoint(m);
        p->push_back({first ? NVMPathElement::kMove : NVMPathElement::kLine, q.x, q.y});
        first = false;
    }
    setPath(p);
}

void NVMPolylineView::drawMapRect(const NVMMapRect&, float s, gfx::Context& ctx) {
    // The path may be replaced on the main thread while a tile is drawn.
    Guard g(pathLock());
    auto p = path();
    if (!p) return;
    applyStrokePropertiesToContext(ctx, s);
    strokePath(*p, ctx);
}

NVMPolygonView::NVMPolygonView(std::shared_ptr<NVMOverlay> overlay)
    : NVMOverlayPathView(
          requireOverlay<NVMPolygon>(overlay, "overlay(", ") should be a NVMPolygn")) {}

std::shared_ptr<NVMPolygon> NVMPolygonView::polygon() const {
    return std::dynamic_pointer_cast<NVMPolygon>(overlay());
}

void NVMPolygonView::createPath() {
    auto p = std::make_shared<NVMPath>();
    auto ring = [&](const NVMPolygon& poly) {
        bool first = true;
        for (const NVMMapPoint& m : poly.points()) {
            const ui::Point q = pointForMapPoint(m);
            p->push_back({first ? NVMPathElement::kMove : NVMPathElement::kLine, q.x, q.y});
            first = false;
        }
        if (!first) p->push_back({NVMPathElement::kClose});
    };
    auto poly = polygon();
    ring(*poly);
    for (const auto& hole : poly->interiorPolygons()) ring(*hole);
    setPath(p);
}

NVMCircleView::NVMCircleView(std::shared_ptr<NVMOverlay> overlay)
    : NVMOverlayPathView(requireOverlay<NVMCircle>(overlay, "overlay(", ") is not a NVMCircle.")) {}

std::shared_ptr<NVMCircle> NVMCircleView::circle() const {
    return std::dynamic_pointer_cast<NVMCircle>(overlay());
}

void NVMCircleView::createPath() {
    const ui::Rect r = rectForMapRect(circle()->boundingMapRect());
    setPath(std::make_shared<NVMPath>(
        NVMPath{{NVMPathElement::kEllipse, r.x, r.y, r.width, r.height}}));
}

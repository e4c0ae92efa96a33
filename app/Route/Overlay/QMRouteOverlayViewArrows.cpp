// The arrows on a route line: white chevrons along it and the turn arrow at the next manoeuvre.
#include <algorithm>
#include <cmath>

#include "app/Route/Overlay/QMRouteOverlayView.h"
#include "platform/gfx/Context.h"

namespace {

constexpr int kTrafficMinLevel = 7;
// Chevrons stand this many screen points apart along the line.
constexpr double kArrowGapPoints = 96;
// With the whole route on screen, zoomed out this far, chevrons would only clutter it.
constexpr int kMaxLevelWithoutChevrons = 11;
// How far the turn arrow reaches along the route before and after the corner, and at least
// past the route's end, in map units at the first level it is drawn at (halved per level).
constexpr double kTurnArrowReachMapUnits = 300;
constexpr double kTurnArrowTailMapUnits = 100;

ui::Point unit(double angle) {
    return {std::cos(angle), std::sin(angle)};
}
ui::Point plus(ui::Point p, double k, ui::Point v) {
    return {p.x + k * v.x, p.y + k * v.y};
}
double length(ui::Point a, ui::Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}
bool finite(ui::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
NVMMapPoint mapAlong(NVMMapPoint from, NVMMapPoint to, double distance) {
    const ui::Point p = _pointForPointsWithLength({from.x, from.y}, {to.x, to.y}, distance);
    return {p.x, p.y};
}
double mapLength(NVMMapPoint a, NVMMapPoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

std::shared_ptr<const std::vector<uint32_t>> QMRouteOverlayView::getFilterPointsForZoomScale(
    NVMZoomScale zoomScale) {
    {
        std::lock_guard lock(directionPathsLock_);
        auto found = filteredPointsPerLevel_.find(zoomScale.level);
        if (found != filteredPointsPerLevel_.end()) return found->second;
    }
    auto list = std::make_shared<std::vector<uint32_t>>();
    const uint32_t count = uint32_t(points_.size());
    if (delegate_ != nullptr && count > 0) {
        delegate_->overlayEnumeratePoints(
            overlayView_, points_.data(), levels_ ? &*levels_ : nullptr, zoomScale.level,
            {0, count}, [&](NVMMapPoint, size_t index, bool&) {
                // An unplaceable point would carry its not-a-number into every chevron after it.
                if (finiteAt(uint32_t(index)) && (list->empty() || list->back() != index))
                    list->push_back(uint32_t(index));
            });
    }
    if (zoomScale.level >= kTrafficMinLevel) {
        for (const DriveNavigationTrafficSegment& t : traffic_) {
            const uint32_t f = t.pointIndexRange.location;
            if (f >= count) break;
            if (!finiteAt(f)) continue;
            auto at = std::lower_bound(list->begin(), list->end(), f);
            if (at == list->end() || *at != f) list->insert(at, f);
        }
    }
    std::lock_guard lock(directionPathsLock_);
    filteredPointsPerLevel_[zoomScale.level] = list;
    return list;
}

std::shared_ptr<const QMRouteOverlayView::ArrowInfo>
QMRouteOverlayView::getRouteArrowsInfoForZoomScale(NVMZoomScale zoomScale,
                                                   const std::vector<uint32_t>& filtered,
                                                   double arrowGap) {
    {
        std::lock_guard lock(directionPathsLock_);
        auto found = arrowInfoes_.find(zoomScale.level);
        if (found != arrowInfoes_.end()) return found->second;
    }
    auto computed = std::make_shared<ArrowInfo>();
    ArrowInfo& info = *computed;
    if (!filtered.empty() && arrowGap > 0) {
        ui::Point s = pointAt(filtered[0]);
        double c = 0;
        size_t k = 1;
        bool firstVisit = true;
        while (k < filtered.size()) {
            if (filtered[k] >= points_.size()) break;
            const ui::Point e = pointAt(filtered[k]);
            const double d = length(s, e);
            if (firstVisit) info.routeLine += d;
            if (c + d > arrowGap) {
                const double a = std::atan2(e.y - s.y, e.x - s.x);
                s = plus(s, arrowGap - c, unit(a));
                info.positions.push_back(s);
                info.radians.push_back(a);
                c = 0;
                firstVisit = false;
                continue;
            }
            s = e;
            c += d;
            ++k;
            firstVisit = true;
        }
    }
    std::lock_guard lock(directionPathsLock_);
    arrowInfoes_[zoomScale.level] = computed;
    return computed;
}

bool QMRouteOverlayView::wholeRouteVisible() {
    if (delegate_ == nullptr) return false;
    const std::optional<NVMMapRect> visible = delegate_->overlayVisibleMapRect(overlayView_);
    if (!visible) return false;
    if (segmentInfos_.empty())
        return NVMMapRectContainsRect(*visible,
                                      NVMMapRectWithPoints(points_.data(), points_.size()));
    for (const SegmentInfo& s : segmentInfos_)
        if (s.bound && !NVMMapRectContainsRect(*visible, *s.bound)) return false;
    return true;
}

void QMRouteOverlayView::drawnRouteArrow(const NVMMapRect& drawRect, NVMZoomScale zoomScale,
                                         gfx::Context& context) {
    const auto filteredList = getFilterPointsForZoomScale(zoomScale);
    const std::vector<uint32_t>& filtered = *filteredList;
    if (filtered.empty() || delegate_ == nullptr) return;
    const auto arrows =
        getRouteArrowsInfoForZoomScale(zoomScale, filtered, kArrowGapPoints / zoomScale.scale);
    const ArrowInfo& info = *arrows;
    auto drawInRect = [&] {
        const ui::Point nw = delegate_->overlayPointForMapPoint(
            overlayView_, {drawRect.origin.x, drawRect.origin.y + drawRect.size.height});
        const ui::Point se = delegate_->overlayPointForMapPoint(
            overlayView_, {drawRect.origin.x + drawRect.size.width, drawRect.origin.y});
        const double minX = std::min(nw.x, se.x), maxX = std::max(nw.x, se.x);
        const double minY = std::min(nw.y, se.y), maxY = std::max(nw.y, se.y);
        for (size_t i = 0; i < info.positions.size(); ++i) {
            const ui::Point p = info.positions[i];
            if (p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY)
                drawArrowOnPoint(p, info.radians[i], zoomScale, context);
        }
    };
    if (!wholeRouteVisible()) {
        drawInRect();
        return;
    }
    if (zoomScale.level <= kMaxLevelWithoutChevrons) return;
    if (info.positions.size() >= 2) {
        drawInRect();
        return;
    }
    // Too short for two: one chevron in the middle of the line.
    const double half = info.routeLine / 2;
    double sum = 0;
    for (size_t k = 0; k + 1 < filtered.size(); ++k) {
        if (filtered[k + 1] >= points_.size()) break;
        const ui::Point s = pointAt(filtered[k]), e = pointAt(filtered[k + 1]);
        const double stretch = std::trunc(length(s, e));
        if (sum + stretch >= half) {
            const double a = std::atan2(e.y - s.y, e.x - s.x);
            drawArrowOnPoint(plus(s, std::trunc(half - sum), unit(a)), a, zoomScale, context);
            return;
        }
        sum += stretch;
    }
}

void QMRouteOverlayView::drawArrowOnPoint(ui::Point p, double radian, NVMZoomScale zoomScale,
                                          gfx::Context& context) {
    const double k = (lineWidthForLevel(zoomScale.level) - 2) / zoomScale.scale / 2;
    context.save();
    context.translate(p.x, p.y);
    context.rotate(radian);
    context.beginPath();
    context.moveTo(-k, -k);
    context.lineTo(k, 0);
    context.lineTo(-k, k);
    context.setStrokeColor(gfx::Color::white(1));
    context.setLineWidth(2 / zoomScale.scale);
    context.setLineJoin(gfx::LineJoin::kRound);
    context.setLineCap(gfx::LineCap::kButt);
    context.stroke();
    context.restore();
}

void QMRouteOverlayView::drawDirectionCornerInContext(gfx::Context& context,
                                                      NVMZoomScale zoomScale) {
    const std::optional<std::vector<uint32_t>> corners = directionCornerIndexes();
    if (!corners || corners->empty() || delegate_ == nullptr) return;
    if (unsigned(zoomScale.level - int(cornerLevels_.location)) >= cornerLevels_.length) return;
    if ((*corners)[0] >= points_.size()) return;
    const double scale = zoomScale.scale;
    const QMRoutePath path =
        arrowPathsForLevel(zoomScale, lineWidthForLevel(zoomScale.level) / scale, 2.5 / scale);
    if (path.empty()) return;
    context.save();
    context.setStrokeColor(directionCornerStrokColor_);
    context.setLineWidth(2 / scale);
    context.setLineJoin(gfx::LineJoin::kRound);
    delegate_->overlayDrawPath(overlayView_, path, context, QMRouteOverlayViewDelegate::kStroke);
    context.setFillColor(directionCornerFillColor_);
    delegate_->overlayDrawPath(overlayView_, path, context, QMRouteOverlayViewDelegate::kFill);
    context.restore();
}

QMRoutePath QMRouteOverlayView::arrowPathsForLevel(NVMZoomScale zoomScale, double lineWidth,
                                                   double arcRadius) {
    // The corner is read under the direction lock, the walks are made without it.
    const std::optional<std::vector<uint32_t>> corners = directionCornerIndexes();
    if (!corners || corners->size() != 1) return {};
    const uint32_t corner = (*corners)[0];
    if (corner >= points_.size() || delegate_ == nullptr) return {};
    const double f = std::exp2(zoomScale.level - int(cornerLevels_.location));
    const double maxDistance = kTurnArrowReachMapUnits / f;
    const double minDistance = kTurnArrowTailMapUnits / f;
    std::vector<ui::Point> points = pointsFromIndex(corner, false, maxDistance, minDistance);
    std::reverse(points.begin(), points.end());
    const std::vector<ui::Point> ahead = pointsFromIndex(corner, true, maxDistance, minDistance);
    for (size_t i = 1; i < ahead.size(); ++i) {
        const ui::Point p = ahead[i];
        if (!points.empty() && points.back().x == p.x && points.back().y == p.y) continue;
        points.push_back(p);
    }
    for (const ui::Point& p : points)
        if (!finite(p)) return {};
    return createArrowPathWithPoints(points, lineWidth, arcRadius);
}

std::vector<ui::Point> QMRouteOverlayView::pointsFromIndex(uint32_t from, bool forward,
                                                           double maxDistance, double minDistance) {
    std::vector<NVMMapPoint> walk{points_[from]};
    double s = 0;
    if (forward) {
        const uint32_t last = uint32_t(points_.size()) - 1;
        bool cut = false;
        for (uint32_t j = from; j < last && !cut; ++j) {
            const double len = mapLength(points_[j], points_[j + 1]);
            if (s + len > maxDistance) {
                walk.push_back(mapAlong(points_[j], points_[j + 1], maxDistance - s));
                cut = true;
            } else {
                walk.push_back(points_[j + 1]);
                s += len;
            }
        }
        // The route ends inside the reach: the arrow points on past the destination.
        if (!cut && last >= 1)
            walk.push_back(mapAlong(points_[last - 1], points_[last],
                                    mapLength(points_[last - 1], points_[last]) + minDistance));
    } else {
        for (uint32_t g = from; g-- > 0;) {
            const NVMMapPoint a = points_[g + 1], b = points_[g];
            const double len = mapLength(a, b);
            if (len == 0) continue;
            if (g > 0) {
                if (s + len > maxDistance) {
                    walk.push_back(mapAlong(a, b, maxDistance - s));
                    break;
                }
                walk.push_back(b);
                s += len;
            } else {
                const double e =
                    s + len > maxDistance ? maxDistance - s : std::max(len, minDistance);
                walk.push_back(mapAlong(a, b, e));
            }
        }
    }
    std::vector<ui::Point> out;
    out.reserve(walk.size());
    for (const NVMMapPoint& p : walk)
        out.push_back(delegate_->overlayPointForMapPoint(overlayView_, p));
    return out;
}

QMRoutePath QMRouteOverlayView::createArrowPathWithPoints(const std::vector<ui::Point>& points,
                                                          double lineWidth, double arcRadius) {
    QMRoutePath path;
    const size_t n = points.size();
    if (n < 2 || lineWidth == 0) return path;
    const double w = lineWidth, r = arcRadius, H = 2 * w;
    const ui::Point p0 = points[0], e = points[n - 1];
    const double theta0 = std::atan2(points[1].y - p0.y, points[1].x - p0.x);
    const double theta = std::atan2(e.y - points[n - 2].y, e.x - points[n - 2].x);
    const ui::Point d = unit(theta), m = unit(theta + M_PI / 2);
    const ui::Point u1 = unit(theta - M_PI / 6), u2 = unit(theta + M_PI / 6);
    const ui::Point tip = plus(e, std::sqrt(3.0) / 2 * H, d);

    path.moveTo(plus(p0, w / 2, unit(theta0 + M_PI / 2)));
    for (size_t i = 1; i + 1 < n; ++i)
        CGPathAppendWithPoints(path, points[i - 1], points[i], points[i + 1], w);
    path.lineTo(plus(e, w / 2, m));

    const ui::Point left = plus(e, w, m), right = plus(e, -w, m);
    path.lineTo(plus(e, w - r, m));
    path.quadTo(left, plus(left, r, u1));
    path.lineTo(plus(left, H - r, u1));
    path.quadTo(tip, plus(tip, -r, u2));
    path.lineTo(plus(right, r, u2));
    path.quadTo(right, plus(e, -(w - r), m));

    path.lineTo(plus(e, w / 2, unit(theta - M_PI / 2)));
    for (size_t i = n - 2; i >= 1; --i)
        CGPathAppendWithPoints(path, points[i + 1], points[i], points[i - 1], w);
    path.lineTo(plus(p0, w / 2, unit(theta0 - M_PI / 2)));
    path.closePath();
    return path;
}

#include "app/Route/Overlay/QMRouteOverlayView.h"

#include <algorithm>
#include <cmath>

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"

namespace {

// Below this level a route is drawn in one colour: traffic needs a closer look.
constexpr int kTrafficMinLevel = 7;
constexpr uint32_t kDefaultJamColors[4] = {0xA4B4BC, 0x63DE42, 0xFCD627, 0xFD2D2D};
const char* const kJamColorKeys[4] = {DRIVE_TRAFFIC_JAM_NO_CONDITION_COLOR,
                                      DRIVE_TRAFFIC_JAM_GOOD_COLOR, DRIVE_TRAFFIC_JAM_OKAY_COLOR,
                                      DRIVE_TRAFFIC_JAM_BAD_COLOR};

ui::Point unit(double angle) {
    return {std::cos(angle), std::sin(angle)};
}
ui::Point plus(ui::Point p, double k, ui::Point v) {
    return {p.x + k * v.x, p.y + k * v.y};
}
ui::Point mid(ui::Point a, ui::Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}
bool finite(ui::Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

}  // namespace

QMRouteOverlayView::QMRouteOverlayView(const NVMMapRect&, const NVMMapPoint* points,
                                       const std::vector<int>* levels, size_t count) {
    if (count > 0 && points != nullptr) {
        points_.assign(points, points + count);
        if (levels != nullptr) levels_ = *levels;
    }
}

void QMRouteOverlayView::setRouteSegments(std::vector<DriveNavigationSegmentPtr> segments) {
    routeSegments_ = std::move(segments);
    segmentInfos_.clear();
    for (const DriveNavigationSegmentPtr& s : routeSegments_) {
        SegmentInfo info;
        if (s && s->bound) info.bound = s->bound->mapRect();
        if (s && s->points && s->points->count > 0) info.count = uint32_t(s->points->count);
        segmentInfos_.push_back(info);
    }
    dropDrawingCaches();
}

void QMRouteOverlayView::setTrafficSegments(
    const std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>& segments) {
    traffic_.clear();
    for (const auto& s : segments)
        if (s) traffic_.push_back(*s);
    // The filtered points of each level hold the traffic starts.
    dropDrawingCaches();
}

void QMRouteOverlayView::dropDrawingCaches() {
    std::lock_guard lock(directionPathsLock_);
    filteredPointsPerLevel_.clear();
    arrowInfoes_.clear();
}

void QMRouteOverlayView::setDirectionCornerIndexes(std::optional<std::vector<uint32_t>> indexes) {
    std::lock_guard lock(directionPathsLock_);
    directionCornerIndexes_ = std::move(indexes);
}

std::optional<std::vector<uint32_t>> QMRouteOverlayView::directionCornerIndexes() const {
    std::lock_guard lock(directionPathsLock_);
    return directionCornerIndexes_;
}

double QMRouteOverlayView::lineWidthForLevel(int level) {
    const unsigned l = unsigned(level);
    if (l >= 16 && l <= 18) return 11;
    if (l >= 13 && l <= 15) return 9;
    if (l == 12) return 8;
    return 6;
}

gfx::Color QMRouteOverlayView::lightColorFromJamLevel(unsigned level) const {
    if (level > 3) {
        ns::Log::error("colorFromJamLevel:should not be here!");
        return gfx::Color{147 / 255.0, 105 / 255.0, 216 / 255.0, 1};
    }
    if (jamColor_) {
        auto it = jamColor_->find(kJamColorKeys[level]);
        if (it != jamColor_->end()) return gfx::Color::hex(it->second);
    }
    return gfx::Color::hex(kDefaultJamColors[level]);
}

ui::Point QMRouteOverlayView::pointAt(uint32_t index) {
    if (convertedValid_.size() != points_.size()) {
        converted_.assign(points_.size(), ui::Point{});
        convertedValid_.assign(points_.size(), 0);
    }
    if (convertedValid_[index] == 0) {
        converted_[index] = delegate_ != nullptr
                                ? delegate_->overlayPointForMapPoint(overlayView_, points_[index])
                                : ui::Point{};
        convertedValid_[index] = 1;
    }
    return converted_[index];
}

bool QMRouteOverlayView::finiteAt(uint32_t index) const {
    return std::isfinite(points_[index].x) && std::isfinite(points_[index].y);
}

bool QMRouteOverlayView::shouldKeepPointIndex(uint32_t index, int level) const {
    return !levels_ || index >= levels_->size() || level >= (*levels_)[index];
}

std::vector<QMRouteOverlayView::Range> QMRouteOverlayView::segmentRanges(
    const std::optional<NVMMapRect>& drawRect) const {
    std::vector<Range> ranges;
    const uint32_t count = uint32_t(points_.size());
    if (count == 0) return ranges;
    if (segmentInfos_.empty()) {
        // A route without segments is one stretch.
        ranges.push_back({0, count - 1, true});
        return ranges;
    }
    uint32_t s = 0;
    for (size_t i = 0; i < segmentInfos_.size() && s < count; ++i) {
        const SegmentInfo& info = segmentInfos_[i];
        const uint32_t length = info.count - (i > 0 && info.count > 0 ? 1 : 0);
        if (length == 0) continue;
        const uint32_t b = std::min(count - 1, s + length - 1);
        const std::optional<NVMMapRect>& r = info.bound;
        const bool kept = !drawRect || !r || r->size.width == 0 || r->size.height == 0 ||
                          NVMMapRectIntersectsRect(*r, *drawRect);
        ranges.push_back({s, b, kept});
        s = b + 1;
    }
    return ranges;
}

std::vector<uint32_t> QMRouteOverlayView::createNeedDrawRouteForLevel(
    int level, const std::vector<Range>& ranges) {
    std::vector<uint32_t> out;
    const size_t n = traffic_.size();
    size_t cursor = 0;
    long lastUsed = -1;
    auto startOf = [&](size_t t) { return traffic_[t].pointIndexRange.location; };
    for (const Range& r : ranges) {
        if (!r.kept) continue;
        while (cursor < n && startOf(cursor) < r.a) ++cursor;
        if (long(cursor) - lastUsed > 1) --cursor;
        for (uint32_t i = r.a; i <= r.b; ++i) {
            bool keptI = i == r.a || i == r.b || shouldKeepPointIndex(i, level);
            if (keptI) out.push_back(i);
            while (cursor < n) {
                const uint32_t f = startOf(cursor);
                if (f > i) break;
                if (f == i) {
                    if (!keptI) out.push_back(i);
                    keptI = true;
                } else if (keptI) {
                    out.insert(out.end() - 1, f);
                } else {
                    out.push_back(f);
                }
                lastUsed = long(cursor);
                ++cursor;
            }
        }
    }
    return out;
}

std::vector<uint32_t> QMRouteOverlayView::createHighlightNeedDrawRouteForLevel(int level) {
    std::vector<uint32_t> out;
    const uint32_t count = uint32_t(points_.size());
    if (highlightRange_.length == 0 || highlightRange_.location >= count) return out;
    const uint32_t a = highlightRange_.location;
    const uint32_t b = std::min<uint64_t>(count - 1, uint64_t(a) + highlightRange_.length - 1);
    for (uint32_t i = a; i <= b; ++i)
        if (i == a || i == b || shouldKeepPointIndex(i, level)) out.push_back(i);
    if (level < kTrafficMinLevel) return out;
    for (const DriveNavigationTrafficSegment& t : traffic_) {
        const uint32_t f = t.pointIndexRange.location;
        if (f >= count) {
            ns::Log::error("traffic points bigger than route points");
            break;
        }
        if (f < a || f > b) continue;
        auto at = std::lower_bound(out.begin(), out.end(), f);
        if (at == out.end() || *at != f) out.insert(at, f);
    }
    return out;
}

std::optional<unsigned> QMRouteOverlayView::jamLevelAt(uint32_t index, int level) const {
    if (level < kTrafficMinLevel) return std::nullopt;
    for (const DriveNavigationTrafficSegment& t : traffic_) {
        const uint64_t loc = t.pointIndexRange.location;
        if (loc <= index && uint64_t(index) + 2 <= loc + t.pointIndexRange.length)
            return unsigned(t.jamLevel);
    }
    return std::nullopt;
}

std::vector<QMRoutePiece> QMRouteOverlayView::createRoutePathForPoints(
    const std::vector<uint32_t>& indexes, const std::vector<Range>& ranges,
    NVMZoomScale zoomScale) {
    std::vector<QMRoutePiece> pieces;
    const double scale = zoomScale.scale;
    const double w = lineWidthForLevel(zoomScale.level);
    const double fw = w - borderWidth_;
    fillPathLineWidth_ = fw / scale;
    borderPathLineWidth_ = borderWidth_ / scale;
    const double g = w / scale / 2, h = fw / scale / 2;
    const uint32_t last = uint32_t(points_.size()) - 1;

    // Points that cannot be placed are left out, and so is a stretch over route segments that
    // were not drawn: joining across them would cut a chord over the map.
    std::vector<uint32_t> kept;
    kept.reserve(indexes.size());
    for (uint32_t i : indexes)
        if (finiteAt(i) && finite(pointAt(i))) kept.push_back(i);
    auto rangeOf = [&](uint32_t i) {
        auto it = std::upper_bound(ranges.begin(), ranges.end(), i,
                                   [](uint32_t v, const Range& r) { return v < r.a; });
        return size_t(it - ranges.begin()) - 1;
    };
    auto connected = [&](uint32_t p, uint32_t q) {
        for (size_t r = rangeOf(p), e = rangeOf(q); r <= e && r < ranges.size(); ++r)
            if (!ranges[r].kept) return false;
        return true;
    };

    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        const uint32_t p = kept[k], q = kept[k + 1];
        if (!connected(p, q)) continue;
        const ui::Point P = pointAt(p), Q = pointAt(q);
        const double theta = std::atan2(Q.y - P.y, Q.x - P.x);
        const ui::Point nPlus = unit(theta + M_PI / 2), nMinus = unit(theta - M_PI / 2);
        QMRoutePiece piece;
        piece.firstPoint = P;
        piece.secondPoint = Q;
        if (p == 0) {
            piece.borderPath.addArc(P, g, theta - M_PI / 2, theta - 3 * M_PI / 2, true);
            piece.fillPath.addArc(P, h, theta - M_PI / 2, theta - 3 * M_PI / 2, true);
        }
        piece.borderPath.moveTo(plus(P, g, nMinus));
        piece.borderPath.lineTo(plus(Q, g, nMinus));
        piece.borderPath.moveTo(plus(P, g, nPlus));
        piece.borderPath.lineTo(plus(Q, g, nPlus));
        if (q == last) {
            piece.borderPath.addArc(Q, g, theta + M_PI / 2, theta - M_PI / 2, true);
            piece.fillPath.addArc(Q, h, theta + M_PI / 2, theta - M_PI / 2, true);
        }
        piece.fillPath.moveTo(plus(P, h, nMinus));
        piece.fillPath.lineTo(plus(Q, h, nMinus));
        piece.fillPath.lineTo(plus(Q, h, nPlus));
        piece.fillPath.lineTo(plus(P, h, nPlus));
        piece.fillPath.closePath();
        piece.gradientStart = mid(plus(P, h, nMinus), plus(Q, h, nMinus));
        piece.gradientEnd = mid(plus(P, h, nPlus), plus(Q, h, nPlus));
        piece.jamLevel = jamLevelAt(p, zoomScale.level);
        pieces.push_back(std::move(piece));

        if (k + 2 >= kept.size() || !connected(q, kept[k + 2])) continue;
        const ui::Point R = pointAt(kept[k + 2]);
        const ui::Point v1{Q.x - P.x, Q.y - P.y}, v2{R.x - Q.x, R.y - Q.y};
        if (std::isnan(radianInTwoDimentionVectors(v1, v2))) continue;
        const double t1 = std::atan2(v1.y, v1.x), t2 = std::atan2(v2.y, v2.x);
        const ui::Point c1 = plus(Q, g, unit(t1 + M_PI / 2)), d1 = plus(Q, g, unit(t1 - M_PI / 2));
        const ui::Point a2 = plus(Q, g, unit(t2 + M_PI / 2)), b2 = plus(Q, g, unit(t2 - M_PI / 2));
        QMRoutePiece joint;
        joint.firstPoint = joint.secondPoint = Q;
        joint.borderPath.moveTo(d1);
        joint.borderPath.lineTo(b2);
        joint.borderPath.moveTo(c1);
        joint.borderPath.lineTo(a2);
        const bool turnsUp = t2 - t1 >= 0;
        joint.fillPath.moveTo(turnsUp ? b2 : d1);
        joint.fillPath.lineTo(turnsUp ? d1 : b2);
        joint.fillPath.lineTo(turnsUp ? a2 : c1);
        joint.fillPath.lineTo(turnsUp ? c1 : a2);
        joint.fillPath.closePath();
        joint.gradientStart = mid(d1, b2);
        joint.gradientEnd = mid(c1, a2);
        joint.jamLevel = jamLevelAt(q, zoomScale.level);
        pieces.push_back(std::move(joint));
    }
    return pieces;
}

void QMRouteOverlayView::drawGlossyPath(const std::vector<QMRoutePiece>& pieces,
                                        NVMZoomScale zoomScale, gfx::Context& context,
                                        bool highlight) {
    if (pieces.empty()) return;
    const double scale = zoomScale.scale;
    context.setLineWidth(borderWidth_ / scale);
    context.setLineJoin(gfx::LineJoin::kRound);
    context.setAntialias(true);
    context.setStrokeColor(strokeColor_.withAlpha(1.0));
    const double alpha = !highlight && highlightRange_.length > 0 ? 0.5 : fillAlpha_;
    static const std::vector<gfx::Color> kGloss = {gfx::Color::white(1, 0.35),
                                                   gfx::Color::white(1, 0.01)};
    static const std::vector<double> kGlossStops = {0, 1};
    // Whatever lies outside the tile is cut off by it anyway: not drawing it saves the time.
    const ns::Rect clip = context.clipBounds();
    const double margin = lineWidthForLevel(zoomScale.level) / scale;
    for (const QMRoutePiece& piece : pieces) {
        const ui::Rect box = piece.borderPath.bounds(margin);
        if (box.x > clip.x + clip.width || box.y > clip.y + clip.height ||
            box.x + box.width < clip.x || box.y + box.height < clip.y)
            continue;
        piece.borderPath.addTo(context);
        context.stroke();
        context.setFillColor(lightColorFromJamLevel(piece.jamLevel.value_or(0)).withAlpha(alpha));
        piece.fillPath.addTo(context);
        context.fill();
        const ui::Point end = mid(piece.gradientStart, piece.gradientEnd);
        if (end.x == piece.gradientStart.x && end.y == piece.gradientStart.y) continue;
        context.save();
        piece.fillPath.addTo(context);
        context.clip();
        context.drawLinearGradient(kGloss, kGlossStops, piece.gradientStart, end, true, true);
        context.restore();
    }
}

void QMRouteOverlayView::drawGlossyRouteOnMapRect(const NVMMapRect& drawRect,
                                                  NVMZoomScale zoomScale, gfx::Context& context) {
    const std::vector<Range> ranges = segmentRanges(drawRect);
    std::vector<uint32_t> kept = createNeedDrawRouteForLevel(zoomScale.level, ranges);
    std::vector<QMRoutePiece> pieces = createRoutePathForPoints(kept, ranges, zoomScale);
    drawGlossyPath(pieces, zoomScale, context, false);
    savedPathes_ = std::move(pieces);
}

void QMRouteOverlayView::drawHighlightGlossyRouteOnMapRect(NVMZoomScale zoomScale,
                                                           gfx::Context& context) {
    const std::vector<uint32_t> kept = createHighlightNeedDrawRouteForLevel(zoomScale.level);
    const std::vector<Range> whole{{0, uint32_t(points_.size()) - 1, true}};
    const std::vector<QMRoutePiece> pieces = createRoutePathForPoints(kept, whole, zoomScale);
    drawGlossyPath(pieces, zoomScale, context, true);
}

void QMRouteOverlayView::addEndPointImageToPoint(uint32_t index, NVMZoomScale zoomScale,
                                                 gfx::Context& context) {
    if (index >= points_.size() || !finiteAt(index)) return;
    const unsigned l = unsigned(zoomScale.level);
    const char* name = l >= 16 && l <= 18   ? "highlightlineendpoint15"
                       : l >= 12 && l <= 15 ? "highlightlineendpoint12"
                                            : "highlightlineendpoint11";
    const std::shared_ptr<gfx::Image> image = UIImageCommonExtension::imageWithName(name);
    if (!image) return;
    const double side = image->size().width / zoomScale.scale;
    const ui::Point p = pointAt(index);
    context.drawImage(image.get(), ns::Rect{p.x - side / 2, p.y - side / 2, side, side});
}

void QMRouteOverlayView::drawMapRect(const NVMMapRect& mapRect, NVMZoomScale zoomScale,
                                     gfx::Context& context) {
    converted_.assign(points_.size(), ui::Point{});
    convertedValid_.assign(points_.size(), 0);
    lastZoomScale_ = zoomScale;
    savedPathes_.clear();
    // A single point makes no line, and no chevron or arrow can be pointed along it.
    if (points_.size() < 2 || !(zoomScale.scale > 0)) return;
    const NVMMapRect drawRect{
        {mapRect.origin.x - mapRect.size.width, mapRect.origin.y - mapRect.size.height},
        {3 * mapRect.size.width, 3 * mapRect.size.height}};
    drawGlossyRouteOnMapRect(drawRect, zoomScale, context);
    if (highlightRange_.length > 0) drawHighlightGlossyRouteOnMapRect(zoomScale, context);
    drawnRouteArrow(drawRect, zoomScale, context);
    if (highlightRange_.length > 0) {
        addEndPointImageToPoint(highlightRange_.location, zoomScale, context);
        addEndPointImageToPoint(highlightRange_.location + highlightRange_.length - 1, zoomScale,
                                context);
    }
    drawDirectionCornerInContext(context, zoomScale);
}

bool QMRouteOverlayView::containsMapPoint(NVMMapPoint p) {
    if (!lastZoomScale_ || points_.size() < 2 || delegate_ == nullptr) return false;
    const NVMZoomScale zoomScale = *lastZoomScale_;
    converted_.assign(points_.size(), ui::Point{});
    convertedValid_.assign(points_.size(), 0);
    const double scale = zoomScale.scale;
    const double w = lineWidthForLevel(zoomScale.level);
    // The pieces answer a tap within a fill-wide stroke around the band and a border-wide
    // stroke around its outline: together, this far from the line's middle.
    const double reach = std::max((w - borderWidth_) / scale, (w + borderWidth_) / scale / 2);
    const ui::Point tap = delegate_->overlayPointForMapPoint(overlayView_, p);
    const std::vector<Range> ranges = segmentRanges(std::nullopt);
    const std::vector<uint32_t> kept = createNeedDrawRouteForLevel(zoomScale.level, ranges);
    std::optional<ui::Point> previous;
    for (uint32_t i : kept) {
        if (!finiteAt(i)) continue;
        const ui::Point q = pointAt(i);
        if (!finite(q)) continue;
        if (previous && QMDistanceToStretch(tap, *previous, q) <= reach) return true;
        previous = q;
    }
    return false;
}

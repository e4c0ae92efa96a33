#include "app/Route/Overlay/QMRouteOverlayView.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Common/UI/UIKitExtensions.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/Image.h"
#include "platform/ns/Log.h"

namespace {

// Below this level a route is drawn in one colour: traffic needs a closer look.
constexpr int kTrafficMinLevel = 7;
constexpr double kGlossEdgeAlpha = 0.35;
constexpr double kGlossMiddleAlpha = 0.01;
constexpr uint32_t kDefaultJamColors[4] = {0xA4B4BC, 0x63DE42, 0xFCD627, 0xFD2D2D};
const char* const kJamColorKeys[4] = {DRIVE_TRAFFIC_JAM_NO_CONDITION_COLOR,
                                      DRIVE_TRAFFIC_JAM_GOOD_COLOR, DRIVE_TRAFFIC_JAM_OKAY_COLOR,
                                      DRIVE_TRAFFIC_JAM_BAD_COLOR};

ui::Point plus(ui::Point p, double k, ui::Point v) {
    return {p.x + k * v.x, p.y + k * v.y};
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

std::vector<std::vector<uint32_t>> QMRouteOverlayView::createRouteLinesForPoints(
    const std::vector<uint32_t>& indexes, const std::vector<Range>& ranges,
    NVMZoomScale zoomScale) {
    const double w = lineWidthForLevel(zoomScale.level);
    fillPathLineWidth_ = (w - borderWidth_) / zoomScale.scale;
    borderPathLineWidth_ = borderWidth_ / zoomScale.scale;
    // Points that cannot be placed are left out, and so is a stretch over route segments that
    // were not drawn: joining across them would cut a chord over the map.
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
    std::vector<std::vector<uint32_t>> lines;
    for (uint32_t i : indexes) {
        if (!finiteAt(i) || !finite(pointAt(i))) continue;
        if (lines.empty() || !connected(lines.back().back(), i)) lines.emplace_back();
        lines.back().push_back(i);
    }
    return lines;
}

void QMRouteOverlayView::drawGlossyLines(const std::vector<std::vector<uint32_t>>& lines,
                                         NVMZoomScale zoomScale, gfx::Context& context,
                                         bool highlight) {
    const double scale = zoomScale.scale;
    const double w = lineWidthForLevel(zoomScale.level) / scale;
    const double g = w / 2, h = (w - borderWidth_ / scale) / 2;
    const double alpha = !highlight && highlightRange_.length > 0 ? 0.5 : fillAlpha_;
    const uint32_t last = uint32_t(points_.size()) - 1;
    // Whatever lies outside the tile is cut off by it anyway: not drawing it saves the time.
    const ns::Rect clip = context.clipBounds();
    auto shown = [&](ui::Point a, ui::Point b) {
        return std::min(a.x, b.x) - w <= clip.x + clip.width && std::max(a.x, b.x) + w >= clip.x &&
               std::min(a.y, b.y) - w <= clip.y + clip.height && std::max(a.y, b.y) + w >= clip.y;
    };
    auto unit = [](double angle) { return ui::Point{std::cos(angle), std::sin(angle)}; };
    auto middle = [](ui::Point a, ui::Point b) {
        return ui::Point{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    auto line = [&](ui::Point a, ui::Point b) {
        context.moveTo(a.x, a.y);
        context.lineTo(b.x, b.y);
    };
    // The half circle round `c` on the side the direction `away` points to.
    auto cap = [&](ui::Point c, double radius, double away) {
        const ui::Point from = plus(c, radius, unit(away - M_PI / 2));
        context.moveTo(from.x, from.y);
        context.arc(c.x, c.y, radius, away - M_PI / 2, away + M_PI / 2, false);
    };

    // One piece: its outline stroked, its band filled in its traffic colour, and the gloss,
    // white fading from the band's edge (0.35) to its middle (0.01) and on at 0.01 beyond,
    // inside the band. Each piece is painted whole before the next, which covers it where they
    // overlap.
    const auto paint = [&](const std::function<void()>& outline, const std::function<void()>& band,
                           ui::Point glossStart, ui::Point glossEnd, unsigned jam) {
        context.beginPath();
        outline();
        context.stroke();
        context.setFillColor(lightColorFromJamLevel(jam).withAlpha(alpha));
        context.beginPath();
        band();
        context.fill();
        context.save();
        context.beginPath();
        band();
        context.clip();
        context.drawLinearGradient(
            {gfx::Color::white(1, kGlossEdgeAlpha), gfx::Color::white(1, kGlossMiddleAlpha)},
            {0, 1}, glossStart, middle(glossStart, glossEnd), true, true);
        context.restore();
    };

    context.setAntialias(true);
    context.setLineJoin(gfx::LineJoin::kRound);
    context.setLineCap(gfx::LineCap::kButt);
    context.setStrokeColor(strokeColor_.withAlpha(1.0));
    context.setLineWidth(borderWidth_ / scale);
    for (const std::vector<uint32_t>& kept : lines) {
        for (size_t k = 0; k + 1 < kept.size(); ++k) {
            const uint32_t p = kept[k], q = kept[k + 1];
            const ui::Point P = pointAt(p), Q = pointAt(q);
            const double theta = std::atan2(Q.y - P.y, Q.x - P.x);
            const ui::Point plusN = unit(theta + M_PI / 2), minusN = unit(theta - M_PI / 2);
            if (shown(P, Q)) {
                const bool first = p == 0, end = q == last;
                paint(
                    [&] {
                        if (first) cap(P, g, theta + M_PI);
                        line(plus(P, g, minusN), plus(Q, g, minusN));
                        line(plus(P, g, plusN), plus(Q, g, plusN));
                        if (end) cap(Q, g, theta);
                    },
                    [&] {
                        if (first) {
                            cap(P, h, theta + M_PI);
                            context.closePath();
                        }
                        const ui::Point a = plus(P, h, minusN), b = plus(Q, h, minusN),
                                        c = plus(Q, h, plusN), d = plus(P, h, plusN);
                        context.moveTo(a.x, a.y);
                        context.lineTo(b.x, b.y);
                        context.lineTo(c.x, c.y);
                        context.lineTo(d.x, d.y);
                        context.closePath();
                        if (end) {
                            cap(Q, h, theta);
                            context.closePath();
                        }
                    },
                    middle(plus(P, h, minusN), plus(Q, h, minusN)),
                    middle(plus(P, h, plusN), plus(Q, h, plusN)),
                    jamLevelAt(p, zoomScale.level).value_or(0));
            }
            // The joint at Q towards the next kept point: where the two stretches' bands part
            // on the outer side of the bend, a bevel of the full width closes the gap.
            if (k + 2 >= kept.size()) continue;
            const ui::Point R = pointAt(kept[k + 2]);
            const double inX = Q.x - P.x, inY = Q.y - P.y, outX = R.x - Q.x, outY = R.y - Q.y;
            const double bend = std::acos((inX * outX + inY * outY) /
                                          (std::hypot(inX, inY) * std::hypot(outX, outY)));
            if (std::isnan(bend) || !shown(Q, Q)) continue;
            const double theta2 = std::atan2(outY, outX);
            const ui::Point C1 = plus(Q, g, unit(theta + M_PI / 2)),
                            D1 = plus(Q, g, unit(theta - M_PI / 2)),
                            A2 = plus(Q, g, unit(theta2 + M_PI / 2)),
                            B2 = plus(Q, g, unit(theta2 - M_PI / 2));
            const bool leftwards = theta2 - theta >= 0;
            paint(
                [&] {
                    line(D1, B2);
                    line(C1, A2);
                },
                [&] {
                    const ui::Point corners[4] = {leftwards ? B2 : D1, leftwards ? D1 : B2,
                                                  leftwards ? A2 : C1, leftwards ? C1 : A2};
                    context.moveTo(corners[0].x, corners[0].y);
                    for (int i = 1; i < 4; ++i) context.lineTo(corners[i].x, corners[i].y);
                    context.closePath();
                },
                middle(D1, B2), middle(C1, A2), jamLevelAt(q, zoomScale.level).value_or(0));
        }
    }
}

void QMRouteOverlayView::drawGlossyRouteOnMapRect(const NVMMapRect& drawRect,
                                                  NVMZoomScale zoomScale, gfx::Context& context) {
    const std::vector<Range> ranges = segmentRanges(drawRect);
    const std::vector<uint32_t> kept = createNeedDrawRouteForLevel(zoomScale.level, ranges);
    drawGlossyLines(createRouteLinesForPoints(kept, ranges, zoomScale), zoomScale, context, false);
}

void QMRouteOverlayView::drawHighlightGlossyRouteOnMapRect(NVMZoomScale zoomScale,
                                                           gfx::Context& context) {
    const std::vector<uint32_t> kept = createHighlightNeedDrawRouteForLevel(zoomScale.level);
    const std::vector<Range> whole{{0, uint32_t(points_.size()) - 1, true}};
    drawGlossyLines(createRouteLinesForPoints(kept, whole, zoomScale), zoomScale, context, true);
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

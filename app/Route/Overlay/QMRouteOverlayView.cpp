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
constexpr int kGlossStrips = 2;
constexpr double kMiterLimit = 2;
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
    // The visible parts of the lines: their points, the jam level of each stretch (that of its
    // first point) and at each point the direction in which the line's sides lie (the right-hand
    // normal, mitred between two stretches and kept short at sharp turns).
    struct Run {
        std::vector<uint32_t> index;
        std::vector<ui::Point> at;
        std::vector<unsigned> jam;
        std::vector<ui::Point> side;
    };
    std::vector<Run> runs;
    for (const std::vector<uint32_t>& line : lines) {
        bool open = false;
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            const ui::Point a = pointAt(line[k]), b = pointAt(line[k + 1]);
            if (!shown(a, b)) {
                open = false;
                continue;
            }
            if (!open) runs.push_back({{line[k]}, {a}, {}, {}});
            open = true;
            runs.back().index.push_back(line[k + 1]);
            runs.back().at.push_back(b);
            runs.back().jam.push_back(jamLevelAt(line[k], zoomScale.level).value_or(0));
        }
    }
    if (runs.empty()) return;
    for (Run& run : runs) {
        const size_t n = run.at.size();
        std::vector<ui::Point> normals(n - 1);
        for (size_t k = 0; k + 1 < n; ++k) {
            const double dx = run.at[k + 1].x - run.at[k].x, dy = run.at[k + 1].y - run.at[k].y;
            const double len = std::hypot(dx, dy);
            normals[k] = len > 0 ? ui::Point{dy / len, -dx / len} : ui::Point{0, 0};
        }
        run.side.resize(n);
        run.side[0] = normals[0];
        run.side[n - 1] = normals[n - 2];
        for (size_t k = 1; k + 1 < n; ++k) {
            const ui::Point n1 = normals[k - 1], n2 = normals[k];
            const ui::Point m{n1.x + n2.x, n1.y + n2.y};
            const double len = std::hypot(m.x, m.y);
            if (len < 1e-6) {
                run.side[k] = n2;
                continue;
            }
            const double cosHalf = std::max(1 / kMiterLimit, (m.x * n1.x + m.y * n1.y) / len);
            run.side[k] = {m.x / len / cosHalf, m.y / len / cosHalf};
        }
    }

    // The band is painted as strokes along the line rather than piece by piece: a stroke is
    // one union, so a pale band stays evenly pale at its bends, and a tile costs a few strokes
    // instead of several paintings per piece. The outline is a line on each side of the band
    // and a half circle at each of the route's two ends.
    auto path = [&](const Run& run, size_t from, size_t to, double offset) {
        context.beginPath();
        for (size_t k = from; k <= to; ++k) {
            const ui::Point o = plus(run.at[k], offset, run.side[k]);
            if (k == from)
                context.moveTo(o.x, o.y);
            else
                context.lineTo(o.x, o.y);
        }
    };
    auto endCap = [&](ui::Point e, ui::Point towards, double radius, bool fill) {
        const double away = std::atan2(e.y - towards.y, e.x - towards.x);
        context.beginPath();
        if (fill) context.moveTo(e.x, e.y);
        context.arc(e.x, e.y, radius, away - M_PI / 2, away + M_PI / 2, false);
        if (fill) {
            context.closePath();
            context.fill();
        } else {
            context.stroke();
        }
    };
    auto caps = [&](const Run& run, double radius, bool fill) {
        const size_t n = run.at.size();
        if (run.index.front() == 0) endCap(run.at[0], run.at[1], radius, fill);
        if (run.index.back() == last) endCap(run.at[n - 1], run.at[n - 2], radius, fill);
    };
    context.setAntialias(true);
    // Every stroke turns its corners alike, mitred as far as the sides' offsets are (twice the
    // half width, a turn of 120 degrees) and cut off beyond, so that outline, band and gloss keep
    // their widths round a corner.
    context.setLineJoin(gfx::LineJoin::kMiter);
    context.setMiterLimit(kMiterLimit);
    context.setLineCap(gfx::LineCap::kButt);
    context.setStrokeColor(strokeColor_.withAlpha(1.0));
    context.setLineWidth(borderWidth_ / scale);
    for (const Run& run : runs) {
        if (alpha >= 1) {
            // Under an opaque band one stroke of the full width leaves just the two sides.
            context.setLineWidth(2 * g + borderWidth_ / scale);
            path(run, 0, run.at.size() - 1, 0);
            context.stroke();
        } else {
            context.setLineWidth(borderWidth_ / scale);
            for (double side : {-g, g}) {
                path(run, 0, run.at.size() - 1, side);
                context.stroke();
            }
        }
        context.setLineWidth(borderWidth_ / scale);
        caps(run, g, false);
    }

    // One stroke per stretch of one traffic colour. An opaque one runs on over the first stretch
    // of the next, which paints over it, so that the two meet in a join; a pale one stops where
    // it ends, so that nothing is painted twice.
    context.setLineWidth(2 * h);
    for (const Run& run : runs) {
        const size_t stretches = run.jam.size();
        for (size_t k = 0; k < stretches;) {
            size_t e = k;
            while (e < stretches && run.jam[e] == run.jam[k]) ++e;
            const gfx::Color c = lightColorFromJamLevel(run.jam[k]).withAlpha(alpha);
            context.setStrokeColor(c);
            path(run, k, alpha >= 1 ? std::min(e + 1, stretches) : e, 0);
            context.stroke();
            k = e;
        }
        const size_t n = run.at.size();
        if (run.index.front() == 0) {
            context.setFillColor(lightColorFromJamLevel(run.jam.front()).withAlpha(alpha));
            endCap(run.at[0], run.at[1], h, true);
        }
        if (run.index.back() == last) {
            context.setFillColor(lightColorFromJamLevel(run.jam.back()).withAlpha(alpha));
            endCap(run.at[n - 1], run.at[n - 2], h, true);
        }
    }

    // The gloss: white fading from the band's edge on one side (0.35) to its middle (0.01), in
    // strips along the line.
    context.setLineWidth(h / kGlossStrips);
    for (int strip = 0; strip < kGlossStrips; ++strip) {
        const double t = (strip + 0.5) / kGlossStrips;
        context.setStrokeColor(
            gfx::Color::white(1, kGlossEdgeAlpha * t + kGlossMiddleAlpha * (1 - t)));
        for (const Run& run : runs) {
            path(run, 0, run.at.size() - 1, h * t);
            context.stroke();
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

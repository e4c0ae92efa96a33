#include "platform/gfx/Path.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {
constexpr int kCurveSteps = 16;
// Control distance of a cubic quarter-ellipse.
constexpr float kKappa = 0.5522847498f;
}  // namespace

void Path::ensureMove() {
    if (needsMove_) {
        const Point last = points_.empty() ? Point{} : points_.back();
        moveTo(last.x, last.y);
    }
}

void Path::moveTo(float x, float y) {
    verbs_.push_back(Verb::kMove);
    points_.push_back({x, y});
    needsMove_ = false;
}

void Path::lineTo(float x, float y) {
    ensureMove();
    verbs_.push_back(Verb::kLine);
    points_.push_back({x, y});
}

void Path::quadTo(float x1, float y1, float x2, float y2) {
    ensureMove();
    verbs_.push_back(Verb::kQuad);
    points_.push_back({x1, y1});
    points_.push_back({x2, y2});
}

void Path::cubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
    ensureMove();
    verbs_.push_back(Verb::kCubic);
    points_.push_back({x1, y1});
    points_.push_back({x2, y2});
    points_.push_back({x3, y3});
}

void Path::close() {
    if (!verbs_.empty() && verbs_.back() != Verb::kClose) verbs_.push_back(Verb::kClose);
    needsMove_ = true;
}

void Path::rewind() {
    verbs_.clear();
    points_.clear();
    needsMove_ = true;
}

void Path::addRect(const Rect& r) {
    moveTo(r.left, r.top);
    lineTo(r.right, r.top);
    lineTo(r.right, r.bottom);
    lineTo(r.left, r.bottom);
    close();
}

void Path::addRoundRect(const Rect& r, float rx, float ry) {
    rx = std::clamp(rx, 0.0f, std::abs(r.width()) / 2);
    ry = std::clamp(ry, 0.0f, std::abs(r.height()) / 2);
    if (rx == 0 || ry == 0) {
        addRect(r);
        return;
    }
    const float kx = rx * kKappa, ky = ry * kKappa;
    const float l = r.left, t = r.top, rt = r.right, b = r.bottom;
    moveTo(l + rx, t);
    lineTo(rt - rx, t);
    cubicTo(rt - rx + kx, t, rt, t + ry - ky, rt, t + ry);
    lineTo(rt, b - ry);
    cubicTo(rt, b - ry + ky, rt - rx + kx, b, rt - rx, b);
    lineTo(l + rx, b);
    cubicTo(l + rx - kx, b, l, b - ry + ky, l, b - ry);
    lineTo(l, t + ry);
    cubicTo(l, t + ry - ky, l + rx - kx, t, l + rx, t);
    close();
}

void Path::addCircle(float cx, float cy, float radius) {
    addRoundRect({cx - radius, cy - radius, cx + radius, cy + radius}, radius, radius);
}

std::vector<Point> Path::firstContourPolyline() const {
    std::vector<Point> out;
    size_t pi = 0;
    for (Verb v : verbs_) {
        switch (v) {
            case Verb::kMove:
                if (!out.empty()) return out;
                out.push_back(points_[pi++]);
                break;
            case Verb::kLine:
                out.push_back(points_[pi++]);
                break;
            case Verb::kQuad: {
                const Point p0 = out.back(), p1 = points_[pi], p2 = points_[pi + 1];
                pi += 2;
                for (int i = 1; i <= kCurveSteps; ++i) {
                    const float t = float(i) / kCurveSteps, u = 1 - t;
                    out.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                                   u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
                }
                break;
            }
            case Verb::kCubic: {
                const Point p0 = out.back(), p1 = points_[pi], p2 = points_[pi + 1],
                            p3 = points_[pi + 2];
                pi += 3;
                for (int i = 1; i <= kCurveSteps; ++i) {
                    const float t = float(i) / kCurveSteps, u = 1 - t;
                    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                                   a * p0.y + b * p1.y + c * p2.y + d * p3.y});
                }
                break;
            }
            case Verb::kClose:
                if (!out.empty()) out.push_back(out.front());
                return out;
        }
    }
    return out;
}

PathMeasure::PathMeasure(const Path& path) : points_(path.firstContourPolyline()) {
    cumulative_.reserve(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        if (i > 0) {
            total_ += std::hypot(points_[i].x - points_[i - 1].x, points_[i].y - points_[i - 1].y);
        }
        cumulative_.push_back(total_);
    }
}

bool PathMeasure::posTan(float d, Point* pos, Point* tangent) const {
    if (points_.size() < 2 || !(d >= 0 && d <= total_) || total_ <= 0) return false;
    // The segment holding d, skipping zero-length ones so the tangent is defined.
    size_t i =
        size_t(std::upper_bound(cumulative_.begin(), cumulative_.end(), d) - cumulative_.begin());
    i = std::clamp<size_t>(i, 1, points_.size() - 1);
    while (i < points_.size() - 1 && cumulative_[i] == cumulative_[i - 1]) ++i;
    while (i > 1 && cumulative_[i] == cumulative_[i - 1]) --i;
    const Point a = points_[i - 1], b = points_[i];
    const float seg = cumulative_[i] - cumulative_[i - 1];
    if (seg <= 0) return false;
    const float t = std::clamp((d - cumulative_[i - 1]) / seg, 0.0f, 1.0f);
    *pos = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    *tangent = {(b.x - a.x) / seg, (b.y - a.y) / seg};
    return true;
}

}  // namespace gfx

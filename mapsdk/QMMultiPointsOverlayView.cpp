#include "mapsdk/QMMultiPointsOverlayView.h"

#include <cstdio>
#include <new>

#include <stdexcept>

QMMultiPointsOverlayView::QMMultiPointsOverlayView(std::shared_ptr<QMDelegationOverlay> model,
                                                   const NVMMapRect& rect,
                                                   const NVMMapPoint* points, size_t count)
    : QMOverlayPathView(std::move(model), rect) {
    if (count > 0) points_.assign(points, points + count);
}

void QMMultiPointsOverlayView::applyDefaults() {
    setLineWidth(3);
    setStrokeColor(gfx::Color{1, 0, 0, 1});
}

std::shared_ptr<QMMultiPointsOverlayView> QMMultiPointsOverlayView::initWithMapRectPoints(
    const NVMMapRect& rect, const NVMMapPoint* points, size_t count) {
    return makePoints<QMMultiPointsOverlayView>(rect, points, count, nullptr);
}

std::shared_ptr<QMMultiPointsOverlayView> QMMultiPointsOverlayView::initWithMapRectPointsLevels(
    const NVMMapRect& rect, const NVMMapPoint* points, const std::vector<int>& levels,
    size_t count) {
    return makePoints<QMMultiPointsOverlayView>(rect, points, count, &levels);
}

void QMMultiPointsOverlayView::initWithMapPoints(const NVMMapPoint*, size_t) {
    throw std::invalid_argument(
        "-[QMMultiPointsOverlayView initWithMapPoints:count:]: unrecognized selector sent to "
        "instance");
}

void QMMultiPointsOverlayView::appendMapPoint(NVMMapPoint point) {
    {
        std::lock_guard lock(pathLock());
        try {
            points_.reserve(points_.size() + 1);
            if (levels_) levels_->reserve(levels_->size() + 1);
        } catch (const std::bad_alloc&) {
            return;
        }
        points_.push_back(point);
        if (levels_) levels_->push_back(0);
        dropCachedPaths();
    }
    redraw();
}

void QMMultiPointsOverlayView::removeLastPoint() {
    {
        std::lock_guard lock(pathLock());
        if (points_.empty()) return;
        points_.pop_back();
        if (levels_ && !levels_->empty()) levels_->pop_back();
        dropCachedPaths();
    }
    redraw();
}

NVMMapPoint QMMultiPointsOverlayView::mapPointAtIndex(size_t index) {
    std::lock_guard lock(pathLock());
    if (index >= points_.size()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "index(%d) is out of bound(0 ... %d)",
                      static_cast<int>(index), static_cast<int>(points_.size()) - 1);
        throw std::invalid_argument(buf);
    }
    return points_[index];
}

size_t QMMultiPointsOverlayView::pointsCount() {
    std::lock_guard lock(pathLock());
    return points_.size();
}

std::optional<std::vector<int>> QMMultiPointsOverlayView::levels() {
    std::lock_guard lock(pathLock());
    return levels_;
}

void QMMultiPointsOverlayView::enumeratePoints(const NVMMapPoint* points,
                                               const std::vector<int>* levels, int level,
                                               size_t location, size_t length,
                                               const PointVisitor& visit) {
    if (!points || length == 0) return;
    auto drawnAt = [&](size_t i) {
        return !levels || i >= levels->size() || (*levels)[i] <= level;
    };
    bool stop = false;
    visit(points[location], location, stop);
    const size_t last = location + length - 1;
    for (size_t i = location + 1; !stop && i < last; ++i)
        if (drawnAt(i)) visit(points[i], i, stop);
    if (!stop) visit(points[last], last, stop);
}

QMPathRef QMMultiPointsOverlayView::createPathForPoints(const NVMMapPoint* points, size_t count,
                                                        const std::vector<int>* levels, int level) {
    return createPathForPointsInRange(points, 0, count, levels, level);
}

QMPathRef QMMultiPointsOverlayView::createPathForPointsInRange(const NVMMapPoint* points,
                                                               size_t location, size_t length,
                                                               const std::vector<int>* levels,
                                                               int level) {
    if (!levels || levels->empty() || length == 0 || !points) return nullptr;
    auto path = std::make_shared<NVMPath>();
    enumeratePoints(points, levels, level, location, length,
                    [&](NVMMapPoint point, size_t index, bool&) {
                        addPoint(*path, pointForMapPoint(point), index == location);
                    });
    return path;
}

QMPathRef QMMultiPointsOverlayView::createPathForLevel(int level) {
    std::lock_guard lock(pathLock());
    if (!levels_) return nullptr;
    return createPathForPoints(points_.data(), points_.size(), &*levels_, level);
}

std::vector<NVMMapPoint> QMMultiPointsOverlayView::pointsForLevel(int level) {
    std::lock_guard lock(pathLock());
    std::vector<NVMMapPoint> out;
    enumeratePoints(points_.data(), levels_ ? &*levels_ : nullptr, level, 0, points_.size(),
                    [&](NVMMapPoint point, size_t, bool&) { out.push_back(point); });
    return out;
}

void QMMultiPointsOverlayView::prepareGlobalPath() {
    std::lock_guard lock(pathLock());
    if (points_.empty()) return;
    auto path = std::make_shared<NVMPath>();
    for (size_t i = 0; i < points_.size(); ++i)
        addPoint(*path, pointForMapPoint(points_[i]), i == 0);
    setGlobalPath(std::move(path));
}

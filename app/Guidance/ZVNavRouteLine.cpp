#include "app/Guidance/ZVNavRouteLine.h"

#include <vector>

#include "Common/Model/FeaturePoints.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "geo/MapGeometry.h"

std::vector<NVMMapPoint> ZVRouteLinePoints(const DriveNavigationInfo& route,
                                           std::vector<DriveNavigationSegmentPtr>* segments,
                                           std::vector<int>* levels) {
    std::vector<NVMMapPoint> points;
    if (!route.route) return points;
    for (const auto& segment : route.route->segments) {
        if (!segment) continue;
        std::vector<Coord> line;
        if (const auto lines = segment->getMapPoints(); lines && !lines->empty())
            line = lines->front();
        // The engine's own replies carry the compact point text without its type.
        if (line.empty() && segment->points && segment->points->rawPoints())
            line = QMDecodeCoordinates(*segment->points->rawPoints());
        if (line.empty()) continue;
        std::vector<int> lv;
        if (levels)
            if (const auto l = segment->getLevels(); l && !l->empty()) lv = l->front();
        for (size_t i = points.empty() ? 0 : 1; i < line.size(); ++i) {
            points.push_back(line[i].mapPoint());
            // A point the level list does not reach shows at every level.
            if (levels) levels->push_back(i < lv.size() ? lv[i] : 0);
        }
        if (segments) segments->push_back(segment);
    }
    return points;
}

std::shared_ptr<ZVRouteOverlayView> ZVMakeRouteOverlay(
    const DriveNavigationInfo& route, const DriveNavigationTrafficSegments& traffic,
    std::weak_ptr<NVMMapViewInternal> mapView) {
    std::vector<DriveNavigationSegmentPtr> segments;
    std::vector<int> levels;
    std::vector<NVMMapPoint> points = ZVRouteLinePoints(route, &segments, &levels);
    if (points.size() < 2) return nullptr;
    const NVMMapRect rect = NVMMapRectWithPoints(points.data(), points.size());
    return ZVRouteOverlayView::initWithMapRect(rect, points.data(), &levels, points.size(),
                                               route.routeId, segments, traffic, 1,
                                               std::move(mapView));
}

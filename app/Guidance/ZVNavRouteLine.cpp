#include "app/Guidance/ZVNavRouteLine.h"

#include <vector>

#include "Common/Model/FeaturePoints.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "geo/MapGeometry.h"

std::vector<NVMMapPoint> ZVRouteLinePoints(const DriveNavigationInfo& route,
                                           std::vector<DriveNavigationSegmentPtr>* segments) {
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
        for (size_t i = points.empty() ? 0 : 1; i < line.size(); ++i)
            points.push_back(line[i].mapPoint());
        if (segments) segments->push_back(segment);
    }
    return points;
}

std::shared_ptr<ZVRouteOverlayView> ZVMakeRouteOverlay(
    const DriveNavigationInfo& route, const DriveNavigationTrafficSegments& traffic,
    std::weak_ptr<NVMMapViewInternal> mapView) {
    std::vector<DriveNavigationSegmentPtr> segments;
    std::vector<NVMMapPoint> points = ZVRouteLinePoints(route, &segments);
    if (points.size() < 2) return nullptr;
    const NVMMapRect rect = NVMMapRectWithPoints(points.data(), points.size());
    return ZVRouteOverlayView::initWithMapRect(rect, points.data(), nullptr, points.size(),
                                               route.routeId, segments, traffic, 1,
                                               std::move(mapView));
}

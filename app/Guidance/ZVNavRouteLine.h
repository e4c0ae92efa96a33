#pragma once

// The route line of a guided route: the route model's segment shapes joined into one line
// (neighbouring segments share their junction point) with its traffic, as the map overlay takes
// it.

#include <memory>

#include <vector>

#include "app/Queries/DriveNavigationInfo.h"
#include "app/Route/ZVParseDriveInfo.h"

class NVMMapViewInternal;
class ZVRouteOverlayView;

// Null when the route has fewer than two points.
std::shared_ptr<ZVRouteOverlayView> ZVMakeRouteOverlay(
    const DriveNavigationInfo& route, const DriveNavigationTrafficSegments& traffic,
    std::weak_ptr<NVMMapViewInternal> mapView = {});

// The route line's points in order: neighbouring segments share their junction point, kept once.
// `levels` gets the level each point shows from, one a point.
std::vector<NVMMapPoint> ZVRouteLinePoints(const DriveNavigationInfo& route,
                                           std::vector<DriveNavigationSegmentPtr>* segments = {},
                                           std::vector<int>* levels = {});

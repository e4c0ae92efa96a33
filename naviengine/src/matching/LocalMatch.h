#pragma once

// Local map matching: places the newest fix of the position list onto a link of the local road
// network (matched), at the previous matched position (held) or nowhere (not matched), scoring
// candidates by distance, by three directions against the link, by the topology tree and by
// the current route. Also the edge-node search that tells the download where the cached network
// ends. Runs on the core thread under NaviControl_t::dataMutex.

#include <vector>

#include "naviengine/src/NaviResult.h"
#include "naviengine/src/guidance/NaviTypes.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"

namespace norvi::map::naviengine {

class Model;

// Matches fixes[n-1]; fixes[n-2] is the previous fix when n >= 2. 0 when matched, or standing
// still with a kept match; else kMatchNoFix, kMatchHeld or kMatchNone.
int MapMatch(NaviRoadNet& net, Location_info_t* fixes, int n, double radius, Model* model);
// Index of the best candidate or -1.
int BestMatch(NaviRoadNet& net, const _Point_t& p, const _Point_t& back, double course,
              double speed, const std::vector<NaviLink>& candidates, _Point_t& matched,
              double& azimuth, int& segIndex, Model* model);
// Appends the ids of the nodes within maxDist of `start` where the cached network ends (fewer
// than two successors); returns the vector's size, 0 when `start` is not a link.
int SearchEdgeNode(NaviRoadNet& net, std::vector<int>& out, const LineKey& start, double maxDist);

}  // namespace norvi::map::naviengine

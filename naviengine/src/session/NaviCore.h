#pragma once

// The core guidance thread and the workers it starts: one pass per signalled fix (position
// list, fix cleaning, local map matching, route matching and the guidance decision, state
// reports, route summary), the off-route branch with rerouting, the jam switch, the road-network
// download along the route and around the vehicle, and server map matching.
//
// Threads and locks: a pass holds ctrlMutex throughout and takes dataMutex for every step that
// touches what the workers also touch (route model, road network, download list, fix list,
// state words, navInfo). Application callbacks are called with dataMutex released, with copies
// of the records they receive. Worker threads take only dataMutex.

#include <cstddef>

#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

struct NaviControl_t;
struct NaviSession;

constexpr double kRerouteIntervalSeconds = 10.0;
constexpr long kUturnPromptGapSeconds = 16;
constexpr long kReroutingNoticeDelaySeconds = 4;
constexpr double kStartUturnCheckMetres = 200.0;
constexpr double kNetworkAheadMetres = 1000.0;
constexpr double kNetworkTargetFirstRouteMetres = 20000.0;
constexpr double kNetworkTargetRerouteMetres = 5000.0;
constexpr std::size_t kTopologyBatch = 20;
constexpr std::size_t kDownloadListCap = 201;

// Core thread entry: waits for signals and makes one pass per fix until cancelled or ended.
void NaviFunc(NaviSession& session);
int InitNaviInfo(NaviSession& session, _Nav_info_t& info, bool resumed);
void UpdatePosList(NaviControl_t* control);
void CleanLocation(NaviControl_t* control);
int LocalMapMatch(NaviSession& session);
int RouteMatch(NaviSession& session, _Nav_info_t& info);
int OnGuide(NaviSession& session, _Nav_info_t& info);
double DistPerMove(NaviControl_t* control);
// One guidance pass over curFix; the caller holds ctrlMutex.
void NaviPass(NaviSession& session);

// Off the route.
void OffRouteBranch(NaviSession& session, int locStatus);
int OnYaw(NaviSession& session);
void DownLoadRoute(NaviSession& session);
int OnSwitchRoute(NaviSession& session);

// Road network and server map matching.
int StartDownLoadNetwork(NaviSession& session);
void DownLoadNetworkFuc(NaviSession& session);
int ServerMapMatch(NaviSession& session);
void DownLoadMapMatch(NaviSession& session);

// Summary and warnings.
int DoMileageGuid(NaviSession& session, _Nav_info_t& info);
void ArrivalTimeCheck(NaviSession& session, _Nav_info_t& info);
void WeakSignalCheck(NaviSession& session);
void SpeedingCheck(NaviSession& session);

}  // namespace norvi::map::naviengine

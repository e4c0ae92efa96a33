#pragma once

// Plain records the guidance engine and the application exchange: points, keys of road links,
// position fixes, the per-fix guidance state and the callback types of the control block.

#include <cstdint>
#include <string>

namespace norvi::map::naviengine {

// A point in the engine's planar map units.
struct _Point_t {
    double x = 0;
    double y = 0;
};

// Minimum x, minimum y, maximum x, maximum y.
struct _Bound_t {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
};

// A node of the road network: map coordinates floored to ints.
struct PointKey {
    int x = 0;
    int y = 0;
    friend bool operator==(const PointKey&, const PointKey&) = default;
    friend auto operator<=>(const PointKey&, const PointKey&) = default;
};

// A directed road link: the node it leaves, then the node it enters. All zero means no link.
struct LineKey {
    PointKey from;
    PointKey to;
    friend bool operator==(const LineKey&, const LineKey&) = default;
    friend auto operator<=>(const LineKey&, const LineKey&) = default;
    bool isNone() const { return from.x == 0 && from.y == 0 && to.x == 0 && to.y == 0; }
};

// One position fix plus the engine's match state for it.
struct Location_info_t {
    double x = 0;
    double y = 0;
    double speed = 0;
    double bearing = 0;
    double accuracy = 0;
    double cleanBearing = 0;
    double cleanSpeed = 0;
    double matchDist = 0;
    double validity = 100.0;
    int segIndex = 0;
    unsigned char linkAttr = 200;
    int time = 0;
    _Point_t matchedPoint;
    double matchedBearing = 0;  // course along the matched road, degrees (local map matching)
    double spareValue = 0;
    int guidIndex = -1;
    bool isReroute = false;
    int yawDist = 0;
    int yawTime = 0;
    bool isYaw = false;
    int lastSt = 0;
    int naviSt = 1;
    int mapState = -1;
    int distToNaviPoint = -1;
    int locStatus = 0;
    // Producers never set these two, yet the engine reads curLink of an unmatched fix when it
    // looks for road-network nodes around the position: start them defined.
    LineKey curLink;
    int spareInt = 0;
    std::string note;

    Location_info_t() = default;
    Location_info_t(const Location_info_t&) = default;
    // Copies only the measured and matched fields, so that copying a position-list entry back
    // into the current fix keeps the guidance fields the core loop already wrote there.
    Location_info_t& operator=(const Location_info_t& o);
};

struct _Nav_info_t;
using ArrivalCallback = int (*)(void* context, void* unused);

// Guidance state of one fix, handed to the application. Value-initialised it is cleared.
struct _Nav_info_t {
    bool bYawed = false;
    int iCameraState = 0;
    int iArrowState = 0;
    int iMapState = 0;
    float speed = 0;
    int turnTo = 0;
    int type = 0;
    int distToNaviPoint = 0;
    int distToEnd = 0;
    int distToNextNaviPoint = 0;
    int roadLevel = 0;
    float percent = 0;
    int speedLimit = 0;
    int camSpeedLimit = 0;
    int timeToEnd = 0;
    int nFork = 0;
    int idxFork = 0;
    int guidanceLevel = 0;
    int iGuidOption = 0;
    ArrivalCallback arrivalCallback = nullptr;
    std::string guidance;
    std::string curRoadName;
    std::string nextRoadName;
    std::string nextDirection;
    std::string IntersectName;
    std::string garmin;
    int picSource = 0;
    int picType = 0;
    _Point_t cameraPoint;
    _Point_t location;
    _Point_t turnArrowPoint;
    int iIdxNaviPoint = 0;
    bool bIsCallbacked = false;
    bool bIsArriveTimePlayed = false;
    int naviMode = 0;
};

// Callback types: the control block's context comes first; results are ignored unless noted.
using MapMatchCallback = int (*)(void* context, Location_info_t* fix);
using NaviInfoCallback = int (*)(void* context, Location_info_t* fix, _Nav_info_t* info);
// type 0 speak, 4 busy? (1 = busy), 5 stop speaking (never sent by the engine).
using TTSCallback = int (*)(void* context, int type, const char* text);
using TTSBckgCallback = int (*)(void* context, int type, const char* text, _Nav_info_t info);
using StateCallback = int (*)(void* context, int state, const char* text);
using YawCallback = int (*)(void* context, int* result);
using RouteCallback = int (*)(void* context, int* result);
using TrafficJamSwitchCallback = int (*)(void* context, int* zero);
using ErrorCallback = int (*)(void* context, void* exception);
using TrafficGuidanceCallback = int (*)(void* context, int jamLevel, int jamDistance);
using RouteInfoPBCallback = int (*)(void* context, void* pathResult);
using SpareCallback = int (*)(void* context);

// Prompt priority; higher is more urgent, 7 clears the lower prompts queued ahead of it.
enum Navi_guid_level {
    kGuidLevelIdle = 0,
    kGuidLevelWeakSignal = 1,
    kGuidLevelCamera = 2,
    kGuidLevelStraight = 4,
    kGuidLevelTurn = 5,
    kGuidLevelUrgent = 7,
};

}  // namespace norvi::map::naviengine

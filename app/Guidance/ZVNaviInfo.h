#pragma once

// The application's copy of one engine guidance record, made on the engine's thread and then
// only read on the main thread. It travels in the "notify.nav.info" user info as a JSON object
// (toUserInfo / fromUserInfo), since a notification's user info holds values, not objects.

#include <json/value.h>

#include <optional>
#include <string>

#include "naviengine/src/guidance/NaviTypes.h"

class ZVNaviInfo {
  public:
    using Point = norvi::map::naviengine::_Point_t;

    ZVNaviInfo() = default;
    // Engine strings that are not valid UTF-8 become absent (read as empty).
    explicit ZVNaviInfo(const norvi::map::naviengine::_Nav_info_t& info);
    static ZVNaviInfo initWithNaviInfo(const norvi::map::naviengine::_Nav_info_t& info) {
        return ZVNaviInfo(info);
    }

    Json::Value toUserInfo() const;
    // Missing or mistyped members keep their defaults.
    static ZVNaviInfo fromUserInfo(const Json::Value& v);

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
    int timeToEnd = 0;  // milliseconds
    int nFork = 0;
    int idxFork = 0;
    int guidanceLevel = 0;
    int iGuidOption = 0;
    int iIdxNaviPoint = 0;
    bool bIsCallbacked = false;
    bool bIsArriveTimePlayed = false;
    std::optional<std::string> guidance;
    std::optional<std::string> curRoadName;
    std::optional<std::string> nextRoadName;
    std::optional<std::string> nextDirection;
    std::optional<std::string> IntersectName;
    std::optional<std::string> garmin;
    int picSource = 0;
    int picType = 0;
    Point cameraPoint;
    Point location;
    Point turnArrowPoint;
};

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values past U+10FFFF).
bool ZVIsValidUtf8(const std::string& bytes);

#pragma once

// The session control block. Every facade has two: the application's, which it fills, and the
// engine's own, which the session manager allocates (allocEngineBlock), fills from the
// application's (copySettingsFrom) and on which every engine thread works.

#include <pthread.h>

#include <deque>
#include <memory>
#include <set>
#include <string>

#include "naviengine/src/NaviResult.h"
#include "naviengine/src/guidance/NaviTypes.h"

namespace norvi::map::naviengine {

class NaviRoadNet;
class Model;
class Player;

// Value of naviMode (also written to the engine log).
enum navimode { kNaviModeNone = 0, kNaviModeForeground = 1, kNaviModeBackground = 2 };

// Command word for the core thread.
enum NaviCmd { kCmdNone = 0, kCmdPause = 1, kCmdEnd = 2, kCmdProcessFix = 3 };

// Session state codes; the same numbers reach the state callback.
enum NaviStatus {
    kStatusInitial = 0,
    kStatusGuiding = 1,        // a pass on the route, also Pause
    kStatusResumed = 2,        // next pass treats the fix as a fresh start
    kStatusStarted = 3,        // reported by Start with template 111
    kStatusRerouting = 4,      // off the route, reroute under way (template 112)
    kStatusRerouteOk = 5,      // template 110
    kStatusRerouteFailed = 6,  // template 107
    kStatusStillOffRoute = 8,  // reported as state 5 with template 113
    kStatusWeakSignal = 9,     // fix without course and speed (template 115)
};

// Option bits of NaviControl_t::options.
enum NaviOption {
    kOptCameraPrompts = 0x01,
    kOptJunctionPictures = 0x02,
    kOptSpeedingWarnings = 0x04,
    kOptForkPrompts = 0x08,
    kOptTrafficPrompts = 0x10,
    kOptSummaryAndArrivalTime = 0x20,
};

// Session status of the manager (GetNaviStatus).
enum NaviSessionStatus { kSessionStopped = 0, kSessionRunning = 1, kSessionPaused = 2 };

// Phone model derived from the platform string; local map matching scales accuracy on 5 and 6.
enum DeviceModel {
    kDeviceIPhone1_2 = 1,
    kDeviceIPhone2_1 = 2,
    kDeviceOther = 3,
    kDeviceIPhone3 = 4,
    kDeviceIPhone4 = 5,
    kDeviceIPhone5 = 6,
};
DeviceModel DeviceModelFromPlatform(const std::string& platform);

struct NaviControl_t {
    std::string uuid;
    std::string dataPath;
    std::string picPath;
    int naviMode = kNaviModeNone;
    int cmd = kCmdNone;
    int lastCmd = kCmdProcessFix;
    int spareWord = 0;
    int status = kStatusInitial;
    int deviceModel = 0;
    int stateRepeat = 0;
    int speedingCount = 0;
    int posCount = 0;
    int yawCountThreshold = 5;
    int yawCount = 0;
    double yawDistThreshold = 70.0;
    double yawDist = 0.0;
    double matchRadius = 100.0;
    double netSearchDist = 400.0;
    std::deque<int> downloadList;
    std::set<int> downloadedIds;
    std::unique_ptr<NaviRoadNet> roadNet;
    std::unique_ptr<Model> model;
    MapMatchCallback mapMatchCallback = nullptr;
    NaviInfoCallback naviInfoCallback = nullptr;
    TTSCallback ttsCallback = nullptr;
    TTSBckgCallback ttsBckgCallback = nullptr;
    SpareCallback spareCallback = nullptr;
    StateCallback stateCallback = nullptr;
    YawCallback yawCallback = nullptr;
    RouteCallback routeCallback = nullptr;
    ArrivalCallback arrivalCallback = nullptr;
    TrafficJamSwitchCallback trafficJamSwitchCallback = nullptr;
    ErrorCallback errorCallback = nullptr;  // kept for its place in the record; never called
    TrafficGuidanceCallback trafficGuidanceCallback = nullptr;
    RouteInfoPBCallback routeInfoPBCallback = nullptr;
    int spareInt = 0;
    int options = kOptCameraPrompts | kOptJunctionPictures | kOptSpeedingWarnings;
    void* context = nullptr;
    std::unique_ptr<Player> player;
    Location_info_t curFix;
    Location_info_t spareFix;
    Location_info_t posList[2];
    pthread_cond_t cond;
    pthread_mutex_t ctrlMutex;
    pthread_t netThread{};
    pthread_mutex_t dataMutex;
    pthread_t rerouteThread{};
    pthread_t mmThread{};
    _Nav_info_t navInfo;
    int yawCountAdjust = 0;

    NaviControl_t();
    ~NaviControl_t();
    NaviControl_t(const NaviControl_t&) = delete;
    NaviControl_t& operator=(const NaviControl_t&) = delete;

    // The engine's own block: mutexes and condition initialised, no fix yet (validity 0, so a
    // wake-up before the first fix does nothing), matching radius 40 m.
    static std::unique_ptr<NaviControl_t> allocEngineBlock(int deviceModel);
    // Copies the application's settings into this (engine) block.
    void copySettingsFrom(const NaviControl_t& app);
    // Writes the navigation mode under ctrlMutex (the core thread reads it during a pass).
    // Only valid on an engine block.
    void setNaviMode(int mode);
    bool hasSync() const { return syncReady_; }

  private:
    bool syncReady_ = false;
};

}  // namespace norvi::map::naviengine

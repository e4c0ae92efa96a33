#pragma once

// The application's facade of the guidance engine: one per planned route. It embeds a session
// manager, keeps the application's control block (and frees it with itself), turns device and
// application identifiers into the engine's settings, and can replay a recorded track instead
// of live fixes. Route planning factories block for the whole transfer (call them off the main
// thread); the result reaches the application through the control block's route callback.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/model/RouteServiceInfo.h"
#include "naviengine/src/session/NaviManager.h"

namespace norvi::map::naviengine {

class NaviEngine {
  public:
    using ControlBlock = std::unique_ptr<NaviControl_t>;
    using Clock = std::shared_ptr<NaviClock>;
    // A shape point as the platform's point value: two single-precision numbers.
    using PlatformPoint = std::pair<float, float>;

    // `init`: device model from the platform string.
    explicit NaviEngine(Clock clock = NaviClock::real());
    ~NaviEngine();
    NaviEngine(const NaviEngine&) = delete;
    NaviEngine& operator=(const NaviEngine&) = delete;
    static std::shared_ptr<NaviEngine> init(Clock clock = NaviClock::real());

    // ---- route planning (each returns the facade whatever the route result) ----
    static std::shared_ptr<NaviEngine> initWithRouteFromRangeTo(
        _Point_t from, int range, _Point_t to, int tactic, int iChoosed, int naviMode,
        const std::string& url, ControlBlock control, bool traffic, bool reTime,
        const std::string& naviLog = "", Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromUidToUid(
        const std::string& fromUid, const std::string& toUid, int tactic, int iChoosed,
        int naviMode, const std::string& url, ControlBlock control, bool traffic, bool reTime,
        Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromUidTo(const std::string& fromUid,
                                                              _Point_t to, int tactic, int iChoosed,
                                                              int naviMode, const std::string& url,
                                                              ControlBlock control, bool traffic,
                                                              bool reTime,
                                                              Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromRangeToUid(
        _Point_t from, int range, const std::string& toUid, int tactic, int iChoosed, int naviMode,
        const std::string& url, ControlBlock control, bool traffic, bool reTime,
        Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromFav(
        const std::string& favouriteId, _Point_t start, int range, int tactic, int iChoosed,
        int naviMode, const std::string& url, ControlBlock control, bool traffic, bool reTime,
        Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromShared(
        const std::string& sharedId, int tactic, int iChoosed, int naviMode, const std::string& url,
        ControlBlock control, bool traffic, bool reTime, Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromJam(
        const std::string& routeId, _Point_t start, int tactic, int iChoosed, int naviMode,
        const std::string& url, ControlBlock control, int timeLeft,
        std::vector<_Traffic_info_t>& traffic, bool& optRoute, const std::string& ts,
        Clock clock = NaviClock::real());
    static std::shared_ptr<NaviEngine> initWithRouteFromJamWithRef(
        const std::string& routeId, _Point_t start, int linkID, const std::string& refRoute,
        int tactic, int iChoosed, int naviMode, const std::string& url, ControlBlock control,
        int timeLeft, std::vector<_Traffic_info_t>& traffic, bool& optRoute, const std::string& ts,
        Clock clock = NaviClock::real());

    // The same two requests on the session this engine guides, as guidance refreshes its
    // route's traffic: an offered way lands in the guided route model, whose core switches to it
    // and tells the application through the control block's jam-switch callback. Blocks for the
    // transfer; returns the request's result.
    int requestRouteFromJam(const std::string& routeId, _Point_t start, int iChoosed,
                            const std::string& url, int timeLeft,
                            std::vector<_Traffic_info_t>& traffic, bool& optRoute,
                            const std::string& ts);
    int requestRouteFromJamWithRef(const std::string& routeId, _Point_t start, int linkID,
                                   const std::string& refRoute, int iChoosed,
                                   const std::string& url, int timeLeft,
                                   std::vector<_Traffic_info_t>& traffic, bool& optRoute,
                                   const std::string& ts);

    // ---- configuration ----
    void set_naviCtrl(ControlBlock control);
    void setNaviCtrl(ControlBlock control);
    NaviControl_t* naviCtrl() { return naviCtrl_.get(); }
    void setNaviServerUrl(const std::string& url) { naviManager.SetServer(url); }
    void setNaviContext(void* context) { naviManager.SetContext(context); }
    void setOptionalTactics(const std::string& t) { naviManager.SetOptTactics(t); }
    void SetStrUserParams(const std::string& p) { naviManager.SetUsrParams(p); }
    void setSearchType(int type);
    int searchType() const { return searchType_; }
    void setTrafficGuidanceOption(bool on) { naviManager.SetTrafficGuidanceOption(on); }
    void setCurlCancelFlag(bool cancel) { naviManager.SetCurlCancelFlag(cancel); }
    void setUsrParams(const std::string&, const std::string&, int) {}
    int naviMode() const { return naviMode_; }
    void setNaviMode(int mode) { naviMode_ = mode; }
    bool isRealStopNavi() const { return isRealStopNavi_; }
    void setIsRealStopNavi(bool v) { isRealStopNavi_ = v; }
    const std::string& naviLog() const { return naviLog_; }
    void setNaviLog(const std::string& path) { naviLog_ = path; }

    // ---- session ----
    int startNavi();
    int stopNavi();
    int pauseNavi() { return naviManager.Pause(); }
    int resumeNavi() { return naviManager.Resume(); }
    int bckgNavi() { return naviManager.SetBackgroundStatus(); }
    int resumeBckgNavi() { return naviManager.ResumeFromBckg(); }
    // Live fix, or with a recorded track the next recorded fix (the given one is ignored).
    int locationChanged(const Location_info_t* fix);
    int getNaviStatus() const { return naviManager.GetNaviStatus(); }

    // ---- queries ----
    bool isRouteReady() { return naviManager.isRouteReady(); }
    int getRouteInfo(_RouteService_info_t* out) { return naviManager.GetRouteServiceInfo(*out); }
    int getReRouteInfo(_RouteService_info_t* out) {
        return naviManager.GetReRouteServiceInfo(*out);
    }
    void getRouteRequestUrl(std::string& out) { naviManager.GetRouteRequestUrl(out); }
    void getRouteLogID(std::string& out) { naviManager.getRouteLogID(out); }
    void getNaviEngineVersion(std::string& out) { naviManager.getNaviEngineVersion(out); }
    void getNaviPoint(std::vector<_Point_t>& out) { naviManager.GetNaviPoints(out); }
    void getRoute();
    std::optional<std::vector<PlatformPoint>> getDirectionPointsWithIndexNaviPointInRoad(
        int index, bool isSinglePoint);
    int getRouteTrafficDetail(std::vector<std::string> ids, std::vector<_Traffic_info_t>& out,
                              const std::string& url, const std::string& ts);
    int getRouteTrafficSummary(std::vector<std::string> ids, std::vector<_Traffic_info_t>& out,
                               const std::string& url, const std::string& ts);
    int saveFavoriteRoute(const std::string& routeId, bool traffic, bool remove) {
        return naviManager.SaveFavoriteRoute(routeId, traffic, remove);
    }
    void uploadErrorStream(const std::string& logId) { naviManager.uploadErrorStream(logId); }
    static void clearLogs();

    // Reads a recorded track into `out` (cleared first); 0, or kNaviTrackNotOpened when the file
    // cannot be opened or a line is malformed (then `out` is left empty).
    static int ReadLocInfo(const std::string& path, std::vector<Location_info_t>& out);
    static DeviceModel getDeviceType(const std::string& platform);

    // Process-wide replay state (used from one thread at a time).
    static std::vector<Location_info_t>& replayFixes();
    static std::size_t& replayIndex();
    static std::vector<_Point_t>& shapePoints();

    NaviManager& manager() { return naviManager; }

  private:
    void configure(ControlBlock control, const std::string& url, bool setMode);

    NaviManager naviManager;
    ControlBlock naviCtrl_;
    int naviMode_ = 0;
    bool isRealStopNavi_ = false;
    int searchType_ = 0;
    std::string naviLog_;
};

}  // namespace norvi::map::naviengine

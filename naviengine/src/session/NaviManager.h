#pragma once

// The engine's session controller: owns the engine's control block, copies the application's
// settings into it, creates and frees the route model, road network, download list and id set
// and prompt player, starts and stops the core thread, hands fixes to it, switches foreground
// and background guidance, issues route requests and answers route and traffic queries.

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/guidance/NaviControl.h"
#include "naviengine/src/model/RouteServiceInfo.h"

namespace norvi::map::naviengine {

struct NaviSession;
struct DownloadInfo;

class NaviManager {
  public:
    NaviManager();
    // Every wait and time stamp of the session reads `clock` (manual in tests).
    explicit NaviManager(std::shared_ptr<NaviClock> clock);
    ~NaviManager();
    NaviManager(const NaviManager&) = delete;
    NaviManager& operator=(const NaviManager&) = delete;

    int alloc();
    int release();
    int init(const NaviControl_t& app);
    int Start();
    int Stop();
    int Pause();
    int Resume();
    int SetBackgroundStatus();
    int ResumeFromBckg();
    int GetNaviStatus() const { return naviStatus; }
    int SetMode(int navimode);
    bool isRouteReady();
    int locationChanged(const Location_info_t* fix);

    // Route requests.
    int SetRouteEx(const std::vector<_Point_t>& starts, int range, _Point_t end,
                   std::vector<_Point_t> vias, bool traffic, int tactic, int mode, int choice,
                   bool retime);
    int SetRouteEx(_Point_t start, int range, _Point_t end, std::vector<_Point_t> vias,
                   bool traffic, int tactic, int mode, int choice, bool retime);
    int SetRouteEx(const std::string& startUid, const std::string& endUid,
                   std::vector<_Point_t> vias, bool traffic, int tactic, int mode, int choice,
                   bool retime);
    int SetRouteEx(_Point_t start, int range, const std::string& endUid, std::vector<_Point_t> vias,
                   bool traffic, int tactic, int mode, int choice, bool retime);
    int SetRouteEx(const std::string& startUid, _Point_t end, std::vector<_Point_t> vias,
                   bool traffic, int tactic, int mode, int choice, bool retime);
    int SetRouteEx(const std::string& favouriteId, _Point_t start, int range, bool traffic,
                   int choice, bool retime);
    int SetRouteEx(const std::string& sharedId, bool traffic, int choice, bool retime);
    int SetRouteEx(const std::string& routeId, _Point_t start, int timeLeft,
                   std::vector<_Traffic_info_t>& traffic, int choice, bool& alternative,
                   const std::string& ts);
    int SetRouteEx(const std::string& routeId, _Point_t start, int linkId, int timeLeft,
                   const std::string& refRoute, std::vector<_Traffic_info_t>& traffic, int choice,
                   bool& alternative, const std::string& ts);

    // Settings.
    void SetContext(void* context);
    void SetServer(const std::string& url);
    void SetDataType(int type);
    void SetUUID(const std::string& uuid);
    void SetUsrParams(const std::string& params);
    void SetOptTactics(const std::string& tactics);
    void SetDeviceModel(int model);
    void SetTrafficGuidanceOption(bool on);
    void SetCurlCancelFlag(bool cancel);

    // Queries.
    void GetRoutePoints(std::vector<_Point_t>& out);
    void GetNaviPoints(std::vector<_Point_t>& out);
    int GetRouteServiceInfo(_RouteService_info_t& out);
    int GetReRouteServiceInfo(_RouteService_info_t& out);
    int FetchTrafficDetail(std::vector<std::string> routeIds, std::vector<_Traffic_info_t>& out,
                           const std::string& ts);
    int FetchTrafficSummary(std::vector<std::string> routeIds, std::vector<_Traffic_info_t>& out,
                            const std::string& ts);
    int SaveFavoriteRoute(const std::string& routeId, bool traffic, bool remove);
    void uploadErrorStream(const std::string& logId);
    void getRouteLogID(std::string& out);
    void GetRouteRequestUrl(std::string& out);
    void getNaviEngineVersion(std::string& out);

    static const std::string mVersion;

    // The engine's block and session (tests and the benchmark look inside).
    NaviControl_t* engineBlock() { return m_pNaviCtrl.get(); }
    NaviSession* session() { return session_.get(); }

  private:
    int jamRequest(const std::function<int(std::iostream&, DownloadInfo&)>& fetch,
                   bool forgetFavourite, std::vector<_Traffic_info_t>& traffic, bool& alternative);
    template <typename Request>
    int planRoute(Request request);
    void writeMode(int mode);
    void logLine(const char* text);

    [[maybe_unused]] FILE* gpsLog = nullptr;  // kept for its place in the record; nothing writes it
    int naviStatus = kSessionStopped;
    std::unique_ptr<NaviControl_t> m_pNaviCtrl;
    std::unique_ptr<NaviSession> session_;
    std::shared_ptr<NaviClock> clock_;
};

}  // namespace norvi::map::naviengine

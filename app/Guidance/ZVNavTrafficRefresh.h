#pragma once

// Keeps the guided route's traffic current. A one-shot timer asks the route service, through
// the engine, for the route's live traffic (with congestion avoidance on, the same request lets
// the engine look for a way around jams); the reply recolours the route and schedules the next
// refresh from the interval the traffic carries. A refresh that brings nothing is retried after
// 30, 60 and then every 120 s. The age of the route's traffic is also compared with the map
// traffic layer's, and a refresh comes early when the two drift apart.
//
// Threads: everything here runs on the main thread. The request itself runs on the
// background-priority global queue and sees only a copy of what it needs, taken on the main
// thread when the refresh starts; its answer comes back to the main thread as a value.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Route/ZVParseDriveInfo.h"
#include "geo/MapGeometry.h"

namespace norvi::map::naviengine {
class NaviEngine;
struct _Traffic_info_t;
}  // namespace norvi::map::naviengine

namespace ns {
class Timer;
}

// The route being guided, as the session sees it when a refresh starts.
struct ZVNavTrafficRoute {
    std::string routeId;
    bool isFavRoute = false;
    std::string favRouteId;
    int timeToEndSeconds = 0;
    std::optional<NVMMapPoint> userLocation;  // none: the request starts at (0, 0)
    bool avoidTrafficJam = false;             // the preference of the same name
};

// One request as it leaves the main thread.
struct ZVNavTrafficQuery {
    std::string routeId;
    bool isFavRoute = false;
    std::string favRouteId;
    int timeLeftSeconds = 0;
    NVMMapPoint start{0, 0};
    int32_t linkId = 0;  // of the first traffic segment held; 0 without one
    bool avoidTrafficJam = false;
    std::string ts;   // "%lld" of the held traffic's time stamp, milliseconds since 1970
    std::string url;  // the route service address
};

// The session's side. Everything is asked and told on the main thread.
class ZVNavTrafficRefreshDelegate {
  public:
    virtual ~ZVNavTrafficRefreshDelegate() = default;
    // The route being guided; none: nothing is asked.
    virtual std::optional<ZVNavTrafficRoute> navTrafficRoute() { return std::nullopt; }
    // Guidance still runs (the application delegate's isNavigation).
    virtual bool navTrafficIsNavigation() { return false; }
    // Points of the guided route's line on the map (the overlay's pointsCount).
    virtual size_t navTrafficRoutePointsCount() { return 0; }
    // New traffic arrived: the jam notice goes.
    virtual void navTrafficDismissJamNotice() {}
    // New traffic for `routeId`, ranges already contiguous: the route overlay takes it
    // (setTraffic:forRoute:) and the traffic bar is rebuilt and redrawn.
    virtual void navTrafficDidUpdate(const DriveNavigationTrafficSegments& /*segments*/,
                                     const std::string& /*routeId*/) {}
    // The map view shows its traffic layer.
    virtual bool navTrafficMapShowsTraffic() { return false; }
    // The preferences ask for traffic to be shown.
    virtual bool navTrafficPrefersShowTraffic() { return false; }
    // Asks the map view to refresh its traffic layer now (scheduleRefreshTrafficAtDate:).
    virtual void navTrafficRefreshMapTraffic() {}
};

class ZVNavTrafficRefresh : public std::enable_shared_from_this<ZVNavTrafficRefresh> {
  public:
    using TrafficList = std::vector<norvi::map::naviengine::_Traffic_info_t>;
    // Runs the blocking request on a background worker; sets `gotNewRouteAvoidJam` when the
    // engine found a way around jams. An empty list: no traffic.
    using Fetcher =
        std::function<TrafficList(const ZVNavTrafficQuery& query, bool& gotNewRouteAvoidJam)>;

    static constexpr double kFirstRetrySeconds = 30;
    static constexpr double kLongestRetrySeconds = 120;
    static constexpr double kDriftRefreshSeconds = 10;
    static constexpr int kMostDriftRefreshesInARow = 2;

    // The engine's requests for a session guided by `engine`, all on that engine: the traffic
    // detail, or the jam-avoiding request whose offer the engine then switches to.
    static Fetcher engineFetcher(std::shared_ptr<norvi::map::naviengine::NaviEngine> engine);

    static std::shared_ptr<ZVNavTrafficRefresh> create(
        std::weak_ptr<ZVNavTrafficRefreshDelegate> delegate, Fetcher fetcher);
    ~ZVNavTrafficRefresh();
    ZVNavTrafficRefresh(const ZVNavTrafficRefresh&) = delete;
    ZVNavTrafficRefresh& operator=(const ZVNavTrafficRefresh&) = delete;

    // The traffic the route screen handed over, and its time stamp and interval.
    void setTrafficInfo(DriveNavigationTrafficSegments segments);
    const DriveNavigationTrafficSegments& trafficInfo() const { return trafficInfo_; }
    // Also the time stamp the next request says the screen holds.
    void setUpdateRouteTrafficTime(std::optional<double> wallSeconds);
    std::optional<double> updateRouteTrafficTime() const { return updateRouteTrafficTime_; }
    void setNextUpdateRouteTrafficTime(std::optional<double> wallSeconds) {
        nextUpdateRouteTrafficTime_ = wallSeconds;
    }
    std::optional<double> nextUpdateRouteTrafficTime() const { return nextUpdateRouteTrafficTime_; }

    // Session start: waits for the time still left to nextUpdateRouteTrafficTime, or refreshes at
    // once when it has passed (or is not known); also starts hearing the map's traffic refreshes.
    void start();
    // Session end: no timer, no notification; answers still in flight are dropped.
    void stop();

    // One refresh now.
    void updateTraffic();
    // (Re)starts the one timer: T seconds, or 1 s when T is not above 1e-7. Also after a reroute,
    // with the new route's traffic interval.
    void startTrafficQueryTime(double seconds);
    // The map's traffic layer got data of `date` (wall seconds since 1970).
    void mapTrafficWillUpdate(double date);

    // For the session and tests.
    std::optional<double> queryTrafficFireDate() const;
    double reUpdateTime() const { return reUpdateTime_; }
    int trafficDifTimes() const { return trafficDifTimes_; }
    std::optional<double> updateMapTrafficTime() const { return updateMapTrafficTime_; }
    // The map's traffic layer was switched off: its last refresh no longer counts.
    void forgetMapTrafficUpdateTime() { updateMapTrafficTime_.reset(); }
    const std::string& updateTrafficRouteId() const { return updateTrafficRouteId_; }
    bool gotNewRouteAvoidJam() const { return gotNewRouteAvoidJam_; }

    // What a finished request hands back to the main thread.
    struct Reply {
        std::string routeId;  // the route asked for
        DriveNavigationTrafficSegments segments;
        int64_t timestampMs = 0;
        int updateIntervalSec = 0;
        bool gotNewRouteAvoidJam = false;
    };
    void updateTrafficSuccess(const Reply& reply);

    // Point ranges made contiguous: each segment runs to the first point of the next one, the
    // last to the route line's last point.
    static void joinPointRanges(DriveNavigationTrafficSegments& segments, size_t pointsCount);

  private:
    ZVNavTrafficRefresh(std::weak_ptr<ZVNavTrafficRefreshDelegate> delegate, Fetcher fetcher);
    double nextInterval(int intervalSec, bool routeTimeWasKnown);

    std::weak_ptr<ZVNavTrafficRefreshDelegate> delegate_;
    Fetcher fetcher_;
    std::shared_ptr<ns::Timer> queryTrafficTimer_;
    DriveNavigationTrafficSegments trafficInfo_;
    std::string updateTrafficRouteId_;
    std::optional<double> updateRouteTrafficTime_;
    std::optional<double> nextUpdateRouteTrafficTime_;
    std::optional<double> updateMapTrafficTime_;
    int64_t trafficTimestampMs_ = 0;
    int trafficDifTimes_ = 0;
    double reUpdateTime_ = kFirstRetrySeconds;
    bool gotNewRouteAvoidJam_ = false;
    bool running_ = false;
    uint64_t mapObserver_ = 0;
};

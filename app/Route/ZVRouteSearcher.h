#pragma once

// The route searchers: the one way a screen asks for a driving route. A searcher runs the
// guidance engine's blocking route request on a global queue, receives the engine's answers
// on that thread through the control block's callbacks, and turns them into route models on the
// main thread for its delegate. Only the current searcher's routes are delivered.
//
// Threads: every operation and every delegate message on the main thread; the engine request
// and its callbacks on a global queue worker; stopping an engine on a background worker.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/Model/Coord.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/DriveNavigationRecords.h"
#include "app/Queries/ZVRouteServiceAddress.h"
#include "app/Route/ZVParseDriveInfo.h"

namespace norvi::map::naviengine {
class NaviEngine;
}

class ZVRouteSearcher;
struct ZVRouteRequest;

// The short summary of one planned route.
class ZVRouteSummaryInfo {
  public:
    std::string routeId;
    unsigned long distance = 0;  // metres, whole metres
    unsigned long time = 0;      // milliseconds
    int charge = 0;
    int tacitc = 0;

    // The summary of a planned route, as its tab shows it.
    static std::shared_ptr<ZVRouteSummaryInfo> ofRoute(const DriveNavigationInfo& route);
};
using ZVRouteSummaryInfoPtr = std::shared_ptr<ZVRouteSummaryInfo>;
using ZVRouteSummaries = std::vector<ZVRouteSummaryInfoPtr>;

// Value holders of the route display.
struct ZuvoTrafficInfo {
    ZuvoTrafficInfo() = default;
    ZuvoTrafficInfo(unsigned int index, int jamLevel) : index(index), trafficLevel(jamLevel) {}
    unsigned int index = 0;
    int trafficLevel = 0;
};
struct ZVRoutePoint {
    ZVRoutePoint() = default;
    ZVRoutePoint(NVMMapPoint p, unsigned int index) : mapPoint(p), index(index) {}
    NVMMapPoint mapPoint{0, 0};
    unsigned int index = 0;
};

// A screen's "a long-pressed point is still being named" flag and its condition. A route that
// arrives meanwhile waits for the name, at most `waitLimit`; the screen's end (see
// ZVLongPressNameGate) ends every wait at once.
class ZVLongPressNameCondition {
  public:
    static constexpr std::chrono::milliseconds kDefaultWaitLimit{10000};

    bool needWaitForLongPressName() const;
    // Clearing the flag wakes the waiting routes.
    void setNeedWaitForLongPressName(bool wait);
    void setWaitLimit(std::chrono::milliseconds limit);
    // The screen is gone: nobody will clear the flag.
    void end();
    // Waits while the flag is set; false when the wait ran out.
    bool waitForName();

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool needWait_ = false;
    bool ended_ = false;
    std::chrono::milliseconds limit_ = kDefaultWaitLimit;
};

// Held by the screen: ends the condition with the screen, so no route waits on a screen that is
// gone.
class ZVLongPressNameGate {
  public:
    ZVLongPressNameGate() : condition_(std::make_shared<ZVLongPressNameCondition>()) {}
    ~ZVLongPressNameGate() { condition_->end(); }
    ZVLongPressNameGate(const ZVLongPressNameGate&) = delete;
    ZVLongPressNameGate& operator=(const ZVLongPressNameGate&) = delete;
    const std::shared_ptr<ZVLongPressNameCondition>& condition() const { return condition_; }

  private:
    std::shared_ptr<ZVLongPressNameCondition> condition_;
};

// Told on the main thread.
class ZVRouteSearcherDelegate {
  public:
    virtual ~ZVRouteSearcherDelegate() = default;
    // The route, its traffic spans (empty when none) and the summaries: the route first,
    // then the alternatives.
    virtual void successWithRouteSearcher(ZVRouteSearcher& searcher,
                                          const DriveNavigationInfoPtr& route,
                                          const DriveNavigationTrafficSegments& traffic,
                                          const ZVRouteSummaries& summaries) = 0;
    // The searcher's routeError() holds the code.
    virtual void failWithRouteSearcher(ZVRouteSearcher& searcher) = 0;
    // Screens that name long-pressed points answer their condition.
    virtual std::shared_ptr<ZVLongPressNameCondition> getLongPressNameCondition() {
        return nullptr;
    }
};

// What the searchers take from the application delegate; the shell installs it at launch.
struct ZVRouteSearcherEnvironment {
    using Engine = std::shared_ptr<norvi::map::naviengine::NaviEngine>;
    std::function<Engine()> naviEngine;
    std::function<void(Engine)> setNaviEngine;
    std::function<bool()> isNavigation;
    std::function<std::optional<NVMMapPoint>()> userLocationMapPoint;
    std::function<bool()> needCommonAddressDeletePrompt;
    std::function<void(bool)> setNeedCommonAddressDeletePrompt;
};

// Plans on the application delegate's engine: its route replaces that engine's, except while
// that engine guides, which a search never disturbs (the route then stays with the searcher).
class ZVRouteSearcher : public std::enable_shared_from_this<ZVRouteSearcher> {
  public:
    using Engine = std::shared_ptr<norvi::map::naviengine::NaviEngine>;
    static constexpr int kDefaultTactic = 4;

    ZVRouteSearcher();
    virtual ~ZVRouteSearcher();
    ZVRouteSearcher(const ZVRouteSearcher&) = delete;
    ZVRouteSearcher& operator=(const ZVRouteSearcher&) = delete;

    static void setEnvironment(ZVRouteSearcherEnvironment environment);
    static const ZVRouteSearcherEnvironment& environment();

    void setDelegate(std::weak_ptr<ZVRouteSearcherDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ZVRouteSearcherDelegate> delegate() const { return delegate_.lock(); }
    void setSearchType(int type) { searchType_ = type; }
    int searchType() const { return searchType_; }
    int tactic() const { return tactic_; }
    bool isOriginCurrentLocation() const { return isOriginCurrentLocation_; }
    void setIsOriginCurrentLocation(bool v) { isOriginCurrentLocation_ = v; }
    bool isDestinationCurrentLocation() const { return isDestinationCurrentLocation_; }
    void setIsDestinationCurrentLocation(bool v) { isDestinationCurrentLocation_ = v; }
    const DriveNavigationInfoPtr& pbRouteInfo() const { return pbRouteInfo_; }
    int routeError() const { return routeError_; }

    // Plans with tactic 4.
    void searchRouteFromOrigin(const CoordPtr& origin, const CoordPtr& destiny, double gpsRange);
    // Nothing is asked (and nothing told) without an origin or a destination.
    void searchRouteFromOrigin(const CoordPtr& origin, const CoordPtr& destiny, int tactic,
                               double gpsRange);
    void searchRouteFromOrigin(const Coord& origin, const Coord& destiny, double gpsRange);
    void searchRouteFromOrigin(const Coord& origin, const Coord& destiny, int tactic,
                               double gpsRange);
    // Loads a saved route; nothing happens for an empty id.
    void searchRouteWithFavoriteRouteID(const std::string& routeId, const CoordPtr& origin,
                                        double gpsRange);
    // Stops the engine's session (threads joined, route freed) on a background worker.
    void stopNaviengine();

    // The engine of the last route planned (for a plain searcher, the delegate's while it does
    // not guide).
    virtual Engine naviEngine() const;

    static void setCurRouteSearcher(const std::shared_ptr<ZVRouteSearcher>& searcher);
    static std::shared_ptr<ZVRouteSearcher> getCurRouteSearcher();

  protected:
    // The engine's files go here.
    virtual std::string dataPath() const;
    // Takes the engine a finished request planned on.
    virtual void adoptEngine(Engine engine);
    virtual bool flagsCommonAddressPrompt() const { return true; }

  private:
    friend struct ZVRouteRequestRunner;
    enum class Kind { kRoute, kFavourite };
    void start(Kind kind, const CoordPtr& origin, const CoordPtr& destiny,
               const std::string& favouriteId, int tactic, double gpsRange);
    void finish(const std::shared_ptr<ZVRouteRequest>& request);
    void takeRouteMessage(ZVRouteRequest& request);
    void deliverRoute(ZVRouteRequest& request);
    void fail(int code);

    std::weak_ptr<ZVRouteSearcherDelegate> delegate_;
    std::weak_ptr<norvi::map::naviengine::NaviEngine> sharedEngine_;
    Engine ownEngine_;  // a route planned while the delegate's engine guided
    DriveNavigationInfoPtr pbRouteInfo_;
    uint64_t latestRequest_ = 0;
    int searchType_ = 0;
    int tactic_ = kDefaultTactic;
    int routeError_ = 0;
    bool isOriginCurrentLocation_ = true;
    bool isDestinationCurrentLocation_ = false;
};

// Plans on an engine of its own, which the route screen can hand to guidance.
class ZVHomePageRouteSearcher : public ZVRouteSearcher {
  public:
    ZVHomePageRouteSearcher();
    ~ZVHomePageRouteSearcher() override;

    Engine naviEngine() const override { return engine_; }

  protected:
    std::string dataPath() const override { return dataPath_; }
    void adoptEngine(Engine engine) override;
    bool flagsCommonAddressPrompt() const override { return false; }

  private:
    Engine engine_;
    std::string dataPath_;
};

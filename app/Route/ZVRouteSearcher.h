#pragma once

#include <json/value.h>

#include <memory>
#include <vector>

#include "Common/Model/Coord.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/DriveNavigationRecords.h"

namespace norvi::map::naviengine {
class NaviEngine;
}

class ZVRouteSearcher;

// Told on the main thread.
class ZVRouteSearcherDelegate {
  public:
    virtual ~ZVRouteSearcherDelegate() = default;
    virtual void successWithRouteSearcher(
        ZVRouteSearcher& /*searcher*/, const DriveNavigationInfoPtr& /*first route*/,
        const std::vector<std::shared_ptr<DriveNavigationTrafficSegment>>& /*traffic*/,
        const std::vector<Json::Value>& /*route summaries*/) {}
    virtual void failWithRouteSearcher(ZVRouteSearcher& /*searcher*/) {}
};

// Plans a driving route between two map points. The planning over the guidance engine and the
// route service comes with the route screen; until then the searcher answers, on the main queue,
// one straight route from the origin to the destination (length the straight distance, time at
// 36 km/h, no traffic), and keeps every request it was asked. Only the current searcher's answer
// is delivered.
class ZVRouteSearcher : public std::enable_shared_from_this<ZVRouteSearcher> {
  public:
    struct Request {
        Coord origin;
        Coord destiny;
        int tactic = 4;
        double gpsRange = 0;
    };
    static constexpr int kDefaultTactic = 4;

    ZVRouteSearcher();
    virtual ~ZVRouteSearcher();

    void setDelegate(std::weak_ptr<ZVRouteSearcherDelegate> d) { delegate_ = std::move(d); }
    void setSearchType(int type) { searchType_ = type; }
    int searchType() const { return searchType_; }

    void searchRouteFromOrigin(const Coord& origin, const Coord& destiny, int tactic,
                               double gpsRange);
    void searchRouteFromOrigin(const Coord& origin, const Coord& destiny, double gpsRange) {
        searchRouteFromOrigin(origin, destiny, kDefaultTactic, gpsRange);
    }

    const std::shared_ptr<norvi::map::naviengine::NaviEngine>& naviEngine() const {
        return naviEngine_;
    }
    int routeError() const { return routeError_; }
    const std::vector<Request>& requests() const { return requests_; }

    // The searcher whose answers are delivered; a new search makes its searcher current.
    static std::shared_ptr<ZVRouteSearcher> current();

  private:
    std::weak_ptr<ZVRouteSearcherDelegate> delegate_;
    std::shared_ptr<norvi::map::naviengine::NaviEngine> naviEngine_;
    std::vector<Request> requests_;
    int searchType_ = 0;
    int routeError_ = 0;
};

// The home page's searcher (search type 4; its voice search uses 2).
class ZVHomePageRouteSearcher : public ZVRouteSearcher {
  public:
    ZVHomePageRouteSearcher() { setSearchType(4); }
};

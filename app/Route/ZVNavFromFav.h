#pragma once

// The route of a saved drive-route favourite: by its route id when the route service keeps
// it, after asking the user centre for that id ("routematch") when the favourite came from
// another device without one, or planned afresh from its start to its end.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Common/Model/Coord.h"
#include "app/Route/ZVRouteSearcher.h"

class ZVFavouritesManager;
namespace net {
class Request;
}

class ZVNavFromFavDelegate {
  public:
    virtual ~ZVNavFromFavDelegate() = default;
    virtual void completeWithFavTraffic(const DriveNavigationTrafficSegments& traffic,
                                        const DriveNavigationInfoPtr& routeInfo,
                                        bool isSavedInServer, const std::string& routeId,
                                        ZVRouteSearcher& searcher) = 0;
    // The searcher's error, the match's "ret", or kMatchTransportFailed.
    virtual void failedNavFav(int code) = 0;
};

class ZVNavFromFav : public ZVRouteSearcherDelegate,
                     public std::enable_shared_from_this<ZVNavFromFav> {
  public:
    static constexpr int kMatchTransportFailed = 1007;
    static constexpr int kNewRouteTactic = 4;

    ZVNavFromFav() = default;
    ~ZVNavFromFav() override;

    void setDelegate(std::weak_ptr<ZVNavFromFavDelegate> d) { delegate_ = std::move(d); }
    // The favourites store a matched route id is written to (the shared one unless set).
    void setManager(ZVFavouritesManager* manager) { manager_ = manager; }

    void getRouteFromFavStart(const Coord& start, const Coord& end, const std::string& routeId,
                              bool isSavedInServer, const std::string& cloudId, int tactic,
                              double gpsRange);
    void requestNewFavRoute(const Coord& start, double gpsRange);
    void requestNewRoute(const Coord& start, double gpsRange);
    void cancelRequest();

    const std::string& routeId() const { return routeId_; }
    const std::string& cloudId() const { return cloudId_; }
    bool isSavedInServer() const { return isSavedInServer_; }

    void successWithRouteSearcher(ZVRouteSearcher& searcher, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& traffic,
                                  const ZVRouteSummaries& summaries) override;
    void failWithRouteSearcher(ZVRouteSearcher& searcher) override;

  protected:
    // The searches; a test replaces them to stay off the route service.
    virtual void searchSavedRoute(const std::string& routeId, const Coord& origin, double gpsRange);
    virtual void searchRoute(const Coord& origin, const Coord& destination, double gpsRange);

  private:
    void replaceSearcher();
    void sendMatch();
    void didFinishRequest(net::Request& request);
    void didFailRequest();

    std::weak_ptr<ZVNavFromFavDelegate> delegate_;
    std::string routeId_, cloudId_;
    bool isSavedInServer_ = false;
    Coord start_, destination_;
    int tactic_ = 0;
    double gpsRange_ = 0;
    std::shared_ptr<ZVHomePageRouteSearcher> searcher_;
    std::shared_ptr<net::Request> match_;
    // The match being made on the background queue; a newer match or a cancel moves it on,
    // and answers of an older one are dropped. Written on the main thread only; shared with the
    // queue, which sends no match that was moved on before its turn.
    std::shared_ptr<std::atomic<uint64_t>> matchSerial_ =
        std::make_shared<std::atomic<uint64_t>>(0);
    ZVFavouritesManager* manager_ = nullptr;
};

#pragma once

// The route service answered from the sample city: the route client's real requests (new
// routes from a point or a place id to a point or a place id, reroutes from the car's
// position and heading, favourite and shared routes by id, traffic by route id) get the
// protocol-buffer replies the client parses, planned over the city's road network.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/citynet/CityNet.h"

namespace com::norvi::proto {
class PathResult;
class TrafficResult;
class ToplogyLink;
}  // namespace com::norvi::proto

namespace routefixtures {
class FakeRouteService;
}

namespace tools {

class CityPlaces;

class CityRouteService {
  public:
    // The city's local time runs this far ahead of the request's epoch seconds.
    static constexpr long kCityUtcOffsetSeconds = 8 * 3600;

    CityRouteService(const CityNet& net, const CityPlaces& places);

    // Answers route, favourite, shared-route and traffic requests of `service` from the city,
    // and serves the junction pictures its routes name (its fault injection still applies).
    void attach(routefixtures::FakeRouteService& service);

    // The reply body for one request target (path and query as sent).
    std::string answer(const std::string& target);

    // A route reply for `routes` under `routeId`, with the traffic of the moment `atMs`
    // (milliseconds since 1970), which its traffic's time stamp names; `withTemplates` adds the
    // guidance template set a client needs once.
    com::norvi::proto::PathResult reply(const std::vector<NetRoute>& routes,
                                        const std::string& routeId, int64_t atMs,
                                        bool withTemplates) const;
    com::norvi::proto::TrafficResult traffic(const std::vector<std::string>& routeIds,
                                             int64_t atMs);

    // Told of every new route planned (its first alternative), on the server's thread. Returns
    // only once no earlier hook is still running, so an owner that clears the hook may then let
    // go of whatever the hook reached.
    using PlannedHook = std::function<void(const NetRoute& route, double secondsOfDay)>;
    void setOnPlanned(PlannedHook hook);

    // Route ids handed out so far.
    std::vector<std::string> routeIds() const;
    // The route a reply named `id` (a plan's id is its first alternative's); none when unknown.
    std::optional<NetRoute> plannedRoute(const std::string& id) const;

  private:
    struct Planned {
        NetPoint from, to;
        int tactic = 0;
        std::vector<NetRoute> routes;
    };
    std::string planAnswer(const std::map<std::string, std::string>& q, const std::string& path);
    std::string storedAnswer(const std::string& id, const std::map<std::string, std::string>& q,
                             bool favourite);
    // A jam-avoiding request's offer: a faster way from the car (`start` as sent) to the
    // destination of route `id`, where one saves time, with the point where it leaves that route.
    void offerAround(const std::string& id, const std::string& start, int64_t atMs,
                     com::norvi::proto::TrafficResult& reply);
    std::string remember(const Planned& planned);
    std::optional<Planned> find(const std::string& id) const;
    std::vector<int> linksAround(const std::vector<int>& nodes, double reach) const;
    com::norvi::proto::ToplogyLink topologyLink(int edge) const;

    const CityNet& net_;
    const CityPlaces& places_;
    mutable std::mutex mutex_;
    std::map<std::string, Planned> planned_;
    int next_ = 1;
    // Held while the hook is set and for as long as it runs.
    std::mutex hookMutex_;
    PlannedHook onPlanned_;
    // Where the junction pictures are served: set once by attach, before any request.
    std::string picturesUrl_;
};

// Seconds of the day in the city at epoch time `epoch`.
double CitySecondsOfDay(long epoch);
// The same at `ms` milliseconds since 1970.
double CitySecondsOfDayAtMs(int64_t ms);

// What a run along the expressway's paid stretch, on at map x `onMapX` and off at `offMapX`
// (east or west), is charged: from the station named `from` to the one named `to`, `metres`
// apart, as the route replies' toll tags tell it.
struct CityTollCharge {
    const char* from;
    const char* to;
    double metres;
};
CityTollCharge CityTollChargeFor(double onMapX, double offMapX);

}  // namespace tools

#pragma once

// The sample city's road network, for the loopback route service and the position player:
// a node at every crossing and street end, directed edges with the street's class, name,
// direction and speed, searches by time or distance with the route request's tactics,
// differing alternatives, and a traffic model that gives the same jams for the same clock.
// Coordinates are the city's map units (metres).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

class SampleCity;
struct CityOutline;

using NetPoint = std::pair<double, double>;

enum class RoadKind { kExpressway, kRing, kMain, kMinor, kOneWay, kLane, kRamp, kLink };

// The route request's tactics as the service reads them, by the numbers the application sends
// (0 the shortest way, 2 no expressway, 3 no tolls, 4 the quickest); any other value plans the
// quickest.
enum Tactic { kTacticShortest = 0, kTacticNoExpressway = 2, kTacticNoToll = 3, kTacticFastest = 4 };

struct NetEdge {
    int from = 0, to = 0;
    int reverse = -1;  // the edge back along the same piece of street, -1 on a one-way street
    int way = 0;       // index into CityNet::ways()
    double metres = 0;
    bool toll = false;
    std::vector<NetPoint> shape;  // from `from` to `to`
};

struct NetWay {
    std::string name;  // empty for ramps
    RoadKind kind = RoadKind::kMinor;
    double kmh = 30;
};

// A jam level as the route service reports it: 1 flowing, 2 slow, 3 jammed.
struct Jam {
    int level = 1;
    double speedFactor = 1.0;
};

// Where a point off the network meets it: on edge `edge`, `offset` metres from its start.
struct NetSnap {
    int edge = -1;
    double offset = 0;
    NetPoint point;
    double distance = 0;
};

// One piece of a route: part of an edge, from `fromOffset` to `toOffset` metres along it.
struct RoutePiece {
    int edge = 0;
    double fromOffset = 0, toOffset = 0;
    double metres = 0, seconds = 0;
    int jam = 1;
};

struct NetRoute {
    std::vector<RoutePiece> pieces;
    std::vector<NetPoint> shape;
    double metres = 0;
    double seconds = 0;
    int tactic = 0;
};

class CityNet {
  public:
    // Off-network ends further than this from every street get no route.
    static constexpr double kSnapLimitMetres = 500;
    static constexpr int kMaxAlternatives = 3;
    // An alternative shares at most this part of its length with any better route.
    static constexpr double kMaxSharedShare = 0.7;

    explicit CityNet(const CityOutline& city, uint64_t trafficSeed = 7);
    explicit CityNet(const SampleCity& city, uint64_t trafficSeed = 7);

    const std::vector<NetEdge>& edges() const { return edges_; }
    const std::vector<NetWay>& ways() const { return ways_; }
    const std::vector<NetPoint>& nodes() const { return nodes_; }
    const NetWay& wayOf(int edge) const { return ways_[size_t(edges_[size_t(edge)].way)]; }

    // Nearest edge within `limit` metres; nullopt when none is that near or the point is not
    // a finite number.
    std::optional<NetSnap> snap(NetPoint p, double limit = kSnapLimitMetres) const;

    // Up to `count` (at most kMaxAlternatives) routes, best first, at `secondsOfDay` (local
    // time of day on the service's clock). Empty when an end is off the network or no way
    // leads there.
    // `bearing` (degrees clockwise from north, as a fix reports it) keeps a moving car from
    // setting off against its heading on a two-way street.
    std::vector<NetRoute> routes(NetPoint from, NetPoint to, int tactic, int count,
                                 double secondsOfDay,
                                 std::optional<double> bearing = std::nullopt) const;

    // Traffic on an edge at a time of day: rush hours jam some main roads and the ring, and an
    // incident jams its edges at any hour.
    Jam jam(int edge, double secondsOfDay) const;
    // An incident on these edges (both ways of each piece of street), replacing the last one;
    // an empty list clears it. Safe while routes are planned on other threads.
    void setIncident(const std::vector<int>& edges);
    // Seconds to drive `metres` of an edge at a time of day.
    double seconds(int edge, double metres, double secondsOfDay) const;

    // The edges leaving a node.
    const std::vector<int>& outgoing(int node) const { return out_[size_t(node)]; }
    // Street crossings where the city has a traffic camera (every main road crossing of two
    // named main roads, in a fixed pattern).
    const std::vector<NetPoint>& cameras() const { return cameras_; }
    // Names of the streets meeting at a node (distinct, ramps left out).
    std::vector<std::string> namesAt(int node) const;

  private:
    struct Search;
    std::optional<NetRoute> search(const NetSnap& from, const NetSnap& to, int tactic,
                                   double secondsOfDay, const std::vector<double>& penalty,
                                   std::optional<double> bearing) const;
    void build(const CityOutline& city);
    void index();

    std::vector<NetPoint> nodes_;
    std::vector<NetEdge> edges_;
    std::vector<NetWay> ways_;
    std::vector<std::vector<int>> out_;
    std::vector<NetPoint> cameras_;
    uint64_t seed_;
    struct Incident;
    std::shared_ptr<Incident> incident_;
    // Edges by 100 m cell, for snapping.
    double cellX0_ = 0, cellY0_ = 0;
    int cellsX_ = 0, cellsY_ = 0;
    std::vector<std::vector<int>> cells_;
};

// Heading from a to b in degrees, counter-clockwise from east; and the turn from one heading
// to another in (-180, 180], positive to the left.
double NetHeading(NetPoint a, NetPoint b);
double NetTurnAngle(double in, double out);

// Shape of `edge` from `a` to `b` metres along it (reversed when b < a is never asked).
std::vector<NetPoint> EdgeShapePart(const NetEdge& edge, double a, double b);

}  // namespace tools

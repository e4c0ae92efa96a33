#include "tools/citynet/CityNet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <queue>
#include <set>

#include "tools/samplecity/SampleCity.h"

namespace tools {
namespace {

const SampleCity& city() {
    static const SampleCity c;
    return c;
}
const CityNet& net() {
    static const CityNet n(city());
    return n;
}

constexpr double X0 = SampleCity::kOriginX, Y0 = SampleCity::kOriginY;
constexpr double kMorning = 8 * 3600, kNight = 3 * 3600;

double dist(NetPoint a, NetPoint b) {
    return std::hypot(a.first - b.first, a.second - b.second);
}

double segDist(NetPoint p, NetPoint a, NetPoint b) {
    const double dx = b.first - a.first, dy = b.second - a.second, l2 = dx * dx + dy * dy;
    const double t =
        l2 > 0 ? std::clamp(((p.first - a.first) * dx + (p.second - a.second) * dy) / l2, 0.0, 1.0)
               : 0.0;
    return dist(p, {a.first + t * dx, a.second + t * dy});
}

// Samples of a polyline every `step` metres.
std::vector<NetPoint> samples(const std::vector<NetPoint>& line, double step) {
    std::vector<NetPoint> out;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const double len = dist(line[i], line[i + 1]);
        for (double at = 0; at < len; at += step) {
            const double t = at / len;
            out.push_back({line[i].first + t * (line[i + 1].first - line[i].first),
                           line[i].second + t * (line[i + 1].second - line[i].second)});
        }
    }
    return out;
}

// A plain node-to-node Dijkstra over the network's streets, from the snapped start to the
// snapped end, by length alone.
double plainShortest(NetPoint from, NetPoint to) {
    const CityNet& n = net();
    const auto a = n.snap(from), b = n.snap(to);
    const auto& edges = n.edges();
    std::vector<double> d(n.nodes().size(), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    const NetEdge& ea = edges[size_t(a->edge)];
    const auto seed = [&](int node, double c) {
        if (c < d[size_t(node)]) d[size_t(node)] = c, open.push({c, node});
    };
    seed(ea.to, ea.metres - a->offset);
    if (ea.reverse >= 0) seed(ea.from, a->offset);
    while (!open.empty()) {
        auto [c, v] = open.top();
        open.pop();
        if (c > d[size_t(v)]) continue;
        for (int e : n.outgoing(v)) seed(edges[size_t(e)].to, c + edges[size_t(e)].metres);
    }
    const NetEdge& eb = edges[size_t(b->edge)];
    double best = d[size_t(eb.from)] + b->offset;
    if (eb.reverse >= 0) best = std::min(best, d[size_t(eb.to)] + eb.metres - b->offset);
    if (a->edge == b->edge && b->offset >= a->offset) best = std::min(best, b->offset - a->offset);
    return best;
}

const std::vector<const CityStreet*>& oneWays() {
    static const std::vector<const CityStreet*> list = [] {
        std::vector<const CityStreet*> out;
        for (const CityStreet& s : city().streets())
            if (s.code == "road_oneway") out.push_back(&s);
        return out;
    }();
    return list;
}

// Every stretch of `shape` that runs along a one-way street runs its drawn way.
void expectOneWaysKept(const std::vector<NetPoint>& shape) {
    for (size_t i = 0; i + 1 < shape.size(); ++i) {
        const NetPoint a = shape[i], b = shape[i + 1];
        if (dist(a, b) < 5) continue;
        const NetPoint mid{(a.first + b.first) / 2, (a.second + b.second) / 2};
        for (const CityStreet* s : oneWays())
            for (size_t k = 0; k + 1 < s->points.size(); ++k) {
                const NetPoint p = s->points[k], q = s->points[k + 1];
                if (segDist(mid, p, q) > 0.5 || segDist(a, p, q) > 0.5 || segDist(b, p, q) > 0.5)
                    continue;
                const double dot = (b.first - a.first) * (q.first - p.first) +
                                   (b.second - a.second) * (q.second - p.second);
                EXPECT_GT(dot, 0) << "against the one-way " << s->name << " at " << mid.first << ","
                                  << mid.second;
            }
    }
}

TEST(CityNetTest, CrossesTheRiverOnlyOnBridgesAndMatchesAPlainShortestPath) {
    // Bridges as drawn: short spans over the water; a point over the water is on one when it
    // lies in its bounds (a few metres more for the deck's width and a curved road's bow).
    std::vector<std::pair<NetPoint, NetPoint>> bridges;
    for (const CityFeature& f : city().features())
        if (f.code == "bridge") bridges.push_back({{f.minx, f.miny}, {f.maxx, f.maxy}});
    ASSERT_FALSE(bridges.empty());
    const auto onBridge = [&](NetPoint p) {
        for (const auto& [lo, hi] : bridges)
            if (p.first > lo.first - 5 && p.first < hi.first + 5 && p.second > lo.second - 5 &&
                p.second < hi.second + 5)
                return true;
        return false;
    };
    const std::pair<NetPoint, NetPoint> trips[] = {
        {{X0 + 800, Y0 + 600}, {X0 + 5200, Y0 + 4800}},
        {{X0 + 3100, Y0 + 1200}, {X0 + 2900, Y0 + 3000}},
        {{X0 + 5600, Y0 + 2600}, {X0 + 1500, Y0 + 900}},
    };
    for (const auto& [from, to] : trips) {
        // The river winds between 1.5 and 2.2 km north of the city's south edge.
        ASSERT_NE(from.second < Y0 + 1500, to.second < Y0 + 1500);
        ASSERT_NE(from.second > Y0 + 2200, to.second > Y0 + 2200);
        for (int tactic : {kTacticFastest, kTacticShortest}) {
            const auto routes = net().routes(from, to, tactic, 1, kNight);
            ASSERT_EQ(routes.size(), 1u);
            int overWater = 0;
            for (const NetPoint& p : samples(routes[0].shape, 2)) {
                if (!SampleCity::overRiver(p)) continue;
                ++overWater;
                EXPECT_TRUE(onBridge(p))
                    << "over the water off a bridge at " << p.first - X0 << "," << p.second - Y0;
            }
            EXPECT_GT(overWater, 0) << "the route never crossed the river";
            expectOneWaysKept(routes[0].shape);
            if (tactic == kTacticShortest) {
                const double plain = plainShortest(from, to);
                EXPECT_LE(routes[0].metres, plain * 1.01);
                EXPECT_GE(routes[0].metres, plain - 1);
            }
        }
    }
}

TEST(CityNetTest, DrivesAroundAOneWayStreetRatherThanAgainstIt) {
    // On a one-way street, to a point 200 m behind: the straight way is against it.
    int checked = 0;
    for (const CityStreet* s : oneWays()) {
        const auto& p = s->points;
        if (p.size() < 3 || dist(p[0], p.back()) < 600) continue;
        const NetPoint ahead = p[p.size() / 2];
        const NetPoint back = p[p.size() / 2 - 1];
        if (dist(ahead, back) < 150) continue;
        const auto routes = net().routes(ahead, back, kTacticShortest, 1, kNight);
        if (routes.empty()) continue;
        EXPECT_GT(routes[0].metres, dist(ahead, back) + 100) << s->name;
        expectOneWaysKept(routes[0].shape);
        if (++checked == 5) break;
    }
    EXPECT_GE(checked, 3);
}

// Length of `a` that runs along `b` (within a metre), sampled.
double sharedMetres(const NetRoute& a, const NetRoute& b) {
    double shared = 0;
    for (const NetPoint& p : samples(a.shape, 5)) {
        for (size_t i = 0; i + 1 < b.shape.size(); ++i)
            if (segDist(p, b.shape[i], b.shape[i + 1]) < 1) {
                shared += 5;
                break;
            }
    }
    return shared;
}

TEST(CityNetTest, AlternativesDifferAndRushHourJamsAreAvoided) {
    const NetPoint from{X0 + 700, Y0 + 5000}, to{X0 + 5600, Y0 + 900};
    const auto routes = net().routes(from, to, kTacticFastest, 3, kNight);
    ASSERT_EQ(routes.size(), 3u);
    for (size_t i = 1; i < routes.size(); ++i) {
        EXPECT_GE(routes[i].seconds, routes[0].seconds);
        for (size_t j = 0; j < i; ++j)
            EXPECT_LE(sharedMetres(routes[i], routes[j]), 0.72 * routes[i].metres)
                << "alternative " << i << " against " << j;
    }

    // The same clock gives the same traffic; the morning jams a main road the night's fastest
    // route drives, and the morning's fastest route leaves it.
    int shown = 0;
    const NetPoint ends[][2] = {{{X0 + 700, Y0 + 5000}, {X0 + 5600, Y0 + 900}},
                                {{X0 + 600, Y0 + 3500}, {X0 + 5800, Y0 + 3900}},
                                {{X0 + 3000, Y0 + 600}, {X0 + 3300, Y0 + 5900}},
                                {{X0 + 900, Y0 + 2600}, {X0 + 5500, Y0 + 5300}}};
    for (const auto& e : ends) {
        const NetRoute night = net().routes(e[0], e[1], kTacticFastest, 1, kNight).at(0);
        std::set<int> jammed;
        for (const RoutePiece& p : night.pieces) {
            EXPECT_EQ(p.jam, 1);
            const RoadKind k = net().wayOf(p.edge).kind;
            if (net().jam(p.edge, kMorning).level == 3 &&
                (k == RoadKind::kMain || k == RoadKind::kRing))
                jammed.insert(net().edges()[size_t(p.edge)].way);
        }
        if (jammed.empty()) continue;
        const NetRoute morning = net().routes(e[0], e[1], kTacticFastest, 1, kMorning).at(0);
        const NetRoute again = net().routes(e[0], e[1], kTacticFastest, 1, kMorning).at(0);
        EXPECT_EQ(morning.shape, again.shape);
        EXPECT_GT(morning.seconds, night.seconds);
        double onJam = 0;
        for (const RoutePiece& p : morning.pieces)
            if (jammed.count(net().edges()[size_t(p.edge)].way)) onJam += p.metres;
        double before = 0;
        for (const RoutePiece& p : night.pieces)
            if (jammed.count(net().edges()[size_t(p.edge)].way)) before += p.metres;
        EXPECT_LT(onJam, 0.5 * before) << "the morning route keeps to the jammed roads";
        ++shown;
    }
    EXPECT_GE(shown, 2);
}

TEST(CityNetTest, TacticsKeepOffTheExpresswayAndTolls) {
    // Along the expressway's row, west to east: the fastest takes it and pays.
    const NetPoint from{X0 + 400, Y0 + 4600}, to{X0 + 6000, Y0 + 4700};
    const auto usesKind = [](const NetRoute& r, RoadKind kind) {
        for (const RoutePiece& p : r.pieces)
            if (net().wayOf(p.edge).kind == kind) return true;
        return false;
    };
    const auto paysToll = [](const NetRoute& r) {
        for (const RoutePiece& p : r.pieces)
            if (net().edges()[size_t(p.edge)].toll) return true;
        return false;
    };
    const NetRoute fastest = net().routes(from, to, kTacticFastest, 1, kNight).at(0);
    EXPECT_TRUE(usesKind(fastest, RoadKind::kExpressway));
    EXPECT_TRUE(usesKind(fastest, RoadKind::kRamp));
    EXPECT_TRUE(paysToll(fastest));
    const NetRoute free = net().routes(from, to, kTacticNoExpressway, 1, kNight).at(0);
    EXPECT_FALSE(usesKind(free, RoadKind::kExpressway));
    EXPECT_GT(free.seconds, fastest.seconds);
    EXPECT_FALSE(paysToll(net().routes(from, to, kTacticNoToll, 1, kNight).at(0)));
    const NetRoute shortest = net().routes(from, to, kTacticShortest, 1, kNight).at(0);
    EXPECT_LE(shortest.metres, fastest.metres);
}

TEST(CityNetTest, BadEndsGetNoRoute) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const NetPoint inside{X0 + 3000, Y0 + 3000};
    const NetPoint cases[][2] = {
        {{X0 - 2000, Y0 - 2000}, inside},  // far outside the city
        {inside, {X0 + 9000, Y0 + 3000}},  // end 2.6 km east of the city
        {{nan, Y0}, inside},               // not a number
        {inside, {X0, std::numeric_limits<double>::infinity()}},
        {inside, inside},  // start equals end
    };
    for (const auto& c : cases) EXPECT_TRUE(net().routes(c[0], c[1], 0, 3, kNight).empty());
    // Just off the city's edge, within 500 m of a street: snapped.
    EXPECT_EQ(net().routes({X0 - 200, Y0 + 3000}, inside, 0, 1, kNight).size(), 1u);
}

}  // namespace
}  // namespace tools

// The route client plans over the loopback route service answering from the sample city, and a
// guidance session drives the route with noisy fixes: prompts before every turn, a reroute
// after a wrong turn, one arrival.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "naviengine/src/pb/route.pb.h"
#include "tests/naviengine/SessionHarness.h"
#include "tests/tools/citynet/SampleCityNet.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {
namespace {

namespace ne = norvi::map::naviengine;
namespace rf = routefixtures;
namespace pb = com::norvi::proto;

constexpr double X0 = SampleCity::kOriginX, Y0 = SampleCity::kOriginY;
constexpr double kSpeed = 12;  // m/s

const test::SampleCityNet& sample() {
    return test::sampleCityNet();
}

// The moment the service planned a request for, read from its "time=" (seconds since 1970).
long plannedEpoch(const std::string& target) {
    const size_t at = target.find("&time=");
    return at == std::string::npos ? 0 : std::atol(target.c_str() + at + 6);
}

// Seconds of the day the service planned a request for.
double plannedAt(const std::string& target) {
    return CitySecondsOfDay(plannedEpoch(target));
}

// Fixes along `shape` at kSpeed, each a few metres off the road (a fixed pattern, so every run
// drives the same way).
std::vector<ne::Location_info_t> noisyTrack(const std::vector<NetPoint>& shape, int startTime,
                                            int dwell = 0) {
    std::vector<rf::Coord> pts;
    for (const NetPoint& p : shape) pts.push_back({int32_t(p.first), int32_t(p.second)});
    auto fixes = rf::TrackAlong(
        pts,
        {.metresPerSecond = kSpeed, .startTime = startTime, .accuracy = 10, .dwellFixes = dwell});
    for (size_t i = 0; i < fixes.size(); ++i) {
        fixes[i].x += 4 * std::sin(double(i) * 1.7);
        fixes[i].y += 4 * std::cos(double(i) * 2.3);
    }
    return fixes;
}

struct Turn {
    double along;  // metres from the start
    std::string direction;
    NetPoint at;
};

std::vector<Turn> turnsOf(const pb::Path& path) {
    std::vector<Turn> out;
    const int total = path.navi_points(0).distance_to_tail();
    // Every manoeuvre: a junction or a fork with a turn (the first point sets off straight).
    for (const auto& np : path.navi_points())
        if ((np.type() == 0 || np.type() == 1) && np.turn_to() != 0)
            out.push_back({double(total - np.distance_to_tail()),
                           np.direction(),
                           {double(np.coord().x()), double(np.coord().y())}});
    return out;
}

// Across the river, from the south-west to the middle of the city.
constexpr NetPoint kFrom{X0 + 1500, Y0 + 1200}, kTo{X0 + 4200, Y0 + 3600};

// The client plans kFrom to kTo over `service`; 0 when it has the route.
int plan(sessiontest::SessionHarness& h, CityRouteService& service) {
    service.attach(h.service);
    return h.manager->SetRouteEx(ne::_Point_t{kFrom.first, kFrom.second}, 0,
                                 ne::_Point_t{kTo.first, kTo.second}, {}, true, 0, 1, 0, false);
}

// One fix, and the streets around the route the session asked for in the meantime: the engine
// tells a wrong turn from the road network it has, so a test that drove on before the network
// arrived would see a reroute sooner or later from run to run.
bool feed(sessiontest::SessionHarness& h, const ne::Location_info_t& fix) {
    return h.feed(fix) && h.manager->session()->reroute.waitUntilIdle() &&
           h.manager->session()->network.waitUntilIdle();
}

TEST(CityGuidanceTest, RouteAcrossTheCityIsGuidedTurnByTurnToOneArrival) {
    // The city's service first: it answers on the harness's server thread, so it must outlive
    // the harness, whose end stops that thread and the session's workers.
    CityRouteService service(sample().net, sample().places);
    sessiontest::SessionHarness h;
    ASSERT_EQ(plan(h, service), 0);
    const NetPoint from = kFrom, to = kTo;
    const std::string target = h.service.lastTarget();
    const auto routes = sample().net.routes(from, to, 0, 3, plannedAt(target));
    ASSERT_FALSE(routes.empty());
    const pb::PathResult reply =
        service.reply(routes, "check", int64_t(plannedEpoch(target)) * 1000, true);
    const std::vector<Turn> turns = turnsOf(reply.paths(0));
    ASSERT_GE(turns.size(), 2u);

    ASSERT_EQ(h.manager->Start(), 0);
    for (const auto& fix : noisyTrack(routes[0].shape, int(h.kEpoch), 3)) ASSERT_TRUE(feed(h, fix));
    h.drain(40);

    // Every turn is announced in the minute before the car reaches it.
    const auto voices = h.recorder.of("voice");
    for (const Turn& t : turns) {
        const double reached = t.along / kSpeed;
        bool announced = false;
        for (const auto& v : voices)
            if (v.text.find(t.direction) != std::string::npos && v.clock <= reached + 1 &&
                v.clock >= reached - 60)
                announced = true;
        EXPECT_TRUE(announced) << t.direction << " at " << t.along << " m";
    }
    EXPECT_EQ(h.recorder.count("arrival"), 1);
    EXPECT_EQ(h.routeRequests().size(), 1u) << "no reroute on the planned way";
}

TEST(CityGuidanceTest, WrongTurnBringsARerouteFromTheCarThatTheSessionFollows) {
    // The city's service first: it answers on the harness's server thread, so it must outlive
    // the harness, whose end stops that thread and the session's workers.
    CityRouteService service(sample().net, sample().places);
    sessiontest::SessionHarness h;
    ASSERT_EQ(plan(h, service), 0);
    const NetPoint from = kFrom, to = kTo;
    const long epoch = plannedEpoch(h.service.lastTarget());
    const NetRoute route = sample().net.routes(from, to, 0, 1, CitySecondsOfDay(epoch)).at(0);
    const pb::PathResult reply = service.reply({route}, "check", int64_t(epoch) * 1000, true);
    const std::vector<Turn> turns = turnsOf(reply.paths(0));
    ASSERT_FALSE(turns.empty());

    // Up to the first turn a few hundred metres on, then straight on past it: 150 m off the
    // route and on until the service is asked.
    const Turn turn =
        *std::find_if(turns.begin(), turns.end(), [](const Turn& t) { return t.along > 400; });
    std::vector<NetPoint> wrong;
    for (size_t i = 0; i + 1 < route.shape.size(); ++i) {
        wrong.push_back(route.shape[i]);
        const NetPoint a = route.shape[i], b = route.shape[i + 1];
        if (std::hypot(b.first - turn.at.first, b.second - turn.at.second) > 1.5) continue;
        const double len = std::hypot(b.first - a.first, b.second - a.second);
        wrong.push_back(b);
        wrong.push_back({b.first + (b.first - a.first) / len * 400,
                         b.second + (b.second - a.second) / len * 400});
        break;
    }
    ASSERT_GT(wrong.size(), 2u);
    ASSERT_EQ(h.manager->Start(), 0);
    const auto fixes = noisyTrack(wrong, int(h.kEpoch));
    int time = int(h.kEpoch);
    for (const auto& fix : fixes) {
        ASSERT_TRUE(feed(h, fix));
        time = int(fix.time);
        if (h.routeRequests().size() > 1) break;
    }
    ASSERT_EQ(h.routeRequests().size(), 2u) << "going straight on 150 m brings one reroute";
    const std::string reroute = h.routeRequests()[1];
    EXPECT_NE(reroute.find("deviation=true"), std::string::npos);
    rf::Coord car;
    ASSERT_TRUE(rf::RouteRequestStart(reroute, car));
    // From where the car is: past the corner, on the wrong way.
    const NetPoint corner = wrong[wrong.size() - 2];
    const double off = std::hypot(car.first - corner.first, car.second - corner.second);
    EXPECT_GT(off, 10);
    EXPECT_LT(off, 150);

    // On along the route the service gave from there.
    const size_t gps = reroute.find("start=gps:");
    std::optional<double> bearing;
    if (gps != std::string::npos) {
        double x, y, range, b;
        if (std::sscanf(reroute.c_str() + gps + 10, "%lf,%lf,%lf,%lf", &x, &y, &range, &b) == 4)
            bearing = b;
    }
    const auto again = sample().net.routes({double(car.first), double(car.second)}, to, 0, 1,
                                           plannedAt(reroute), bearing);
    ASSERT_EQ(again.size(), 1u);
    for (const auto& fix : noisyTrack(again[0].shape, time + 1, 3)) {
        ASSERT_TRUE(feed(h, fix));
    }
    h.drain(40);
    bool adopted = false;
    for (const auto& e : h.recorder.of("state"))
        if (e.text == rf::SessionTemplate(110)) adopted = true;
    EXPECT_TRUE(adopted) << "the session reports the new route";
    EXPECT_EQ(h.routeRequests().size(), 2u) << "on the new route, no further reroute";
    EXPECT_EQ(h.recorder.count("arrival"), 1);
}

}  // namespace
}  // namespace tools

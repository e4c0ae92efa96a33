// The route service's answers as the client reads them: what a route reply holds, routes and
// traffic by id, and the documented status for every bad request.

#include "tools/citynet/CityRouteService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/PbParse.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/pb/route.pb.h"
#include "naviengine/src/pb/toplogymatch.pb.h"
#include "naviengine/src/pb/traffic.pb.h"
#include "platform/ns/Clock.h"
#include "tests/tools/citynet/SampleCityNet.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/samplecity/SampleCity.h"

namespace tools {
namespace {

namespace pb = com::norvi::proto;
namespace ne = norvi::map::naviengine;

const test::SampleCityNet& sample() {
    return test::sampleCityNet();
}

// 03:00 in the city on some day.
constexpr long kDay = 1700000000;
constexpr long kNight = kDay - (kDay + CityRouteService::kCityUtcOffsetSeconds) % 86400 + 3 * 3600;
// 18:00, in the evening's rush.
constexpr long kEvening = kNight + 15 * 3600;

std::string routeTarget(const std::string& start, const std::string& end, int tactic = 4,
                        const std::string& extra = "", long time = kNight) {
    return "/naviservice/route/pb?start=" + start + "&end=" + end +
           "&tactic=" + std::to_string(tactic) + "&cand=0&mode=0&level=0&deviation=false" + extra +
           "&time=" + std::to_string(time) + "&traffic=true&pictype=webp&retime=false&tv=-1" +
           "&userid=NULL";
}

std::string at(double x, double y) {
    return std::to_string(SampleCity::kOriginX + x) + "," +
           std::to_string(SampleCity::kOriginY + y);
}

pb::PathResult route(CityRouteService& s, const std::string& target) {
    pb::PathResult r;
    EXPECT_TRUE(ne::ParseReply(r, s.answer(target))) << target;
    return r;
}

TEST(CityRouteServiceTest, RouteReplyHoldsWhatGuidanceNeeds) {
    CityRouteService s(sample().net, sample().places);
    // West to east along the expressway's row: it pays the toll.
    const pb::PathResult r =
        route(s, routeTarget("xyr:" + at(400, 4600) + ",0", "latlon:" + at(6000, 4700)));
    ASSERT_EQ(r.status(), 1);
    ASSERT_EQ(r.paths_size(), 3);
    EXPECT_FALSE(r.route_id().empty());
    EXPECT_GT(r.guidance_template().templates_size(), 4);
    ASSERT_EQ(r.candidate_paths_size(), 2);
    // A candidate's time is in milliseconds, as the route summaries read it.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(r.candidate_paths(i).time(), r.paths(i + 1).time_ms()) << i;
    const pb::Path& p = r.paths(0);
    EXPECT_GT(p.price(), 0);
    // The toll as the client reads it: paid at the station of the ramp off, charged from the
    // one on, in kilometres as the toll card shows them, adding up to the route's toll.
    std::vector<ne::_Tag_t> tolls;
    for (const auto& step : p.steps()) {
        ne::_Step_t parsed;
        parsed.desc = step.desc();
        ne::ProcessTags(parsed);
        for (const auto& tag : parsed.tags)
            if (tag.price > 0) tolls.push_back(tag);
    }
    ASSERT_EQ(tolls.size(), 1u);
    EXPECT_EQ(tolls[0].caption, "迎宾东收费站");
    EXPECT_EQ(tolls[0].tollStartName, "迎宾西收费站");
    EXPECT_EQ(tolls[0].chargeCount, 1);
    EXPECT_EQ(int(tolls[0].price), p.price());
    EXPECT_NEAR(tolls[0].distance, 3.0, 0.3);
    // A candidate's toll goes with it, for its route tab.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(r.candidate_paths(i).ext5(), r.paths(i + 1).price()) << i;
    for (const pb::Path& path : r.paths()) {
        ASSERT_EQ(path.routes_size(), 1);
        const pb::Route& route = path.routes(0);
        EXPECT_GT(route.links_size(), 5);
        int linkMs = 0;
        for (const auto& l : route.links()) {
            EXPECT_FALSE(l.road_name().empty());
            linkMs += l.travel_time();
        }
        EXPECT_NEAR(linkMs / 1000.0, path.time(), 2.0) << "the links add up to the time";
        int segMetres = 0;
        for (const auto& seg : route.segments()) {
            EXPECT_FALSE(seg.way().name().empty());
            segMetres += seg.distance();
        }
        EXPECT_NEAR(segMetres, path.distance(), route.segments_size());
        int jamMetres = 0;
        for (const auto& t : path.traffic().segments()) jamMetres += t.length();
        EXPECT_NEAR(jamMetres, path.distance(), path.traffic().segments_size());
        EXPECT_FALSE(path.traffic().route_id().empty());
        ASSERT_GE(path.navi_points_size(), 3);
        EXPECT_EQ(path.navi_points(path.navi_points_size() - 1).type(), 7);
        for (int i = 1; i + 1 < path.navi_points_size(); ++i) {
            const auto& np = path.navi_points(i);
            EXPECT_NE(np.turn_to(), 0);
            EXPECT_FALSE(np.goto_road().empty());
            EXPECT_GT(np.guidances_size(), 0);
            EXPECT_GT(np.idx(), path.navi_points(i - 1).idx());
        }
    }
    int cameras = 0;
    for (const pb::Path& path : r.paths()) cameras += path.cameras_size();
    EXPECT_GT(cameras, 0);
}

// Every run along the paid stretch, however it comes on and goes off (at a ramp, or where the
// route starts or ends on the expressway), is charged between two stations as the toll card
// reads it: paid at one, charged from another, for the kilometres between them, and the route's
// toll is the sum of its runs'.
TEST(CityRouteServiceTest, EveryTollIsChargedBetweenTwoStations) {
    CityRouteService s(sample().net, sample().places);
    const std::map<std::string, double> stationKm = {
        {"迎宾西收费站", 2.3}, {"迎宾中收费站", 3.9}, {"迎宾东收费站", 5.3}};
    // Ends along the expressway's row and either side of it, and the journeys' own.
    std::vector<std::string> ends;
    for (double x : {1500.0, 2800.0, 3500.0, 4300.0, 4900.0, 6000.0})
        for (double y : {4450.0, 4760.0}) ends.push_back(at(x, y));
    const auto main = sample().city.mainRoadPoint();
    ends.push_back(std::to_string(main.first) + "," + std::to_string(main.second));
    int runs = 0;
    for (const std::string& from : ends)
        for (const std::string& to : ends) {
            if (from == to) continue;
            const pb::PathResult r = route(s, routeTarget("xyr:" + from + ",0", "latlon:" + to));
            for (const pb::Path& p : r.paths()) {
                int yuan = 0;
                for (const auto& step : p.steps()) {
                    ne::_Step_t parsed;
                    parsed.desc = step.desc();
                    ne::ProcessTags(parsed);
                    for (const auto& tag : parsed.tags) {
                        if (tag.price <= 0) continue;
                        SCOPED_TRACE(from + " to " + to + ": " + step.desc());
                        ++runs;
                        yuan += int(tag.price);
                        ASSERT_TRUE(stationKm.count(tag.caption));
                        ASSERT_TRUE(stationKm.count(tag.tollStartName));
                        EXPECT_NE(tag.caption, tag.tollStartName);
                        const double km =
                            std::fabs(stationKm.at(tag.caption) - stationKm.at(tag.tollStartName));
                        EXPECT_NEAR(tag.distance, km, 0.05);
                        EXPECT_EQ(int(tag.price), std::max(5, int(std::ceil(km * 0.5))));
                    }
                }
                EXPECT_EQ(yuan, std::max(0, p.price()));
            }
        }
    EXPECT_GT(runs, 20) << "the ends reach the paid stretch";
}

// A run that comes on and goes off beside one station, which no way through the sample city
// takes (its ramps and the stretch's ends lie at stations a run goes past), is still charged
// between two: from that station to the next one on, or beside the last one, from the one
// before it.
TEST(CityRouteServiceTest, ARunBesideOneStationIsChargedBetweenTwo) {
    const struct {
        double on, off;  // city metres east
        const char* from;
        const char* to;
        double metres;
    } kRuns[] = {
        {3870, 3930, "迎宾中收费站", "迎宾东收费站", 1400},
        {3930, 3870, "迎宾中收费站", "迎宾西收费站", 1600},
        {5270, 5330, "迎宾中收费站", "迎宾东收费站", 1400},
        {2330, 2270, "迎宾中收费站", "迎宾西收费站", 1600},
    };
    for (const auto& run : kRuns) {
        SCOPED_TRACE(std::to_string(run.on) + " to " + std::to_string(run.off));
        const CityTollCharge c =
            CityTollChargeFor(SampleCity::kOriginX + run.on, SampleCity::kOriginX + run.off);
        EXPECT_STREQ(c.from, run.from);
        EXPECT_STREQ(c.to, run.to);
        EXPECT_NEAR(c.metres, run.metres, 1e-9);
    }
}

TEST(CityRouteServiceTest, RoutesAndTrafficByIdAndPlacesById) {
    CityRouteService s(sample().net, sample().places);
    const pb::PathResult first =
        route(s, routeTarget("xyr:" + at(900, 800) + ",0", "latlon:" + at(5000, 4300)));
    ASSERT_EQ(first.status(), 1);
    const std::string id = first.route_id();

    const pb::PathResult fav = route(s, "/naviservice/favorites/navi/pb?routeid=" + id +
                                            "&traffic=true&start=xyr:" + at(1200, 900) + ",0");
    EXPECT_EQ(fav.status(), 1);
    EXPECT_EQ(fav.route_id(), id);
    const pb::PathResult shared = route(s, "/naviservice/routerestore/web/pb?sharedid=" + id);
    EXPECT_EQ(shared.status(), 1);
    // An alternative asked for by its own id, with no position to plan from, is that
    // alternative and not the best route again.
    ASSERT_GT(first.candidate_paths_size(), 0);
    const pb::PathResult second =
        route(s, "/naviservice/favorites/navi/pb?routeid=" + first.candidate_paths(0).id() +
                     "&traffic=true");
    ASSERT_EQ(second.status(), 1);
    EXPECT_EQ(second.paths(0).distance(), first.candidate_paths(0).distance());
    EXPECT_NE(second.paths(0).distance(), first.paths(0).distance());

    pb::TrafficResult t;
    ASSERT_TRUE(ne::ParseReply(t, s.answer("/naviservice/traffic/detail/pb?routeids=" +
                                           first.paths(0).traffic().route_id() + "&ts=1")));
    EXPECT_EQ(t.status(), 1);
    ASSERT_EQ(t.traffic_size(), 1);
    EXPECT_GT(t.traffic(0).segments_size(), 0);

    // From one place to another by id.
    const CityPlace* a = sample().places.byName("人民公园").at(0);
    const CityPlace* b = sample().places.byName("滨江站").at(0);
    const pb::PathResult byUid = route(s, routeTarget("uid:" + a->uid, "uid:" + b->uid));
    EXPECT_EQ(byUid.status(), 1);

    pb::MatchedLinks links;
    ASSERT_TRUE(ne::ParseReply(links, s.answer("/naviservice/link/topology/pb?nodeid=10,11&"
                                               "distance=400&isout=true")));
    EXPECT_EQ(links.status(), 1);
    EXPECT_GT(links.links_size(), 4);
}

// The jam level the city gives the street a route link drives, at a time of day.
int jamOf(const pb::RouteLink& link, double secondsOfDay) {
    const auto& edges = sample().net.edges();
    for (size_t e = 0; e < edges.size(); ++e)
        if (edges[e].from == link.from_node_id() && edges[e].to == link.to_node_id())
            return sample().net.jam(int(e), secondsOfDay).level;
    ADD_FAILURE() << "no street from " << link.from_node_id() << " to " << link.to_node_id();
    return 0;
}

// The client lines a route's traffic up with the route's links one to one, and takes it as its
// route's only under the route's id: the alternatives' and the traffic reply's alike.
TEST(CityRouteServiceTest, TrafficIsOneSegmentPerLinkUnderTheIdTheRouteGoesBy) {
    CityRouteService s(sample().net, sample().places);
    const pb::PathResult r = route(
        s, routeTarget("xyr:" + at(400, 4600) + ",0", "latlon:" + at(6000, 4700), 4, "", kEvening));
    ASSERT_EQ(r.status(), 1);
    ASSERT_EQ(r.paths_size(), 3);
    ASSERT_EQ(r.candidate_paths_size(), 2);
    const double evening = CitySecondsOfDay(kEvening);
    std::set<int> levels;
    const auto lineUp = [&](const pb::TrafficInfo& t, const pb::Path& path, const std::string& id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(t.route_id(), id);
        const pb::Route& legs = path.routes(0);
        ASSERT_EQ(t.segments_size(), legs.links_size());
        int metres = 0;
        for (int k = 0; k < t.segments_size(); ++k) {
            const pb::TrafficSegment& seg = t.segments(k);
            const pb::RouteLink& link = legs.links(k);
            EXPECT_EQ(seg.link_id(), k);
            EXPECT_EQ(seg.start_idx(), link.pnt_idx()) << k;
            EXPECT_EQ(seg.jam_level(), jamOf(link, evening)) << k;
            // Metres at km/h take as long as the link's own travel time.
            ASSERT_GT(seg.speed(), 0) << k;
            const double seconds = link.travel_time() / 1000.0;
            EXPECT_NEAR(seg.length() * 3.6 / seg.speed(), seconds, 0.1 * seconds + 0.5) << k;
            metres += seg.length();
            levels.insert(seg.jam_level());
        }
        EXPECT_EQ(metres, path.distance());
    };
    lineUp(r.paths(0).traffic(), r.paths(0), r.route_id());
    for (int i = 1; i < 3; ++i)
        lineUp(r.paths(i).traffic(), r.paths(i), r.candidate_paths(i - 1).id());
    EXPECT_GT(levels.size(), 1u) << "the evening's jams vary along the ways";

    pb::TrafficResult t;
    ASSERT_TRUE(ne::ParseReply(t, s.answer("/naviservice/traffic/detail/pb?routeids=" +
                                           r.route_id() + "," + r.candidate_paths(0).id() + "&ts=" +
                                           std::to_string(r.paths(0).traffic().timestamp()))));
    ASSERT_EQ(t.status(), 1);
    ASSERT_EQ(t.traffic_size(), 2);
    lineUp(t.traffic(0), r.paths(0), r.route_id());
    lineUp(t.traffic(1), r.paths(1), r.candidate_paths(0).id());

    // So the route model takes the route's traffic, from the route reply and from the traffic
    // reply, as its route's, link by link.
    ne::Model model;
    std::stringstream planned(r.SerializeAsString());
    ne::DownloadInfo info;
    ASSERT_EQ(model.ParseRouteDataPB(planned, 0, info, false), 0);
    EXPECT_EQ(model.LinkTraffic().size(), size_t(r.paths(0).routes(0).links_size()));
    std::stringstream traffic(t.SerializeAsString());
    std::vector<ne::_Traffic_info_t> records;
    ASSERT_EQ(model.ParseTrafficDetailData(traffic, records, info), 0);
    EXPECT_TRUE(model.TrafficDataValid());
    EXPECT_EQ(model.LinkTraffic().size(), size_t(r.paths(0).routes(0).links_size()));
}

std::vector<int> jamLevels(const pb::TrafficInfo& t) {
    std::vector<int> out;
    for (const auto& seg : t.segments()) out.push_back(seg.jam_level());
    return out;
}

// The client keeps a traffic time stamp as milliseconds since 1970 and sends it back as the `ts`
// of its next refresh: every refresh of a drive answers the hour the route was planned at.
TEST(CityRouteServiceTest, TrafficStampIsMillisecondsAndRefreshesByItKeepTheirHour) {
    CityRouteService s(sample().net, sample().places);
    const pb::PathResult r = route(
        s, routeTarget("xyr:" + at(400, 4600) + ",0", "latlon:" + at(6000, 4700), 4, "", kEvening));
    ASSERT_EQ(r.status(), 1);
    for (const pb::Path& p : r.paths()) EXPECT_EQ(p.traffic().timestamp(), kEvening * 1000LL);
    const std::vector<int> evening = jamLevels(r.paths(0).traffic());
    // The night's jams on the same links differ, so an answer of another hour shows.
    std::vector<int> night;
    for (const auto& link : r.paths(0).routes(0).links())
        night.push_back(jamOf(link, CitySecondsOfDay(kNight)));
    ASSERT_NE(night, evening);

    const auto refresh = [&](const std::string& ts) {
        pb::TrafficResult t;
        EXPECT_TRUE(ne::ParseReply(
            t, s.answer("/naviservice/traffic/detail/pb?routeids=" + r.route_id() + "&ts=" + ts)));
        EXPECT_EQ(t.status(), 1);
        return t.traffic_size() == 1 ? t.traffic(0) : pb::TrafficInfo();
    };
    std::string ts = std::to_string(r.paths(0).traffic().timestamp());
    for (int i = 0; i < 3; ++i) {
        const pb::TrafficInfo t = refresh(ts);
        EXPECT_EQ(t.timestamp(), kEvening * 1000LL) << i;
        EXPECT_EQ(jamLevels(t), evening) << i;
        ts = std::to_string(t.timestamp());
    }

    // A stamp no client holds means now, on the process's clock.
    ns::ManualClock::install(double(kNight));
    for (const std::string bad :
         {"", "0", "-5", "12x", "1e12", "253402300800000", "99999999999999999999999"}) {
        const pb::TrafficInfo t = refresh(bad);
        EXPECT_EQ(t.timestamp(), kNight * 1000LL) << bad;
        EXPECT_EQ(jamLevels(t), night) << bad;
    }
    ns::ManualClock::uninstall();
}

TEST(CityRouteServiceTest, BadRequestsGetTheDocumentedStatus) {
    CityRouteService s(sample().net, sample().places);
    const std::string inside = "latlon:" + at(3000, 3000);
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {routeTarget("xyr:" + at(-3000, -3000) + ",0", inside), pb::STATUS_START_NOT_FOUND},
        {routeTarget("xyr:" + at(3000, 3000) + ",0", "latlon:" + at(9000, 3000)),
         pb::STATUS_END_NOT_FOUND},
        {routeTarget("xyr:nan,300000,0", inside), pb::STATUS_START_NOT_FOUND},
        {routeTarget("xyr:" + at(3000, 3000) + ",0", "latlon:inf,1"), pb::STATUS_END_NOT_FOUND},
        {routeTarget("xyr:" + at(3000, 3000) + ",0", inside), pb::STATUS_NO_ROUTE},
        {routeTarget("uid:no-such-place", inside), pb::STATUS_START_NOT_FOUND},
        {routeTarget("xyr:1,2,0", "nonsense"), pb::STATUS_START_NOT_FOUND},
        {"/naviservice/route/pb?start=xyr:" + at(1, 1), pb::STATUS_CODE_400},
        {"/naviservice/route/pb", pb::STATUS_CODE_400},
        {"/naviservice/route/pb?&&==&start", pb::STATUS_CODE_400},
        {"/naviservice/favorites/navi/pb?routeid=unknown", pb::STATUS_ROUTE_NOT_MATCHED},
        {"/naviservice/routerestore/web/pb?sharedid=", pb::STATUS_ROUTE_NOT_MATCHED},
        {"/naviservice/nothing/here", pb::STATUS_CODE_400},
    };
    for (const auto& c : cases) {
        pb::PathResult r;
        ASSERT_TRUE(ne::ParseReply(r, s.answer(c.target))) << c.target;
        EXPECT_EQ(r.status(), c.status) << c.target;
    }
    pb::TrafficResult t;
    ASSERT_TRUE(ne::ParseReply(t, s.answer("/naviservice/traffic/detail/pb?routeids=nope")));
    EXPECT_EQ(t.status(), pb::STATUS_ROUTE_NOT_MATCHED);
    pb::StatusResponse sub;
    ASSERT_TRUE(ne::ParseReply(sub, s.answer("/naviservice/favorites/subscribe?routeid=nope")));
    EXPECT_EQ(sub.status(), pb::STATUS_ROUTE_NOT_MATCHED);
    EXPECT_NE(s.answer("/naviservice/route/json?start=xyr:1,1,0&end=latlon:2,2").find("EXCEPTION"),
              std::string::npos);
}

}  // namespace
}  // namespace tools

// The route model against the fake route service: route replies in both formats, summaries,
// the template cache, failures that must leave the route alone, rerouting and the alternative.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/MD5.h"
#include "naviengine/src/NaviConsole.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/pb/route.pb.h"
#include "tests/fixtures/FifoRelease.h"
#include "tests/naviengine/TestFolder.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"

namespace {

using namespace norvi::map::naviengine;
namespace rf = routefixtures;
namespace pb = com::norvi::proto;
namespace fs = std::filesystem;

class ModelRouteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = navitest::FreshTestFolder("model-route");
        DataFetcher::setUrlService(service_.baseUrl());
        DataFetcher::SetDataType(DATA_TYPE_PB);
        DataFetcher::SetCurlCancelFlag(false);
        DataFetcher::failurePauseMs = 0;
        model_ = std::make_unique<Model>(dir_.string());
    }
    void TearDown() override {
        model_.reset();
        fs::remove_all(dir_);
        DataFetcher::SetDataType(DATA_TYPE_PB);
    }

    int Plan(int pathIndex) {
        return model_->DoRoute(_Point_t{1, 2}, 0, _Point_t{3, 4}, 0, 0, {}, true, &mutex_, 0,
                               pathIndex, false);
    }
    void ServeRoute(const std::string& body, int status = 200) {
        service_.setReply("route/", body, status);
    }

    rf::FakeRouteService service_;
    fs::path dir_;
    std::unique_ptr<Model> model_;
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
};

// Without the fake service: these tests send no request.
class ModelLocalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = navitest::FreshTestFolder("model-local");
        model_ = std::make_unique<Model>(dir_.string());
    }
    void TearDown() override {
        model_.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<Model> model_;
};

TEST_F(ModelRouteTest, ThreePathReplyTakesTheChosenPathWithSummariesTollsAndTemplates) {
    ServeRoute(rf::Bytes(rf::MakeModelPathResult()));
    int calls = 0;
    model_->routeInfoCallback = [](void* ctx, void* reply) {
        ++*static_cast<int*>(ctx);
        EXPECT_NE(reply, nullptr);
        return 0;
    };
    model_->callbackContext = &calls;
    ASSERT_EQ(Plan(1), 0);
    EXPECT_EQ(calls, 1);

    ASSERT_EQ(model_->vecRouteServiceInfo.size(), 3u);
    const _RouteService_info_t& s = model_->vecRouteServiceInfo[1];
    EXPECT_EQ(s.tactic, 1);
    EXPECT_EQ(s.routeId, "route-fixture");
    EXPECT_EQ(s.logId, "LOG-FIXTURE-1");
    ASSERT_EQ(s.viaPoints.size(), 1u);
    const _Step_t& toll = s.steps.back();
    EXPECT_EQ(toll.desc, "走[收费站]高速");
    ASSERT_EQ(toll.tags.size(), 1u);
    EXPECT_EQ(toll.tags[0].caption, "收费站");
    EXPECT_EQ(toll.tags[0].type, 1);
    EXPECT_DOUBLE_EQ(toll.tags[0].x, 100);
    EXPECT_DOUBLE_EQ(toll.tags[0].y, 200);
    EXPECT_FLOAT_EQ(toll.tags[0].price, 5.5f);
    EXPECT_EQ(toll.tags[0].chargeCount, 1);

    // The current route is the second path, walkable link by link.
    EXPECT_EQ(model_->tactic, 1);
    EXPECT_EQ(model_->picVersion, "3");
    EXPECT_FALSE(model_->routeLinks.empty());
    for (size_t i = 0; i < model_->routeLinks.size(); ++i) {
        RouteLink l;
        int at = -1;
        ASSERT_EQ(model_->FindLinkInRoute(model_->routeLinks[i].key, l, at), 1);
        EXPECT_LT(l.firstPoint, l.lastPoint);
        EXPECT_EQ(at, static_cast<int>(i)) << "keys of this route are distinct";
    }
    EXPECT_EQ(model_->routeLinks.back().lastPoint,
              static_cast<int>(model_->routePoints.size()) - 1);
    EXPECT_EQ(model_->naviPoints.back().roadName, "终点");
    // Every camera of the reply, each with its type: none is next to another.
    ASSERT_EQ(model_->cameras.size(), 12u);
    const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(model_->cameras[i].kind, kinds[i]);
    ASSERT_EQ(model_->vecWayPoints.size(), 3u);
    EXPECT_EQ(model_->vecWayPoints[1].pointIdx, rf::ModelViaIndex());
    EXPECT_TRUE(model_->extraLink);
    EXPECT_EQ(model_->extraNaviLink.iDir, 0);  // link direction 2
    EXPECT_EQ(model_->extraNaviLink.iPntNum, 2);
    EXPECT_EQ(model_->startLinkReversed, 0);

    // The prompts are assembled from templates and constants.
    ASSERT_EQ(model_->naviPoints[0].name, "起点");
    const NaviPoint& turn = model_->naviPoints[1];
    ASSERT_EQ(turn.generators.size(), 2u);
    EXPECT_EQ(turn.generators[0].text, "前方*d右转");
    EXPECT_EQ(turn.generators[0].trigerDist, 500);
    EXPECT_EQ(turn.generators[0].minDist, 200);
    EXPECT_EQ(turn.generators[0].maxDist, INT_MAX) << "the reply gives no far edge";
    EXPECT_EQ(turn.generators[1].text, "前方*d进入道路2");

    std::string expected = "type:0,templateVersion:7\r\n";
    const char* texts[] = {"前方*d", "*a", "进入*a", "到达目的地"};
    for (int i = 0; i < 4; ++i) {
        expected += "type:1,id:" + std::to_string(i + 1) + ",template:" + texts[i] + "\r\n";
    }
    expected += std::string("type:1,id:100,template:") + rf::kCameraLimitTemplate + "\r\n";
    expected += std::string("type:1,id:101,template:") + rf::kCameraTemplate + "\r\n";
    expected += "type:2,id:1,template:左转\r\ntype:2,id:2,template:右转\r\n";
    EXPECT_EQ(navitest::ReadWholeFile(dir_ / "localTemplate.cache"), expected);
    EXPECT_EQ(model_->templateVersion, "7");

    ASSERT_EQ(Plan(0), 0);
    EXPECT_NE(service_.lastTarget().find("&tv=7"), std::string::npos) << service_.lastTarget();
}

TEST_F(ModelRouteTest, FailedRequestsLeaveTheRouteSummariesAlternativeAndTraffic) {
    ServeRoute(rf::Bytes(rf::MakeModelPathResult()));
    ASSERT_EQ(Plan(0), 0);
    model_->hasOpt = true;
    model_->optPoints = {{1, 1}};
    model_->detailTraffic = model_->vecRouteServiceInfo[0].traffic;
    const auto points = model_->routePoints;
    const auto summaries = model_->vecRouteServiceInfo.size();
    const auto segments =
        model_->summaryTraffic.segments.size() + model_->detailTraffic.segments.size();
    ASSERT_GT(segments, 0u);

    com::norvi::proto::PathResult noRoute;
    noRoute.set_status(303);
    com::norvi::proto::PathResult brokenLink = rf::MakeModelPathResult();
    brokenLink.mutable_paths(0)->mutable_routes(0)->mutable_links(1)->set_pnt_idx(0);
    struct Case {
        const char* name;
        std::string body;
        int http;
        int pathIndex;
        int expected;
    } cases[] = {
        {"http 303", "moved", 303, 0, 303},
        {"not a reply", "\xff\xff\xff garbage", 200, 0, kNaviBadReply},
        {"status 303", rf::Bytes(noRoute), 200, 0, 303},
        {"path index outside the reply", rf::Bytes(rf::MakeModelPathResult()), 200, 3,
         kNaviBadReply},
        {"negative path index", rf::Bytes(rf::MakeModelPathResult()), 200, -1, kNaviBadReply},
        {"link of no length", rf::Bytes(brokenLink), 200, 0, kNaviBadReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServeRoute(c.body, c.http);
        EXPECT_EQ(Plan(c.pathIndex), c.expected);
        EXPECT_EQ(model_->vecRouteServiceInfo.size(), summaries);
        EXPECT_EQ(model_->routePoints.size(), points.size());
        EXPECT_TRUE(model_->hasOpt);
        EXPECT_EQ(model_->summaryTraffic.segments.size() + model_->detailTraffic.segments.size(),
                  segments);
        if (c.pathIndex != 0) continue;  // a reroute takes the first path, which is sound
        // A failed reroute keeps them too.
        EXPECT_NE(model_->DoReRoute(_Point_t{10, 10}, &mutex_, -1), 0);
        EXPECT_TRUE(model_->hasOpt);
        EXPECT_EQ(model_->vecRouteServiceInfo.size(), summaries);
        EXPECT_TRUE(model_->promptPrefix.empty());
    }
}

TEST_F(ModelRouteTest, RerouteKeepsTheFirstSummaryChimesAndDropsTheAlternative) {
    const rf::DemoTrip trip = rf::MakeDemoTrip();
    ServeRoute(rf::Bytes(trip.trip));
    ASSERT_EQ(Plan(0), 0);
    ASSERT_EQ(model_->vecRouteServiceInfo.size(), 1u);
    model_->hasOpt = true;

    ServeRoute(rf::Bytes(trip.reroute));
    ASSERT_EQ(
        model_->DoReRoute(_Point_t{double(trip.wrongTurn.first), double(trip.wrongTurn.second)},
                          &mutex_, 90.0),
        0);
    EXPECT_EQ(model_->promptPrefix, "叮~");
    EXPECT_FALSE(model_->hasOpt);
    ASSERT_EQ(model_->vecRouteServiceInfo.size(), 2u);
    EXPECT_EQ(model_->vecRouteServiceInfo[0].routeId, "demo-trip");
    EXPECT_EQ(model_->vecRouteServiceInfo[1].routeId, "demo-trip-reroute");
    _RouteService_info_t first, last;
    ASSERT_EQ(model_->GetRouteServiceInfo(first), 0);
    ASSERT_EQ(model_->GetReRouteServiceInfo(last), 0);
    EXPECT_EQ(first.logId, "LOG-DEMO-TRIP");
    EXPECT_EQ(last.logId, "LOG-DEMO-REROUTE");
    std::string logId;
    model_->getRouteLogID(logId);
    EXPECT_EQ(logId, "LOG-DEMO-REROUTE");
    // Rerouting asks for the first summary's destination, not the wrong turn's.
    EXPECT_NE(service_.lastTarget().find("deviation=true"), std::string::npos);
    EXPECT_EQ(model_->routePoints.front().x, trip.wrongTurn.first);
    std::string url;
    model_->GetRouteRequestUrl(url);
    EXPECT_EQ(url.find("deviation=true"), std::string::npos) << "the initial request's URL is kept";
}

TEST_F(ModelRouteTest, AForkThatIsNoPairOfWholeIntsIsReadOnlyAsFarAsItIs) {
    struct Case {
        const char* fork;
        int count, index;
    };
    const Case cases[] = {
        {"3,1", 3, 1},          {"3", 3, 0},  // the count alone
        {"4294967299,1", 0, 0},               // wraps to 3 as an int
        {"3x,1", 0, 0},                       // trailing junk
        {"-3,1", 0, 0},                       // negative
        {",1", 0, 0},                         // empty
        {"3,4294967297", 3, 0}, {"3,1x", 3, 0},
    };
    for (const Case& c : cases) {
        pb::PathResult r = rf::MakeModelPathResult();
        for (auto& path : *r.mutable_paths())
            for (auto& np : *path.mutable_navi_points()) np.set_fork_road(c.fork);
        ServeRoute(rf::Bytes(r));
        ASSERT_EQ(Plan(0), 0) << c.fork;
        int forks = 0;
        for (const NaviPoint& p : model_->naviPoints) {
            if (p.forkCount == 0 && p.forkIndex == 0) continue;
            ++forks;
            EXPECT_EQ(std::make_pair(p.forkCount, p.forkIndex), std::make_pair(c.count, c.index))
                << c.fork;
        }
        EXPECT_EQ(forks > 0, c.count != 0) << c.fork;
    }
}

TEST_F(ModelRouteTest, AJsonReplyNestedPastTheReadersLimitIsABadReply) {
    DataFetcher::SetDataType(DATA_TYPE_JSON);
    ServeRoute(std::string(1100, '['));
    EXPECT_EQ(Plan(0), kNaviBadReply);
}

// jsoncpp throws when a member of a text, list or number is asked for: a reply whose parts
// have another shape is a bad reply, the route held kept.
TEST_F(ModelRouteTest, AJsonReplyWithPartsOfAnotherShapeIsABadReply) {
    DataFetcher::SetDataType(DATA_TYPE_JSON);
    for (const char* reply :
         {R"({"status":[1],"routeResult":["x"]})", R"({"routeResult":[{"response":"x"}]})",
          R"({"routeResult":[{"response":[1]}]})", R"({"routeResult":[{"response":5}]})",
          R"({"routeResult":[{"response":{"Routes":"x"}}]})",
          R"({"routeResult":[{"response":{"Routes":{"Route":[5,"x",{"Segments":[1],)"
          R"("Links":{"Link":[7]}}]},"Cameras":"x","Waypoints":{"Waypoint":[5]}}}]})"}) {
        SCOPED_TRACE(reply);
        ServeRoute(reply);
        EXPECT_EQ(Plan(0), kNaviBadReply);
        EXPECT_TRUE(model_->routePoints.empty());
    }
}

TEST_F(ModelRouteTest, RerouteSendsTheViaPointsNotYetPassed) {
    ServeRoute(rf::Bytes(rf::MakeModelPathResult()));
    ASSERT_EQ(Plan(0), 0);
    ServeRoute(rf::Bytes(rf::MakeModelPathResult()));
    ASSERT_EQ(model_->DoReRoute(_Point_t{1, 1}, &mutex_, -1), 0);
    EXPECT_NE(service_.lastTarget().find("viapoints="), std::string::npos)
        << "the via point is still ahead";
}

TEST_F(ModelRouteTest, JsonReplyReplacesTheRouteAndKeepsEachLegsLastLink) {
    DataFetcher::SetDataType(DATA_TYPE_JSON);
    ServeRoute(rf::MakeJsonRouteReply(3), 200);
    ASSERT_EQ(Plan(2), 0);
    const size_t points = model_->routePoints.size();
    const size_t links = model_->routeLinks.size();
    const std::vector<rf::Coord> shape = rf::PathShape(2, 3000);
    ASSERT_EQ(points, shape.size());
    EXPECT_EQ(model_->routePoints.back().y, shape.back().second) << "the third alternative";
    EXPECT_EQ(links, (shape.size() - 2) / 6 + 1);
    EXPECT_EQ(model_->routeLinks.back().lastPoint, static_cast<int>(points) - 1);
    EXPECT_EQ(model_->routeLinkIndex.size(), links);
    ASSERT_GE(model_->naviPoints.size(), 5u);  // start, three points, end
    const NaviPoint& second = model_->naviPoints[2];
    EXPECT_EQ(second.type, -1);
    EXPECT_TRUE(second.name.empty());
    EXPECT_EQ(second.forkCount, 3);
    EXPECT_EQ(second.forkIndex, 1);
    const NaviPoint& lastReply = model_->naviPoints[model_->naviPoints.size() - 2];
    EXPECT_EQ(lastReply.distanceToNext, lastReply.distanceToTail);
    EXPECT_EQ(model_->naviPoints.back().idx, static_cast<int>(points) - 1);

    ASSERT_EQ(Plan(2), 0);
    EXPECT_EQ(model_->routePoints.size(), points) << "a second reply replaces, not appends";
    EXPECT_EQ(model_->routeLinks.size(), links);

    ServeRoute("{\"status\":\"EXCEPTION\"}");
    EXPECT_EQ(Plan(0), kNaviBadReply);
    EXPECT_EQ(model_->routePoints.size(), points);
}

TEST_F(ModelRouteTest, SwitchRouteTakesTheAlternativeOrKeepsTheRouteWithoutOne) {
    ServeRoute(rf::Bytes(rf::MakeModelPathResult()));
    ASSERT_EQ(Plan(0), 0);
    const size_t points = model_->routePoints.size();
    ASSERT_EQ(model_->switchRoute(), 0);
    EXPECT_EQ(model_->routePoints.size(), points) << "nothing to switch to";
    EXPECT_EQ(model_->vecRouteServiceInfo.size(), 3u);

    service_.setReply("traffic/", rf::Bytes(rf::MakeTrafficResult(true)));
    int offers = 0;
    model_->trafficSwitchCallback = [](void* ctx, int* offered) {
        *static_cast<int*>(ctx) += *offered;
        return 0;
    };
    model_->callbackContext = &offers;
    std::vector<_Traffic_info_t> traffic;
    ASSERT_EQ(model_->DoRoute("route-fixture", _Point_t{1, 1}, 100, traffic, 0, "1"), 0);
    EXPECT_EQ(traffic.size(), 2u);
    EXPECT_TRUE(model_->hasOpt);
    EXPECT_EQ(offers, 1);
    EXPECT_EQ(model_->optLogId, "LOG-TRAFFIC-1");
    EXPECT_FALSE(model_->forkNaviPoint.generators.empty());
    EXPECT_EQ(model_->trigDist, model_->forkNaviPoint.generators[0].trigerDist);
    const double altDistance = model_->optRouteInfo.routeDistance;

    // A second offer reuses the alternative's summary without adding up.
    ASSERT_EQ(model_->DoRoute("route-fixture", _Point_t{1, 1}, 100, traffic, 0, "1"), 0);
    EXPECT_DOUBLE_EQ(model_->optRouteInfo.routeDistance, altDistance);

    ASSERT_EQ(model_->switchRoute(), 0);
    EXPECT_FALSE(model_->hasOpt);
    ASSERT_EQ(model_->vecRouteServiceInfo.size(), 2u);
    EXPECT_EQ(model_->vecRouteServiceInfo[1].routeId, "route-fixture-alt");
    EXPECT_EQ(model_->vecRouteServiceInfo[1].optTimeSaved, 240);
    EXPECT_EQ(model_->routeLinkIndex.size(), model_->routeLinks.size());
    EXPECT_TRUE(model_->routeChanged);

    // An offer that comes after the vehicle passed the fork is dropped.
    model_->curLinkIndex = 1000;
    ASSERT_EQ(model_->DoRoute("x", _Point_t{1, 1}, 1, 100, "ref", traffic, 0, "1"), 0);
    EXPECT_FALSE(model_->hasOpt);
}

// The fork is a point of the route's shape and the vehicle stands on one of its links: an offer
// is taken only when the fork lies beyond the end of that link.
TEST_F(ModelRouteTest, JamAvoidanceOfferNeedsTheForkAheadOfTheVehiclesLink) {
    ServeRoute(rf::Bytes(rf::MakeModelPathResult()));
    ASSERT_EQ(Plan(0), 0);
    ASSERT_GE(model_->routeLinks.size(), 3u);
    const RouteLink on = model_->routeLinks[1];
    ASSERT_GT(on.firstPoint, 1);
    const int farAhead = model_->routeLinks.back().lastPoint;
    const struct {
        int link, fork;
        bool offered;
    } cases[] = {
        {1, on.lastPoint, false},   // at the end of the vehicle's link: too late
        {1, on.firstPoint, false},  // behind the vehicle
        {1, on.lastPoint + 1, true}, {1, farAhead, true},
        {-1, on.firstPoint, true},  // off the route: the offer stands
        {1000, farAhead, false},    // past the route's last link
    };
    for (const auto& c : cases) {
        pb::TrafficResult reply = rf::MakeTrafficResult(true);
        reply.mutable_fork_point()->set_idx(c.fork);
        reply.mutable_fork_point()->set_fork_idx(c.fork);
        service_.setReply("traffic/", rf::Bytes(reply));
        model_->curLinkIndex = c.link;
        std::vector<_Traffic_info_t> traffic;
        ASSERT_EQ(model_->DoRoute("x", _Point_t{1, 1}, 1, 100, "ref", traffic, 0, "1"), 0);
        EXPECT_EQ(model_->hasOpt, c.offered) << "link " << c.link << ", fork " << c.fork;
    }
}

// The cache holds one text a line: a text with a line break in it cannot be kept there, and a
// set cut at the break (or with a forged line after it) must not come back at the next start.
TEST_F(ModelLocalTest, TemplateTextWithALineBreakIsNotCachedCut) {
    Model first(dir_.string());
    com::norvi::proto::GuidanceTemplate good;
    good.set_version(6);
    auto* kept = good.add_templates();
    kept->set_id(100);
    kept->set_text("前方右转");
    first.ReplaceTemplates(good);

    const std::string broken[] = {"前方\r\n右转", "前方\ntype:1,id:101,template:伪造",
                                  "前方\r右转"};
    for (const std::string& text : broken) {
        com::norvi::proto::GuidanceTemplate set;
        set.set_version(7);
        auto* t = set.add_templates();
        t->set_id(100);
        t->set_text(text);
        auto* c = set.add_constants();
        c->set_id(5);
        c->set_text("左转");
        Model model(dir_.string());
        model.ReplaceTemplates(set);
        EXPECT_EQ(model.serverTemplates[100], text) << "kept whole in memory";

        Model reloaded(dir_.string());
        EXPECT_EQ(reloaded.templateVersion, "-1") << "the next request asks for the whole set";
        EXPECT_TRUE(reloaded.serverTemplates.empty());
        EXPECT_TRUE(reloaded.constants.empty());
    }
}

// A folder or a FIFO in the template cache's place is never waited on: a start names it in the
// host's log and asks for the whole set again.
TEST_F(ModelLocalTest, ATemplateCacheThatIsNoFileIsNamedNotWaitedOn) {
    static std::vector<std::string> warnings;
    SetNaviConsoleWriter([](NaviConsoleLevel level, const std::string& line) {
        if (level == NaviConsoleLevel::kWarning) warnings.push_back(line);
    });
    const std::string cache = (dir_ / "localTemplate.cache").string();
    for (const char* kind : {"a folder", "a FIFO"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(cache);
        if (kind == std::string("a folder")) fs::create_directories(cache);
        if (kind == std::string("a FIFO")) {
            ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0);
        }
        warnings.clear();
        fixtures::FifoRelease release(cache);
        Model model(dir_.string());
        EXPECT_FALSE(release.fired()) << "waited on the FIFO";
        EXPECT_EQ(model.templateVersion, "-1");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("guidance templates not read: " + cache, 0), 0u) << warnings[0];
    }
    SetNaviConsoleWriter(nullptr);
}

TEST_F(ModelLocalTest, TemplateCacheKeepsTextsWholeAndReloads) {
    com::norvi::proto::GuidanceTemplate set;
    set.set_version(7);
    const std::string longText(300, 'x');
    const std::pair<int, std::string> templates[] = {
        {100, "前方 *d 有摄像头"}, {101, longText}, {100, "second text of 100"}};
    for (const auto& [id, text] : templates) {
        auto* t = set.add_templates();
        t->set_id(id);
        t->set_text(text);
    }
    auto* c = set.add_constants();
    c->set_id(5);
    c->set_text("左转");
    model_->ReplaceTemplates(set);
    EXPECT_EQ(model_->serverTemplates[100], "前方 *d 有摄像头")
        << "the first text of a number wins";
    EXPECT_EQ(DataFetcher::GetTemplateVersion(), "7");

    Model reloaded(dir_.string());
    EXPECT_EQ(reloaded.templateVersion, "7");
    EXPECT_EQ(reloaded.serverTemplates.size(), 2u);
    EXPECT_EQ(reloaded.serverTemplates[100], "前方 *d 有摄像头");
    EXPECT_EQ(reloaded.serverTemplates[101], longText);
    EXPECT_EQ(reloaded.constants[5], "左转");
    for (const auto& entry : fs::directory_iterator(dir_)) {
        EXPECT_EQ(entry.path().filename(), "localTemplate.cache") << "no scratch file is left";
    }

    // A damaged cache: lines whose numbers are out of range or not whole are skipped, the rest
    // still read.
    {
        std::ofstream out(dir_ / "localTemplate.cache", std::ios::binary | std::ios::trunc);
        out << "type:0,templateVersion:8\r\n"
            << "type:1,id:99999999999,template:wrapped\r\n"
            << "type:1,id:12x,template:junk\r\n"
            << "type:4294967297,id:3,template:wrapped type\r\n"
            << "type:1,id:,template:empty\r\n"
            << "type:1,id:-4,template:kept, with a comma\r\n";
    }
    Model damaged(dir_.string());
    EXPECT_EQ(damaged.templateVersion, "8");
    EXPECT_EQ(damaged.serverTemplates, (std::map<int, std::string>{{-4, "kept, with a comma"}}));
    EXPECT_TRUE(damaged.constants.empty());

    fs::remove(dir_ / "localTemplate.cache");
    Model none(dir_.string());
    EXPECT_EQ(none.templateVersion, "-1");
    EXPECT_TRUE(none.serverTemplates.empty());
}

TEST(ModelSummaryTest, TimeTextsAndTags) {
    const std::pair<int, const char*> times[] = {
        {0, "1分钟"}, {3599, "1小时"}, {3600, "1小时1分钟"}, {86399, "1天"}, {90000, "1天1小时"}};
    for (const auto& [t, text] : times) EXPECT_EQ(RouteTimeText(t), text) << t;

    struct TagCase {
        const char* in;
        const char* out;
        std::vector<std::pair<std::string, int>> tags;
    } cases[] = {
        {"A[x]B[y,2]C", "A[x]B[y]C", {{"x", 0}, {"y", 2}}},
        {"a[", "a[", {}},
        {"]a[", "]a[", {}},
        {"[a,1,5]", "[a]", {{"a", 1}}},
    };
    for (const TagCase& c : cases) {
        _Step_t step;
        step.desc = c.in;
        ProcessTags(step);
        EXPECT_EQ(step.desc, c.out);
        ASSERT_EQ(step.tags.size(), c.tags.size()) << c.in;
        for (size_t i = 0; i < c.tags.size(); ++i) {
            EXPECT_EQ(step.tags[i].caption, c.tags[i].first);
            EXPECT_EQ(step.tags[i].type, c.tags[i].second);
        }
    }
    _Step_t three;
    three.desc = "[a,1,5]";
    ProcessTags(three);
    EXPECT_DOUBLE_EQ(three.tags[0].x, 5);
    EXPECT_DOUBLE_EQ(three.tags[0].y, 0);
}

TEST_F(ModelRouteTest, FavouriteSubscriptionHonoursRemoveAndTheRequestsTraffic) {
    service_.setReply("favorites/", rf::Bytes(com::norvi::proto::StatusResponse()));
    model_->traffic = false;
    model_->SaveFavoriteRoute("r1", true, false);
    EXPECT_NE(service_.lastTarget().find("subscribe?routeid=r1"), std::string::npos);
    EXPECT_EQ(service_.lastTarget().find("unsubscribe"), std::string::npos);
    model_->SaveFavoriteRoute("r1", true, true);
    EXPECT_NE(service_.lastTarget().find("unsubscribe?routeid=r1"), std::string::npos);
}

TEST(ModelLifecycleTest, TemporaryNamesDifferWithinOneSecond) {
    Model a, b;
    EXPECT_NE(a.errorStreamFile, b.errorStreamFile);
    EXPECT_EQ(a.errorStreamFile.rfind("errorRouteStream_", 0), 0u);
}

}  // namespace

namespace {

// Each reply camera as {shape point, type}; a camera on the point next to the reply's previous
// one is that camera again, yet every camera is looked at.
struct CameraCase {
    std::vector<std::pair<int, int>> given;
    std::vector<std::pair<int, int>> kept;
};

std::vector<std::pair<int, int>> CamerasOf(const std::vector<std::pair<int, int>>& given) {
    com::norvi::proto::PathResult reply = rf::MakeModelPathResult();
    auto* path = reply.mutable_paths(0);
    path->clear_cameras();
    for (const auto& [idx, type] : given) {
        auto* c = path->add_cameras();
        c->set_idx(idx);
        c->set_type(static_cast<com::norvi::proto::CameraType>(type));
    }
    Model model;
    std::stringstream stream(rf::Bytes(reply));
    DownloadInfo info;
    EXPECT_EQ(model.ParseRouteDataPB(stream, 0, info, false), 0);
    std::vector<std::pair<int, int>> kept;
    for (const Camera& c : model.cameras) {
        EXPECT_EQ(c.announced, 0);
        kept.emplace_back(c.pointIndex, c.kind);
    }
    return kept;
}

TEST(ModelReplyTest, ACameraNextToTheReplysPreviousOneIsDroppedAndEveryCameraIsLookedAt) {
    const CameraCase cases[] = {
        {{{10, 1}, {11, 20}, {50, 11}}, {{10, 1}, {50, 11}}},
        {{{10, 2}, {12, 5}, {13, 20}}, {{10, 2}, {12, 5}}},
        {{{67, 1}, {68, 1}, {69, 1}}, {{67, 1}}},
        {{{10, 3}, {10, 3}, {30, 20}, {32, 11}}, {{10, 3}, {30, 20}, {32, 11}}},
    };
    for (const CameraCase& c : cases) EXPECT_EQ(CamerasOf(c.given), c.kept);
}

TEST(ModelReplyTest, TheReplysLogIdAndDigestAreKeptForTheTransferLog) {
    com::norvi::proto::PathResult reply = rf::MakeModelPathResult();
    Model model;
    std::stringstream stream(rf::Bytes(reply));
    DownloadInfo info;
    ASSERT_EQ(model.ParseRouteDataPB(stream, 0, info, false), 0);
    EXPECT_EQ(info.logID, "LOG-FIXTURE-1");
    // The reply's digest is made for the transfer log, and only while that log is written.
    EXPECT_EQ(info.md5, "");
    const std::filesystem::path logs = navitest::FreshTestFolder("route-md5", '_');
    Logger::Init(logs.string() + "/", "dev-1");
    ASSERT_EQ(Logger::StartLog(), 0);
    std::stringstream again(rf::Bytes(reply));
    DownloadInfo logged;
    ASSERT_EQ(model.ParseRouteDataPB(again, 0, logged, false), 0);
    MD5 md5;
    const std::string bytes = rf::Bytes(reply);
    md5.update(bytes.data(), bytes.size());
    EXPECT_EQ(logged.md5, md5.toString());
    EXPECT_EQ(model.replyMd5, logged.md5);
    Logger::StopLog();
    Logger::Init("", "");
    std::filesystem::remove_all(logs);

    Model empty;
    EXPECT_EQ(empty.DoReRoute(_Point_t{1, 1}, nullptr, -1), 1) << "no route to go back to";
}

}  // namespace

// Pieces of a guidance session on their own: the road-network download in batches, the texts
// of the route summary and arrival prompts, the progress guard and the manager's answers
// around a session.

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/Logger.h"
#include "naviengine/src/guidance/NaviUtil.h"
#include "naviengine/src/model/Model.h"
#include "naviengine/src/roadnet/NaviRoadNet.h"
#include "naviengine/src/session/GuidancePrompts.h"
#include "naviengine/src/session/NaviCore.h"
#include "naviengine/src/session/NaviInfoGenerator.h"
#include "naviengine/src/session/NaviManager.h"
#include "naviengine/src/session/NaviSession.h"
#include "tests/fixtures/roadnet/RoadLayouts.h"
#include "tests/naviengine/TestFolder.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"

namespace {

namespace ne = norvi::map::naviengine;
namespace rf = routefixtures;
namespace rl = roadnet_fixtures;

std::vector<size_t> IdsPerRequest(const std::vector<std::string>& targets,
                                  std::vector<int>* ids = nullptr) {
    std::vector<size_t> out;
    for (const std::string& t : targets) {
        const size_t at = t.find("nodeid=");
        if (t.find("/link/topology/") == std::string::npos || at == std::string::npos) continue;
        const std::string list = t.substr(at + 7, t.find('&', at) - at - 7);
        size_t n = 0;
        for (size_t p = 0; p <= list.size();) {
            const size_t comma = std::min(list.find(',', p), list.size());
            if (ids != nullptr) ids->push_back(std::atoi(list.substr(p, comma - p).c_str()));
            ++n;
            p = comma + 1;
        }
        out.push_back(n);
    }
    return out;
}

class RoadNetworkDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = navitest::FreshTestFolder("netdl");
        ne::DataFetcher::setUrlService(service_.baseUrl());
        ne::DataFetcher::SetDataType(ne::DATA_TYPE_PB);
        ne::DataFetcher::SetCurlCancelFlag(false);
        service_.setReply("link/topology/", rf::Bytes(rf::MakeTopologyReply()));
        ctrl_ = ne::NaviControl_t::allocEngineBlock(0);
        ctrl_->model = std::make_unique<ne::Model>();
        ctrl_->roadNet = std::make_unique<ne::NaviRoadNet>(dir_.string() + "/");
        session_ = std::make_unique<ne::NaviSession>(ctrl_.get());
    }
    void TearDown() override {
        session_.reset();
        ctrl_.reset();
        std::filesystem::remove_all(dir_);
    }

    rf::FakeRouteService service_;
    std::filesystem::path dir_;
    std::unique_ptr<ne::NaviControl_t> ctrl_;
    std::unique_ptr<ne::NaviSession> session_;
};

TEST_F(RoadNetworkDownloadTest, FortyFiveIdsGoOutAsTwentyTwentyAndFiveInRouteOrder) {
    rl::BuildStaircaseRoute(*ctrl_->model, 46);
    ctrl_->model->netDownloadTarget = 1e9;
    EXPECT_EQ(ne::StartDownLoadNetwork(*session_), 45) << "the last link is never queued";
    ASSERT_TRUE(session_->network.waitUntilIdle());
    std::vector<int> ids;
    EXPECT_EQ(IdsPerRequest(service_.targets(), &ids), (std::vector<size_t>{20, 20, 5}));
    ASSERT_EQ(ids.size(), 45u);
    for (int i = 0; i < 45; ++i) EXPECT_EQ(ids[i], 1001 + i);
    EXPECT_EQ(ctrl_->downloadedIds.size(), 45u);
    EXPECT_TRUE(ctrl_->downloadList.empty());
    EXPECT_GT(ctrl_->roadNet->m_links.size(), 0u) << "the topology reply's links were added";
}

TEST_F(RoadNetworkDownloadTest, WalkStopsAtTheTargetAndSkipsDeliveredNodes) {
    rl::BuildStaircaseRoute(*ctrl_->model, 1);
    EXPECT_EQ(ne::StartDownLoadNetwork(*session_), 0) << "a route of one link";

    rl::BuildStaircaseRoute(*ctrl_->model, 3);
    ctrl_->model->netLinkCursor = 0;
    ctrl_->downloadedIds.insert(1001);
    EXPECT_EQ(ne::StartDownLoadNetwork(*session_), 1) << "1002 only: 1001 was delivered";
    ASSERT_TRUE(session_->network.waitUntilIdle());
    EXPECT_GT(ctrl_->model->netQueuedLength, 0.0);
    EXPECT_EQ(ctrl_->model->netLinkCursor, 2);
}

TEST_F(RoadNetworkDownloadTest, FailedBatchIsDroppedWithoutMarkingItsIds) {
    service_.setReply("link/topology/", "", 500);
    rl::BuildStaircaseRoute(*ctrl_->model, 4);
    ctrl_->model->netDownloadTarget = 1e9;
    EXPECT_EQ(ne::StartDownLoadNetwork(*session_), 3);
    ASSERT_TRUE(session_->network.waitUntilIdle());
    EXPECT_TRUE(ctrl_->downloadedIds.empty());
    EXPECT_TRUE(ctrl_->downloadList.empty());
}

// ---------------------------------------------------------------- prompt texts

TEST(GuidancePrompts, SummaryDistanceTexts) {
    const std::pair<int, const char*> cases[] = {
        {99, "99米"},    {100, "100米"},     {350, "300米"},     {999, "900米"},
        {1000, "1公里"}, {1099, "1公里"},    {1100, "1.1公里"},  {1950, "1.9公里"},
        {1951, "2公里"}, {99999, "100公里"}, {100000, "100公里"}};
    for (const auto& [metres, text] : cases) EXPECT_EQ(ne::MileageDistanceText(metres), text);
}

TEST(GuidancePrompts, SummaryTimeTextsCountWholeMinutesPlusOne) {
    const std::pair<int, const char*> cases[] = {{0, "1分钟"},    {59, "1分钟"},
                                                 {3540, "1小时"}, {3600, "1小时1分钟"},
                                                 {86340, "1天"},  {93600, "1天2小时"}};
    for (const auto& [seconds, text] : cases) {
        int minutes = 0;
        EXPECT_EQ(ne::MileageTimeText(seconds, minutes), text) << seconds;
    }
}

class LocalTimeUtc : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = tz != nullptr ? tz : "";
        had_ = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    static constexpr long kAt2200 = 1699999200;  // 2023-11-14 22:00:00 UTC
    std::string saved_;
    bool had_ = false;
};

TEST_F(LocalTimeUtc, ADriveUnderTwelveHoursSaysItsClockAloneAndALongerOneTheDay) {
    constexpr long kAtMidnight = kAt2200 + 2 * 3600;
    const struct {
        long now;
        int seconds;
        int minutes;
        const char* text;
    } cases[] = {
        {kAt2200, 10800, 181, "1:00"},
        {kAt2200, 300, 6, "22:05"},
        {kAt2200, 718 * 60, 719, "9:58"},
        {kAt2200, 719 * 60, 720, "明天9:59"},
        {kAt2200, 86400 + 3600, 1501, "明天23:00"},
        {kAt2200, 2 * 86400 + 3600, 2941, "后天23点"},
        {kAt2200, 3 * 86400, 4321, "第4天22点"},
        {kAtMidnight + 30, 1438 * 60 + 50, 1439, "23:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ne::ArrivalText(c.now, c.seconds, c.minutes), c.text) << c.minutes;
    }
    bool shortRoute = false;
    EXPECT_EQ(ne::MileageText(1500, 150, kAt2200, shortRoute),
              "全程1.5公里,预计行驶3分钟，22:02到达");
    EXPECT_TRUE(shortRoute) << "3 minutes: no arrival-time prompt";
    EXPECT_EQ(ne::ArrivalTimePromptText(kAt2200), "预计3分钟后到达目的地，到达时间22:03");
}

TEST(GuidanceDecision, ProgressOfAStretchWithoutLengthIsZero) {
    EXPECT_FLOAT_EQ(ne::NaviInfoGenerator::RouteProgress(0, 0.0), 0.0f);
    EXPECT_FLOAT_EQ(ne::NaviInfoGenerator::RouteProgress(50, 0.0), 0.0f);
    EXPECT_FLOAT_EQ(ne::NaviInfoGenerator::RouteProgress(25, 100.0), 0.75f);
    EXPECT_FLOAT_EQ(ne::NaviInfoGenerator::RouteProgress(150, 100.0), 0.0f);
}

// A road east in four links, the second one bent at its middle point (kMidLink), timed 100 s
// each with 20 s more on the third; with traffic, one segment per link as given.
constexpr int kMidLink = 2;
com::norvi::proto::PathResult TimedRoute(const std::string& routeId,
                                         const std::vector<rf::TrafficPiece>& traffic,
                                         bool withLinkIds) {
    namespace pb = com::norvi::proto;
    const int32_t x0 = rf::kOriginX, y0 = rf::kOriginY;
    const std::vector<rf::Coord> shape = {{x0, y0},        {x0 + 1000, y0}, {x0 + 1500, y0 + 300},
                                          {x0 + 2000, y0}, {x0 + 3000, y0}, {x0 + 4000, y0}};
    pb::PathResult r;
    r.set_status(1);
    r.set_route_id(routeId);
    pb::Route* route = r.add_paths()->add_routes();
    route->mutable_first_point()->set_x(x0);
    route->mutable_first_point()->set_y(y0);
    route->mutable_last_point()->set_x(shape.back().first);
    route->mutable_last_point()->set_y(shape.back().second);
    route->add_segments()->mutable_feature()->mutable_points()->set_txt(
        rf::EncodeCoordinates(shape));
    for (int at : {0, 1, 3, 4}) {
        pb::RouteLink* l = route->add_links();
        l->set_pnt_idx(at);
        l->set_travel_time(100000);
        l->set_extra_time(at == 3 ? 20 : 0);
    }
    if (!traffic.empty()) {
        const pb::TrafficResult t = rf::MakeRouteTraffic(routeId, traffic, withLinkIds);
        *r.mutable_paths(0)->mutable_traffic() = t.traffic(0);
    }
    return r;
}

int Parse(ne::Model& m, const google::protobuf::MessageLite& reply, bool traffic = false) {
    std::stringstream stream(rf::Bytes(reply));
    ne::DownloadInfo info;
    std::vector<ne::_Traffic_info_t> out;
    return traffic ? m.ParseTrafficDetailData(stream, out, info)
                   : m.ParseRouteDataPB(stream, 0, info, false);
}

TEST(GuidanceDecision, TimeToEndTakesTheRoutesTrafficLinkByLink) {
    // Per link: (jam level, metres, km/h). 1000 m at 72 km/h is 50 s, at 18 km/h 200 s; a
    // segment without speed counts 15 s, as the service times it.
    const std::vector<rf::TrafficPiece> perLink = {
        {1, 1000, 36}, {1, 1000, 72}, {3, 1000, 0}, {3, 1000, 18}};
    const std::vector<rf::TrafficPiece> perRun = {{1, 2000, 50}, {3, 2000, 10}};
    const std::vector<rf::TrafficPiece> bad = {
        {1, 1000, 36}, {1, 1000, 72}, {3, 1000, -5}, {3, -1, 18}};
    const std::vector<rf::TrafficPiece> huge = {
        {1, 1000, 36}, {1, 1000, 72}, {3, 1000, 0}, {3, INT_MAX, 1}};
    enum From { kNone, kRouteReply, kTrafficReply, kOldRoute };
    struct Case {
        const char* name;
        From from;
        std::vector<rf::TrafficPiece> traffic;
        bool withLinkIds;
        bool noTrafficEta;
        // Milliseconds after the rest of the current link, and that rest's km/h (0: none).
        int afterCurrentLink;
        int currentKmh;
    };
    const int own = 100000 + 120000 + 100000;  // the links' own times from the current one on
    const std::vector<Case> cases = {
        {"no traffic", kNone, {}, false, false, own, 0},
        {"traffic in the route reply", kRouteReply, perLink, true, false, 35000 + 200000, 72},
        {"traffic without link ids", kRouteReply, perLink, false, false, 35000 + 200000, 72},
        {"traffic from a traffic reply", kTrafficReply, perLink, true, false, 35000 + 200000, 72},
        {"traffic switched off", kRouteReply, perLink, true, true, own, 0},
        {"one segment per run of links", kRouteReply, perRun, true, false, own, 0},
        {"a previous route's traffic", kOldRoute, perLink, true, false, own, 0},
        {"bad speed and length keep their links' own times", kRouteReply, bad, true, false,
         120000 + 100000, 72},
        {"a length past all measure", kRouteReply, huge, true, false, INT_MAX, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ne::Model m;
        m.noTrafficEta = c.noTrafficEta;
        if (c.from == kOldRoute) {
            ASSERT_EQ(Parse(m, TimedRoute("old-route", c.traffic, true)), 0);
        }
        const bool inReply = c.from == kRouteReply;
        ASSERT_EQ(Parse(m, TimedRoute("timed-route",
                                      inReply ? c.traffic : std::vector<rf::TrafficPiece>{},
                                      c.withLinkIds)),
                  0);
        if (c.from == kTrafficReply) {
            ASSERT_EQ(Parse(m, rf::MakeRouteTraffic("timed-route", c.traffic, c.withLinkIds), true),
                      0);
        }
        ASSERT_EQ(m.routeLinks.size(), 4u);

        ne::NaviInfoGenerator g;
        ne::Location_info_t fix;
        fix.matchedPoint = m.routePoints[kMidLink];
        fix.x = fix.matchedPoint.x;
        fix.y = fix.matchedPoint.y;
        fix.locStatus = 2;
        fix.curLink = m.routeLinks[1].key;
        ne::_Nav_info_t info;
        g.Generate(&m, nullptr, fix, info, 0, ne::NaviInfoGenerator::kPassOrdinary);

        const double rest = ne::NaviUtil::Distance(m.routePoints[kMidLink], m.routePoints[3]);
        const double expected =
            c.afterCurrentLink == INT_MAX
                ? INT_MAX
                : c.afterCurrentLink + (c.currentKmh > 0 ? rest * 3.6 / c.currentKmh * 1000 : 0);
        EXPECT_NEAR(info.timeToEnd, expected, 1.0);
    }
}

// ---------------------------------------------------------------- the manager's answers

TEST(NaviManagerAnswers, FixesBeforeStartAndMissingFixes) {
    const auto dir = std::filesystem::temp_directory_path() / ("fixes-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ne::NaviManager m(std::make_shared<ne::ManualNaviClock>());
    ne::NaviControl_t app;
    app.dataPath = dir.string();  // its trip logs go there, not into the working directory
    m.init(app);
    EXPECT_EQ(m.locationChanged(nullptr), ne::kNaviNoFix);
    ne::Location_info_t fix;
    fix.x = 1;
    fix.y = 1;
    EXPECT_EQ(m.locationChanged(&fix), ne::kNaviCoreNotRunning);
    EXPECT_EQ(m.Pause(), ne::kNaviCoreNotRunning);
    EXPECT_EQ(m.Resume(), ne::kNaviCoreNotRunning);
    EXPECT_EQ(m.SetMode(2), ne::kNaviCoreNotRunning);
    EXPECT_EQ(m.engineBlock()->naviMode, 2) << "the mode is written all the same";
    EXPECT_FALSE(m.isRouteReady());
    ne::_RouteService_info_t info;
    EXPECT_EQ(m.GetRouteServiceInfo(info), ne::kNaviNoModel);
    std::string version;
    m.getNaviEngineVersion(version);
    EXPECT_EQ(version, "RiroZavizoRUV_0.9.2_Beta3_r351");
    m.release();  // the trip logs are closed while their folder is still there
    std::filesystem::remove_all(dir);
    ne::Logger::Init("", "");
    ne::DataFetcher::SetTraceFolder("");
}

TEST(NaviManagerAnswers, PlanningWithoutARouteCallbackStillPlans) {
    rf::FakeRouteService service;
    ne::DataFetcher::setUrlService(service.baseUrl());
    ne::DataFetcher::SetDataType(ne::DATA_TYPE_PB);
    service.setReply("route/", rf::Bytes(rf::MakeDemoTrip().trip));
    const auto dir = std::filesystem::temp_directory_path() / ("plan-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        ne::NaviManager m(std::make_shared<ne::ManualNaviClock>());
        ne::NaviControl_t app;
        app.dataPath = dir.string() + "/";
        m.init(app);
        EXPECT_EQ(m.SetRouteEx(ne::_Point_t{rf::kOriginX, rf::kOriginY}, 0,
                               ne::_Point_t{rf::kOriginX + 1000, rf::kOriginY + 500}, {}, false, 0,
                               1, 0, false),
                  0);
        EXPECT_TRUE(m.isRouteReady());
        EXPECT_EQ(m.engineBlock()->naviMode, ne::kNaviModeForeground);
        std::vector<ne::_Point_t> points;
        m.GetNaviPoints(points);
        EXPECT_EQ(points.size(), 4u) << "start, two corners, destination";
    }
    std::filesystem::remove_all(dir);
}

TEST(NaviManagerAnswers, SettingsGoToTheRouteClient) {
    ne::NaviManager m(std::make_shared<ne::ManualNaviClock>());
    m.SetDataType(5);
    EXPECT_EQ(ne::DataFetcher::GetDataType(), ne::DATA_TYPE_JSON);
    m.SetDataType(1);
    EXPECT_EQ(ne::DataFetcher::GetDataType(), ne::DATA_TYPE_PB);
    m.SetTrafficGuidanceOption(true);
    EXPECT_NE(m.engineBlock()->options & ne::kOptTrafficPrompts, 0);
    m.SetTrafficGuidanceOption(false);
    EXPECT_EQ(m.engineBlock()->options & ne::kOptTrafficPrompts, 0);
}

}  // namespace

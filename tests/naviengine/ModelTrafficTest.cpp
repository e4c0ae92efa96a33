// Traffic of the route: requests, the current traffic record, jam avoidance offers and the
// spoken traffic prompts with their 60 s gap (on a clock the test sets).

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/guidance/NaviClock.h"
#include "naviengine/src/model/Model.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/routewriter/ModelFixtures.h"

namespace {

using namespace norvi::map::naviengine;
namespace rf = routefixtures;

// A route of 30 links on road A; the junctions B and C end links 19 and 21.
void MakeJamRoute(Model& m) {
    for (int k = 0; k < 30; ++k) {
        RouteLink l;
        l.roadName = "A";
        l.crossName = k == 19 ? "B" : k == 21 ? "C" : "X" + std::to_string(k);
        m.routeLinks.push_back(l);
    }
    _RouteService_info_t s;
    s.routeId = "jam-route";
    m.vecRouteServiceInfo.push_back(s);
    m.routeId = "jam-route";
}

// 100 m pieces of slow traffic with a 1530 m jam at 12 km/h starting at 2000 m.
std::vector<rf::TrafficPiece> JamPieces() {
    std::vector<rf::TrafficPiece> p(30, {2, 100, 50});
    p[20] = {3, 1530, 12};
    return p;
}

class ModelTrafficTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DataFetcher::setUrlService(service_.baseUrl());
        DataFetcher::SetDataType(DATA_TYPE_PB);
        DataFetcher::failurePauseMs = 0;
        service_.setReply("traffic/",
                          rf::Bytes(rf::MakeRouteTraffic("jam-route", JamPieces(), true)));
        saved_ = Model::trafficClock;
        Model::trafficClock = [this] { return now_; };
        Model::lastTrafficPromptTime = 0;
    }
    void TearDown() override {
        Model::trafficClock = saved_;
        Model::lastTrafficPromptTime = 0;
    }
    int Prompt(Model& m, std::string& text) {
        text.clear();
        double dist = 0;
        return m.processTrafficGuid({}, NaviPoint{}, LineKey{}, text, dist);
    }

    rf::FakeRouteService service_;
    long now_ = 1000000;
    std::function<long()> saved_;
};

const char* kJamAhead = "前方2公里,A从B路口到C路口附近发生拥堵,平均时速12公里，拥堵1.5公里\n";

TEST_F(ModelTrafficTest, JamAheadIsAnnouncedAndPromptsOfAllModelsKeepSixtySecondsApart) {
    Model first, second;
    std::vector<std::pair<int, int>> jams;
    for (Model* m : {&first, &second}) {
        MakeJamRoute(*m);
        std::vector<_Traffic_info_t> out;
        ASSERT_EQ(m->DoTrafficDetail({"jam-route"}, out, "1"), 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FALSE(m->useSummaryTraffic) << "segments carry link ids";
        EXPECT_EQ(m->detailTraffic.segments.size(), 30u);
        m->travelled = 300;
        m->callbackContext = &jams;
        m->trafficGuidCallback = [](void* ctx, int type, int start) {
            static_cast<std::vector<std::pair<int, int>>*>(ctx)->push_back({type, start});
            return 0;
        };
    }
    std::string text;
    ASSERT_EQ(Prompt(first, text), 0);
    EXPECT_EQ(text, kJamAhead);
    ASSERT_EQ(jams.size(), 1u);
    EXPECT_EQ(jams[0], std::make_pair(3, 2000));

    now_ += 30;
    EXPECT_EQ(Prompt(second, text), 1) << "another model, but only 30 s later";
    EXPECT_TRUE(text.empty());
    now_ += 31;
    ASSERT_EQ(Prompt(second, text), 0);
    EXPECT_EQ(text, kJamAhead);
    EXPECT_EQ(Prompt(first, text), 1) << "said already";
}

// A host that keeps its own time: its wall clock runs with its manual clock from 2013.
class HostClock : public ManualNaviClock {
  public:
    double wallNow() override { return 1370044800.0 + now(); }
};

TEST(ModelTrafficHostClock, PromptsKeepTheirGapOnTheHostsClockNotTheSystems) {
    rf::FakeRouteService service;
    DataFetcher::setUrlService(service.baseUrl());
    DataFetcher::SetDataType(DATA_TYPE_PB);
    DataFetcher::failurePauseMs = 0;
    service.setReply("traffic/", rf::Bytes(rf::MakeRouteTraffic("jam-route", JamPieces(), true)));
    auto host = std::make_shared<HostClock>();
    NaviClock::setHostClock(host);
    Model::lastTrafficPromptTime = 0;
    Model first, second;
    for (Model* m : {&first, &second}) {
        MakeJamRoute(*m);
        std::vector<_Traffic_info_t> out;
        ASSERT_EQ(m->DoTrafficDetail({"jam-route"}, out, "1"), 0);
        m->travelled = 300;
    }
    std::string text;
    double dist = 0;
    EXPECT_EQ(first.processTrafficGuid({}, NaviPoint{}, LineKey{}, text, dist), 0);
    host->advance(59);
    EXPECT_EQ(second.processTrafficGuid({}, NaviPoint{}, LineKey{}, text, dist), 1) << "59 s on";
    host->advance(1);
    text.clear();
    EXPECT_EQ(second.processTrafficGuid({}, NaviPoint{}, LineKey{}, text, dist), 0) << "60 s on";
    EXPECT_EQ(text, kJamAhead);
    NaviClock::setHostClock(nullptr);
    Model::lastTrafficPromptTime = 0;
}

TEST_F(ModelTrafficTest, TrafficOfAnotherRouteOrWithoutSegmentsIsNotTaken) {
    Model m;
    MakeJamRoute(m);
    service_.setReply("traffic/", rf::Bytes(rf::MakeRouteTraffic("other", JamPieces(), false)));
    std::vector<_Traffic_info_t> out;
    ASSERT_EQ(m.DoTrafficSummary({"other"}, out, "1"), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].routeId, "other");
    EXPECT_TRUE(m.summaryTraffic.segments.empty());
    EXPECT_TRUE(m.detailTraffic.segments.empty());

    m.jamEndIdx = 7;
    m.trafficRefresh = false;
    com::norvi::proto::TrafficResult empty;
    service_.setReply("traffic/", rf::Bytes(empty));
    out.clear();
    ASSERT_EQ(m.DoTrafficDetail({"jam-route"}, out, "1"), 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(m.trafficRefresh);
    EXPECT_TRUE(m.trafficUpdated);
    EXPECT_EQ(m.jamEndIdx, 0);

    service_.setReply("traffic/", "not traffic", 200);
    EXPECT_EQ(m.DoTrafficDetail({"jam-route"}, out, "1"), kNaviBadReply);
    service_.setReply("traffic/", "", 500);
    EXPECT_EQ(m.DoTrafficDetail({"jam-route"}, out, "1"), 500);

    // Summary traffic (no link ids) of the model's own route becomes the current record.
    service_.setReply("traffic/", rf::Bytes(rf::MakeRouteTraffic("jam-route", JamPieces(), false)));
    ASSERT_EQ(m.DoTrafficSummary({"jam-route"}, out, "1"), 0);
    EXPECT_TRUE(m.useSummaryTraffic);
    EXPECT_EQ(m.summaryTraffic.segments.size(), 30u);
}

// A clear road too far ahead, or already too close, is nothing to say: the pass answers 1 and
// the 60 s gap is kept for a prompt that was spoken, so the clear road is announced as soon as
// the vehicle reaches its window.
TEST_F(ModelTrafficTest, ClearRoadOutsideItsWindowSaysNothingAndKeepsNoGap) {
    Model m;
    MakeJamRoute(m);
    m.trafficValid = true;
    m.trafficRefresh = false;
    m.jamType = 1;
    m.jamRoadName = "A";
    m.jamStartDist = 5000;
    m.jamLength = 2000;
    m.promptFarDist = 1000;
    m.promptNearDist = 200;
    std::string text;

    m.travelled = 1000;  // 4000 m ahead, beyond the window
    EXPECT_EQ(Prompt(m, text), 1);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(Model::lastTrafficPromptTime, 0);

    m.travelled = 4200;  // 800 m ahead, in the window, in the same second
    ASSERT_EQ(Prompt(m, text), 0);
    EXPECT_EQ(text, "前方A道路畅通\n");
    EXPECT_EQ(Model::lastTrafficPromptTime, now_);

    Model::lastTrafficPromptTime = 0;
    m.trafficRefresh = false;
    m.travelled = 4900;  // 100 m ahead: too close to announce
    EXPECT_EQ(Prompt(m, text), 1);
    EXPECT_TRUE(m.trafficRefresh);
    EXPECT_EQ(Model::lastTrafficPromptTime, 0);
}

// The prompt texts from a given prompt state.
TEST(ModelTrafficTexts, JamAheadTexts) {
    struct Case {
        double ahead, length;
        const char *from, *to;
        int speed;
        const char* expected;
    } cases[] = {
        {500, 1530, "B", "C", 12,
         "前方500米,A从B路口到C路口附近发生拥堵,平均时速12公里，拥堵1.5公里\n"},
        {1400, 1960, "B", "C", 0, "前方1公里,A从B路口到C路口附近发生拥堵，拥堵2公里\n"},
        {1600, 1150, "", "C", 20, "前方2公里,AC路口附近发生拥堵,平均时速20公里，拥堵1.1公里\n"},
        {950, 1050, "B", "", 0, "前方900米,AB路口附近发生拥堵，拥堵1公里\n"},
        {80, 450, "C", "C", 9, "前方80米,AC路口附近发生拥堵\n"},
        {300, 700, "", "", 9, "前方300米发生拥堵,平均时速9公里，拥堵700米\n"},
    };
    for (const Case& c : cases) {
        Model m;
        m.travelled = 1000;
        m.jamStartDist = 1000 + c.ahead;
        m.jamLength = c.length;
        m.jamRoadName = "A";
        m.jamFromCross = c.from;
        m.jamToCross = c.to;
        m.jamAvgSpeed = c.speed;
        m.promptFarDist = 100000;
        m.promptNearDist = 0;
        std::string text;
        double dist = 0;
        ASSERT_EQ(m.processTrafficJamPredGuid(text, dist), 0);
        EXPECT_EQ(text, c.expected);
        EXPECT_TRUE(m.trafficRefresh);
    }
}

TEST(ModelTrafficTexts, InsideTheJam) {
    const std::pair<double, const char*> cases[] = {{2960, "前方拥堵长度3公里\n"},
                                                    {1500, "前方拥堵长度1.5公里\n"},
                                                    {600, "前方拥堵长度600米\n"},
                                                    {109, ""}};
    for (const auto& [remaining, expected] : cases) {
        Model m;
        m.jamStartDist = 0;
        m.jamLength = 5000;
        m.travelled = 5000 - remaining;
        std::string text;
        double dist = 0;
        const int r = m.processTrafficJammingGuid(text, dist);
        EXPECT_EQ(r, *expected ? 0 : 1) << remaining;
        EXPECT_EQ(text, expected);
    }
}

TEST(ModelTrafficScan, ShortJamsAreDroppedAndSegmentsBeyondTheLinksAreSafe) {
    Model m;
    MakeJamRoute(m);
    m.routeLinks.resize(3);  // fewer links than traffic segments
    _Traffic_info_t t;
    t.routeId = "jam-route";
    // A 100 m jam is never announced; a jam running to the last segment is read to its end.
    for (int k = 0; k < 40; ++k) t.segments.push_back({0, 2, 100, 0, k, 50, 0, k, 0});
    t.segments[25].jamLevel = 3;
    for (int k = 37; k < 40; ++k) t.segments[k] = {0, 3, 300, 0, k, 10, 0, k, 0};
    m.trafficUpdated = true;
    ASSERT_EQ(m.updateTrafficGuidInfo(t), 0);
    EXPECT_EQ(m.jamType, 3);
    EXPECT_DOUBLE_EQ(m.jamStartDist, 3700);
    EXPECT_DOUBLE_EQ(m.jamLength, 900);
    EXPECT_TRUE(m.jamFromCross.empty()) << "junctions past the route's links have no name";

    _Traffic_info_t none;
    none.routeId = "jam-route";
    ASSERT_EQ(m.updateTrafficGuidInfo(none), 0);
    EXPECT_FALSE(m.trafficValid);
    EXPECT_EQ(m.promptFarDist, INT_MIN);
    none.routeId = "other";
    EXPECT_EQ(m.updateTrafficGuidInfo(none), 1);
}

// Before the route's start (more metres to go than the route is long, as a fix short of the
// start gives) the scan starts at the first segment: a jam there is the jam ahead.
TEST(ModelTrafficScan, AVehicleShortOfTheStartReadsTheTrafficFromItsFirstSegment) {
    Model m;
    MakeJamRoute(m);
    _Traffic_info_t t;
    t.routeId = "jam-route";
    for (int k = 0; k < 30; ++k) t.segments.push_back({0, 2, 100, 0, k, 50, 0, k, 0});
    for (int k = 0; k < 4; ++k) t.segments[k].jamLevel = 3;
    m.trafficUpdated = true;
    m.travelled = -50;
    ASSERT_EQ(m.updateTrafficGuidInfo(t), 0);
    EXPECT_EQ(m.jamType, 3);
    EXPECT_DOUBLE_EQ(m.jamStartDist, 0);
    EXPECT_DOUBLE_EQ(m.jamLength, 400);
}

}  // namespace

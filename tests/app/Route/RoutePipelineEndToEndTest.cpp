// Route planning from a searcher through the real guidance engine and the sample city's route
// service on loopback, to the route model, its traffic, summaries, reply and texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/Route/ZVDestNameLocation.h"
#include "app/Route/ZVDriveNavigationInfoTool.h"
#include "app/Route/ZVRouteSearcher.h"
#include "app/Shell/ZVRouteLogUploader.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "naviengine/src/pb/route.pb.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/citynet/CityPlaces.h"
#include "tools/citynet/CityRouteService.h"
#include "tools/fakeapi/FakeApi.h"
#include "tools/fakes/FakeRouteService.h"
#include "tools/samplecity/SampleCity.h"

namespace {

namespace pb = com::norvi::proto;
constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;

struct Answers : ZVRouteSearcherDelegate {
    void successWithRouteSearcher(ZVRouteSearcher& s, const DriveNavigationInfoPtr& route,
                                  const DriveNavigationTrafficSegments& t,
                                  const ZVRouteSummaries& summaries) override {
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        from.push_back(&s);
        routes.push_back(route);
        traffic = t;
        this->summaries = summaries;
    }
    void failWithRouteSearcher(ZVRouteSearcher& s) override { failures.push_back(s.routeError()); }
    std::shared_ptr<ZVLongPressNameCondition> getLongPressNameCondition() override {
        return longPress;
    }
    size_t answers() const { return routes.size() + failures.size(); }

    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
    std::vector<ZVRouteSearcher*> from;
    std::vector<DriveNavigationInfoPtr> routes;
    std::vector<int> failures;
    DriveNavigationTrafficSegments traffic;
    ZVRouteSummaries summaries;
    std::shared_ptr<ZVLongPressNameCondition> longPress;
};

// The route error reports that reach the uploader's channel.
struct Reports {
    std::mutex mutex;
    std::vector<std::string> logIDs;
    std::vector<std::string> seen() {
        std::lock_guard lock(mutex);
        return logIDs;
    }
};

double distance(const CoordPtr& a, double x, double y) {
    return a ? std::hypot(a->x() - x, a->y() - y) : 1e18;
}

class RoutePipelineEndToEnd : public ::testing::Test {
  protected:
    RoutePipelineEndToEnd() : net_(city_), places_(city_, net_), routes_(net_, places_) {
        ns::ManualClock::install();
        ns::paths::ensureSandbox();
        routes_.attach(service_);
        norvi::map::naviengine::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service_.baseUrl();
        ZVRouteSearcher::setEnvironment({});
        ZVRouteLogSink::install(
            [](const std::string& log, const std::string& logID, const std::string& routeID) {
                ZVRouteLogUploader::uploadLog(log, logID, routeID);
            });
        auto reports = reports_;
        ZVRouteLogUploader::setChannel([reports](const std::string& logID, const std::string&) {
            std::lock_guard lock(reports->mutex);
            reports->logIDs.push_back(logID);
        });
    }
    ~RoutePipelineEndToEnd() override {
        releaseReplies();
        EXPECT_TRUE(dispatch::test::waitIdle(30));
        ZVRouteLogSink::install(nullptr);
    }

    // Runs the main queue until `done` holds, the route requests answering on their threads.
    static bool settle(const std::function<bool()>& done) {
        // Bounded by wall time, not rounds: the replies come on the network thread, which a
        // crowded machine may keep waiting longer than many quick rounds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (!dispatch::test::waitIdle(30)) return false;
            if (ns::RunLoop::main().runOnce() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    // The home page's search from kFrom to kTo on `searcher`, once answered; null when no
    // answer came.
    static std::shared_ptr<Answers> searchOnce(ZVHomePageRouteSearcher& searcher);

    // Route replies wait until releaseReplies(); each is then the city's, changed by `change`.
    void holdReplies(std::function<void(pb::PathResult&)> change = {}) {
        service_.setReplyMaker("route/", [this, change](const std::string& target) {
            {
                std::unique_lock lock(gateMutex_);
                ++held_;
                gateChanged_.notify_all();
                gateChanged_.wait(lock, [this] { return released_; });
            }
            std::string body = routes_.answer(target);
            if (!change) return body;
            pb::PathResult reply;
            if (!reply.ParseFromString(body)) return body;
            change(reply);
            return reply.SerializeAsString();
        });
    }
    void changeReplies(std::function<void(pb::PathResult&)> change) {
        releaseReplies();
        holdReplies(std::move(change));
    }
    bool waitHeld(int count) {
        std::unique_lock lock(gateMutex_);
        return gateChanged_.wait_for(lock, std::chrono::seconds(30),
                                     [&] { return held_ >= count; });
    }
    void releaseReplies() {
        {
            std::lock_guard lock(gateMutex_);
            released_ = true;
        }
        gateChanged_.notify_all();
    }

    platform::test::Sandbox sandbox_;
    const tools::SampleCity city_;
    const tools::CityNet net_;
    const tools::CityPlaces places_;
    tools::CityRouteService routes_;
    routefixtures::FakeRouteService service_;
    std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    int held_ = 0;
    bool released_ = false;
};

// From the station square's south-west across the river to the east of the lake.
const Coord kFrom{x0 + 900, y0 + 700}, kTo{x0 + 5300, y0 + 5200};

std::shared_ptr<Answers> RoutePipelineEndToEnd::searchOnce(ZVHomePageRouteSearcher& searcher) {
    auto answers = std::make_shared<Answers>();
    searcher.setDelegate(answers);
    searcher.searchRouteFromOrigin(kFrom, kTo, 0);
    if (!settle([&] { return answers->answers() > 0; })) return nullptr;
    return answers;
}

TEST_F(RoutePipelineEndToEnd, PlansAcrossTheCityWithAlternativesTrafficAndTheReply) {
    // Two empty steps in the reply: one report for the route's log id and route id.
    changeReplies([](pb::PathResult& r) {
        r.mutable_paths(0)->add_steps()->set_desc("[ ]");
        r.mutable_paths(0)->add_steps()->set_desc(" \n");
    });
    auto answers = std::make_shared<Answers>();
    auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
    searcher->setDelegate(answers);
    searcher->setSearchType(4);
    searcher->searchRouteFromOrigin(kFrom, kTo, 4, 15.9);
    ASSERT_TRUE(settle([&] { return answers->answers() > 0; }));

    ASSERT_EQ(answers->routes.size(), 1u) << (answers->failures.empty() ? 0 : answers->failures[0]);
    EXPECT_TRUE(answers->onMainThread);
    EXPECT_EQ(searcher->routeError(), 0);
    const DriveNavigationInfo& route = *answers->routes[0];
    EXPECT_EQ(route.tactic, 4);
    EXPECT_LT(distance(route.endCoord, kTo.x(), kTo.y()), 300);
    EXPECT_GT(route.distance, 5000);
    EXPECT_NE(route.requestURL.find("route/"), std::string::npos);
    EXPECT_NE(route.requestURL.find("st:4"), std::string::npos);
    // The request's range is whole metres, cut toward zero.
    EXPECT_NE(service_.targets().front().find("15"), std::string::npos);
    ASSERT_TRUE(route.route);
    EXPECT_TRUE(route.route->firstPoint);
    EXPECT_FALSE(route.route->segments.empty());

    // The route and its two alternatives, the route first, times in milliseconds.
    ASSERT_EQ(answers->summaries.size(), 3u);
    EXPECT_EQ(answers->summaries[0]->routeId, route.routeId);
    EXPECT_EQ(answers->summaries[0]->distance, static_cast<unsigned long>(route.distance));
    EXPECT_EQ(answers->summaries[0]->time, static_cast<unsigned long>(route.route->time) * 1000);
    EXPECT_NE(answers->summaries[1]->routeId, answers->summaries[2]->routeId);

    // Traffic: no two neighbouring spans share a jam level, and none is lost.
    ASSERT_FALSE(answers->traffic.empty());
    double metres = 0;
    for (size_t i = 0; i < answers->traffic.size(); ++i) {
        metres += answers->traffic[i]->length;
        if (i > 0) {
            EXPECT_NE(answers->traffic[i]->jamLevel, answers->traffic[i - 1]->jamLevel);
        }
    }
    EXPECT_NEAR(metres, route.route->distance, 0.02 * route.route->distance);

    // The reply dictionary knows tactic 4 as 1.
    EXPECT_EQ(route.jsonResponse["status"].asString(), "ok");
    EXPECT_EQ(route.jsonResponse["response"]["tactic"].asInt(), 1);
    EXPECT_EQ(route.jsonResponse["response"]["mapservice"].asString(), "nav5.Navigation");
    ASSERT_TRUE(searcher->pbRouteInfo());
    EXPECT_EQ(searcher->pbRouteInfo()->tactic, 4);

    ASSERT_TRUE(dispatch::test::waitIdle(30));
    EXPECT_EQ(reports_->seen(), std::vector<std::string>{"LOG-" + route.routeId});

    // The searcher keeps the engine that planned, ready for guidance.
    ASSERT_TRUE(searcher->naviEngine());
    EXPECT_TRUE(searcher->naviEngine()->isRouteReady());

    // The same route again as a saved one: search type 100, tactic 4, the tactic kept.
    searcher->setSearchType(2);
    searcher->searchRouteWithFavoriteRouteID("", std::make_shared<Coord>(kFrom), 0);
    searcher->searchRouteWithFavoriteRouteID(route.routeId, std::make_shared<Coord>(kFrom), 3.7);
    ASSERT_TRUE(settle([&] { return answers->answers() > 1; }));
    ASSERT_EQ(answers->routes.size(), 2u);
    EXPECT_EQ(answers->routes[1]->routeId, route.routeId);
    EXPECT_NE(answers->routes[1]->requestURL.find("st:100"), std::string::npos);
    EXPECT_EQ(searcher->tactic(), 4);
}

TEST_F(RoutePipelineEndToEnd, OnlyTheLatestSearchIsDeliveredAndEachKeepsItsOwnRouteMessage) {
    holdReplies();
    const Coord otherTo{x0 + 1500, y0 + 5000};
    auto firstAnswers = std::make_shared<Answers>(), secondAnswers = std::make_shared<Answers>();
    auto first = std::make_shared<ZVHomePageRouteSearcher>();
    auto second = std::make_shared<ZVHomePageRouteSearcher>();
    auto freed = std::make_shared<ZVHomePageRouteSearcher>();
    first->setDelegate(firstAnswers);
    second->setDelegate(secondAnswers);
    freed->setDelegate(firstAnswers);
    first->searchRouteFromOrigin(kFrom, kTo, 0);
    freed->searchRouteFromOrigin(kFrom, otherTo, 0);
    freed.reset();  // its request runs on and finds nobody
    second->searchRouteFromOrigin(kFrom, otherTo, 2, 0);
    ASSERT_TRUE(waitHeld(3));  // all three are at the service at once
    EXPECT_EQ(ZVRouteSearcher::getCurRouteSearcher(), second);
    releaseReplies();
    ASSERT_TRUE(settle([&] { return secondAnswers->answers() > 0 && first->pbRouteInfo(); }));

    EXPECT_TRUE(firstAnswers->from.empty());
    EXPECT_TRUE(firstAnswers->failures.empty());
    ASSERT_EQ(secondAnswers->routes.size(), 1u);
    EXPECT_EQ(secondAnswers->from[0], second.get());
    EXPECT_EQ(secondAnswers->routes[0]->tactic, 2);
    EXPECT_LT(distance(secondAnswers->routes[0]->endCoord, otherTo.x(), otherTo.y()), 300);
    // Each searcher converted its own route message, not the other's.
    EXPECT_LT(distance(first->pbRouteInfo()->endCoord, kTo.x(), kTo.y()), 300);
    EXPECT_LT(distance(second->pbRouteInfo()->endCoord, otherTo.x(), otherTo.y()), 300);
    EXPECT_NE(first->pbRouteInfo()->routeId, second->pbRouteInfo()->routeId);
}

TEST_F(RoutePipelineEndToEnd, RepliesThatCannotBeARouteAreReportedAsErrors) {
    const struct {
        const char* name;
        std::function<void(pb::PathResult&)> change;
    } cases[] = {
        {"no paths", [](pb::PathResult& r) { r.clear_paths(); }},
        {"no routes", [](pb::PathResult& r) { r.mutable_paths(0)->clear_routes(); }},
        {"service error", [](pb::PathResult& r) { r.set_status(303); }},
        {"zero-length links",
         [](pb::PathResult& r) {
             auto* route = r.mutable_paths(0)->mutable_routes(0);
             for (auto& link : *route->mutable_links()) link.set_pnt_idx(0);
             for (auto& s : *route->mutable_segments()) s.set_distance(0);
             route->set_distance(0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changeReplies(c.change);
        auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
        const auto answers = searchOnce(*searcher);
        ASSERT_TRUE(answers);
        EXPECT_TRUE(answers->routes.empty());
        ASSERT_EQ(answers->failures.size(), 1u);
        EXPECT_NE(answers->failures[0], 0);
        EXPECT_EQ(searcher->routeError(), answers->failures[0]);
    }
}

// One value that cannot count in a reply whose route can still be drawn and guided: the value
// is dropped and the route shown, its sound tolls and traffic with it.
TEST_F(RoutePipelineEndToEnd, AReplyWithOneOddValueIsStillARoute) {
    const auto addToll = [](pb::PathResult& r, const std::string& tag) {
        r.mutable_paths(0)->add_steps()->set_desc("过[" + tag + "]");
    };
    const auto longerTraffic = [](pb::PathResult& r, int metres) {
        auto* t = r.mutable_paths(0)->mutable_traffic();
        for (auto& s : *t->mutable_segments()) s.set_length(s.length() + metres);
    };
    const struct {
        const char* name;
        std::function<void(pb::PathResult&)> change;
        int charge;
    } cases[] = {
        {"a toll without an amount beside a sound one",
         [&](pb::PathResult& r) {
             addToll(r, "甲收费站,1,100,200,nan,3,乙收费站,100,100");
             addToll(r, "丙收费站,1,100,200,15,3,乙收费站,100,100");
         },
         15},
        {"a toll priced below nothing",
         [&](pb::PathResult& r) { addToll(r, "甲收费站,1,100,200,-5,3,乙收费站,100,100"); }, 0},
        {"a toll at a place that is no number",
         [&](pb::PathResult& r) { addToll(r, "甲收费站,1,nan,nan,5,3,乙收费站,100,100"); }, 5},
        {"a traffic span that starts past the end",
         [](pb::PathResult& r) {
             auto* t = r.mutable_paths(0)->mutable_traffic();
             if (t->segments_size() > 0)
                 t->mutable_segments(t->segments_size() - 1)->set_start_idx(1 << 30);
         },
         0},
        // A service that rounds each link up: on a long route the spans outrun it by metres.
        {"traffic a little longer than the route", [&](pb::PathResult& r) { longerTraffic(r, 2); },
         0},
        {"traffic far longer than the route", [&](pb::PathResult& r) { longerTraffic(r, 5000); },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changeReplies(c.change);
        auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
        const auto answers = searchOnce(*searcher);
        ASSERT_TRUE(answers);
        ASSERT_EQ(answers->routes.size(), 1u)
            << (answers->failures.empty() ? 0 : answers->failures[0]);
        EXPECT_EQ(searcher->routeError(), 0);
        const DriveNavigationInfo& route = *answers->routes[0];
        ASSERT_TRUE(route.route);
        EXPECT_FALSE(route.route->segments.empty());
        EXPECT_EQ(route.charge, c.charge);
        // The traffic still colours the route and reaches no further than its end.
        ASSERT_FALSE(answers->traffic.empty());
        double metres = 0;
        for (const auto& span : answers->traffic) metres += span->length;
        EXPECT_LE(metres, route.route->distance);
        EXPECT_GT(metres, 0.9 * route.route->distance);
    }
}

TEST_F(RoutePipelineEndToEnd, ARouteWaitsForTheLongPressedNameButNotForeverNorForAGoneScreen) {
    changeReplies({});
    auto answers = std::make_shared<Answers>();
    auto gate = std::make_unique<ZVLongPressNameGate>();
    answers->longPress = gate->condition();
    answers->longPress->setNeedWaitForLongPressName(true);
    auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
    searcher->setDelegate(answers);

    // The screen goes while the name is looked up: the route is delivered all the same.
    searcher->searchRouteFromOrigin(kFrom, kTo, 0);
    gate.reset();
    ASSERT_TRUE(settle([&] { return answers->answers() > 0; }));
    EXPECT_EQ(answers->routes.size(), 1u);

    // A flag nobody clears holds the route no longer than the limit.
    auto stuck = std::make_shared<ZVLongPressNameCondition>();
    stuck->setWaitLimit(std::chrono::milliseconds(50));
    stuck->setNeedWaitForLongPressName(true);
    answers->longPress = stuck;
    searcher->searchRouteFromOrigin(kFrom, kTo, 0);
    ASSERT_TRUE(settle([&] { return answers->answers() > 1; }));
    EXPECT_EQ(answers->routes.size(), 2u);
}

TEST_F(RoutePipelineEndToEnd, APlainSearcherNeverTouchesTheEngineThatGuides) {
    changeReplies({});
    namespace ne = norvi::map::naviengine;
    auto shared = ne::NaviEngine::init();
    auto control = std::make_unique<ne::NaviControl_t>();
    ne::NaviControl_t* block = control.get();
    shared->set_naviCtrl(std::move(control));
    bool guiding = true, prompt = false;
    std::vector<ZVRouteSearcherEnvironment::Engine> installed;
    ZVRouteSearcherEnvironment env;
    env.naviEngine = [&] { return installed.empty() ? shared : installed.back(); };
    env.setNaviEngine = [&](ZVRouteSearcherEnvironment::Engine e) { installed.push_back(e); };
    env.isNavigation = [&] { return guiding; };
    env.needCommonAddressDeletePrompt = [&] { return prompt; };
    env.setNeedCommonAddressDeletePrompt = [&](bool on) { prompt = on; };
    ZVRouteSearcher::setEnvironment(env);

    auto answers = std::make_shared<Answers>();
    auto searcher = std::make_shared<ZVRouteSearcher>();
    searcher->setDelegate(answers);
    searcher->searchRouteFromOrigin(kFrom, kTo, 0);
    ASSERT_TRUE(settle([&] { return answers->answers() > 0; }));
    ASSERT_EQ(answers->routes.size(), 1u);
    // While guiding, the route stays with the searcher; the guiding engine keeps its block.
    EXPECT_TRUE(installed.empty());
    EXPECT_EQ(shared->naviCtrl(), block);
    EXPECT_EQ(block->routeCallback, nullptr);
    EXPECT_NE(searcher->naviEngine(), shared);
    EXPECT_TRUE(prompt);

    // Not guiding: the planned route's engine becomes the delegate's.
    guiding = false;
    searcher->searchRouteFromOrigin(kFrom, kTo, 0);
    ASSERT_TRUE(settle([&] { return answers->answers() > 1; }));
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(searcher->naviEngine(), installed[0]);
    EXPECT_TRUE(installed[0]->isRouteReady());
}

// Wall seconds of a local time.
double localTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return double(std::mktime(&t));
}

DriveNavigationInfo routeOf(int seconds, double metres) {
    DriveNavigationInfo info;
    info.distance = metres;
    info.route = std::make_shared<DriveNavigationRoute>();
    info.route->time = seconds;
    return info;
}

TEST_F(RoutePipelineEndToEnd, TimeAndDistanceTextsHoldAcrossADaylightSavingChange) {
    using Tool = ZVDriveNavigationInfoTool;
    const struct {
        int seconds;
        double metres;
        const char* text;
        const char* styled;
    } times[] = {
        {30, 200, "1min", "1[min]"},           {30, 0, "0min", "0[min]"},
        {2700, 20000, "45min", "45[min]"},     {3599, 20000, "59min", "59[min]"},
        {3600, 20000, "1h", "1[h]"},           {3659, 20000, "1h", "1[h]"},
        {3660, 20000, "1h1min", "1[h]1[min]"}, {7170, 20000, "1h59min", "1[h]59[min]"},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.seconds);
        EXPECT_EQ(Tool::costTimeFromDriveNavigationInfo(routeOf(t.seconds, t.metres)), t.text);
        EXPECT_EQ(Tool::costTimeWithStyleFromDriveNavigationInfo(routeOf(t.seconds, t.metres)),
                  t.styled);
    }
    EXPECT_EQ(Tool::costTimeWithStyleTextSegmentsFromDriveNavigationInfo(routeOf(3660, 1)),
              (std::vector<std::string>{"1", "[h]", "1", "[min]"}));
    const struct {
        double metres;
        const char* text;
    } lengths[] = {{499.6, "500m"}, {500, "500m"},     {850, "800m"},     {999, "900m"},
                   {1000, "1000m"}, {1000.5, "1.0km"}, {10000, "10.0km"}, {12345, "12km"}};
    for (const auto& l : lengths)
        EXPECT_EQ(Tool::distanceFromDriveNavigationInfo(routeOf(0, l.metres)), l.text);

    // Arrival texts in a zone that moves its clocks: the night of 9 March 2024 in New York
    // lasts 23 hours, and a day count by 86400 s would slip there.
    const char* saved = std::getenv("TZ");
    const std::string oldTZ = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    const struct {
        int month, day, hour, minute;
        int seconds;
        const char* text;
        std::vector<std::string> pieces;
    } arrivals[] = {
        {3, 9, 23, 0, 2 * 3600, "01:00", {"01", ":", "00"}},  // under 12 h past midnight
        {3, 9, 20, 0, 14 * 3600, "明天11:00", {"明", "天", "11", ":", "00"}},
        {3, 10, 11, 0, 13 * 3600 + 2700, "明天00:45", {"明", "天", "00", ":", "45"}},
        {3, 9, 0, 30, 47 * 3600, "后天00:30", {"后", "天", "00", ":", "30"}},
        {3, 9, 12, 0, 3 * 86400, "第4天13:00", {"第", "4", "天", "13", ":", "00"}},
        {3, 8, 10, 0, 13 * 3600, "23:00", {"23", ":", "00"}},
    };
    for (const auto& a : arrivals) {
        SCOPED_TRACE(a.text);
        ns::ManualClock::set(localTime(2024, a.month, a.day, a.hour, a.minute));
        const DriveNavigationInfo info = routeOf(a.seconds, 1000);
        EXPECT_EQ(Tool::arrivalTimeFromDriveNavigationInfo(info), a.text);
        EXPECT_EQ(Tool::arrivalTimeWithStyleTextSegmentsFromDriveNavigationInfo(info), a.pieces);
    }
    EXPECT_EQ(Tool::daySince1970(localTime(2024, 3, 11, 0, 0)) -
                  Tool::daySince1970(localTime(2024, 3, 10, 0, 0)),
              1);
    if (saved)
        setenv("TZ", oldTZ.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

struct Namer : ZVDestNameLocationDelegate {
    void ZVDestNameLocationdidRetrievePosition(const QMGeoLocation& place) override {
        found.push_back(place.locationDescription().value_or(""));
    }
    void ZVDestNameLocationFailedRetrievePosition() override { ++failed; }
    std::vector<std::string> found;
    int failed = 0;
};

TEST_F(RoutePipelineEndToEnd, DestinationNamingTriesSixTimesAndAFreedNamerStaysSilent) {
    tools::FakeApi api;
    ASSERT_TRUE(api.start());
    api.setOnChange([] { ns::RunLoop::main().wake(); });
    ASSERT_TRUE(api.writeOverrideFile(ns::paths::documents()));
    const std::string path = "/engine/api/regeocoder/json";
    const tools::FakeApi::Reply nothing{200, R"({"status":"error"})"};
    const tools::FakeApi::Reply place{
        200, R"({"status":"ok","response":{"data":[{"address":"湖东路"}]}})"};
    auto namer = std::make_shared<Namer>();
    auto location = std::make_shared<ZVDestNameLocation>();
    location->setRetriveDelegate(namer);
    const auto answered = [&] { return namer->failed + namer->found.size() > 0; };

    api.scriptAll(path, {nothing, nothing, nothing, nothing, nothing, place});
    location->startQueryWithMapPoint({x0 + 100, y0 + 100});
    ASSERT_TRUE(ns::RunLoop::main().runUntil(answered, 30));
    EXPECT_EQ(namer->found, std::vector<std::string>{"湖东路"});
    EXPECT_EQ(namer->failed, 0);
    EXPECT_EQ(api.seen(path).size(), 6u);

    api.clearSeen();
    api.clearScripts();
    namer->found.clear();
    api.scriptAll(path, std::vector<tools::FakeApi::Reply>(7, nothing));
    location->startQueryWithMapPoint({x0 + 100, y0 + 100});
    ASSERT_TRUE(ns::RunLoop::main().runUntil(answered, 30));
    EXPECT_EQ(namer->failed, 1);
    EXPECT_EQ(api.seen(path).size(), 6u);

    // Freed while the geocoder holds its answer: nothing reaches the former receiver.
    namer->failed = 0;
    namer->found.clear();
    api.clearSeen();
    tools::FakeApi::Reply held = place;
    held.hold = true;
    api.clearScripts();
    api.script(path, held);
    location->startQueryWithMapPoint({x0 + 100, y0 + 100});
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !api.seen(path).empty(); }, 30));
    location.reset();
    api.release();
    ns::RunLoop::main().runFor(2);
    EXPECT_FALSE(answered());
    api.stop();
}

}  // namespace

// The traffic refresh through the real guidance engine and the sample city's route service on
// loopback: which request each setting makes, where it goes, and what comes back.
#include <gtest/gtest.h>

#include "app/Guidance/ZVNavTrafficRefresh.h"
#include "app/Queries/ZVRouteServiceAddress.h"
#include "app/Route/ZVNaviClock.h"
#include "naviengine/src/DataFetcher.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "platform/dispatch/Queue.h"
#include "platform/ns/Clock.h"
#include "platform/ns/Files.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/Sandbox.h"
#include "tools/citynet/CityRouteServer.h"

namespace {

namespace ne = norvi::map::naviengine;
constexpr double x0 = tools::SampleCity::kOriginX, y0 = tools::SampleCity::kOriginY;

struct Session : ZVNavTrafficRefreshDelegate {
    std::optional<ZVNavTrafficRoute> navTrafficRoute() override { return route; }
    bool navTrafficIsNavigation() override { return true; }
    size_t navTrafficRoutePointsCount() override { return 1000; }
    void navTrafficDidUpdate(const DriveNavigationTrafficSegments& s, const std::string&) override {
        updates.push_back(s);
    }
    ZVNavTrafficRoute route;
    std::vector<DriveNavigationTrafficSegments> updates;
};

class NavTrafficEngine : public ::testing::Test {
  protected:
    NavTrafficEngine() {
        ns::ManualClock::install();
        ns::paths::ensureSandbox();
        ne::DataFetcher::SetCurlCancelFlag(false);
        NAVSERVER() = service_.baseUrl();
    }
    ~NavTrafficEngine() override {
        if (refresh_) refresh_->stop();
        EXPECT_TRUE(dispatch::test::waitIdle(30));
    }

    // A planned route across the city, as the session's engine holds it.
    std::shared_ptr<ne::NaviEngine> plan(ne::NaviEngine::Clock clock = ne::NaviClock::real()) {
        auto control = std::make_unique<ne::NaviControl_t>();
        control->dataPath = ns::paths::documents();
        control->uuid = "0123456789abcdef0123456789abcdef";
        auto engine = ne::NaviEngine::initWithRouteFromRangeTo(
            {x0 + 900, y0 + 700}, 15, {x0 + 5300, y0 + 5200}, 4, 0, 0, NAVSERVER(),
            std::move(control), true, false, "", std::move(clock));
        ne::_RouteService_info_t info;
        engine->getRouteInfo(&info);
        session_->route.routeId = info.routeId;
        session_->route.userLocation = NVMMapPoint{x0 + 900, y0 + 700};
        session_->route.timeToEndSeconds = 900;
        return engine;
    }
    // Refreshes once through `engine` and returns the request's target.
    std::string refreshOnce(const std::shared_ptr<ne::NaviEngine>& engine) {
        const size_t before = service_.targets().size();
        refresh_ =
            ZVNavTrafficRefresh::create(session_, ZVNavTrafficRefresh::engineFetcher(engine));
        refresh_->start();
        const size_t updates = session_->updates.size();
        EXPECT_TRUE(
            ns::RunLoop::main().runUntil([&] { return session_->updates.size() > updates; }, 30));
        const auto targets = service_.targets();
        return targets.size() > before ? targets.back() : std::string();
    }

    platform::test::Sandbox sandbox_;
    tools::CityRouteServer city_;
    routefixtures::FakeRouteService& service_ = city_.service;
    std::shared_ptr<Session> session_ = std::make_shared<Session>();
    std::shared_ptr<ZVNavTrafficRefresh> refresh_;
};

TEST_F(NavTrafficEngine, EachSettingAsksTheRouteServiceItsOwnWay) {
    auto engine = plan();
    const std::string id = session_->route.routeId;
    ASSERT_FALSE(id.empty());
    const std::string prefix = "/naviservice/traffic/detail/pb?routeids=" + id;

    // Congestion avoidance off: the traffic detail only.
    std::string target = refreshOnce(engine);
    EXPECT_EQ(target.rfind(prefix, 0), 0u) << target;
    EXPECT_EQ(target.find("&start="), std::string::npos) << target;
    ASSERT_EQ(session_->updates.size(), 1u);
    EXPECT_FALSE(session_->updates[0].empty());
    const int32_t firstLink = session_->updates[0].front()->linkId;
    EXPECT_NE(refresh_->updateRouteTrafficTime(), std::nullopt);

    // On: the jam-avoiding request from where the car is, with the traffic time held.
    session_->route.avoidTrafficJam = true;
    refresh_->stop();
    auto held = session_->updates.back();
    target = refreshOnce(engine);
    EXPECT_EQ(target.rfind(prefix + "&start=latlon:", 0), 0u) << target;
    EXPECT_NE(target.find("&traveltime=900"), std::string::npos) << target;
    EXPECT_EQ(target.find("refroute"), std::string::npos) << target;

    // A saved route: its reference and the first segment's link go with it.
    session_->route.isFavRoute = true;
    session_->route.favRouteId = "fav-77";
    refresh_->stop();
    refresh_ = ZVNavTrafficRefresh::create(session_, ZVNavTrafficRefresh::engineFetcher(engine));
    refresh_->setTrafficInfo(held);
    refresh_->updateTraffic();
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return service_.targets().size() >= 3; }, 30));
    EXPECT_TRUE(dispatch::test::waitIdle(30));
    target = service_.targets().back();
    EXPECT_NE(target.find(",linkid=" + std::to_string(firstLink)), std::string::npos) << target;
    EXPECT_NE(target.find("&refroute=fav-77"), std::string::npos) << target;
}

// Planned on the application's clock, as its searchers plan: the engine's requests name the
// application's moment, so on a manual clock the city's traffic is that of the manual hour
// whatever the hour the test runs at.
TEST_F(NavTrafficEngine, RequestsNameTheApplicationsTimeNotTheSystems) {
    ns::ManualClock::advance(5 * 3600 + 17);
    const std::string now = std::to_string(static_cast<long>(ns::Clock::now()));
    auto engine = plan(ZVNaviClock::shared());
    ASSERT_FALSE(session_->route.routeId.empty());
    const auto targets = service_.targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets.front().find("/route/"), std::string::npos) << targets.front();
    EXPECT_NE(targets.front().find("&time=" + now + "&"), std::string::npos) << targets.front();
}

TEST_F(NavTrafficEngine, AnUnknownRouteBringsNoTrafficAndARetry) {
    auto engine = plan();
    session_->route.routeId = "no-such-route";
    refresh_ = ZVNavTrafficRefresh::create(session_, ZVNavTrafficRefresh::engineFetcher(engine));
    refresh_->start();
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return refresh_->queryTrafficFireDate().has_value(); }, 30));
    EXPECT_TRUE(session_->updates.empty());
    EXPECT_NEAR(*refresh_->queryTrafficFireDate() - ns::Clock::now(), 30, 1e-6);
}

}  // namespace

// A saved route opened from the favourites screen: shown as saved, asked for again with fresh
// traffic (matched to its route id first when it came from another device), and guidance
// started on the route asked for again from where the user is; the fallbacks when that fails.
#include "app/Favourites/Screen/ZVFavouritesViewController.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "naviengine/src/pb/route.pb.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"
#include "tools/routewriter/RouteFixtures.h"

using route_screen_test::kFrom;
using route_screen_test::kTo;
using route_screen_test::RouteScreenTest;

namespace {

constexpr const char* kMatch = "/usercenter/bmsync/routematch";

class RouteScreenSavedRoute : public RouteScreenTest {
  protected:
    // A route the route service keeps, saved as a favourite on another device: the favourite
    // knows its cloud id only.
    std::shared_ptr<ZVFavourite> savedElsewhere() {
        auto caught = std::make_shared<route_screen_test::CaughtRoute>();
        auto searcher = std::make_shared<ZVHomePageRouteSearcher>();
        searcher->setDelegate(caught);
        searcher->searchRouteFromOrigin(kFrom, kTo, 10);
        EXPECT_TRUE(arrive([&] { return caught->route != nullptr; }));
        if (!caught->route) return nullptr;
        knownId = caught->route->routeId;
        auto route = std::make_shared<DriveNavigationInfo>(*caught->route);
        route->routeId.clear();
        route->isSavedInServer = true;
        route->start = "站前路";
        route->end = "湖东";
        auto f = ZVFavouriteOf(route, "去湖东", "req");
        f->cloudId = "c1";
        EXPECT_TRUE(ZVFavouritesManager::sharedInstance().addFavourite(*f));
        ZVAccount account;
        account.token = "tok";
        ZVAccountCenter::sharedInstance().login(account);
        return f;
    }
    // The favourites screen shows the saved route; the route screen it opens is returned.
    void showFromFavourites(const std::shared_ptr<ZVFavourite>& f) {
        auto favourites =
            std::make_shared<ZVFavouritesViewController>("Zuvo://favourites", ui::URLQuery{});
        favourites->showFavouriteOnMap(f);
        auto* top = ui::Navigator::shared().topViewController();
        screen = top ? std::dynamic_pointer_cast<ZVRouteViewController>(top->shared_from_this())
                     : nullptr;
        pump(0.1);
    }
    // Until `done`: the route requests answer on their threads and the user centre over the
    // network, so the bound is wall time, ample for a loaded machine; the clock moves only a
    // little (at most 2 s, whatever the wait), short of the minute's refresh.
    static bool arrive(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (int round = 0; !done() && std::chrono::steady_clock::now() < end; ++round) {
            dispatch::test::waitIdle(30);
            if (round % 10 == 0 && round < 400)
                pump(0.05);
            else
                ns::RunLoop::main().runOnce();
        }
        return done();
    }
    int asked(const std::string& what) const {
        int n = 0;
        for (const auto& t : routeTargets()) n += t.find(what) != std::string::npos;
        return n;
    }

    std::string knownId;
};

TEST_F(RouteScreenSavedRoute, ShownFromFavouritesMatchedAndStartedOnTheRouteAskedAgain) {
    auto f = savedElsewhere();
    ASSERT_TRUE(f);
    api.script(kMatch, {200, R"({"ret":0,"response":")" + knownId + R"("})"});
    showFromFavourites(f);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->willShowFavoriteRoute(), f);
    EXPECT_TRUE(screen->isFavRoute());
    EXPECT_FALSE(logged(58)) << "a saved route is no route handed over by a search";
    ASSERT_TRUE(arrive([&] { return screen->navEngineArray().count(knownId) == 1; }));
    ASSERT_EQ(api.seen(kMatch).size(), 1u);
    EXPECT_EQ(api.seen(kMatch)[0].param("bmid"), "c1");
    EXPECT_EQ(asked("routeid=" + knownId), 1);
    EXPECT_EQ(screen->favRouteId(), knownId);
    ASSERT_EQ(screen->routesSummaryArray().size(), 1u);
    EXPECT_EQ(screen->routesArray().size(), 1u);
    EXPECT_EQ(screen->driveRouteOverlayView()->routeIds().size(), 1u);
    EXPECT_EQ(ZVFavouritesManager::sharedInstance().favouriteWithCloudId("c1")->dataId, knownId);

    // Start asks for the saved route again from here and guides on the answer's engine.
    screen->startNaviClicked(0);
    screen->startNaviClicked(0);
    EXPECT_TRUE(screen->startNavFlag());
    EXPECT_TRUE(screen->loadingShown());
    ASSERT_TRUE(arrive([&] { return guidance() != nullptr; }));
    EXPECT_EQ(asked("routeid=" + knownId), 2) << "asked once more, by the same id";
    auto nav = guidance();
    EXPECT_EQ(nav->routeInfo, screen->routeInfo());
    EXPECT_EQ(appEngine, screen->navEngine());
    EXPECT_EQ(screen->navEngineArray().at(screen->routeInfo()->routeId), appEngine);
    EXPECT_FALSE(nav->isFavRoute) << "guidance runs on a plain route now";
    EXPECT_FALSE(screen->loadingShown());
    EXPECT_EQ(api.seen(kMatch).size(), 1u);
}

TEST_F(RouteScreenSavedRoute, AFailedMatchFallsBackOnceToAPlainRouteThenTheStartEnds) {
    auto f = savedElsewhere();
    ASSERT_TRUE(f);
    api.script(kMatch, {200, R"({"ret":3})"});
    showFromFavourites(f);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(arrive([&] { return screen->routeError() == 3; }));
    EXPECT_EQ(toastText(), "加载路况失败");
    pump(4);

    // The plain route from here is refused too: the start ends with the refusal, not with a
    // loop of requests.
    com::norvi::proto::PathResult refused;
    refused.set_status(303);
    city->service.setReply("route/", routefixtures::Bytes(refused));
    const int before = asked("/route/");
    screen->startNaviClicked(0);
    EXPECT_TRUE(screen->startNavFlag());
    ASSERT_TRUE(arrive([&] { return !screen->startNavFlag(); }));
    EXPECT_EQ(toastText(), "sorry，起终点之间没有找到可通行的路线。");
    pump(0.5);
    EXPECT_EQ(asked("/route/"), before + 1);
    EXPECT_FALSE(screen->loadingShown());
    EXPECT_FALSE(guidance());
    pump(4);

    // Without a usable position nothing is asked.
    fixTime = ns::Clock::now() - ZVRouteViewController::kMaxFixAgeSeconds - 1;
    screen->startNaviClicked(0);
    EXPECT_EQ(toastText(), ZVRouteViewController::kNoPosition);
    EXPECT_FALSE(screen->startNavFlag());
    pump(1);
    EXPECT_EQ(asked("/route/"), before + 1);
}

}  // namespace

// A trip decided on the route screen: three routes planned across the sample city by the real
// engine, a route chosen on the map, the minute's traffic refresh, guidance started on the
// chosen route's engine and the screen taken back with the trip reported to the user centre.
#include <thread>

#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavoriteMapLooks.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "mapsdk/NVMAnnotationView.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"

using route_screen_test::RouteScreenTest;

namespace {

// The saved places are pinned on the shared map too, with their callouts' navigate buttons.
class RouteScreenEndToEnd : public RouteScreenTest {
  protected:
    RouteScreenEndToEnd() {
        ZVFavoriteMapEnvironment e;
        e.mapView = [this] { return map; };
        ZVSetFavoriteMapLooks(e);
        ZVFavoriteMapEnvironment::install(std::move(e));
        ZVFavoriteMap::sharedInstance().reset();
    }
    ~RouteScreenEndToEnd() override {
        ZVFavoriteMap::sharedInstance().removeAllFavirtes();
        ZVFavoriteMapEnvironment::install({});
    }
    static int navigateButtons() {
        int n = 0;
        for (const auto& pin : ZVFavoriteMap::sharedInstance().favoritePois())
            n += pin->rightCalloutAccessoryView() != nullptr;
        return n;
    }
};

TEST_F(RouteScreenEndToEnd, PlansSwitchesRefreshesGuidesAndReports) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree()) << toastText();

    // 1. The first request plans, then the alternatives are fetched by id in the summaries'
    // order; three lines, the first highlighted, three tabs.
    const auto summaries = screen->routesSummaryArray();
    const auto targets = routeTargets();
    ASSERT_GE(targets.size(), 3u);
    EXPECT_NE(targets[0].find("/route/"), std::string::npos) << targets[0];
    EXPECT_NE(targets[1].find("routeid=" + summaries[1]->routeId), std::string::npos) << targets[1];
    EXPECT_NE(targets[2].find("routeid=" + summaries[2]->routeId), std::string::npos) << targets[2];
    auto overlay = screen->driveRouteOverlayView();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->routeIds().size(), 3u);
    EXPECT_EQ(overlay->highlightRouteId(), summaries[0]->routeId);
    EXPECT_EQ(screen->driveInfoViewController().routeSummaryArray().size(), 3u);
    EXPECT_TRUE(logged(1218));
    EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeRoutes);

    // 2. A tap on the second line (reported on the map's gesture thread) selects it through
    // the main queue; the panel's tab follows.
    std::thread([&] { screen->didSelectRoute(summaries[1]->routeId, false, *overlay); }).join();
    EXPECT_EQ(screen->selectRouteIndex(), 0);
    pump(0.1);
    EXPECT_EQ(screen->selectRouteIndex(), 1);
    EXPECT_EQ(screen->driveInfoViewController().clickRouteIndex(), 1);
    EXPECT_EQ(overlay->highlightRouteId(), summaries[1]->routeId);

    // 3. The first tick of the minute only opens the gate; the traffic update then refreshes,
    // the shadow set replaces the shown one whole, and the selection stays.
    ASSERT_TRUE(screen->refreshRouteTimer());
    pump(ZVRouteViewController::kRefreshSeconds + 1);
    EXPECT_TRUE(screen->canRefreshRoute());
    EXPECT_EQ(screen->routesSummaryArray().front()->routeId, summaries[0]->routeId);
    screen->updateTrafficWhenNotNav();
    ASSERT_TRUE(settle([&] {
        return !screen->isRefreshingRoute() && screen->routesArray().size() == 3 &&
               !screen->routesArray().count(summaries[0]->routeId);
    }));
    EXPECT_EQ(screen->selectRouteIndex(), 1);
    const auto refreshed = screen->routesSummaryArray();
    for (const auto& s : refreshed) EXPECT_TRUE(screen->routesArray().count(s->routeId));
    EXPECT_EQ(screen->routeInfo()->routeId, refreshed[1]->routeId);
    pump(5);
    EXPECT_EQ(screen->driveRouteOverlayView()->routeIds().size(), 3u);

    // Logged in with a token that needs escaping, a saved place is pinned with its navigate
    // button.
    ZVAccount account;
    account.token = "t&k=1 #";
    ZVAccountCenter::sharedInstance().login(account);
    pump(0.1);
    auto saved =
        std::static_pointer_cast<QueryRecommendDetail>(place(route_screen_test::kFrom, "书店"));
    ASSERT_TRUE(ZVFavouritesManager::sharedInstance().addFavourite(*ZVFavouriteOf(*saved)));
    pump(0.1);
    ASSERT_EQ(ZVFavoriteMap::sharedInstance().favoritePois().size(), 1u);
    ZVFavoriteMap::sharedInstance().validNavFavoriteViews();

    // 4. Start: guidance opens with the selected route, on that route's engine; the pins'
    // navigate buttons go while guiding.
    const auto engine = screen->navEngineArray().at(refreshed[1]->routeId);
    screen->startNaviClicked(1);
    screen->startNaviClicked(1);  // a second tap starts nothing more
    auto nav = guidance();
    ASSERT_TRUE(nav);
    EXPECT_EQ(appEngine, engine);
    EXPECT_EQ(nav->routeInfo, screen->routeInfo());
    EXPECT_EQ(nav->delegate().get(), static_cast<ZVNavViewControllerDelegate*>(screen.get()));
    pump(0.5);
    EXPECT_EQ(navigateButtons(), 0);
    // The position pin offers no route while guiding, and gets it back afterwards.
    auto position = map->userLocationView();
    ASSERT_TRUE(position);
    EXPECT_EQ(position->annotationCalloutSelectedSelector, nullptr);
    EXPECT_FALSE(position->rightCalloutAccessoryView());

    // Guidance ends (as its exit does) after 150 m and two saved minutes, logged in with a
    // token that needs escaping.
    ui::Navigator::shared().rootViewController()->popViewController(false);
    screen->exitNavigationWithRouteInfo(nav->routeInfo, nav->trafficInfo, 150, 120000,
                                        nav->startPoi, false, nav->driveRouteOverlayView,
                                        nav->originPointView, nav->destPointView);
    nav.reset();
    EXPECT_EQ(navigateButtons(), 1) << "back on the route screen the pins navigate again";
    EXPECT_EQ(position->annotationCalloutSelectedSelector,
              &NVMAnnotationViewDelegate::didSelectAnnotationCallout);
    auto arrow = std::dynamic_pointer_cast<ui::ImageView>(position->rightCalloutAccessoryView());
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->image(), gfx::Image::named("arrow_right.png"));
    ASSERT_TRUE(waitFor([&] { return !screen->navRecordRequest(); }));
    ASSERT_FALSE(api.seen("/usercenter/navsync").empty());
    const auto posted = api.seen("/usercenter/navsync").front();
    EXPECT_NE(posted.target.find("&dist=150&savetime=120000"), std::string::npos) << posted.target;
    EXPECT_EQ(posted.target.find("&k=1"), std::string::npos) << posted.target;
    EXPECT_EQ(posted.param("token"), "t&k=1 #");
    bool saw = false;
    for (const auto& v : screen->summarizeView()->subviews())
        if (auto* l = dynamic_cast<ui::Label*>(v.get()))
            saw = saw || l->text() == "为你节约时间：2min";
    EXPECT_TRUE(saw);
    EXPECT_FALSE(screen->startNavFlag());
}

// Guided on an alternative and arrived: the destination keeps the name it was chosen by, and the
// offer to save it stores it.
TEST_F(RouteScreenEndToEnd, ArrivalOnAnAlternativeOffersTheChosenPlaceAndSavesIt) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree()) << toastText();
    screen->routeClickedWithIndex(1);
    pump(0.1);
    ASSERT_EQ(screen->selectRouteIndex(), 1);
    for (const auto& [id, route] : screen->routesArray()) EXPECT_EQ(route->end, "湖东") << id;
    screen->startNaviClicked(1);
    auto nav = guidance();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->routeInfo->end, "湖东");

    ui::Navigator::shared().rootViewController()->popViewController(false);
    screen->exitNavigationWithRouteInfo(nav->routeInfo, nav->trafficInfo, 1500, 0, nav->startPoi,
                                        true, nav->driveRouteOverlayView, nav->originPointView,
                                        nav->destPointView);
    nav.reset();
    EXPECT_TRUE(logged(1411));
    auto alert = screen->saveDestinationAlert();
    ASSERT_TRUE(alert);
    pump(0.5);
    ASSERT_TRUE(alert->window()) << "the offer comes up";
    EXPECT_EQ(alert->titleLabel().text(), "收藏终点");
    EXPECT_EQ(alert->message(), "你要收藏湖东吗？");
    ASSERT_TRUE(alert->otherButton());
    EXPECT_EQ(alert->otherButton()->title(ui::control::kNormal), "收 藏");
    EXPECT_TRUE(ZVFavouritesManager::sharedInstance().favourites().empty());
    alert->otherButton()->sendActions(ui::control::kTouchUpInside);
    EXPECT_EQ(toastText(), "收藏成功");
    EXPECT_TRUE(logged(501));
    const auto saved = ZVFavouritesManager::sharedInstance().favourites();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->caption, "湖东");
    EXPECT_EQ(saved[0]->flag, ZVFavourite::kAdded);
}

}  // namespace

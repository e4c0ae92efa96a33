// The route a home page card shows, opened on the route screen and started: guidance runs that
// route, not whichever route the application last guided. Headless on the manual clock against
// the city's loopback services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "naviengine/src/facade/NaviEngine.h"
#include "tests/tools/zuvo/Hands.h"

namespace {

class HomeCardRoute : public tools::test::Hands {};

TEST_F(HomeCardRoute, StartsGuidanceOnTheCardsOwnRoute) {
    start();
    backHome();
    // A trip to another place guided first: its route stays with the application.
    ASSERT_TRUE(routeScreen("钟楼茶餐厅"));
    ASSERT_TRUE(startGuidance());
    endGuidance();
    backHome();

    // Home set from its card's hint: the station, then its card's route opened.
    tap(50, 280, 2);
    tap(180, 280, 2.5);
    type("滨江站", 2);
    tap(60, 130, 3);
    tap(160, 190, 3);
    tap(160, 430, 2);  // the hint on long presses
    backHome();
    tap(50, 280, 4);
    tap(180, 280, 4);
    ASSERT_TRUE(tools::test::routeScreenWithARoute(2, 30)) << "the card opened no route";
    auto* screen = route();
    ASSERT_TRUE(screen && screen->routeInfo());
    const double shown = screen->routeInfo()->distance;
    wait(2);

    tap(55, 457, 3);
    auto* g = guidance();
    ASSERT_TRUE(g) << "the start button did not start guidance";
    // The engine guidance drives holds the route the screen showed.
    const auto engine = app->delegate()->naviEngine();
    ASSERT_TRUE(engine);
    norvi::map::naviengine::_RouteService_info_t guided;
    engine->getRouteInfo(&guided);
    EXPECT_NEAR(guided.distance, shown, 100) << "guidance runs a route of " << guided.distance
                                             << " m, the screen showed " << shown << " m";
}

}  // namespace

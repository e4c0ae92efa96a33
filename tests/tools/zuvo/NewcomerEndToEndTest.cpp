// What a newcomer met first in a window, headless on the manual clock against the city's
// loopback services: a double tap on a button that opens a screen, and a route shared from the
// route details panel by message and taken down again by a tap on the map.
#include <gtest/gtest.h>

#include <string>

#include "app/Home/ZVNewHomePageViewController.h"
#include "app/Kit/ZVAlertView.h"
#include "app/Kit/ZVInstructionManager.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVRouteViewController.h"
#include "app/Search/ZVSearchInputViewController.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Share/ZVShareBindButton.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/net/Reachability.h"
#include "platform/ns/RunLoop.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/TestActions.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/fakeapi/FakeApi.h"

namespace {

namespace compose = platform::compose;
using tools::test::Journey;

class NewcomerEndToEnd : public Journey {
  public:
    // Launched standing in the city, past the slides and the upgrade offer, on the home page.
    void start() {
        std::string error;
        ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
        ASSERT_EQ(screens().size(), 1u);
    }
    static const std::vector<std::shared_ptr<ui::ViewController>>& screens() {
        return ui::Navigator::shared().rootViewController()->viewControllers();
    }
    // As a script's waits do: the clock moves on and the loopback services get time to answer.
    void wait(double seconds) {
        app->advance(seconds);
        app->giveRealTime(seconds);
    }
    // The go-to button's typed search: `place` typed and its first suggestion picked.
    ZVRouteViewController* routeTo(const std::string& place) {
        app->tap(157, 160);
        wait(2);
        app->type(place);
        wait(1);
        app->tap(160, 132);
        wait(4);
        return tools::test::routeScreenWithARoute();
    }
};

// The second tap of a double tap lands on the screen coming in, not again on the button under
// it: one search screen opens, and one Escape (back) leads home.
TEST_F(NewcomerEndToEnd, ADoubleTapOnTheGoToButtonOpensOneSearchScreen) {
    start();
    app->tap(157, 160);
    app->advance(0.12);
    app->tap(157, 160);
    wait(2);
    ASSERT_EQ(screens().size(), 2u);
    EXPECT_TRUE(dynamic_cast<ZVSearchInputViewController*>(screens().back().get()));
}

// The route goes by message with the link the city's short-link service made for it; while
// its panel is up the routes are fitted above it, and a tap on the map above the panel takes
// it down and brings the route details back.
TEST_F(NewcomerEndToEnd, TheRouteGoesByMessageAndATapOnTheMapTakesItsPanelDown) {
    start();
    ZVRouteViewController* route = routeTo("滨江站");
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(route->driveInfoViewController().isShown());
    route->driveInfoViewController().shareButtonClicked();
    app->advance(1);
    const auto panel = route->shareViewController().shareRouteView();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(route->routeShareShown());
    EXPECT_FALSE(route->driveInfoViewController().isShown());
    EXPECT_EQ(route->bottomEdge(), panel->frame().height);

    ASSERT_TRUE(ui::test::tap(*panel->shareButtons().at(ZVSharedView::kButtonIndexSMS)));
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [] { return compose::test::visibleMessageComposer() != nullptr; }, 20));
    const std::string body = compose::test::visibleMessageComposer()->body();
    EXPECT_EQ(body.find("__URL__"), std::string::npos) << body;
    EXPECT_NE(body.find(app->api().base() + "/t/"), std::string::npos) << body;
    const auto asked = app->api().seen("/service/navtinyurlcreate/json");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param("request"), route->shareURL());
    compose::test::finishMessage(compose::Result::kSent);
    app->advance(1);

    // Above the panel, away from the columns and the pins.
    const ui::Rect f = panel->convertRectTo(panel->bounds(), ui::Application::shared().keyWindow());
    app->tap(200, f.y - 60);
    app->advance(1.5);
    // The map's engine tells of a single tap from a thread of its own once the double-tap wait
    // has passed on the application's clock: a loaded machine's thread may tell it after those
    // frames, and the panel's slide down needs frames after that.
    const auto down = [&] {
        return !route->routeShareShown() && route->driveInfoViewController().isShown();
    };
    for (int i = 0; i < 30 && !down(); ++i) wait(0.1);
    EXPECT_FALSE(route->routeShareShown());
    EXPECT_TRUE(route->driveInfoViewController().isShown());
}

}  // namespace

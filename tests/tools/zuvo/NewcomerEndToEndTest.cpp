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
#include "app/Share/ZVWeiXinShareSelectView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/net/Reachability.h"
#include "platform/ns/RunLoop.h"
#include "platform/phone/Composers.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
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
    static ui::Window& window() { return *ui::Application::shared().keyWindow(); }
    static ui::Point centreOf(const ui::View& v) {
        return v.convertPointTo(v.bounds().center(), &window());
    }
    // The bar with the back arrow and the destination's name, where a finger finds it.
    static bool barUp(ZVRouteViewController& route) {
        auto* nav = route.navigationController();
        if (!nav || nav->isNavigationBarHidden()) return false;
        const ui::View* bar = &nav->navigationBar();
        for (const ui::View* v = window().hitTest({60, 42}); v; v = v->superview())
            if (v == bar) return true;
        return false;
    }
    // The details panel dragged up to its share button, as a person reaches it, and pressed.
    std::shared_ptr<ZVShareRouteView> openSharePanel(ZVRouteViewController& route) {
        app->drag(160, 352, 160, 40);
        app->advance(1);
        EXPECT_FALSE(barUp(route)) << "the panel dragged up takes the bar away";
        ui::Button* share = route.driveInfoViewController().shareButton();
        if (!share) return nullptr;
        const ui::Point at = centreOf(*share);
        app->tap(at.x, at.y);
        app->advance(1.5);
        return route.routeShareShown() ? route.shareViewController().shareRouteView() : nullptr;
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

// However the route's share panel goes, the screen is as it was before it came: the details
// panel at its summary height and the bar with the back arrow above the map (without it only
// Escape leaves the screen, and the phone has none).
TEST_F(NewcomerEndToEnd, TheRouteScreenGetsItsBarBackWhenTheSharePanelGoes) {
    start();
    ZVRouteViewController* route = routeTo("滨江站");
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(barUp(*route));

    // A message begun and cancelled, then a tap on the map above the panel.
    auto panel = openSharePanel(*route);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(ui::test::tap(*panel->shareButtons().at(ZVSharedView::kButtonIndexSMS)));
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [] { return compose::test::visibleMessageComposer() != nullptr; }, 20));
    compose::test::finishMessage(compose::Result::kCancelled);
    app->advance(1);
    app->tap(230, 100);
    app->advance(1.5);
    // The engine tells the tap from a thread of its own (see above), and the bar comes back
    // once the panel has slid away.
    for (int i = 0; i < 30 && !barUp(*route); ++i) wait(0.1);
    EXPECT_FALSE(route->routeShareShown());
    EXPECT_TRUE(route->driveInfoViewController().isShown());
    EXPECT_TRUE(barUp(*route));

    // Sent to a WeChat friend: once "分享成功" is told, nothing of the share is left.
    panel = openSharePanel(*route);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(ui::test::tap(*panel->shareButtons().at(ZVSharedView::kButtonIndexWeiXin)));
    auto picker = [&]() -> ui::View* {
        ui::View* v = route->view()->viewWithTag(ZVSharedView::kWeiXinSelectTag);
        return v && !v->isHidden() ? v : nullptr;
    };
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return picker() != nullptr; }, 5));
    app->advance(0.5);
    const ui::Rect rows = picker()->convertRectTo(picker()->bounds(), &window());
    app->tap(160, rows.y + 26);  // "用微信发给好友"
    ASSERT_TRUE(ns::RunLoop::main().runUntil(
        [&] { return picker() == nullptr && route->driveInfoViewController().isShown(); }, 10));
    app->advance(1);
    EXPECT_FALSE(route->routeShareShown());
    EXPECT_TRUE(barUp(*route));
}

}  // namespace

// The position's callout in the whole application, headless on the manual clock: opened by a
// tap on the car during guidance it draws no share sign, stays clear of the traffic bar, closes
// five seconds later and stays closed while the car drives on; opened near the edge of the map
// search screen it ends up whole on the screen.
#include <gtest/gtest.h>

#include <string>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Route/NVMAnnotationViewExtentions.h"
#include "app/Search/ZVSearchViewController.h"
#include "app/Share/ZVSharedView.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/QMCalloutView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Hands.h"

namespace {

class PositionCallout : public tools::test::Hands {
  protected:
    NVMMapViewInternal& map() { return *app->delegate()->mapView(); }
    // Where the car is drawn.
    ui::Point car() {
        return map().convertCoordinateToPoint(map().userLocation()->coordinate(), &window());
    }
    // As the window host does on every frame while the car moves the map: laid out and drawn.
    bool calloutShown() {
        window().layoutIfNeeded();
        auto view = map().userLocationView();
        return view && view->calloutView() && view->calloutView()->window();
    }
    // The callout's share sign where it is drawn; null without a callout.
    ui::View* shareSign() {
        auto view = map().userLocationView();
        QMCalloutView* callout = view ? view->calloutView() : nullptr;
        return callout ? callout->viewWithTag(NVMAnnotationViewExtentions::kShareIconTag) : nullptr;
    }
    static bool sharePanelUp(const ui::View& v = window()) {
        if (v.isHidden()) return false;
        if (dynamic_cast<const ZVSharedView*>(&v)) return true;
        for (const auto& s : v.subviews())
            if (sharePanelUp(*s)) return true;
        return false;
    }
    // The map search screen, the map back on the car.
    ZVSearchViewController* mapSearchOnTheCar() {
        start();
        drag(300, 440, 40, 60, 2);
        auto* s =
            dynamic_cast<ZVSearchViewController*>(ui::Navigator::shared().topViewController());
        if (!s) return nullptr;
        ui::Button* locate = s->locateControl() && !s->locateControl()->isHidden()
                                 ? s->locateControl()->controls()[0].get()
                                 : s->comprehensiveControl()->controls()[0].get();
        tapView(locate, 2);
        return s;
    }
};

TEST_F(PositionCallout, ATapOnTheCarDuringGuidanceShowsItsCalloutForFiveSeconds) {
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
    tap(157, 160, 2);
    app->type("滨江站");
    wait(1);
    tap(160, 132, 4);
    ASSERT_NE(tools::test::routeScreenWithARoute(2, 30), nullptr);
    tap(55, 450, 3);
    auto* nav = dynamic_cast<ZVNavViewController*>(ui::Navigator::shared().topViewController());
    ASSERT_NE(nav, nullptr);
    // The car under way, the controls gone.
    wait(8);
    // Pulled to the right without a fling: the car stands a little left of the bar.
    app->hold(100, 300, 190, 300);
    wait(0.3);
    app->lift();
    wait(0.5);
    const ui::Point at = car();
    tap(at.x, at.y, 1);
    ASSERT_TRUE(calloutShown());
    // Nothing in guidance hears a share sign, so none is drawn.
    EXPECT_EQ(shareSign(), nullptr) << "a share sign on the car's callout in guidance";
    // The route's traffic bar stands at the right edge: the callout's text ends before it.
    wait(1.5);
    QMCalloutView* callout = map().userLocationView()->calloutView();
    const ui::View& bar = *nav->trafficBarView();
    EXPECT_LE(callout->convertRectTo(callout->bounds(), &window()).maxX(),
              bar.convertRectTo(bar.bounds(), &window()).minX())
        << "the callout runs under the traffic bar";
    wait(1.5);
    EXPECT_TRUE(calloutShown());
    wait(2);
    EXPECT_FALSE(calloutShown()) << "the callout outlived its five seconds";
    // The map moves on (with the car, or under a finger); the callout does not come back.
    for (int i = 0; i < 4; ++i) {
        app->drag(200, 250, 200 - 10 * i, 290);
        wait(1);
        ASSERT_FALSE(calloutShown()) << "the callout came back";
    }
}

// The car near the right edge of the map search screen: its callout opens as the map moves to
// make room and its address comes in on the way; once the map stands still the whole callout,
// share sign and all, is on the screen, and the sign shares.
TEST_F(PositionCallout, TheCarsCalloutOpenedAsTheMapMovesIsOnTheScreenOnceTheMapStops) {
    ASSERT_NE(mapSearchOnTheCar(), nullptr);
    // Pulled without a fling: the finger stops before it lifts.
    app->hold(100, 300, 230, 300);
    wait(0.3);
    app->lift();
    wait(0.5);
    const ui::Point at = car();
    ASSERT_GT(at.x, 260);
    tap(at.x, at.y, 0.2);
    // The engine tells the tap once no second one came, in real time.
    ASSERT_TRUE(app->waitInRealTime([&] { return calloutShown(); }, 5));
    wait(1);
    app->waitInRealTime([&] { return !map().isAnimating(); }, 5);
    const ui::Rect c = map().userLocationView()->calloutView()->convertRectTo(
        map().userLocationView()->calloutView()->bounds(), &window());
    EXPECT_LE(c.maxX(), window().bounds().width) << "the callout hangs past the right edge";
    ASSERT_TRUE(shareSign());
    EXPECT_TRUE(tapView(shareSign(), 1.5));
    EXPECT_TRUE(sharePanelUp()) << "the share sign's tap was lost";
}

// On the map search screen the screen itself hears the car's callout: its star asks for a
// name, and the callout stays until the map is tapped, so a click on its share sign a while
// after it opened is still the callout's and not the map's beneath.
TEST_F(PositionCallout, OnTheMapSearchScreenTheCarsStarAsksForANameAndItsCalloutWaitsForTheShare) {
    ASSERT_NE(mapSearchOnTheCar(), nullptr);
    wait(6);
    const ui::Point at = car();
    tap(at.x, at.y, 0.2);
    ASSERT_TRUE(app->waitInRealTime([&] { return calloutShown(); }, 5));
    wait(1);
    QMCalloutView* callout = map().userLocationView()->calloutView();
    ASSERT_TRUE(callout && callout->leftAccessoryView());
    ASSERT_TRUE(tapView(callout->leftAccessoryView().get(), 1));
    EXPECT_TRUE(labelled("地点命名")) << "the star asked for no name";
    if (ui::Button* cancel = titled("取 消")) tapView(cancel, 1);

    wait(6);
    ASSERT_TRUE(calloutShown()) << "the callout closed by itself";
    ASSERT_TRUE(tapView(shareSign(), 1.5));
    app->waitInRealTime([&] { return sharePanelUp(); }, 20);
    EXPECT_TRUE(sharePanelUp()) << "the share sign's tap was lost";
    EXPECT_TRUE(calloutShown()) << "the callout closed";
}

}  // namespace

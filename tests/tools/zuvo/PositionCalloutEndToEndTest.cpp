// The position's callout in the whole application, headless on the manual clock: opened by a
// tap on the car during guidance it closes five seconds later and stays closed while the car
// drives on.
#include <gtest/gtest.h>

#include <string>

#include "app/Guidance/ZVNavViewController.h"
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
    ASSERT_NE(dynamic_cast<ZVNavViewController*>(ui::Navigator::shared().topViewController()),
              nullptr);
    // The car under way, the controls gone.
    wait(8);
    const ui::Point at = car();
    tap(at.x, at.y, 1);
    ASSERT_TRUE(calloutShown());
    wait(3);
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

}  // namespace

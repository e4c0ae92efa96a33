// Guidance ended after the person moved its map about: the route screen gets the map back as it
// lent it. Headless on the manual clock against the city's loopback services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Route/ZVRouteViewController.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "tests/tools/zuvo/Hands.h"

namespace {

class GuidanceEnd : public tools::test::Hands {};

// How far the map is turned from north up, in degrees (0 to 180).
double turned(NVMMapViewInternal& map) {
    const double a = std::fmod(std::fabs(map.mapViewAngle()), 360.0);
    return std::min(a, 360.0 - a);
}

// Guidance turns the map with the car's course; a drag leaves it turned where it was, and the
// locate button then follows the car without turning it back. The route screen, whose map was
// north up when it lent it, gets it back north up all the same.
TEST_F(GuidanceEnd, AMapDraggedAndLocatedDuringGuidanceComesBackNorthUp) {
    start();
    backHome();
    ASSERT_TRUE(routeScreen("滨江站"));
    auto map = app->delegate()->mapView();
    ASSERT_TRUE(map);
    ASSERT_LT(turned(*map), 0.5);
    ASSERT_TRUE(startGuidance());
    // The first tap closes the position's callout guidance starts with.
    tap(160, 300, 6);
    drag(200, 300, 120, 200, 1);
    ASSERT_EQ(map->userTrackingMode(), 0);
    // Where a car heading south had turned it (the loopback position stands without a course).
    map->setMapViewAngle(180, false);
    wait(0.5);
    auto* g = guidance();
    ASSERT_TRUE(g && g->locateControl() && !g->locateControl()->isHidden());
    ASSERT_TRUE(tapView(g->locateControl()->controls()[0].get(), 2));
    ASSERT_EQ(map->userTrackingMode(), 1);

    endGuidance();
    wait(2);
    ASSERT_TRUE(route() && !guidance());
    EXPECT_LT(turned(*map), 0.5) << "the route screen's map is left turned by "
                                 << map->mapViewAngle() << " degrees";
}

}  // namespace

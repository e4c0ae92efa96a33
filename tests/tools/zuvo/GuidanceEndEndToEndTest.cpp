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
    // The locate button: alone in its column after the drag, or at the top of the column a
    // tap brings (the map's single tap is told in real time, so it may come after the drag).
    auto* g = guidance();
    ASSERT_TRUE(g);
    const auto shown = [&]() -> ui::View* {
        for (const auto& column : {g->locateControl(), g->comprehensiveControl()})
            if (column && !column->isHidden() && !column->slideOut() && !column->controls().empty())
                return column->controls()[0].get();
        return nullptr;
    };
    if (!shown()) tap(250, 170, 1.5);
    ASSERT_TRUE(tapView(shown(), 2)) << "no locate button on the screen";
    ASSERT_EQ(map->userTrackingMode(), 1);

    endGuidance();
    wait(2);
    ASSERT_TRUE(route() && !guidance());
    EXPECT_LT(turned(*map), 0.5) << "the route screen's map is left turned by "
                                 << map->mapViewAngle() << " degrees";
}

}  // namespace

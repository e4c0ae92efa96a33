// Guidance ended after the person moved its map about: the route screen gets the map back as it
// lent it. Headless on the manual clock against the city's loopback services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Route/ZVRouteViewController.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMCalloutView.h"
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

// Guidance ended short of the destination opens the position's callout as the route screen's
// columns come back: its star and share sign stand clear of them once they are in, whether the
// columns stood as the route screen first showed them when guidance started, or had all slid
// away while its map followed the car.
TEST_F(GuidanceEnd, ThePositionsCalloutOpenedAtTheEndOfGuidanceStandsClearOfTheColumns) {
    start();
    for (const bool following : {false, true}) {
        SCOPED_TRACE(following ? "the columns slid away" : "the columns as first shown");
        backHome();
        ASSERT_TRUE(routeScreen("滨江站"));
        auto* r = route();
        auto map = app->delegate()->mapView();
        ASSERT_TRUE(r && map);
        const std::vector<std::shared_ptr<ZVSlideControl>> columns = {
            r->comprehensiveControl(), r->locateControl(), r->scaleControl()};
        const auto onTheMap = [](const std::shared_ptr<ZVSlideControl>& c) {
            return c && !c->isHidden() && !c->slideOut();
        };
        if (following) {
            // The locate button, on the column the route shows, then long enough for the
            // columns to go.
            for (const auto& column : {r->locateControl(), r->comprehensiveControl()})
                if (onTheMap(column)) {
                    ASSERT_TRUE(tapView(column->controls()[0].get(), 1));
                    break;
                }
            wait(7);
            for (const auto& column : columns) ASSERT_FALSE(onTheMap(column)) << "a column stayed";
        }

        ASSERT_TRUE(startGuidance());
        tap(160, 300, 6);
        endGuidance();
        ASSERT_TRUE(route() && !guidance());
        wait(1);
        auto view = map->userLocationView();
        QMCalloutView* callout = view ? view->calloutView() : nullptr;
        ASSERT_TRUE(callout && callout->window()) << "no callout on the position";
        const auto inWindow = [](const ui::View& v) {
            return v.convertRectTo(v.bounds(), nullptr);
        };
        size_t shown = 0;
        for (const auto& column : columns) {
            if (!onTheMap(column)) continue;
            ++shown;
            const ui::Rect at = inWindow(*column);
            EXPECT_TRUE(inWindow(*callout).intersection(at).isEmpty())
                << "a column over the callout: " << at.x << "," << at.y << " " << at.width << "x"
                << at.height;
        }
        EXPECT_GT(shown, 0u) << "no column came back";
    }
}

// The position's callout guidance leaves open when it ends short waits for the person: long
// after the columns' five seconds it still stands over the car, where it was, and its star
// still saves the place.
TEST_F(GuidanceEnd, ThePositionsCalloutOpenedAtTheEndOfGuidanceWaitsForThePerson) {
    start();
    backHome();
    ASSERT_TRUE(routeScreen("滨江站"));
    auto map = app->delegate()->mapView();
    ASSERT_TRUE(startGuidance());
    tap(160, 300, 6);
    endGuidance();
    ASSERT_TRUE(route() && !guidance());
    wait(1);
    auto view = map->userLocationView();
    const auto where = [&]() -> ui::Rect {
        window().layoutIfNeeded();
        QMCalloutView* callout = view ? view->calloutView() : nullptr;
        if (!callout || !callout->window()) return {};
        return callout->convertRectTo(callout->bounds(), nullptr);
    };
    const ui::Rect opened = where();
    ASSERT_FALSE(opened.isEmpty()) << "no callout on the position";
    // Two seconds after 结束导航 the route screen was back, one more and the callout was up.
    for (int second = 4; second <= 10; ++second) {
        wait(1);
        const ui::Rect now = where();
        ASSERT_FALSE(now.isEmpty()) << "the callout closed by itself " << second << " s after";
        EXPECT_LT(std::hypot(now.x - opened.x, now.y - opened.y), 2)
            << "the callout moved " << second << " s after, as the map was fitted again";
    }
    ASSERT_TRUE(tapView(view->calloutView()->leftAccessoryView().get(), 1));
    EXPECT_TRUE(labelled("地点命名") || alert()) << "the star's tap went to the map beneath";
}

}  // namespace

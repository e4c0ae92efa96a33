// What the route screen shows stays clear of its columns and panels: the fitted routes keep the
// car clear of the columns at the left edge, the zoom column on the map for picking a place keeps
// above the map's scale and on a category's results above the candidate list, and the routes of
// another tactic are fitted above the details panel. One launch a test, headless on the manual
// clock against the city's loopback services.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Kit/ZVSlideControl.h"
#include "app/Route/ZVDriveInfoViewController.h"
#include "app/Route/ZVExpandableView.h"
#include "app/Route/ZVMoveView.h"
#include "app/Route/ZVRouteViewController.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMScaleView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/TestActions.h"
#include "tests/tools/zuvo/Hands.h"

namespace {

class ClearOfPanelsEndToEnd : public tools::test::Hands {
  public:
    // Where a column stands on the screen once slid in, whether or not it is in now.
    ui::Rect columnAt(const ZVSlideControl& column) {
        const ui::Rect f = column.frame();
        return column.superview()->convertRectTo({16, f.y, f.width, f.height}, &window());
    }
    static ui::Rect shownAt(const ui::View& v) { return v.convertRectTo(v.bounds(), &window()); }
    static bool meets(const ui::Rect& a, const ui::Rect& b) { return !a.intersection(b).isEmpty(); }
    static std::string text(const ui::Rect& r) {
        return std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " +
               std::to_string(int(r.width)) + "x" + std::to_string(int(r.height));
    }
    // A spot of the map itself, clear of the car's wide tap square and of the places' pins,
    // wherever the fit put them.
    ui::Point bareMap(const ZVRouteViewController& r) {
        for (const ui::Point p : {ui::Point{160, 200}, {260, 110}, {270, 290}, {80, 290}}) {
            const ui::View* hit = window().hitTest(p);
            bool clear = hit && hit->isDescendantOf(r.mapView().get()) && !marker().contains(p);
            for (const auto& pin : r.drawnMiddlePois()) {
                const ui::Point c = pinAt(*pin);
                clear = clear && std::hypot(p.x - c.x, p.y - c.y) > 30;
            }
            if (clear) return p;
        }
        return {};
    }
    // Frames until nothing on the screen moves any more.
    void still() {
        app->waitInRealTime([] { return ui::Layer::runningAnimations() == 0; }, 10);
        app->settle(20);
    }
};

TEST_F(ClearOfPanelsEndToEnd, TheRoutesCarAndThePickingMapsScaleStayClearOfTheColumns) {
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
    {
        SCOPED_TRACE("the routes to 东湖区: the car");
        ASSERT_TRUE(routeScreen("东湖区"));
        still();
        auto* r = route();
        const ui::Rect car = marker().inset(12, 12);
        ASSERT_FALSE(car.isEmpty());
        for (const auto* column : {r->scaleControl().get(), r->comprehensiveControl().get()})
            EXPECT_FALSE(meets(car, columnAt(*column)))
                << "the car " << text(car) << ", a column " << text(columnAt(*column));
        backHome();
    }
    {
        SCOPED_TRACE("picking home: the map's scale");
        app->open("Zuvo://searchInput/1/1/0");
        wait(2);
        type("人民公园");
        tap(160, 132, 4);
        auto* r = route();
        ASSERT_TRUE(r && r->mapNavType() == ZVRouteViewController::kModePickHome);
        still();
        const auto& scale = r->mapView()->scaleView();
        ASSERT_TRUE(scale && scale->window());
        const ui::Rect bar = shownAt(*scale);
        const ui::Rect zoom = columnAt(*r->scaleControl());
        EXPECT_FALSE(meets(bar, zoom))
            << "the scale " << text(bar) << ", the zoom column " << text(zoom);
        backHome();
    }
}

TEST_F(ClearOfPanelsEndToEnd,
       TheZoomColumnKeepsAboveACategorysListAndAnotherTacticsRoutesAboveThePanel) {
    std::string error;
    ASSERT_TRUE(launchPastTheFirstScreens(&error)) << error;
    {
        SCOPED_TRACE("a category's results, typed and searched with the return key");
        tap(157, 160, 2);
        type("加油站\n", 2);
        auto* r = route();
        ASSERT_TRUE(r && r->mapNavType() == ZVRouteViewController::kModeChoosing);
        const auto& list = r->poiMoveView();
        ASSERT_TRUE(app->waitInRealTime([&] { return list && list->superview(); }, 20));
        still();
        ASSERT_EQ(list->pois().size(), 5u);
        const ui::Rect rests = shownAt(*list).intersection(window().bounds());
        for (const auto* column : {r->scaleControl().get(), r->comprehensiveControl().get()})
            EXPECT_FALSE(meets(rests, columnAt(*column)))
                << "the list " << text(rests) << ", a column " << text(columnAt(*column));
        // A tap on the map lowers the list to its handle: the combined column goes back to its
        // place, 104 points down the map.
        const ui::Point bare = bareMap(*r);
        ASSERT_GT(bare.x, 0) << "no spot of the map is clear of the car and the pins";
        tap(bare.x, bare.y, 2);
        still();
        EXPECT_EQ(columnAt(*r->comprehensiveControl()).y, r->view()->frame().y + 104);
        backHome();
    }
    {
        SCOPED_TRACE("the routes to 滨江站 after 距离短");
        ASSERT_TRUE(routeScreen("滨江站"));
        auto* r = route();
        auto& panel = r->driveInfoViewController();
        drag(160, 440, 160, 60);
        // The tactic buttons' row is at the end of the steps.
        const auto reachable = [&] {
            auto* b = panel.distanceShortButton();
            return b && window().hitTest(centreOf(*b)) == b;
        };
        for (int i = 0; i < 6 && !reachable(); ++i) drag(160, 400, 160, 120);
        still();
        ASSERT_TRUE(tapView(panel.distanceShortButton(), 2));
        ASSERT_TRUE(app->waitInRealTime(
            [&] {
                return panel.routeInfo() &&
                       panel.routeInfo()->tactic == ZVDriveInfoViewController::kTacticDistanceShort;
            },
            20));
        still();
        const ui::Rect covered = shownAt(*r->routeMoveView());
        ASSERT_FALSE(covered.isEmpty());
        for (const auto* pin : {r->origPointView().get(), r->destPointView().get()}) {
            ASSERT_TRUE(pin);
            const ui::Point c = pinAt(*pin);
            const ui::Size size = pin->size();
            const ui::Rect at{c.x - size.width / 2, c.y - size.height / 2, size.width, size.height};
            EXPECT_FALSE(meets(at, covered))
                << "a pin " << text(at) << ", the panel " << text(covered);
        }
        const ui::Rect line =
            r->mapView()->convertMapRectToRect(r->driveLineBound()->mapRect(), &window());
        EXPECT_LE(line.maxY(), covered.y)
            << "the line " << text(line) << ", the panel " << text(covered);
        backHome();
    }
}

}  // namespace

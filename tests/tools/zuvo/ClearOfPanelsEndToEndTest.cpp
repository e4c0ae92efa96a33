// What the route screen shows stays clear of what covers it: the zoom column of a category's
// candidate list and of the map for picking a place keeps its lower button above the list and
// the map's scale, the fitted routes keep the car clear of the columns at the left edge, and
// the routes another tactic planned are fitted above the panel again. One launch, headless on
// the manual clock against the city's loopback services.
#include <gtest/gtest.h>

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
    // Frames until nothing on the screen moves any more.
    void still() {
        app->waitInRealTime([] { return ui::Layer::runningAnimations() == 0; }, 10);
        app->settle(20);
    }
};

TEST_F(ClearOfPanelsEndToEnd, TheRouteScreensControlsAndRoutesStayClearOfWhatCoversThem) {
    start();
    {
        SCOPED_TRACE("加油站 then Return: the candidate list");
        tap(157, 160, 2);
        type("加油站");
        ui::test::pressReturn();
        wait(4);
        auto* r = route();
        ASSERT_TRUE(r && r->poiMoveView() && r->poiMoveView()->window());
        still();
        wait(1);
        const ui::Rect list = shownAt(*r->poiMoveView());
        const ui::Rect zoom = columnAt(*r->scaleControl());
        EXPECT_FALSE(meets(list, zoom))
            << "the zoom column " << text(zoom) << ", the list " << text(list);
        backHome();
    }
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
    {
        SCOPED_TRACE("滨江站 by another tactic: its pin above the panel");
        auto* r = [&] { return routeScreen() ? route() : nullptr; }();
        ASSERT_TRUE(r);
        drag(160, 440, 160, 60);
        auto& panel = r->driveInfoViewController();
        for (int i = 0; i < 6 && (!panel.distanceShortButton() ||
                                  !window().hitTest(centreOf(*panel.distanceShortButton())));
             ++i)
            drag(160, 400, 160, 120);
        ASSERT_TRUE(panel.distanceShortButton());
        still();
        tapView(panel.distanceShortButton(), 3);
        app->waitInRealTime([&] { return panel.routeInfo() && panel.routeInfo()->tactic == 0; });
        still();
        wait(1);
        ASSERT_TRUE(r->destPointView() && r->routeMoveView());
        const QMAnnotationView& pin = *r->destPointView();
        const ui::Point at = r->mapView()->convertCoordinateToPoint(pin.coordinate(), &window());
        const double bottom = at.y - pin.anchor().y + pin.size().height;
        const double top = shownAt(*r->routeMoveView()).y;
        EXPECT_LT(bottom, top) << "the destination's pin reaches below the panel's top";
    }
}

}  // namespace

// What the route screen shows stays clear of its columns: the fitted routes keep the car clear
// of them at the left edge, and the zoom column on the map for picking a place keeps above the
// map's scale. One launch, headless on the manual clock against the city's loopback services.
#include <gtest/gtest.h>

#include <string>

#include "app/Kit/ZVSlideControl.h"
#include "app/Route/ZVRouteViewController.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "mapsdk/QMScaleView.h"
#include "platform/ui/Layer.h"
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

}  // namespace

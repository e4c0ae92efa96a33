// The route screen's callouts on the map: the candidate pins growing while chosen, a favourite
// pin's callout, the merged callout's rows and the usage records each of them sends.
#include "app/Route/ZVMoveView.h"
#include "app/Route/ZVPoiCustomCell.h"
#include "mapsdk/QMAnnotationView.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"

using route_screen_test::kFrom;
using route_screen_test::kTo;
using route_screen_test::RouteScreenTest;
constexpr double kX0 = route_screen_test::x0, kY0 = route_screen_test::y0;

namespace {

class RouteScreenCallouts : public RouteScreenTest {
  protected:
    // Two candidates drawn as numbered pins; the first place's pin (number 1) is drawn last.
    void twoCandidates() {
        ASSERT_TRUE(open());
        screen->ShowRouteFromCurrentPostoDest(
            {place(kTo, "湖东"), place({kX0 + 4800, kY0 + 4700}, "湖北")}, "湖", {"湖东", "湖北"});
        ASSERT_TRUE(settle([&] { return screen->drawnMiddlePois().size() == 2; }));
        pump(1);
    }
    std::shared_ptr<QMAnnotationView> pinNumbered(int n) const {
        const auto& pins = screen->drawnMiddlePois();
        return pins[pins.size() - size_t(n)];
    }
};

bool samePoint(NVMCoordinate a, NVMCoordinate b) {
    return a.latitude == b.latitude && a.longitude == b.longitude;
}

// Chosen on the map, a candidate's pin grows to 32 points over 0.3 s and stands 3 points left
// and 6 up of its place, which stays where it is; its callout closing takes it back the same
// way. The list choosing another candidate puts a grown one back at once.
TEST_F(RouteScreenCallouts, AChosenCandidatesPinGrowsOverItsPlaceAndGoesBackWhenLetGo) {
    twoCandidates();
    auto first = pinNumbered(1), second = pinNumbered(2);
    const NVMCoordinate place = first->coordinate();
    EXPECT_EQ(first->size(), (ui::Size{26, 26}));
    EXPECT_EQ(first->centerOffset(), (ui::Point{0, -13}));

    map->selectAnnotationView(first);
    pump(0.15);
    EXPECT_TRUE(logged(1005));
    EXPECT_GT(first->size().width, 26);
    EXPECT_LT(first->size().width, 32) << "halfway through it is still growing";
    EXPECT_LT(first->centerOffset().y, -13);
    EXPECT_GT(first->centerOffset().y, -19);
    pump(0.3);
    EXPECT_EQ(first->size(), (ui::Size{32, 32}));
    EXPECT_EQ(first->centerOffset(), (ui::Point{-3, -19}));
    EXPECT_TRUE(samePoint(first->coordinate(), place)) << "the pin's place never moves";

    map->dismissCallout();
    pump(0.15);
    EXPECT_GT(first->size().width, 26);
    EXPECT_LT(first->size().width, 32);
    pump(0.3);
    EXPECT_EQ(first->size(), (ui::Size{26, 26}));
    EXPECT_EQ(first->centerOffset(), (ui::Point{0, -13}));
    EXPECT_TRUE(samePoint(first->coordinate(), place));

    // Grown again, then the list moves on to the second place.
    map->selectAnnotationView(first);
    pump(0.5);
    ASSERT_EQ(first->size(), (ui::Size{32, 32}));
    ASSERT_TRUE(screen->poiMoveView());
    ZVPoiCustomCell cell;
    cell.setPoi(screen->poiMoveView()->pois()[1]);
    screen->CellTouched(*screen->poiMoveView(), cell);
    EXPECT_EQ(first->size(), (ui::Size{26, 26})) << "the former choice shrinks at once";
    EXPECT_EQ(first->centerOffset(), (ui::Point{0, -13}));
    pump(0.5);
    EXPECT_EQ(second->size(), (ui::Size{32, 32}));
    EXPECT_EQ(second->centerOffset(), (ui::Point{-3, -19}));
    EXPECT_TRUE(samePoint(first->coordinate(), place));
}

}  // namespace

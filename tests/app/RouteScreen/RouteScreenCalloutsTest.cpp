// The route screen's callouts on the map: the candidate pins growing while chosen, a favourite
// pin's callout, the merged callout's rows and the usage records each of them sends.
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Favourites/Screen/ZVFavoriteMapLooks.h"
#include "app/Favourites/ZVCollectView.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Route/ZVMoveView.h"
#include "app/Route/ZVPoiCustomCell.h"
#include "mapsdk/NVMClusteredAnnotation.h"
#include "mapsdk/NVMClusteredAnnotationView.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/ui/TableView.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"

using route_screen_test::kFrom;
using route_screen_test::kTo;
using route_screen_test::RouteScreenTest;
constexpr double kX0 = route_screen_test::x0, kY0 = route_screen_test::y0;

namespace {

class RouteScreenCallouts : public RouteScreenTest {
  protected:
    // The favourites' pins on the shared map, heard by the screen of the moment, as the shell
    // wires them.
    RouteScreenCallouts() {
        ZVFavoriteMapEnvironment e;
        e.mapView = [this] { return map; };
        ZVSetFavoriteMapLooks(e);
        ZVFavoriteMapEnvironment::install(std::move(e));
        ZVFavoriteMap::sharedInstance().reset();
        auto env = ZVRouteScreenEnvironment::current();
        env.setProcessMapViewDelegate = [](const std::shared_ptr<QMMapViewDelegate>& d) {
            ZVFavoriteMap::sharedInstance().setDelegate(
                std::dynamic_pointer_cast<ZVFavoriteMapDelegate>(d));
        };
        ZVRouteScreenEnvironment::install(std::move(env));
    }
    ~RouteScreenCallouts() override {
        ZVFavoriteMap::sharedInstance().removeAllFavirtes();
        ZVFavoriteMapEnvironment::install({});
    }
    static std::shared_ptr<ZVFavourite> save(const std::string& name, const Coord& at) {
        ZVFavouritePoi p;
        p.dataId = "poi-" + name;
        p.caption = name;
        p.address = name + "路1号";
        p.longitude = at.x();
        p.latitude = at.y();
        auto f = p.favourite();
        EXPECT_TRUE(ZVFavouritesManager::sharedInstance().addFavourite(*f));
        return f;
    }
    // Whether a record of `event` carries every field of `want`, as the logger built it.
    static bool sent(int event, const std::map<std::string, std::string>& want) {
        for (const auto& e : WebLogger::sharedInstance().logsWithEvent(event)) {
            bool all = true;
            for (const auto& [key, value] : want) {
                const Json::Value& v = e.fields[key];
                const std::string text = v.isString()     ? v.asString()
                                         : v.isIntegral() ? std::to_string(v.asInt64())
                                                          : std::string("?");
                all = all && text == value;
            }
            if (all) return true;
        }
        return false;
    }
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

// A favourite's own pin: selected it says so (257) with a yellow star, and goes back among
// the engine-drawn pins when its callout closes while still saved; its star takes it away
// with "取消收藏" and the favourite record action 1, source 5.
TEST_F(RouteScreenCallouts, AFavouritesPinIsSelectedKeptAndUnstarredAsItself) {
    auto f = save("书店", {kX0 + 3000, kY0 + 3000});
    ASSERT_TRUE(open());
    pump(0.2);
    auto pin = ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*f);
    ASSERT_TRUE(pin);
    map->selectAnnotationView(pin);
    pump(0.5);
    EXPECT_EQ(WebLogger::sharedInstance().logsWithEvent(257).size(), 1u);
    auto star = std::dynamic_pointer_cast<ZVCollectView>(pin->leftCalloutAccessoryView());
    ASSERT_TRUE(star);
    EXPECT_TRUE(star->isFavored());
    map->dismissCallout();
    pump(0.5);
    EXPECT_EQ(pin->mapView(), map.get()) << "a saved favourite's pin stays on the map";

    map->selectAnnotationView(pin);
    pump(0.5);
    pin->send(pin->annotationCalloutLeftAccessoryTappedSelector, *star);
    pump(0.2);
    EXPECT_FALSE(ZVFavouritesManager::sharedInstance().isFavourite(*f));
    EXPECT_EQ(toastText(), "取消收藏");
    EXPECT_TRUE(sent(501, {{"action", "1"}, {"type", "0"}, {"source", "5"}}));
}

// Two candidates at one spot share a merged callout; touching a row closes it and, half a
// second later, opens that place's own callout.
TEST_F(RouteScreenCallouts, ARowOfAMergedCalloutOpensItsPlacesOwnCalloutHalfASecondLater) {
    ASSERT_TRUE(open());
    screen->ShowRouteFromCurrentPostoDest({place(kTo, "湖东"), place(kTo, "湖东门")}, "湖",
                                          {"湖东", "湖东门"});
    ASSERT_TRUE(settle([&] { return screen->drawnMiddlePois().size() == 2; }));
    pump(1);
    const auto& pins = screen->drawnMiddlePois();
    map->overPoint({std::static_pointer_cast<NQEOverPoint>(pins[0]),
                    std::static_pointer_cast<NQEOverPoint>(pins[1])},
                   pins[0]->NQEOverPoint::mapPoint());
    pump(0.5);
    ASSERT_TRUE(std::dynamic_pointer_cast<NVMClusteredAnnotation>(map->calloutShownAnnotation()));
    auto merged = std::dynamic_pointer_cast<NVMClusteredAnnotationView>(
        map->viewForAnnotation(map->calloutShownAnnotation()));
    ASSERT_TRUE(merged && merged->contentTable());
    const auto& members = merged->group()->annotations();
    ASSERT_EQ(members.size(), 2u);
    const auto tapped = members[0];
    merged->didSelectRow(*merged->contentTable(), {0, 0});
    pump(0.1);
    EXPECT_FALSE(map->calloutShownAnnotation()) << "the merged callout goes first";
    pump(0.3);
    EXPECT_FALSE(map->calloutShownAnnotation());
    pump(0.3);
    EXPECT_EQ(map->calloutShownAnnotation().get(), tapped.get());
}

// The records the callouts send carry what they are about: the destination pin's route (by
// 0, for 5) and its selection (for 5), and a candidate's route (page 6, by 0).
TEST_F(RouteScreenCallouts, RouteAndSelectionRecordsSayWhatTheyWereFor) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    auto dest = screen->destPointView();
    ASSERT_TRUE(dest);
    map->selectAnnotationView(dest);
    pump(0.5);
    EXPECT_TRUE(sent(301, {{"action", "5"}, {"for", "5"}}));
    ASSERT_TRUE(dest->rightCalloutAccessoryView());
    dest->send(dest->annotationCalloutRightAccessoryTappedSelector,
               *dest->rightCalloutAccessoryView());
    EXPECT_TRUE(sent(301, {{"action", "19"}, {"by", "0"}, {"for", "5"}}));
    EXPECT_TRUE(sent(301, {{"action", "19"}, {"by", "0"}, {"for", "6"}}))
        << "with routes shown the route is also told as from the route page";
}

}  // namespace

// The favourites half of the map search and favourites journey: a place starred on the map is
// kept, pinned on the shared map in the next run, listed on the favourites screen and routed to
// from there.

#include "app/Search/ZVPoi.h"
#include "tests/app/Favourites/FavouritesFixture.h"

namespace favourites_test {
namespace {

using MapSearchFavouritesEndToEnd = FavouritesTest;

TEST_F(MapSearchFavouritesEndToEnd, AStarredPlaceIsPinnedAfterARestartAndRoutedTo) {
    auto parking = std::make_shared<ZVPoi>();
    parking->setName("湖东停车场");
    parking->setAddress("湖东路2号");
    parking->setCoordinate(std::make_shared<Coord>(kTo.x(), kTo.y()));
    // The star of a place's callout stores the place's favourite.
    auto starred = parking->favourite();
    ASSERT_TRUE(manager().addFavourite(*starred));
    pump(0.1);
    ASSERT_TRUE(ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*starred));

    // The next run: the process forgets everything, the favourites file stays.
    restart();
    auto pin = ZVFavoriteMap::sharedInstance().QMAnnotaitonForFavor(*starred);
    ASSERT_TRUE(pin);
    const auto onMap =
        map->annotationViews().value_or(std::vector<std::shared_ptr<QMAnnotationView>>{});
    EXPECT_NE(std::find(onMap.begin(), onMap.end(), pin), onMap.end());
    EXPECT_EQ(pin->mapPoint()->x, kTo.x());

    ASSERT_TRUE(openFavourites());
    EXPECT_EQ(favourites->favorType(), 0);
    ASSERT_EQ(favourites->favorPois().size(), 1u);
    EXPECT_EQ(row(2)->textLabel().text(), "湖东停车场");
    row(2)->navigation();
    EXPECT_EQ(count(422), 1u);
    auto& nav = ui::Navigator::shared();
    ASSERT_TRUE(
        settle([&] { return dynamic_cast<ZVRouteViewController*>(nav.topViewController()); }));
    auto* route = dynamic_cast<ZVRouteViewController*>(nav.topViewController());
    const auto& params = route->routeParams();
    EXPECT_EQ(std::any_cast<std::string>(params.at(kNavMapRouteParamEndName)), "湖东停车场");
    auto end = std::dynamic_pointer_cast<ZVFavouritePoi>(
        std::any_cast<std::shared_ptr<ns::Archivable>>(params.at(kNavMapRouteParamEndPoi)));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->dataId, starred->dataId);
    EXPECT_FALSE(route->routesArray().empty());
}

}  // namespace
}  // namespace favourites_test

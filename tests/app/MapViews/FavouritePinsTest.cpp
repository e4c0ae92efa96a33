// Favourites kept as pins on the shared map view.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Route/NVMMapViewInternalFavourite.h"
#include "app/Route/ZVFavouriteAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "tests/app/Shell/ShellFixture.h"

namespace pins = NVMMapViewInternalFavourite;

namespace {

class FavouritePins : public shell_test::ShellTest {
  protected:
    FavouritePins() {
        launch();
        ZVFavouritesManager::sharedInstance().reset();
        map = delegate->mapView();
    }

    static std::shared_ptr<ZVFavourite> place(const std::string& id, const std::string& caption,
                                              double x) {
        ZVFavouritePoi poi;
        poi.dataId = id;
        poi.caption = caption;
        poi.address = caption + "路";
        poi.longitude = x;
        poi.latitude = 4860000;
        return poi.favourite();
    }

    bool onMap(const std::shared_ptr<ZVFavouriteAnnotation>& pin) const {
        const auto all = map->annotations();
        return std::find(all.begin(), all.end(), std::static_pointer_cast<NVMAnnotation>(pin)) !=
               all.end();
    }

    std::shared_ptr<NVMMapViewInternal> map;
};

}  // namespace

TEST_F(FavouritePins, OnePinPerFavouriteAndCancellingAStrangerChangesNothing) {
    pins::addFavourite(*map, place("a", "书店", 12950000));
    auto first = pins::favorAnnotations(*map).at(0);
    EXPECT_EQ(first->title(), "书店");
    EXPECT_EQ(first->subtitle(), "书店路");
    EXPECT_EQ(first->mapPoint()->x, 12950000);
    EXPECT_TRUE(onMap(first));

    // The same favourite again, renamed: its pin is replaced.
    pins::addFavourite(*map, place("a", "新书店", 12951000));
    ASSERT_EQ(pins::favorAnnotations(*map).size(), 1u);
    EXPECT_FALSE(onMap(first));
    EXPECT_EQ(pins::favorAnnotations(*map)[0]->title(), "新书店");

    pins::addFavourite(*map, place("b", "花店", 12952000));
    const auto before = pins::favorAnnotations(*map);
    pins::cancelFavourite(*map, place("zzz", "无", 1));
    pins::cancelFavourite(*map, nullptr);
    EXPECT_EQ(pins::favorAnnotations(*map), before);

    pins::cancelFavourite(*map, place("a", "", 0));
    ASSERT_EQ(pins::favorAnnotations(*map).size(), 1u);
    EXPECT_EQ(pins::favorAnnotations(*map)[0]->favourite->dataId, "b");

    // A saved route has no place to stand on.
    auto route = std::make_shared<ZVFavourite>();
    route->dataId = "r";
    route->type = ZVFavourite::kDriveRoute;
    pins::addFavourite(*map, route);
    EXPECT_EQ(pins::favorAnnotations(*map).size(), 1u);

    pins::clearFavourites(*map);
    EXPECT_TRUE(pins::favorAnnotations(*map).empty());
    EXPECT_FALSE(onMap(before[1]));
}

TEST_F(FavouritePins, LoadingPinsTheFavouritesWaitingForSync) {
    auto& store = ZVFavouritesManager::sharedInstance();
    ASSERT_TRUE(store.addFavourite(*place("a", "书店", 12950000)));
    ASSERT_TRUE(store.addFavourite(*place("b", "花店", 12952000)));
    pins::addFavourite(*map, place("old", "旧", 12953000));
    auto old = pins::favorAnnotations(*map)[0];
    pins::loadFavourites(*map);
    ASSERT_TRUE(runUntil([&] { return pins::favorAnnotations(*map).size() == 2; }));
    for (const auto& pin : pins::favorAnnotations(*map)) EXPECT_TRUE(onMap(pin));
    // The old list is replaced, its pins left where they were.
    EXPECT_TRUE(onMap(old));
}

// The search layer's place saved as a favourite, and asked the uniform place questions.
#include <gtest/gtest.h>

#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Search/ZVPoi.h"

namespace {

TEST(PlaceFavourite, APlaceWithoutIdKeepsTheIdItWasGiven) {
    auto place = std::make_shared<ZVPoi>();
    place->setName("人民公园");
    place->setAddress("人民路1号");
    place->setStationId(std::string("s9"));
    place->setCoordinate(Coord::coordWithX(3, 4));
    const auto first = place->favourite();
    EXPECT_EQ(first->dataId.size(), 36u);
    EXPECT_EQ(place->favourite()->dataId, first->dataId);
    EXPECT_EQ(first->caption, "人民公园");
    auto payload = std::dynamic_pointer_cast<ZVFavouritePoi>(favourite::origin(*first));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->stationId, "s9");
    EXPECT_EQ(payload->address, "人民路1号");
    EXPECT_EQ(payload->latitude, 4);
    EXPECT_EQ(PoiParam::getPoiDataid(std::any(place)), first->dataId);
    EXPECT_EQ(PoiParam::getPoiuid(std::any(place)), std::nullopt);
}

}  // namespace

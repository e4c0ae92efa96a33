// The map's small points saved as favourites, and asked the uniform place questions.
#include <gtest/gtest.h>

#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Favourites/ZVPoiParam.h"
#include "app/Home/SmallPoint.h"

namespace {

TEST(SmallPointFavourite, APointWithoutIdKeepsTheIdItWasGiven) {
    auto point = std::make_shared<SmallPoint>();
    point->pointTitle = "加油站";
    point->name = "中石化加油站";
    point->coordinate = Coord::coordWithX(5, 6);
    const auto saved = point->favourite();
    EXPECT_EQ(point->favourite()->dataId, saved->dataId);
    EXPECT_EQ(saved->caption, "加油站");
    point->cpid = "7";
    point->dataId = "p1";
    point->feature = std::make_shared<PoiFeature>();
    point->feature->address = "北路";
    point->feature->phone = "110";
    const auto known = point->favourite();
    EXPECT_EQ(known->dataId, "7_p1");
    EXPECT_EQ(favourite::telephone(*known), "110");
    EXPECT_EQ(favourite::address(*known), "北路");
    EXPECT_EQ(PoiParam::getPoiDataid(std::any(point)), "7_p1");
    EXPECT_EQ(PoiParam::getPoiName(std::any(point)), "中石化加油站");
    EXPECT_EQ(PoiParam::getPoiCoord(std::any(point))->x(), 5);
}

}  // namespace

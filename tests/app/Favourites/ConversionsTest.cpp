// Favourites made from places and routes: stable ids and the route page's ends.
#include <gtest/gtest.h>

#include "Common/Model/Poi.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Favourites/ZVFavouriteConversions.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouriteRecord.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Queries/PoiFeature.h"

namespace {

TEST(FavouriteConversions, IdsAreKeptInTheSourceOrTakenFromIt) {
    PoiFeature feature;
    feature.cpid = 3;
    feature.dataId = "abc";
    feature.caption = "天坛";
    EXPECT_EQ(ZVFavouriteOf(feature)->dataId, "3_abc");
    EXPECT_EQ(ZVFavouriteOf(feature)->caption, "天坛");
    feature.dataId.clear();
    const auto first = ZVFavouriteOf(feature)->dataId;
    EXPECT_EQ(first.size(), 36u);
    EXPECT_NE(ZVFavouriteOf(feature)->dataId, first) << "a feature without id is not changed";

    QueryRecommendDetail detail;
    detail.name = "西站";
    detail.dataid = "d1";
    detail.city = "北京";
    detail.coord = Coord::coordWithX(4, 5);
    const auto suggested = ZVFavouriteOf(detail);
    EXPECT_EQ(suggested->dataId, detail.uid);
    EXPECT_EQ(ZVFavouriteOf(detail)->dataId, suggested->dataId);
    EXPECT_EQ(favourite::city(*suggested), "北京");
    EXPECT_EQ(favourite::coordinate(*suggested)->y(), 5);

    QMMarkedPlace marked{Json::Value(Json::objectValue)};
    marked.setCaption(std::string("这里"));
    const auto mark = ZVFavouriteOf(marked);
    EXPECT_EQ(mark->type, ZVFavourite::kMarker);
    EXPECT_EQ(ZVFavouriteOf(marked)->dataId, mark->dataId);
    EXPECT_EQ(favourite::address(*mark), "这里");
}

TEST(FavouriteConversions, ARouteNamesItsEndsByUidOrByCoordinate) {
    auto route = std::make_shared<DriveNavigationInfo>();
    route->routeId = "r1";
    route->start = "家";
    route->end = "公司";
    route->startCoord = Coord::coordWithX(1.5, 2.25);
    route->endUID = "u9";
    route->tactic = 4;
    const std::string url = ZVRouteSummaryUrl(*route, {39.9, 116.4, 12, 3});
    EXPECT_EQ(url.substr(url.find('#')),
              "#c=39.900000,116.400000,12&hb=1,0&s=m==nav!!fromtype==COORD!!totype==UID!!"
              "start==家!!end==公司!!from==1.500000,2.250000!!to==u9!!fromidx==0!!toidx==0!!"
              "tactic==4!!mode==1!!exactroute==1");

    const auto saved = ZVFavouriteOf(route, "上班", "http://127.0.0.1/route");
    EXPECT_EQ(saved->dataId, "r1");
    EXPECT_EQ(saved->type, ZVFavourite::kDriveRoute);
    auto navi = std::dynamic_pointer_cast<ZVFavouriteNavi>(favourite::origin(*saved));
    ASSERT_TRUE(navi);
    EXPECT_EQ(navi->name, "上班");
    EXPECT_NE(navi->fromURL.find("#c=0.000000,0.000000,0&hb=0,0"), std::string::npos);
}

}  // namespace

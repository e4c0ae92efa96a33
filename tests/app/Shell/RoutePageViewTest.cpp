// A saved route going up to the user centre links the web map to what the shared map shows.
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesSyncRequests.h"
#include "app/Queries/DriveNavigationInfo.h"
#include "app/Shell/QMMapState.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "platform/ns/KeyedArchive.h"
#include "tests/app/Shell/ShellFixture.h"

namespace {

using RoutePageView = shell_test::ShellTest;

std::string uploadedLink() {
    ZVFavouriteNavi navi;
    navi.name = "上班";
    navi.driveNaviInfo = std::make_shared<DriveNavigationInfo>();
    navi.driveNaviInfo->start = "家";
    navi.driveNaviInfo->end = "公司";
    ZVFavourite f;
    f.dataId = "r1";
    f.caption = "上班";
    f.type = ZVFavourite::kDriveRoute;
    f.data = ns::KeyedArchiver::archivedData(navi);
    return ZVFavorSynUploadRequestModel::dictionaryWithFavourite(f)["data"]["fromUrl"].asString();
}

TEST_F(RoutePageView, AnUploadedRouteLinksTheSharedMapsCentreAndLevel) {
    QMMapState saved;
    saved.level = 12;
    saved.type = 0;
    saved.center = Coord::coordWithX(12958736, 4825923);
    ZuvoPreference::sharedInstance().setMapState(&saved);
    launch();
    ASSERT_TRUE(delegate->mapView());
    const std::string link = uploadedLink();
    EXPECT_NE(link.find("#c=12958736.000000,4825923.000000,12&hb=0,0"), std::string::npos) << link;
}

}  // namespace

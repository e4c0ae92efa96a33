// What guidance hands the map: the route line's points, camera marks by the camera option, the
// speed-limit sign, the destination pin of a home or work address and its favourite star.
#include "Common/Log/WebLogger.h"
#include "app/Favourites/ZVFavouritePayloads.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Guidance/QMSpeedLimitCamera.h"
#include "app/Guidance/ZVNavRouteLine.h"
#include "app/Kit/ZVToastView.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Search/ZVPoi.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/QMAnnotationView.h"
#include "platform/ui/Label.h"
#include "tests/app/Guidance/GuidanceFixture.h"
#include "tools/routewriter/RouteFixtures.h"

using guidance_test::GuidanceTest;

namespace {

using MapMarks = GuidanceTest;

// A segment of `n` points along x from `x0`, one metre apart.
DriveNavigationSegmentPtr straight(int x0, int n) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < n; ++i) points.emplace_back(x0 + i, 100);
    auto s = std::make_shared<DriveNavigationSegment>();
    s->points = std::make_shared<FeaturePoints>();
    s->points->setRawPoints(routefixtures::EncodeCoordinates(points));
    return s;
}

}  // namespace

TEST_F(MapMarks, SegmentsShareTheirJunctionPointsOnTheRouteLine) {
    DriveNavigationInfo route;
    route.route = std::make_shared<DriveNavigationRoute>();
    route.route->segments = {straight(0, 10)};
    EXPECT_EQ(ZVRouteLinePoints(route).size(), 10u);
    route.route->segments = {straight(0, 10), straight(9, 5), straight(13, 8)};
    const auto points = ZVRouteLinePoints(route);
    ASSERT_EQ(points.size(), 21u);
    EXPECT_DOUBLE_EQ(points[10].x - points[9].x, 1);
}

// The guided route's overlay keeps each point's level, so a far view drops the minor bends;
// the junction's level is kept once, with its point.
TEST_F(MapMarks, TheRouteOverlayCarriesThePointsLevels) {
    DriveNavigationInfo route;
    route.route = std::make_shared<DriveNavigationRoute>();
    auto first = straight(0, 3), second = straight(2, 3);
    first->points->setRawLevels("5,6,7");
    second->points->setRawLevels("8,9,10");
    route.route->segments = {first, second};
    std::vector<int> levels;
    ASSERT_EQ(ZVRouteLinePoints(route, nullptr, &levels).size(), 5u);
    EXPECT_EQ(levels, (std::vector<int>{5, 6, 7, 9, 10}));
    auto overlay = ZVMakeRouteOverlay(route, {});
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->levels(), (std::vector<int>{5, 6, 7, 9, 10}));
}

TEST_F(MapMarks, CamerasFollowTheCameraOption) {
    auto nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
    auto& defaults = ns::UserDefaults::standard();
    defaults.setBool(kShowCameraKey, false);
    nav->drawCameraOnMap({10, 20}, 0);
    EXPECT_TRUE(nav->drawnCameraPointFeatures().empty());
    defaults.setBool(kShowCameraKey, true);
    nav->drawCameraOnMap({10, 20}, 0);
    ASSERT_EQ(nav->drawnCameraPointFeatures().size(), 1u);
    EXPECT_EQ(nav->drawnCameraPointFeatures()[0].view->tag, ZVNavViewController::kCameraMarkTag);
    nav->drawCameraOnMap({30, 40}, 80);  // one mark at a time
    ASSERT_EQ(nav->drawnCameraPointFeatures().size(), 1u);
    EXPECT_NE(nav->drawnCameraPointFeatures()[0].point, nullptr);
    // Switched off: the mark on the map stays, the next camera is not drawn.
    defaults.setBool(kShowCameraKey, false);
    nav->drawCameraOnMap({50, 60}, 0);
    ASSERT_EQ(nav->drawnCameraPointFeatures().size(), 1u);
    EXPECT_NE(nav->drawnCameraPointFeatures()[0].point, nullptr);
    nav->clearCameraOnMap();
    EXPECT_TRUE(nav->drawnCameraPointFeatures().empty());
}

// Every limit a camera may carry shows whole on its sign (the label's line holds every digit,
// no "…"), in the face its number of digits asks for, centred where the sign holds its number.
TEST_F(MapMarks, SpeedLimitSignsShowEveryLimitWhole) {
    ns::UserDefaults::standard().setBool(kShowCameraKey, true);
    auto map = NVMMapViewInternal::initWithFrame({0, 0, 320, 460});
    auto nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
    for (int limit = 5; limit <= 120; limit += 5) {
        SCOPED_TRACE(limit);
        nav->drawCameraOnMap({10, 20}, limit);
        ASSERT_EQ(nav->drawnCameraPointFeatures().size(), 1u);
        const auto point = nav->drawnCameraPointFeatures()[0].point;
        ASSERT_NE(point, nullptr);
        auto view = std::dynamic_pointer_cast<QMSpeedLimitCameraAnnotationView>(
            nav->mapViewViewForAnnotation(*map, point));
        ASSERT_NE(view, nullptr);
        view->layoutIfNeeded();
        const ui::Label& label = view->limitLabel();
        const std::string text = std::to_string(limit);
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.font().pointSize(), limit >= 100 ? 10.0 : 12.0);
        const ui::Rect f = label.frame();
        const auto lines = label.font().layout(text, f.width, label.lineBreakMode(), 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].glyphs.size(), text.size()) << "cut to fit " << f.width << " points";
        EXPECT_GE(f.height, std::floor(label.font().lineHeight()));
        const ui::Point centre{f.x + f.width / 2, f.y + f.height / 2};
        EXPECT_EQ(centre, (limit >= 100 ? ui::Point{29, 16} : ui::Point{30, 16}));
    }
    nav->clearCameraOnMap();
    map->removeFromSuperview();
}

TEST_F(MapMarks, HomeAndWorkDestinationsTakeNoFavouriteButton) {
    auto home = std::make_shared<ZVFavouriteMyPlace>();
    home->setPlaceType(0);
    home->setLongitude(500);
    home->setLatitude(600);
    home->setCaption("家");
    auto& favourites = ZVFavouritesManager::sharedInstance();
    favourites.setHome(home);
    auto poi = std::make_shared<ZVPoi>();
    poi->setCoordinate(std::make_shared<Coord>(500, 600));
    auto elsewhere = std::make_shared<ZVPoi>();
    elsewhere->setCoordinate(std::make_shared<Coord>(501, 600));
    EXPECT_TRUE(ZVNavViewController::isHomeOrWork(home));
    EXPECT_TRUE(ZVNavViewController::isHomeOrWork(poi));
    EXPECT_FALSE(ZVNavViewController::isHomeOrWork(elsewhere));
    EXPECT_FALSE(ZVNavViewController::isHomeOrWork(nullptr));

    auto nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
    nav->routeInfo = std::make_shared<DriveNavigationInfo>();
    nav->routeInfo->startCoord = std::make_shared<Coord>(0, 0);
    nav->routeInfo->endCoord = std::make_shared<Coord>(500, 600);
    nav->destPoi = poi;
    nav->setMapNavType(1);
    nav->drawWayPoints();
    ASSERT_NE(nav->destPointView, nullptr);
    ASSERT_NE(nav->originPointView, nullptr);
    EXPECT_FALSE(nav->destinationTakesFavouriteButton());
    nav->destPoi = elsewhere;
    nav->drawWayPoints();
    EXPECT_TRUE(nav->destinationTakesFavouriteButton());
    nav->setMapNavType(0);  // in the foreground the pins get no buttons
    nav->drawWayPoints();
    EXPECT_FALSE(nav->destinationTakesFavouriteButton());
    favourites.setHome(nullptr);
}

TEST_F(MapMarks, TheDestinationsStarSavesOrRemovesOnlyAFavouriteRecord) {
    // The shell's buttons, as the environment hands them over.
    ZVNavEnvironment e = ZVNavEnvironment::current();
    e.addCollectionAndNavButtons = [](QMAnnotationView& view) {
        view.setLeftCalloutAccessoryView(std::make_shared<ui::View>());
        view.setRightCalloutAccessoryView(std::make_shared<ui::View>());
    };
    ZVNavEnvironment::install(e);
    ZVFavouritePoi payload;
    payload.dataId = "fav-lake";
    payload.caption = "湖边";
    payload.longitude = 500;
    payload.latitude = 600;
    auto destination = std::make_shared<ZVFavouritePoi>(payload);
    auto record = payload.favourite();
    auto plain = std::make_shared<ZVPoi>();
    plain->setCoordinate(std::make_shared<Coord>(700, 800));

    auto nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
    nav->routeInfo = std::make_shared<DriveNavigationInfo>();
    nav->routeInfo->startCoord = std::make_shared<Coord>(0, 0);
    nav->routeInfo->endCoord = std::make_shared<Coord>(500, 600);
    nav->destPoi = destination;
    nav->setMapNavType(0);  // in the foreground the pins get no buttons
    nav->drawWayPoints();
    EXPECT_EQ(nav->destPointView->leftCalloutAccessoryView(), nullptr);
    nav->setMapNavType(1);
    nav->drawWayPoints();
    ASSERT_NE(nav->destPointView->leftCalloutAccessoryView(), nullptr);
    EXPECT_NE(nav->destPointView->rightCalloutAccessoryView(), nullptr);

    auto& favourites = ZVFavouritesManager::sharedInstance();
    const auto toast = [&] {
        for (const auto& v : window->subviews())
            if (auto* t = dynamic_cast<ZVToastView*>(v.get())) return t->label().text();
        return std::string();
    };
    auto star = nav->destPointView->leftCalloutAccessoryView();
    nav->annotationViewLeftAccessoryControllTapped(*nav->destPointView, *star);
    EXPECT_TRUE(favourites.isFavourite(*record));
    EXPECT_EQ(toast(), "收藏成功");
    runFor(2);
    nav->annotationViewLeftAccessoryControllTapped(*nav->destPointView, *star);
    EXPECT_FALSE(favourites.isFavourite(*record));
    EXPECT_EQ(toast(), "取消收藏");
    ASSERT_FALSE(WebLogger::sharedInstance().logsWithEvent(501).empty());
    const Json::Value logged = WebLogger::sharedInstance().logsWithEvent(501).back().fields;
    EXPECT_EQ(logged["action"].asString(), "1");

    // A plain place as the destination is left as it is.
    const size_t logs = WebLogger::sharedInstance().logsWithEvent(501).size();
    nav->destPoi = plain;
    nav->drawWayPoints();
    nav->annotationViewLeftAccessoryControllTapped(*nav->destPointView, *star);
    EXPECT_EQ(WebLogger::sharedInstance().logsWithEvent(501).size(), logs);
    EXPECT_FALSE(favourites.isFavouriteWithCoordinate(plain->coordinate().get()));
}

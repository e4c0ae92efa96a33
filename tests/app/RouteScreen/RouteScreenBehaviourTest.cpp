// The route screen's answers to failures, bad input and the map's gestures: error texts, a
// stalled service, no position, the long press and its name, candidates, the zoom limits, the
// step highlight, the refresh gate and the trip report.
#include "Common/Model/FeaturePoints.h"
#include "Common/Model/QMMarkedPlace.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Route/Overlay/QMRouteOverlayView.h"
#include "app/Route/Overlay/ZVRouteOverlayView.h"
#include "app/Route/ZVPoiCustomCell.h"
#include "naviengine/src/pb/route.pb.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/BarItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/RouteScreen/RouteScreenFixture.h"
#include "tools/routewriter/RouteFixtures.h"

using route_screen_test::kFrom;
using route_screen_test::kTo;
using route_screen_test::RouteScreenTest;
constexpr double kX0 = route_screen_test::x0, kY0 = route_screen_test::y0;

namespace {

class RouteScreenBehaviour : public RouteScreenTest {
  protected:
    ~RouteScreenBehaviour() override { city->service.releaseStalls(); }
    void plan(const Coord& to = kTo) {
        screen->ShowRouteFromCurrentPostoDest({place(to, "湖东")}, "湖东", {"湖东"});
    }
};

TEST_F(RouteScreenBehaviour, RouteServiceCodesShowTheirTexts) {
    const std::pair<int, const char*> cases[] = {
        {303, "sorry，起终点之间没有找到可通行的路线。"},
        {116, "sorry, 该路线无法匹配到实际道路，无法进行导航"},
        {323, "sorry, 该路线无法匹配到实际道路，无法进行导航"},
        {307, "sorry，没有找到与你输入的起点相关的信息，请尝试更换查询词。"},
        {308, "sorry，没有找到你想要的目的地，请尝试更换查询词。"},
        {555, "sorry，服务器连接失败，请稍后重试"},
    };
    ASSERT_TRUE(open());
    for (const auto& [code, text] : cases) {
        com::norvi::proto::PathResult reply;
        reply.set_status(code);
        city->service.setReply("route/", routefixtures::Bytes(reply));
        plan();
        ASSERT_TRUE(settle([&] { return !toastText().empty(); })) << code;
        EXPECT_EQ(toastText(), text) << code;
        EXPECT_FALSE(screen->loadingShown()) << code;
        ZVToastView::hideToast();
    }
    EXPECT_TRUE(screen->routesArray().empty());
}

TEST_F(RouteScreenBehaviour, AStalledServiceEndsTheLoadingBoxWithTheNetworkText) {
    city->service.setFault(routefixtures::FakeRouteService::Fault::kStall);
    ASSERT_TRUE(open());
    plan();
    ASSERT_TRUE(city->service.waitForRequests(1, 10000));
    pump(1);
    EXPECT_TRUE(screen->loadingShown());
    pump(31);
    EXPECT_FALSE(screen->loadingShown());
    EXPECT_EQ(toastText(), ZVRouteViewController::kStalledText);
    EXPECT_FALSE(screen->currentRouteSearcher());
}

TEST_F(RouteScreenBehaviour, WithoutAUsablePositionNothingIsPlannedFromTheMapOrigin) {
    ASSERT_TRUE(open());
    for (int variant = 0; variant < 2; ++variant) {
        fixAt.reset();
        if (variant == 1) fixAt = kFrom, fixTime = ns::Clock::now() - 3601;
        plan();
        pump(0.5);
        EXPECT_EQ(toastText(), ZVRouteViewController::kNoPosition) << variant;
        EXPECT_TRUE(routeTargets().empty()) << variant;
        EXPECT_FALSE(screen->loadingShown()) << variant;
        ZVToastView::hideToast();
    }
}

TEST_F(RouteScreenBehaviour, MalformedOpeningQueriesChooseADestination) {
    const std::vector<ui::URLQuery> queries = {
        {},
        {{"map.type", std::string("x1")}},
        {{"map.type", 42}},
        {{"pois", std::string("not a list")}, {"keywords", 7}},
    };
    for (const auto& q : queries) {
        ASSERT_TRUE(open(q));
        EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeChoosing);
        EXPECT_TRUE(screen->addPois().empty());
        EXPECT_TRUE(screen->endFuzzyWords().empty());
        ui::Navigator::shared().rootViewController()->popViewController(false);
    }
    ASSERT_TRUE(
        open({{"map.type", std::string("1")}, {"keywords", std::vector<std::string>{"a", "b"}}}));
    EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeRoutes);
}

TEST_F(RouteScreenBehaviour, ALongPressNamesItsPinAndEndsTheWait) {
    ASSERT_TRUE(open({{"map.type", 3}}));
    screen->mapViewDidDetectTapWithType(*map, 8, {kX0 + 2000, kY0 + 2000});
    EXPECT_FALSE(screen->longPressCallout());
    EXPECT_FALSE(screen->needWaitForLongPressName());
    ui::Navigator::shared().rootViewController()->popViewController(false);

    ASSERT_TRUE(open());
    screen->mapViewDidDetectTapWithType(*map, 8, {kX0 + 2000, kY0 + 2000});
    ASSERT_TRUE(screen->longPressCallout());
    EXPECT_TRUE(screen->needWaitForLongPressName());
    const auto* data =
        std::any_cast<ZVRouteViewController::Place>(&screen->longPressCallout()->data);
    ASSERT_TRUE(data);
    auto marked = std::dynamic_pointer_cast<QMMarkedPlace>(*data);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->caption().value_or(""), ZVRouteViewController::kMarkedPoint);
    pump(1);  // the callout opens, and asks for its point's name
    ASSERT_TRUE(waitFor([&] { return !screen->needWaitForLongPressName(); }));
    EXPECT_FALSE(screen->destName().empty());
    EXPECT_EQ(std::any_cast<std::string>(screen->routeParams().at(kNavMapRouteParamEndName)),
              screen->destName());

    // A pin that goes before its name came ends the wait too.
    screen->mapViewDidDetectTapWithType(*map, 8, {kX0 + 2500, kY0 + 2500});
    ASSERT_TRUE(screen->needWaitForLongPressName());
    screen->didDismissAnnotationCallout(*screen->longPressCallout());
    EXPECT_FALSE(screen->needWaitForLongPressName());
}

TEST_F(RouteScreenBehaviour, TwoCandidatesAreListedWithNumberedPinsAndOneIsPlannedTo) {
    ASSERT_TRUE(open());
    const Coord other{kX0 + 4800, kY0 + 4700};
    screen->ShowRouteFromCurrentPostoDest({place(kTo, "湖东"), place(other, "湖北")}, "湖",
                                          {"湖东", "湖北"});
    EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeChoosing);
    ASSERT_TRUE(screen->poiMoveView());
    EXPECT_EQ(screen->poiMoveView()->pois().size(), 2u);
    ASSERT_TRUE(settle([&] { return screen->drawnMiddlePois().size() == 2; }));
    // The last place is drawn first; the first place carries number 1.
    EXPECT_EQ(screen->drawnMiddlePois().back()->image(), gfx::Image::named("poimark1"));
    EXPECT_EQ(screen->drawnMiddlePois().front()->image(), gfx::Image::named("poimark2"));

    ZVPoiCustomCell cell;
    cell.setPoi(screen->poiMoveView()->pois()[1]);
    screen->CellNavButtonTouched(*screen->poiMoveView(), cell);
    ASSERT_TRUE(settle([&] { return screen->routeInfo() != nullptr; })) << toastText();
    EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeRoutes);
    EXPECT_EQ(screen->destName(), "湖北");
    ASSERT_TRUE(screen->routeInfo()->endCoord);
    EXPECT_LT(std::hypot(screen->routeInfo()->endCoord->x() - other.x(),
                         screen->routeInfo()->endCoord->y() - other.y()),
              300);
}

TEST_F(RouteScreenBehaviour, AChosenWordGivesWayToThePlaceInTheHistory) {
    auto& prefs = ZuvoPreference::sharedInstance();
    auto word = std::make_shared<ZVPoi>();
    word->setName("湖");
    word->setDataID("word");
    prefs.addKeywordToHistory(word);
    ASSERT_TRUE(open());
    screen->setSelectFuzzyWord(true);
    plan();
    ASSERT_FALSE(prefs.historyKeywords().empty());
    EXPECT_EQ(prefs.historyKeywords().front()->name(), "湖东");
    for (const auto& e : prefs.historyKeywords()) EXPECT_NE(e->dataID(), "word");
}

TEST_F(RouteScreenBehaviour, ZoomButtonsFollowTheLevelOnceTheZoomHasSettled) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(screen->scaleControl());
    const auto& buttons = screen->scaleControl()->controls();
    ASSERT_EQ(buttons.size(), 2u);
    for (const auto& [level, in, out] : {std::tuple{18, false, true}, std::tuple{17, true, true},
                                         std::tuple{1, true, false}, std::tuple{0, true, false}}) {
        map->setLevel(level, false);
        pump(0.2);
        screen->mapViewDidEndZooming(*map);
        EXPECT_EQ(buttons[0]->isEnabled(), in) << level;
        EXPECT_EQ(buttons[1]->isEnabled(), out) << level;
    }
    map->setLevel(2, false);
    screen->scaleDownMap();  // animated: the level changes later
    // The map's frames follow the machine's clock too: a loaded machine takes longer.
    ASSERT_TRUE(waitFor([&] {
        pump(0.05);
        return map->level() == 1;
    }));
    screen->mapViewDidEndChangeVisibleMapRect(*map);
    EXPECT_FALSE(buttons[1]->isEnabled());
    screen->scaleDownMap();
    pump(1);
    EXPECT_EQ(map->level(), 1);
}

// One segment of 10 points made of sub-segments of 5, 3 and 4 points (each sharing its first
// point with the end of the one before).
DriveNavigationInfoPtr stepRoute() {
    auto route = std::make_shared<DriveNavigationInfo>();
    route->routeId = "steps";
    route->route = std::make_shared<DriveNavigationRoute>();
    auto line = [](int from, int count) {
        std::vector<routefixtures::Coord> pts;
        for (int i = from; i < from + count; ++i)
            pts.emplace_back(int32_t(kX0) + 100 * i, int32_t(kY0));
        auto points = std::make_shared<FeaturePoints>();
        points->setRawPoints(routefixtures::EncodeCoordinates(pts));
        return points;
    };
    auto segment = std::make_shared<DriveNavigationSegment>();
    segment->index = 1;
    segment->points = line(0, 10);
    int from = 0;
    for (int count : {5, 3, 4}) {
        auto step = std::make_shared<DriveNavigationSegment>();
        step->points = line(from, count);
        from += count - 1;
        segment->segments.push_back(step);
    }
    route->route->segments.push_back(segment);
    return route;
}

TEST_F(RouteScreenBehaviour, AStepIsHighlightedWhereItsPointsAreInTheLine) {
    ASSERT_TRUE(open());
    auto route = stepRoute();
    EXPECT_EQ(ZVRouteViewController::routeLine(*route).size(), 10u);
    ui::URLQuery params;
    screen->setFirstRoute(route, {std::make_shared<ZVRouteSummaryInfo>()}, params);
    screen->drawDriveLineOnMap(false, route, {}, true);
    ASSERT_TRUE(screen->driveRouteOverlayView());
    for (const auto& [step, location, length] :
         {std::tuple{0, 0u, 5u}, std::tuple{1, 4u, 3u}, std::tuple{2, 6u, 4u}}) {
        screen->segmentsOfIndexPathsDidSelected({{0, step}});
        const QMIndexRange r =
            screen->driveRouteOverlayView()->highlightOverlay()->highlightRange();
        EXPECT_EQ(r.location, location) << step;
        EXPECT_EQ(r.length, length) << step;
    }
}

TEST_F(RouteScreenBehaviour, TrafficSpansShareTheirBoundaryPoints) {
    DriveNavigationTrafficSegments traffic;
    for (uint32_t at : {0u, 4u, 9u}) {
        auto t = std::make_shared<DriveNavigationTrafficSegment>();
        t->pointIndexRange.location = at;
        traffic.push_back(t);
    }
    ZVRouteViewController::assignTrafficRanges(traffic, 12);
    EXPECT_EQ(traffic[0]->pointIndexRange.length, 5u);
    EXPECT_EQ(traffic[1]->pointIndexRange.length, 6u);
    EXPECT_EQ(traffic[2]->pointIndexRange.length, 3u);
}

TEST_F(RouteScreenBehaviour, SavedTimeTexts) {
    EXPECT_FALSE(ZVRouteViewController::savedTimeText(999));
    EXPECT_EQ(ZVRouteViewController::savedTimeText(59999), "为你节约时间：1min");
    EXPECT_EQ(ZVRouteViewController::savedTimeText(120000), "为你节约时间：2min");
    EXPECT_EQ(ZVRouteViewController::savedTimeText(3600000), "为你节约时间：1h0min");
}

TEST_F(RouteScreenBehaviour, ARefreshNeverCutsASearchShort) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    pump(ZVRouteViewController::kRefreshSeconds + 1);
    ASSERT_TRUE(screen->canRefreshRoute());
    plan({kX0 + 4800, kY0 + 4700});
    auto searching = screen->currentRouteSearcher();
    ASSERT_TRUE(searching);
    screen->updateTrafficWhenNotNav();
    EXPECT_EQ(screen->currentRouteSearcher(), searching);
    EXPECT_FALSE(screen->isRefreshingRoute());
    EXPECT_TRUE(screen->hasPendingRefreshRouteTask());
    ASSERT_TRUE(
        settle([&] { return screen->routesArray().size() == 3 && !screen->isRefreshingRoute(); }));
}

TEST_F(RouteScreenBehaviour, BackgroundStopsTheRefreshAndALongAbsenceRefreshes) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    ASSERT_TRUE(screen->refreshRouteTimer());
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    EXPECT_FALSE(screen->refreshRouteTimer());
    ns::ManualClock::advance(61);
    fixTime = ns::Clock::now();
    ns::NotificationCenter::defaultCenter().post(ns::notify::kWillEnterForeground);
    EXPECT_TRUE(screen->refreshRouteTimer());
}

TEST_F(RouteScreenBehaviour, StartIsRefusedNearTheEndAndWithoutARouteInTheEngine) {
    ASSERT_TRUE(open());
    auto route = std::make_shared<DriveNavigationInfo>();
    route->routeId = "handed";
    route->distance = 100;
    auto summary = std::make_shared<ZVRouteSummaryInfo>();
    summary->routeId = "handed";
    screen->setFirstRoute(route, {summary}, {});
    const auto before = appEngine;
    screen->startNaviClicked(0);
    EXPECT_EQ(toastText(), ZVRouteViewController::kTooNearText);
    route->distance = 101;
    screen->startNaviClicked(0);
    EXPECT_EQ(toastText(), ZVRouteViewController::kNotReadyText);
    EXPECT_EQ(appEngine, before);
    EXPECT_FALSE(guidance());
    EXPECT_FALSE(screen->startNavFlag());
}

TEST_F(RouteScreenBehaviour, ARefusedTripReportIsKeptForLater) {
    ZVAccount account;
    account.token = "tok";
    ZVAccountCenter::sharedInstance().login(account);
    auto& prefs = ZuvoPreference::sharedInstance();
    prefs.setUnpostNavRecordDistance(0);
    prefs.setUnpostNavRecordSaveTime(0);
    api.unscript("/usercenter/navsync");
    api.script("/usercenter/navsync", {200, R"({"ret":7})"});
    ASSERT_TRUE(open());
    screen->postNavDistance(150, 120000);
    ASSERT_TRUE(waitFor([&] { return !screen->navRecordRequest(); }));
    EXPECT_EQ(prefs.unpostNavRecordDistance(), 150);
    EXPECT_EQ(prefs.unpostNavRecordSaveTime(), 120000);

    api.unscript("/usercenter/navsync");
    api.script("/usercenter/navsync", {200, R"({"ret":0,"response":{"totalDistance":9000}})"});
    screen->postNavDistance(50, 1000);
    ASSERT_TRUE(waitFor([&] { return !screen->navRecordRequest(); }));
    EXPECT_EQ(prefs.unpostNavRecordDistance(), 150);
    EXPECT_EQ(prefs.navRecordDistance(), 9000);
}

// jsoncpp throws when a member of a text, list or number is asked for; such a "response" holds
// no totals, and the end of a guided trip goes on.
TEST_F(RouteScreenBehaviour, ATripReportWhoseResponseIsNotAnObjectIsTakenWithoutTotals) {
    ZVAccount account;
    account.token = "tok";
    ZVAccountCenter::sharedInstance().login(account);
    auto& prefs = ZuvoPreference::sharedInstance();
    prefs.setUnpostNavRecordDistance(0);
    prefs.setNavRecordDistance(9000);
    ASSERT_TRUE(open());
    for (const char* shape : {"\"x\"", "[1]", "5"}) {
        SCOPED_TRACE(shape);
        api.unscript("/usercenter/navsync");
        api.script("/usercenter/navsync",
                   {200, std::string(R"({"ret":0,"response":)") + shape + "}"});
        screen->postNavDistance(50, 1000);
        ASSERT_TRUE(waitFor([&] { return !screen->navRecordRequest(); }));
        EXPECT_EQ(prefs.unpostNavRecordDistance(), 0);
        EXPECT_EQ(prefs.navRecordDistance(), 9000);
    }
}

TEST_F(RouteScreenBehaviour, ShareLinksEscapeThePlaceIds) {
    ASSERT_TRUE(open());
    auto route = std::make_shared<DriveNavigationInfo>();
    route->routeId = "r";
    route->tactic = 4;
    route->startUID = "a&to=b";
    route->endCoord = std::make_shared<Coord>(1, 2);
    screen->setFirstRoute(route, {std::make_shared<ZVRouteSummaryInfo>()}, {});
    const std::string url = screen->shareURL();
    EXPECT_NE(url.find("tactic=1&from=a%26to%3db;uid&to=1.000000,2.000000;coord"),
              std::string::npos)
        << url;
    EXPECT_EQ(url.find("&addpoint="), std::string::npos);
}

TEST_F(RouteScreenBehaviour, MalformedRouteUrlsOpenTheScreenToChooseADestination) {
    for (const char* url :
         {"Zuvo://NavMap?map.type=%ZZ&pois=&keywords", "Zuvo://NavMap?map.type=9x",
          "Zuvo://NavMap?&&=&map.type=-1&keywords=%"}) {
        screen = std::dynamic_pointer_cast<ZVRouteViewController>(
            ui::Navigator::shared().open(std::string(url)));
        ASSERT_TRUE(screen) << url;
        pump(0.5);
        EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeChoosing) << url;
        EXPECT_TRUE(screen->addPois().empty()) << url;
        EXPECT_FALSE(screen->loadingShown()) << url;
        ui::Navigator::shared().rootViewController()->popViewController(false);
    }
}

TEST_F(RouteScreenBehaviour, ADestinationOutsideTheCityGetsTheServiceText) {
    ASSERT_TRUE(open());
    plan(Coord{kX0 - 400000, kY0 - 400000});
    ASSERT_TRUE(settle([&] { return !toastText().empty(); }));
    const std::string text = toastText();
    EXPECT_EQ(text.rfind("sorry", 0), 0u) << text;
    EXPECT_FALSE(screen->loadingShown());
    EXPECT_TRUE(screen->routesArray().empty());
    EXPECT_FALSE(screen->currentRouteSearcher());
}

TEST_F(RouteScreenBehaviour, AnAlternativeThatKeepsFailingGivesUpAfterThreeRetries) {
    // The first route is planned; the alternatives, asked by id, are refused.
    com::norvi::proto::PathResult refused;
    refused.set_status(303);
    city->service.setReply("favorites/", routefixtures::Bytes(refused));
    ASSERT_TRUE(open());
    plan();
    ASSERT_TRUE(settle([&] { return !toastText().empty(); }));
    EXPECT_EQ(toastText(), "sorry，起终点之间没有找到可通行的路线。");
    ASSERT_EQ(screen->routesArray().size(), 1u);
    ASSERT_EQ(screen->routesSummaryArray().size(), 3u);
    const std::string second = screen->routesSummaryArray()[1]->routeId;
    int asked = 0;
    for (const auto& t : routeTargets()) asked += t.find("routeid=" + second) != std::string::npos;
    EXPECT_EQ(asked, 4) << "the first try and three retries";
    EXPECT_FALSE(screen->loadingShown());
    EXPECT_EQ(screen->selectRouteIndex(), 0);
    pump(5);
    EXPECT_EQ(screen->routesArray().size(), 1u) << "nothing more is asked";
}

TEST_F(RouteScreenBehaviour, RapidTapsOnStartOpenGuidanceOnce) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree());
    const auto engine = screen->navEngineArray().at(screen->routesSummaryArray()[0]->routeId);
    for (int i = 0; i < 5; ++i) screen->startNaviClicked(0);
    pump(0.5);
    for (int i = 0; i < 3; ++i) screen->startNaviClicked(0);
    pump(0.5);
    int guidanceScreens = 0;
    for (const auto& vc : ui::Navigator::shared().rootViewController()->viewControllers())
        guidanceScreens += bool(std::dynamic_pointer_cast<ZVNavViewController>(vc));
    EXPECT_EQ(guidanceScreens, 1);
    EXPECT_EQ(appEngine, engine);
    ASSERT_TRUE(guidance());
}

}  // namespace

namespace {

// The route screen's title (from and to) belongs to it: a screen pushed over it shows its own
// title alone, even when the route screen updates its title underneath, and it comes back on
// the return.
TEST_F(RouteScreenBehaviour, AScreenPushedOverItDoesNotShowItsTitle) {
    ui::Navigator::shared().map("Zuvo://more", [](const ui::URLMatch&) {
        return std::make_shared<StubScreen>("more", "更多");
    });
    ASSERT_TRUE(open());
    auto* nav = screen->navigationController();
    ASSERT_NE(nav, nullptr);
    ui::NavigationBar& bar = nav->navigationBar();
    const auto onBar = [&bar](const ui::View& v) {
        for (const ui::View* p = &v; p; p = p->superview()) {
            if (p->isHidden()) return false;
            if (p == &bar) return true;
        }
        return false;
    };
    const std::string to = "湖东";
    screen->titleView().setEndText(&to);
    EXPECT_TRUE(onBar(screen->titleView()));
    ui::Navigator::shared().open("Zuvo://more");
    pump(0.5);
    ASSERT_NE(ui::Navigator::shared().topViewController(), screen.get());
    EXPECT_FALSE(onBar(screen->titleView()));
    screen->titleView().setEndText(&to);
    EXPECT_FALSE(onBar(screen->titleView())) << "a late update brings it back over the other";
    nav->popViewController(false);
    pump(0.5);
    EXPECT_TRUE(onBar(screen->titleView()));
}

// Routes that arrive while another screen is on top leave that screen's bar as it is; the
// route screen sets the bar for its routes when it is back on top.
TEST_F(RouteScreenBehaviour, RoutesArrivingUnderAnotherScreenLeaveItsBarAlone) {
    ui::Navigator::shared().map("Zuvo://more", [](const ui::URLMatch&) {
        return std::make_shared<StubScreen>("more", "更多");
    });
    ASSERT_TRUE(open());
    auto* nav = screen->navigationController();
    ASSERT_NE(nav, nullptr);
    plan();
    ui::Navigator::shared().open("Zuvo://more");
    pump(0.1);
    ASSERT_NE(ui::Navigator::shared().topViewController(), screen.get());
    ASSERT_FALSE(nav->navigationBar().isTranslucent());
    ASSERT_TRUE(settle([&] { return screen->routesSummaryArray().size() == 3; }));
    EXPECT_EQ(screen->mapNavType(), ZVRouteViewController::kModeRoutes);
    EXPECT_FALSE(nav->navigationBar().isTranslucent()) << "the screen on top keeps its bar";
    nav->popViewController(false);
    pump(0.5);
    EXPECT_TRUE(nav->navigationBar().isTranslucent());
}

TEST_F(RouteScreenBehaviour, ControlsHideFiveSecondsAfterTheLastTouch) {
    ASSERT_TRUE(open());
    auto column = screen->comprehensiveControl();
    ASSERT_TRUE(column);
    pump(4);
    screen->mapViewDidDetectTapWithType(*map, 1, {kX0 + 2000, kY0 + 2000});
    pump(4);
    EXPECT_FALSE(column->slideOut());
    pump(1.5);
    EXPECT_TRUE(column->slideOut());
    EXPECT_TRUE(screen->scaleControl()->slideOut());
    screen->mapViewDidDetectTapWithType(*map, 1, {kX0 + 2000, kY0 + 2000});
    pump(1);
    EXPECT_TRUE(column->slideIn());
    EXPECT_FALSE(column->isHidden());
    EXPECT_EQ(map->calloutEdgePadding().left, 60);
}

// A swipe of the details panel moves the bar; a callout keeps 60 points off the left edge only
// while a button column is on the map.
TEST_F(RouteScreenBehaviour, ASwipeKeepsCalloutsOffTheLeftEdgeOnlyBesideAColumn) {
    ASSERT_TRUE(open());
    pump(6);
    ASSERT_TRUE(screen->comprehensiveControl()->slideOut());
    ASSERT_TRUE(screen->scaleControl()->slideOut());
    screen->onSwipUp();
    pump(1);
    ASSERT_TRUE(screen->slided());
    EXPECT_EQ(map->calloutEdgePadding().left, 0);
    EXPECT_EQ(map->calloutEdgePadding().top, 0);
    screen->onSwipDown();
    pump(1);
    EXPECT_EQ(map->calloutEdgePadding().left, 0);
    EXPECT_EQ(map->calloutEdgePadding().top, 44);

    screen->showControlView();
    pump(1);
    ASSERT_TRUE(screen->comprehensiveControl()->slideIn());
    screen->onSwipUp();
    pump(1);
    EXPECT_EQ(map->calloutEdgePadding().left, 60);
}

// Waiting for a first fix, the locate button turns a grey spinner in place of its picture.
TEST_F(RouteScreenBehaviour, TheLocateButtonSpinsInPlaceOfItsPictureUntilAFix) {
    ASSERT_TRUE(open());
    ASSERT_EQ(map->userLocation(), nullptr);
    ui::Button& locate = *screen->comprehensiveControl()->controls().front();
    auto spinner = screen->locateSpinner();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->superview(), &locate);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorView::Style::kGray);
    EXPECT_FALSE(spinner->isUserInteractionEnabled());
    EXPECT_EQ(locate.image(ui::control::kNormal), nullptr);

    // Not allowed to locate: the plain button.
    canLocate = false;
    screen->configLocateButton();
    EXPECT_FALSE(screen->locateSpinner());
    EXPECT_EQ(spinner->superview(), nullptr);
    EXPECT_EQ(locate.image(ui::control::kNormal), gfx::Image::named("locatenormal.png"));
    EXPECT_EQ(locate.image(ui::control::kHighlighted), gfx::Image::named("locatehighlight.png"));
}

// A failed fix ends the spinner: the button shows its plain pictures, whatever the reason.
TEST_F(RouteScreenBehaviour, AFailedFixStopsTheLocateSpinner) {
    ASSERT_TRUE(open());
    ui::Button& locate = *screen->comprehensiveControl()->controls().front();
    for (int code : {0, 1, 2}) {
        SCOPED_TRACE(code);
        screen->configLocateButton();
        ASSERT_TRUE(screen->locateSpinner());
        screen->mapViewDidFailToLocateUserWithError(*map, ns::Error("loc", code));
        EXPECT_FALSE(screen->locateSpinner());
        EXPECT_EQ(locate.image(ui::control::kNormal), gfx::Image::named("locatenormal.png"));
        EXPECT_EQ(locate.image(ui::control::kHighlighted),
                  gfx::Image::named("locatehighlight.png"));
    }
}

// The candidate list slides down before the details panel comes up in its place.
TEST_F(RouteScreenBehaviour, TheCandidateListGoesDownBeforeThePanelComesUp) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(planThree()) << toastText();
    const Coord other{kX0 + 4800, kY0 + 4700};
    screen->ShowRouteFromCurrentPostoDest({place(kTo, "湖东"), place(other, "湖北")}, "湖",
                                          {"湖东", "湖北"});
    auto list = screen->poiMoveView();
    ASSERT_TRUE(list);
    ASSERT_TRUE(settle([&] { return screen->drawnMiddlePois().size() == 2; }));
    pump(1);
    ASSERT_EQ(list->superview(), screen->view().get());
    screen->driveInfoViewController().removeSummaryViewAnimated(false);
    ASSERT_FALSE(screen->driveInfoViewController().isShown());
    const double restingY = list->frame().y;

    screen->showRouteInfo(false);
    pump(0.1);
    EXPECT_EQ(list->superview(), screen->view().get()) << "still on its way down";
    EXPECT_GT(list->frame().y, restingY);
    EXPECT_FALSE(screen->driveInfoViewController().isShown());
    pump(1);
    EXPECT_EQ(list->superview(), nullptr);
    EXPECT_TRUE(screen->driveInfoViewController().isShown());
}

// The back button returns to the first screen with the page curling down.
TEST_F(RouteScreenBehaviour, GoingBackCurlsDownToTheFirstScreen) {
    ASSERT_TRUE(open());
    auto* nav = ui::Navigator::shared().rootViewController();
    ASSERT_TRUE(nav);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    screen->navigationBack();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    std::function<const ui::Transition*(ui::Layer&)> curl = [&](ui::Layer& l) {
        auto a = std::dynamic_pointer_cast<ui::Transition>(l.animation("transition"));
        if (a) return static_cast<const ui::Transition*>(a.get());
        for (const auto& sub : l.sublayers())
            if (const auto* t = curl(*sub)) return t;
        return static_cast<const ui::Transition*>(nullptr);
    };
    const ui::Transition* t = curl(nav->view()->layer());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type, ui::TransitionType::kCurlDown);
    pump(ui::NavigationController::kCurlSeconds + 0.1);
    EXPECT_EQ(ui::Navigator::shared().topViewController(), nav->viewControllers().front().get());
}

}  // namespace

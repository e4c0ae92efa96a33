// The shared map view as the application delegate makes it, and the delegate that relays the
// map's messages to the screen showing the map.
#include "Common/Query/QMEngineError.h"
#include "Common/UI/QMToastView.h"
#include "app/Favourites/Map/ZVFavoriteMap.h"
#include "app/Kit/ZVToastView.h"
#include "app/Search/ZVPoi.h"
#include "app/Shell/QMMapState.h"
#include "app/Shell/ZVCrashReport.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/loc/Location.h"
#include "platform/loc/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ns/ExceptionHook.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "tests/app/Shell/ShellFixture.h"
#include "tools/fakeapi/LogCollector.h"

namespace {

using MapRelay = shell_test::ShellTest;

struct Screen : QMMapViewDelegate, ZVFavoriteMapDelegate {
    int zooms = 0;
    int drags = 0;
    int taps = 0;
    int labels = 0;
    std::shared_ptr<NVMOverlayView> overlayView;
    void mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation&) override { ++labels; }
    void mapViewDidEndZooming(NVMMapViewInternal&) override { ++zooms; }
    void mapViewDidEndDragging(NVMMapViewInternal&) override { ++drags; }
    void mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned, NVMMapPoint) override {
        ++taps;
    }
    std::shared_ptr<NVMOverlayView> mapViewViewForOverlay(
        NVMMapViewInternal&, const std::shared_ptr<NVMOverlay>&) override {
        return overlayView;
    }
};

// The "action" of every map log (event 301) sent so far.
std::vector<int> mapLogActions() {
    std::vector<int> actions;
    for (const auto& e : WebLogger::sharedInstance().logsWithEvent(301))
        actions.push_back(std::stoi(e.fields["action"].asString()));
    return actions;
}

}  // namespace

TEST_F(MapRelay, TheSharedMapComesBackAsSavedAndANoRenderingStateAsTheStreetMap) {
    QMMapState saved;
    saved.level = 12;
    saved.type = -1;
    saved.center = Coord::coordWithX(12958736, 4825923);
    ZuvoPreference::sharedInstance().setMapState(&saved);
    ZuvoPreference::sharedInstance().setShowTrafficState(false);
    launch();
    const auto& map = delegate->mapView();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->delegate().get(), static_cast<QMMapViewDelegate*>(delegate.get()));
    EXPECT_EQ(map->mapType(), 0);
    EXPECT_EQ(ZuvoPreference::sharedInstance().mapState()->type, 0);
    EXPECT_FALSE(map->showsTraffic());
    EXPECT_EQ(map->level(), 12);
    EXPECT_NEAR(map->centerCoordinate().x, 12958736, 1);
    EXPECT_EQ(map->frame(), (ui::Rect{0, 0, 320, 480 - 20 - 88}));
    EXPECT_TRUE(map->showsCompass());
    EXPECT_EQ(map->compassCenterOffset(), (ui::Point{20, 80}));
    // The application's own picture, which sizes the button.
    ASSERT_NE(map->compassImage(), nullptr);
    EXPECT_EQ(map->compassView()->bounds().width, 41);
}

TEST_F(MapRelay, EveryMessageReachesTheScreenOnce) {
    launch();
    auto& map = *delegate->mapView();
    auto screen = std::make_shared<Screen>();
    screen->overlayView = std::make_shared<NVMOverlayView>(nullptr);
    delegate->setProcessMapViewDelegate(screen);
    // The favourites layer follows the screen that shows the map.
    EXPECT_EQ(ZVFavoriteMap::sharedInstance().delegate().get(),
              static_cast<ZVFavoriteMapDelegate*>(screen.get()));
    delegate->mapViewDidDetectTapWithType(map, kQMMapTapTypeSingle, {1, 2});
    EXPECT_EQ(delegate->mapViewViewForOverlay(map, nullptr), screen->overlayView);
    // Also the common receiver: still once.
    delegate->setCommonMapViewDelegate(screen);
    delegate->mapViewDidDetectTapWithType(map, kQMMapTapTypeSingle, {1, 2});
    EXPECT_EQ(screen->taps, 2);
    // A screen that has gone hears nothing and nothing breaks.
    screen.reset();
    delegate->mapViewDidDetectTapWithType(map, kQMMapTapTypeSingle, {1, 2});
    EXPECT_EQ(delegate->mapViewViewForOverlay(map, nullptr), nullptr);
}

TEST_F(MapRelay, ALabelTappedBeforeTheScreenChangedIsNotShownOnTheNextScreen) {
    launch();
    auto& map = *delegate->mapView();
    NQEMapView& engine = *map.rizozuVovView();
    auto guidance = std::make_shared<Screen>(), routes = std::make_shared<Screen>();
    delegate->setProcessMapViewDelegate(guidance);
    // A finger on the guidance screen's map; the engine names the label under it only after
    // the screen has changed.
    engine.onTouch(0, 1, 100, 200);
    engine.onTouch(2, 1, 100, 200);
    delegate->setProcessMapViewDelegate(routes);
    NVMMapPoiAnnotation label(NVMCoordinate{39.9, 116.4}, "银河大街");
    delegate->mapViewDidTapOnPoi(map, label);
    EXPECT_EQ(guidance->labels + routes->labels, 0);
    // The same screen registering again changes nothing; a tap on this screen's map is its own.
    delegate->setProcessMapViewDelegate(routes);
    engine.onTouch(0, 1, 100, 200);
    engine.onTouch(2, 1, 100, 200);
    delegate->setProcessMapViewDelegate(routes);
    delegate->mapViewDidTapOnPoi(map, label);
    EXPECT_EQ(routes->labels, 1);
    EXPECT_EQ(guidance->labels, 0);
}

TEST_F(MapRelay, TheFirstZoomAndTheFirstDragAreLoggedOnce) {
    launch();
    auto& map = *delegate->mapView();
    auto screen = std::make_shared<Screen>();
    delegate->setProcessMapViewDelegate(screen);
    map.setLevel(13);
    delegate->mapViewDidChangeVisiableMapRect(map);
    map.setLevel(14);
    delegate->mapViewDidEndZooming(map);
    map.setLevel(13);
    delegate->mapViewDidEndZooming(map);
    delegate->mapViewDidEndDragging(map);
    delegate->mapViewDidEndDragging(map);
    EXPECT_EQ(screen->zooms, 2);
    EXPECT_EQ(screen->drags, 2);
    EXPECT_EQ(mapLogActions(), (std::vector<int>{9, 3}));
    const auto zoom = WebLogger::sharedInstance().logsWithEvent(301).front();
    EXPECT_EQ(zoom.fields["by"].asString(), "2");

    // After a relaunch the first zoom out logs its own action.
    relaunch();
    auto& again = *delegate->mapView();
    again.setLevel(13);
    delegate->mapViewDidChangeVisiableMapRect(again);
    again.setLevel(12);
    delegate->mapViewDidEndZooming(again);
    EXPECT_EQ(mapLogActions(), (std::vector<int>{10}));
}

TEST_F(MapRelay, TileFailuresToastOnlyOfflineAndAtMostEveryFiveSeconds) {
    ZuvoPreference::sharedInstance().setFirstLaunchOnCurrentVersion(false);  // no slides
    launch();
    auto& map = *delegate->mapView();
    const ns::Error failure("net", 1);
    // Whether a failure put a toast up (taken down again for the next look).
    auto toasted = [&] {
        delegate->mapViewDidFailLoadTileWithError(map, failure);
        bool shown = false;
        if (ui::Window* w = QMToastView::lastWindow())
            for (const auto& v : w->subviews())
                if (auto t = std::dynamic_pointer_cast<QMToastView>(v))
                    shown = shown || t->label().text() == "网络不给力哦";
        ZVToastView::hideToast();
        return shown;
    };
    net::test::set(net::kReachableViaWiFi);
    EXPECT_FALSE(toasted());
    net::test::set(net::kNotReachable);
    EXPECT_TRUE(toasted());
    ns::ManualClock::advance(4);
    EXPECT_FALSE(toasted());
    ns::ManualClock::advance(2);
    EXPECT_TRUE(toasted());
}

TEST_F(MapRelay, DeniedLocationAlertsAndStopsLocating) {
    launch();
    auto& map = *delegate->mapView();
    delegate->mapViewWillStartLocatingUser(map);
    EXPECT_TRUE(delegate->canLocateUserPosition());
    delegate->mapViewDidFailToLocateUserWithError(map, ns::Error("loc", 0));
    EXPECT_TRUE(delegate->canLocateUserPosition());
    EXPECT_TRUE(ui::AlertView::visible().empty());
    delegate->mapViewDidFailToLocateUserWithError(map, ns::Error("loc", 1));
    EXPECT_FALSE(delegate->canLocateUserPosition());
    const auto alerts = ui::AlertView::visible();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "定位服务不可用");
    EXPECT_EQ(alerts[0]->message(), "请在系统设置-“定位服务”中，允许Zuvo导航确定你的位置。");
}

// Not a map message, but the same launched application: an exception that escapes a screen
// leaves the crash log and a report, which the next launch posts.
TEST_F(MapRelay, AnEscapedExceptionIsReportedAtTheNextLaunch) {
    api.script("/crashserver", {200, "ok"});
    launch();
    const auto handler = ns::uncaughtExceptionHandler();
    ASSERT_TRUE(handler);
    handler("std::out_of_range", "vector::at", {"0 zuvo screen_a", "1 zuvo screen_b"});
    handler("std::logic_error", "twice", {"0 zuvo screen_c"});
    const auto log = ns::files::readAll(ZVCrashReport::crashLogPath(ns::Clock::now()));
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("std::out_of_range: vector::at"), std::string::npos);
    EXPECT_NE(log->find("std::logic_error: twice"), std::string::npos);
    EXPECT_TRUE(api.seen("/crashserver").empty());

    relaunch();
    ASSERT_TRUE(runUntil([&] { return api.seen("/crashserver").size() == 2; }));
    ASSERT_TRUE(runUntil([] { return ZVCrashReport::pendingReports().empty(); }));
    std::string feedback;
    for (const auto& post : api.seen("/crashserver")) feedback += post.param("feedback");
    EXPECT_NE(feedback.find("screen_a"), std::string::npos);
    EXPECT_NE(feedback.find("screen_c"), std::string::npos);
}

TEST_F(MapRelay, UserFixesNameTheUserPlaceAndItsCity) {
    api.scriptAll("/engine/api/regeocoder/json",
                  {{200, R"({"status":"ok","response":{"data":[{"address":"北京市东城区东长安街",)"
                         R"("province":"北京市","city":"北京市","district":"东城区"}]}})"},
                   {200, R"({"status":"error"})"}});
    // The catalogue lists the city; its downloaded record is the one looked up.
    auto& packs = NVMCityPackService::sharedInstance();
    packs.writeData(R"({"北京市":"directs"})", "cities");
    packs.writeData(R"([{"Name":"北京市","Version":"1"}])", "directs");
    auto beijing = std::make_shared<NVMCityPack>("北京市");
    beijing->setVersion("1");
    packs.setDownloaded({beijing});
    launch();
    auto& map = *delegate->mapView();
    map.startUpdateLocation();
    ns::test::NotificationRecorder seen;
    const std::string idBefore = delegate->userPoiInfo()->dataID();

    loc::Location fix;
    fix.latitude = 39.9087;
    fix.longitude = 116.3975;
    fix.horizontalAccuracy = 30;
    loc::test::pushLocation(fix);
    ASSERT_TRUE(map.userLocation());
    ASSERT_TRUE(runUntil([&] { return delegate->currentCityPack() != nullptr; }));

    // Before and after the update, in that order; the city's pack once it is known.
    std::vector<std::string> names;
    for (const auto& n : seen.names())
        if (n.rfind("VodizIva", 0) == 0 || n == "notify.position.update") names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"VodizIvaNotificationDidReceiveUserLocation",
                                               "VodizIvaNotificationUserLocationUpdated",
                                               "notify.position.update"}));
    EXPECT_EQ(delegate->currentCityPack(), beijing);
    EXPECT_EQ(delegate->userPoiInfo()->name(), "北京市东城区东长安街");
    EXPECT_EQ(delegate->userPoiInfo()->address(), "北京市东城区东长安街");
    EXPECT_EQ(map.userLocationSubtitle(), "北京市东城区东长安街");
    EXPECT_TRUE(delegate->canLocateUserPosition());
    const std::string idAfterFirst = delegate->userPoiInfo()->dataID();
    EXPECT_NE(idAfterFirst, idBefore);
    // The same point again: the place keeps its id.
    delegate->mapViewWillUpdateUserLocation(map, *map.userLocation());
    EXPECT_EQ(delegate->userPoiInfo()->dataID(), idAfterFirst);

    // One first-fix log and one first-city log.
    auto& logger = WebLogger::sharedInstance();
    int firstFix = 0;
    for (const auto& e : logger.sent()) firstFix += e.fields.isMember("hAccuracy") ? 1 : 0;
    EXPECT_EQ(firstFix, 1);
    EXPECT_EQ(logger.logsWithEvent(2801).size(), 1u);
    EXPECT_TRUE(ZuvoPreference::sharedInstance().firstGetCity());

    // An address that cannot be had.
    delegate->mapViewDidUpdateUserLocation(map, *map.userLocation());
    ASSERT_TRUE(runUntil([&] { return delegate->userPoiInfo()->name() == "我的位置"; }));
    EXPECT_EQ(delegate->userPoiInfo()->address(), "获取地址失败");
    EXPECT_EQ(logger.logsWithEvent(2801).size(), 1u);

    // While guiding the map does not follow the fix itself.
    delegate->setIsNavigation(true);
    EXPECT_EQ(delegate->mapViewWillUpdateUserLocation(map, *map.userLocation()), false);
}

TEST_F(MapRelay, TheUserLocationCalloutClosesAfterFiveSecondsAndHeadingModeLowersTheMarker) {
    launch();
    auto& map = *delegate->mapView();
    auto view = map.userLocationView();
    ASSERT_TRUE(view);
    delegate->mapViewDidSelectLocationAnnotation(map, *view);
    ASSERT_TRUE(delegate->dismissUserLocationCalloutTimer());
    runFor(5.1);
    EXPECT_FALSE(delegate->dismissUserLocationCalloutTimer());

    map.startUpdateLocation();
    loc::Location fix;
    fix.latitude = 39.9087;
    fix.longitude = 116.3975;
    fix.horizontalAccuracy = 30;
    loc::test::pushLocation(fix);
    map.setUserTrackingMode(2, false);
    EXPECT_EQ(view->centerOffset(), (ui::Point{0, 10}));
    map.setUserTrackingMode(1, false);
    EXPECT_EQ(view->centerOffset(), (ui::Point{0, 0}));
}

// The launch starts a collection of the user's fixes: coarse through the map's location service
// first, fine from the first good fix; 30 s later the collection goes to the collector.
TEST_F(MapRelay, TheLocationLoggerCollectsTheMapsFixesFromLaunch) {
    net::test::set(net::kReachableViaWiFi);
    QMLocationLogger::purgeSharedInstance();  // made on Wi-Fi
    api.script("/pv.gif", {200, "", "image/gif"});
    launch();
    auto& map = *delegate->mapView();
    map.startUpdateLocation();
    const auto logger = QMLocationLogger::sharedInstance();
    ASSERT_TRUE(logger->running());
    EXPECT_EQ(map.locationManager().desiredAccuracy(), loc::kAccuracyKilometer);

    loc::Location fix;
    fix.latitude = 39.9087;
    fix.longitude = 116.3975;
    fix.horizontalAccuracy = 30;
    loc::test::pushLocation(fix);
    ASSERT_TRUE(logger->tmTagIsEnabled());
    EXPECT_EQ(map.locationManager().desiredAccuracy(), loc::kAccuracyNearestTenMeters);
    ASSERT_EQ(logger->currentLog()->kmArray().size(), 1u);
    EXPECT_DOUBLE_EQ(logger->currentLog()->kmArray()[0].hAccurancy, 30);

    runFor(31);
    EXPECT_FALSE(logger->running());
    ASSERT_TRUE(runUntil([&] { return logger->delivered() == 1; }));
    const auto uploads = tools::readCollectorUploads(api.seen("/pv.gif"));
    ASSERT_EQ(uploads.locations.size(), 1u);
    EXPECT_EQ(uploads.locations[0]["km"]["kmLocation"].size(), 1u);
    EXPECT_EQ(uploads.locations[0]["from"].asInt(), 1);
}

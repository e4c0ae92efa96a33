// The shared map view as the application delegate makes it, and the delegate that relays the
// map's messages to the screen showing the map.
#include "Common/Query/QMEngineError.h"
#include "Common/UI/QMToastView.h"
#include "app/Favourites/ZVFavouritesManager.h"
#include "app/Kit/ZVToastView.h"
#include "app/Shell/QMMapState.h"
#include "mapengine/interface/ios/mapsdk/NVMMapViewInternal.h"
#include "mapengine/interface/ios/mapsdk/NVMOverlayView.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "tests/app/Shell/ShellFixture.h"

namespace {

using MapRelay = shell_test::ShellTest;

struct Screen : QMMapViewDelegate, ZVFavoriteMapDelegate {
    int zooms = 0;
    int drags = 0;
    int taps = 0;
    std::shared_ptr<NVMOverlayView> overlayView;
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

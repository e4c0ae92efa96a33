#include <atomic>
#include <cmath>
#include <thread>

#include "mapengine/map/view/MapClock.h"
#include "mapengine/map/view/MapView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMOverlayView.h"
#include "mapsdk/QMScaleView.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEOverPoint.h"
#include "platform/gfx/Image.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Notification.h"
#include "tests/mapengine/map/MapHarness.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

struct Rendered : NQEMapViewListener {
    void tileInScreenDidRendered(int64_t) override { ++count; }
    int count = 0;
};

struct Types : QMMapViewDelegate {
    void mapViewDidChangeMapType(NVMMapViewInternal&, int type, int old) override {
        changes.emplace_back(type, old);
    }
    std::vector<std::pair<int, int>> changes;
};

struct MarkerTaps : NQEOverPointClickListener {
    void overPoint(const std::vector<std::shared_ptr<NQEOverPoint>>& points, NQEMapPoint) override {
        hits.push_back(points.size());
        onMain = ns::isMainThread();
    }
    std::vector<size_t> hits;
    bool onMain = false;
};

class MapSdkEndToEnd : public SdkTest {
  protected:
    MapSdkEndToEnd() {
        service = std::make_unique<tools::FakeTileService>(
            folders.tiles(), [this](const std::string& c) { return folders.city.styleEntry(c); });
        EXPECT_TRUE(service->start());
        NQEMapView::setUpEngine();
        mapengine::MapView::setStoragePath(folders.storage().string());
        NQEMapView::setDefaultLayerWithGeoHost(service->base().c_str(), service->base().c_str(),
                                               "vector");
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(types);
        map->rizozuVovView()->setMapViewListener(rendered);
    }
    ~MapSdkEndToEnd() override {
        map.reset();
        window.reset();
        ns::RunLoop::main().reset();
    }

    // Pumps the run loop a frame's worth of the clock at a time until the screen's tiles were
    // drawn and the frame driver paused by itself; false after `realSeconds` of real time.
    // The engine's threads report without pause while a drawn list waits to be taken, so each
    // turn runs only what was ready and the clock is moved on between turns, rather than when
    // the loop runs out of work.
    bool settle(bool newRender = true, double realSeconds = 60) {
        const int before = newRender ? rendered->count : -1;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(realSeconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
            if (rendered->count > before && !map->rizozuVovView()->innerView()->isAnimating())
                return true;
        }
        return false;
    }
    // Frame-sized turns for `seconds` of the clock.
    static void pump(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }
    uint32_t rgbAt(const gfx::Image& shot, ui::Point p) {
        return shot.pixel(int(p.x * 2), int(p.y * 2)) & 0xFFFFFF;
    }

    map_test::CityFolders folders;
    std::unique_ptr<tools::FakeTileService> service;
    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<Types> types = std::make_shared<Types>();
    std::shared_ptr<Rendered> rendered = std::make_shared<Rendered>();
};

TEST_F(MapSdkEndToEnd, ALiveMapWithARouteLineFurnitureAndMarkers) {
    // 1. The city with a red line of width 3 across the screen.
    const auto park = map_test::inPark(folders.city);
    const auto road = folders.city.minorRoadPoint();
    const NVMMapPoint centre{(park.x + road.first) / 2, (park.y + road.second) / 2};
    map->setCenterCoordinateLevel(centre, 17, false);
    const NVMMapPoint ends[] = {{centre.x - 400, centre.y + 30}, {centre.x + 400, centre.y + 30}};
    auto line = std::make_shared<NVMPolylineView>(NVMPolyline::polylineWithPoints(ends, 2));
    line->setStrokeColor(ui::Color::hex(0xFF0000));
    line->lineWidth = 3;
    map->rizozuVovView()->overlayLayer()->addOverlay(line->nativeOverlay());

    // 2. Drawn on demand until the driver pauses by itself.
    ASSERT_TRUE(settle());
    EXPECT_FALSE(map->isAnimating());
    EXPECT_FALSE(map->rizozuVovView()->isTouching());
    const ui::Point parkAt = map->convertMapPointToPoint({park.x, park.y}, map.get());
    auto shot = window->snapshot();
    ASSERT_NE(shot, nullptr);
    // The first screenful can be drawn before every tile under it has arrived from the loading
    // threads (a loaded machine); each late tile is drawn in a frame of its own.
    for (int frame = 0;
         frame < 20 && map_test::channelDistance(rgbAt(*shot, parkAt), map_test::kParkColour) > 8;
         ++frame) {
        if (!settle(true, 10)) break;
        shot = window->snapshot();
        ASSERT_NE(shot, nullptr);
    }
    const ui::Point mid = map->convertMapPointToPoint({centre.x, centre.y + 30}, map.get());
    EXPECT_LE(map_test::channelDistance(rgbAt(*shot, mid), 0xFF0000), 40)
        << std::hex << rgbAt(*shot, mid);
    EXPECT_GT(map_test::channelDistance(rgbAt(*shot, {mid.x, mid.y + 20}), 0xFF0000), 100);
    EXPECT_LE(map_test::channelDistance(rgbAt(*shot, parkAt), map_test::kParkColour), 8)
        << std::hex << rgbAt(*shot, parkAt);
    const ui::Point roadAt = map->convertMapPointToPoint({road.first, road.second}, map.get());
    EXPECT_LE(map_test::channelDistance(rgbAt(*shot, roadAt), 0xFFFFFF), 8)
        << std::hex << rgbAt(*shot, roadAt);

    // 3. Furniture: the scale bar's documented length, the compass, e-city.
    map->layoutIfNeeded();
    ASSERT_NE(map->scaleView(), nullptr);
    const double metres = NVMMapViewInternal::scaleSizesForMapType(0)[map->level()];
    const double perPoint = map->rizozuVovView()->camera()->ratio();
    const double expected =
        metres / perPoint <= 90
            ? metres / perPoint
            : NVMMapViewInternal::scaleSizesForMapType(0)[map->level() + 1] / perPoint;
    EXPECT_NEAR(map->scaleView()->barWidth(), expected, 1e-6);
    map->setShowsCompass(true);
    map->startUpdateLocation();
    loc::Location fix;
    fix.latitude = NVMCoordinateForMapPoint(map->centerCoordinate()).latitude;
    fix.longitude = NVMCoordinateForMapPoint(map->centerCoordinate()).longitude;
    fix.horizontalAccuracy = 10;
    loc::test::pushLocation(fix);
    map->setUserTrackingMode(2, false);
    map->setMapViewAngle(30, false);
    EXPECT_NEAR(map->compassView()->transform().b, std::sin(30 * M_PI / 180), 1e-6);
    map->setUserTrackingMode(0, true, false);
    map->setMapViewAngle(0, false);
    ns::test::NotificationRecorder notices;
    map->setMapType(3);
    int coordinateNotices = 0;
    for (const auto& n : notices.seen())
        coordinateNotices += n.name.rfind("QMMapViewCoordinateSystem", 0) == 0;
    EXPECT_EQ(coordinateNotices, 2);
    EXPECT_EQ(types->changes.back(), (std::pair<int, int>{3, 0}));
    EXPECT_NE(map->ecityDirectionView(), nullptr);
    map->setMapType(0);
    pump(0.1);

    // 5. Two stacked markers, tapped through the engine's own tap path.
    auto taps = std::make_shared<MarkerTaps>();
    map->rizozuVovView()->overlayLayer()->setOverPointClickListener(taps);
    auto image = gfx::Image::fromPixels(std::vector<uint8_t>(16 * 16 * 4, 0xFF), 16, 16, 2);
    for (int i = 0; i < 2; ++i) {
        auto m = std::make_shared<NQEOverPoint>();
        m->setImage(image);
        m->setMapPoint({centre.x, centre.y - 50});
        map->rizozuVovView()->overlayLayer()->addOverPoint(m);
    }
    const ui::Point markerAt = map->convertMapPointToPoint({centre.x, centre.y - 50}, map.get());
    map->rizozuVovView()->rizozuVovView()->trigerClick(int(markerAt.x * 2 + 4),
                                                       int(markerAt.y * 2 + 4));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taps->hits.empty() && std::chrono::steady_clock::now() < deadline) pump(1.0 / 60);
    ASSERT_FALSE(taps->hits.empty());
    EXPECT_EQ(taps->hits[0], 2u);
    EXPECT_TRUE(taps->onMain);
    map->rizozuVovView()->overlayLayer()->setOverPointClickListener(
        std::weak_ptr<NQEOverPointClickListener>());
    int claimed = -1;
    std::thread refresh([&] {
        const NVMMapPoint g =
            map->convertPointToMapPoint({markerAt.x + 2, markerAt.y + 2}, map.get());
        claimed = map->rizozuVovView()->rizozuVovView()->getOverlayLayer()->trigerClick(
            framework::Point3D<double>(g.x, g.y, 0));
    });
    refresh.join();
    EXPECT_EQ(claimed, 0);
}

// 6. Touches on the window move the camera through the engine's own gestures: after a pan, a
// pinch and a twist, the ground first touched lies under the fingers where they lifted.
TEST_F(MapSdkEndToEnd, TouchesPanPinchAndTwistTheMapUnderTheFingers) {
    const auto park = map_test::inPark(folders.city);
    map->setCenterCoordinateLevel({park.x, park.y}, 15, false);
    map->rizozuVovView()->setEnableRotateZ(true);
    ASSERT_TRUE(settle());
    // The engine's gestures read the map clock: it moves with the platform clock from here on.
    mapengine::ManualMapClock mapClock(mapengine::MapClock::currentTimeMillis());
    mapengine::MapClock::install(&mapClock);
    struct Uninstall {
        ~Uninstall() { mapengine::MapClock::install(nullptr); }
    } uninstall;
    auto frame = [&] {
        ns::ManualClock::advance(1.0 / 60);
        mapClock.advance(16);
        ns::RunLoop::main().runOnce();
    };
    // Each finger moves in 20 steps, one per frame, then rests before lifting (no fling). The
    // ground first under each of `held` is asserted under that point where the fingers lifted.
    auto gesture = [&](std::vector<ui::Point> from, std::vector<ui::Point> to,
                       std::vector<std::pair<ui::Point, ui::Point>> held) {
        std::vector<NVMMapPoint> grabbed;
        for (const auto& h : held)
            grabbed.push_back(map->convertPointToMapPoint(h.first, map.get()));
        window->touch(ui::TouchPhase::kBegan, from, ns::Clock::monotonic());
        frame();
        for (int step = 1; step <= 20; ++step) {
            std::vector<ui::Point> at;
            for (size_t i = 0; i < from.size(); ++i)
                at.push_back({from[i].x + (to[i].x - from[i].x) * step / 20,
                              from[i].y + (to[i].y - from[i].y) * step / 20});
            window->touch(ui::TouchPhase::kMoved, at, ns::Clock::monotonic());
            frame();
        }
        for (int i = 0; i < 15; ++i) frame();
        window->touch(ui::TouchPhase::kEnded, to, ns::Clock::monotonic());
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_FALSE(map->rizozuVovView()->isTouching());
        for (size_t i = 0; i < held.size(); ++i) {
            const ui::Point now = map->convertMapPointToPoint(grabbed[i], map.get());
            // Within one device pixel.
            EXPECT_NEAR(now.x, held[i].second.x, 0.5) << "point " << i;
            EXPECT_NEAR(now.y, held[i].second.y, 0.5) << "point " << i;
        }
    };

    // A one-finger pan drags the ground along.
    gesture({{100, 300}}, {{180, 200}}, {{{100, 300}, {180, 200}}});

    // Spreading two fingers to twice their distance zooms in one level about them.
    const int level = map->level();
    gesture({{120, 240}, {200, 240}}, {{80, 240}, {240, 240}},
            {{{120, 240}, {80, 240}}, {{200, 240}, {240, 240}}});
    EXPECT_EQ(map->level(), level + 1);

    // A 30 degree twist in 1.5 degree steps: the heading follows once the twist passes 5
    // degrees (at 6) without a jump, so it turns by 24, about the fingers' centre.
    const double angle = map->mapViewAngle();
    const double r = 50, turn = 30 * M_PI / 180;
    gesture({{160 - r, 240}, {160 + r, 240}},
            {{160 - r * std::cos(turn), 240 - r * std::sin(turn)},
             {160 + r * std::cos(turn), 240 + r * std::sin(turn)}},
            {{{160, 240}, {160, 240}}});
    EXPECT_NEAR(std::remainder(map->mapViewAngle() - angle, 360), 24, 0.1) << map->mapViewAngle();
}

}  // namespace

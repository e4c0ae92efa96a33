#include <algorithm>
#include <cmath>

#include "mapsdk/NVMMapPoiAnnotation.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMPinAnnotationView.h"
#include "mapsdk/NVMSimpleAnnotation.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/loc/LocationManager.h"
#include "platform/ns/Notification.h"
#include "platform/ui/GestureRecognizer.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

// Writes every message as one line, in order.
struct Recorder : QMMapViewDelegate {
    void mapViewTouchBeginAtPoint(NVMMapViewInternal&, ui::Point p) override {
        log.push_back("touchBegin " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    void mapViewDidDetectTapWithType(NVMMapViewInternal&, unsigned type, NVMMapPoint p) override {
        log.push_back("tap " + std::to_string(type));
        lastTap = p;
    }
    void mapViewWillBeginZooming(NVMMapViewInternal&) override { log.push_back("willZoom"); }
    void mapViewDidEndZooming(NVMMapViewInternal&) override { log.push_back("didZoom"); }
    void mapViewWillBeginDragging(NVMMapViewInternal&) override { log.push_back("willDrag"); }
    void mapViewDidEndDragging(NVMMapViewInternal&) override { log.push_back("didDrag"); }
    void mapViewWillBeginChangeVisibleMapRect(NVMMapViewInternal&) override {
        log.push_back("willChange");
    }
    void mapViewDidEndChangeVisibleMapRect(NVMMapViewInternal&) override {
        log.push_back("didChange");
    }
    void mapViewDidChangeVisiableMapRect(NVMMapViewInternal&) override { ++rectChanges; }
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int mode) override {
        log.push_back("mode " + std::to_string(mode));
    }
    void mapViewDidTapOnPoi(NVMMapViewInternal&, NVMMapPoiAnnotation& poi) override {
        log.push_back("poi " + poi.title().value_or("") + " " + poi.layerCode + " " + poi.geoURL +
                      " " + poi.UUID);
        poiCoordinate = poi.coordinate();
    }
    void mapViewDidTapOnCompass(NVMMapViewInternal&) override { log.push_back("compass"); }
    void mapViewDidSelectLocationAnnotation(NVMMapViewInternal&, NVMAnnotationView&) override {
        log.push_back("user selected");
    }
    std::shared_ptr<NVMAnnotationView> mapViewViewForAnnotation(
        NVMMapViewInternal&, const std::shared_ptr<NVMAnnotation>& a) override {
        return std::make_shared<NVMPinAnnotationView>(a, "pin");
    }
    std::vector<std::string> log;
    NVMMapPoint lastTap;
    NVMCoordinate poiCoordinate;
    int rectChanges = 0;
};

class MapViewDelegateTest : public SdkTest {
  protected:
    MapViewDelegateTest() {
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(delegate);
    }
    ~MapViewDelegateTest() override { map.reset(); }
    // A frame at a time, so that the map's frame driver never holds the clock.
    void pump(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }

    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
};

TEST_F(MapViewDelegateTest, TapsReachTheDelegateOnlyForEnabledTypesAndCounts) {
    struct Case {
        const char* what;
        uint32_t enabled;
        std::function<void(NVMMapViewInternal&)> act;
        std::vector<std::string> expected;
    };
    const ui::Point p{100, 200};
    const std::vector<Case> cases = {
        {"single", 0xffffffffu, [&](NVMMapViewInternal& m) { m.clickedAt(p); }, {"tap 1"}},
        {"double", 0xffffffffu, [&](NVMMapViewInternal& m) { m.mutiTimeClickAt(p, 2); }, {"tap 2"}},
        {"triple", 0xffffffffu, [&](NVMMapViewInternal& m) { m.mutiTimeClickAt(p, 3); }, {}},
        {"two fingers",
         0xffffffffu,
         [&](NVMMapViewInternal& m) { m.mutiFingerClickAt(p, 2); },
         {"tap 4"}},
        {"three fingers",
         0xffffffffu,
         [&](NVMMapViewInternal& m) { m.mutiFingerClickAt(p, 3); },
         {}},
        {"double masked",
         kQMMapTapTypeSingle,
         [&](NVMMapViewInternal& m) { m.mutiTimeClickAt(p, 2); },
         {}},
        {"nothing enabled", 0, [&](NVMMapViewInternal& m) { m.clickedAt(p); }, {}},
    };
    for (const Case& c : cases) {
        delegate->log.clear();
        map->setEnabledTapTypes(c.enabled);
        c.act(*map);
        EXPECT_EQ(delegate->log, c.expected) << c.what;
    }
    map->setEnabledTapTypes(0xffffffffu);
    map->clickedAt(p);
    const NVMMapPoint under = map->convertPointToMapPoint(p, map.get());
    EXPECT_NEAR(delegate->lastTap.x, under.x, 1e-6);
    EXPECT_NEAR(delegate->lastTap.y, under.y, 1e-6);
}

TEST_F(MapViewDelegateTest, ALongPressOnTheEmptyMapIsATapOfTypeEightAndHoldsOffSingleTaps) {
    map->setLongPressDuration(0.5);
    window->touch(ui::TouchPhase::kBegan, {{50, 60}}, ns::Clock::monotonic());
    pump(0.6);
    EXPECT_EQ(map->longPressGestureRecognizer()->state(), ui::GestureState::kBegan);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"tap 8"}));
    // The engine's single tap of the same press comes while the press is on: ignored.
    map->clickedAt({50, 60});
    EXPECT_EQ(delegate->log.size(), 1u);
    window->touch(ui::TouchPhase::kEnded, {{50, 60}}, ns::Clock::monotonic());
    pump(0.1);
    map->clickedAt({50, 60});
    EXPECT_EQ(delegate->log.back(), "tap 1");
}

TEST_F(MapViewDelegateTest, DragsAndCameraAnimationsAreToldInOrder) {
    map->dragInitAt({10, 20}, 1);
    map->dragOver(1);
    map->dragInitAt({30, 40}, 2);
    map->dragOver(2);
    map->viewportChangeBegin();
    map->viewportChangeEnd();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"touchBegin 10,20", "willDrag", "didDrag",
                                                       "touchBegin 30,40", "willZoom", "didZoom",
                                                       "willChange", "didChange"}));
}

TEST_F(MapViewDelegateTest, CameraMovesAreReportedOncePerSecondAndTheLastIsNeverLost) {
    // Only the moves below reach the map view.
    map->rizozuVovView()->camera()->setCameraListener({});
    pump(2.5);
    delegate->rectChanges = 0;
    map->locationDidChangedToX(1, 1);
    EXPECT_EQ(delegate->rectChanges, 1);
    pump(0.5);
    map->locationDidChangedToX(2, 2);
    map->rotationXDidChangedTo(3);
    EXPECT_EQ(delegate->rectChanges, 1);
    // The window closes: the last move is told once.
    pump(0.6);
    EXPECT_EQ(delegate->rectChanges, 2);
    pump(3);
    EXPECT_EQ(delegate->rectChanges, 2);
    map->locationDidChangedToZ(100);
    EXPECT_EQ(delegate->rectChanges, 3);
}

TEST_F(MapViewDelegateTest, EngineEventsBecomePoiAnnotationsAndNotifications) {
    const NVMMapPoint at{12950000, 4860000};
    map->poiDidClickedAt({at.x, at.y}, "天坛", "L1", "geo://1", "u-9");
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"poi 天坛 L1 geo://1 u-9"}));
    const NVMCoordinate c = NVMCoordinateForMapPoint(at);
    EXPECT_DOUBLE_EQ(delegate->poiCoordinate.latitude, c.latitude);

    ns::test::NotificationRecorder notices;
    // A time whose seconds a float cannot hold to the minute.
    const int64_t ms = 1781234567891;
    map->trafficDidRefresh(ms);
    map->tileInScreenDidRendered(0);
    const auto seen = notices.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "QMMapViewWillRefreshTraffic");
    EXPECT_EQ(seen[0].object, map.get());
    const double seconds = seen[0].userInfo["QMMapViewRefreshTrafficDate"].asDouble();
    EXPECT_NEAR(seconds * 1000, double(ms), 0.01);
    EXPECT_EQ(seen[1].name, "QMMapViewNotificationDidFinishRender");
}

TEST_F(MapViewDelegateTest, TapsSelectAndDismissAnnotationsWhateverTheTapTypes) {
    map->setEnabledTapTypes(0);
    auto a = std::make_shared<NVMSimpleAnnotation>(
        NVMCoordinateForMapPoint(map->convertPointToMapPoint({160, 240}, map.get())));
    a->setTitle("here");
    map->addAnnotation(a);
    auto view = map->viewForAnnotation(a);
    ASSERT_NE(view, nullptr);
    const ui::Rect f = view->frame();
    map->clickedAt({f.x + f.width / 2, f.y + f.height / 2});
    EXPECT_EQ(map->calloutShownAnnotation(), a);
    map->clickedAt({20, 20});
    pump(0.5);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "tap 1"), 0);

    // A tap on the location marker opens the user location's callout.
    map->startUpdateLocation();
    loc::Location fix;
    fix.latitude = 39.9;
    fix.longitude = 116.4;
    fix.horizontalAccuracy = 10;
    loc::test::pushLocation(fix);
    map->mapPointDidClickAt({});
    const std::shared_ptr<NVMAnnotation> user = map->userLocation();
    EXPECT_EQ(map->calloutShownAnnotation(), user);
    EXPECT_EQ(map->viewForAnnotation(user), map->userLocationView());
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "user selected"), 1);
    // The engine picks a label near the marker for the same tap (a district's name at overview
    // zoom): the marker, drawn above it, keeps the callout.
    map->poiDidClickedAt({12950000, 4860000}, "中心区", "L1", "", "d-1");
    EXPECT_EQ(map->calloutShownAnnotation(), user);
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "poi 中心区 L1  d-1"), 0);
    // A later tap on the label is the label's.
    pump(1);
    map->poiDidClickedAt({12950000, 4860000}, "中心区", "L1", "", "d-1");
    EXPECT_EQ(std::count(delegate->log.begin(), delegate->log.end(), "poi 中心区 L1  d-1"), 1);
    map->stopUpdateLocation();
    pump(0.5);
    EXPECT_EQ(map->calloutShownAnnotation(), nullptr);
    loc::test::reset();
}

TEST_F(MapViewDelegateTest, ACompassTapTurnsTheMapNorthUpAndTellsTheDelegate) {
    map->setMapViewAngle(40, false);
    delegate->log.clear();
    map->didTapOnCompass();
    EXPECT_EQ(delegate->log.back(), "compass");
    for (int i = 0; i < 600 && map->isAnimating(); ++i) pump(1.0 / 60);
    EXPECT_NEAR(std::fmod(map->mapViewAngle() + 360, 360), 0, 1e-6);
}

}  // namespace

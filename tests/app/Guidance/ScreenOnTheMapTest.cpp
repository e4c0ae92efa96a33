// The guidance screen's controls against a live map view: the zoom buttons at the map's ends,
// the jam notice framing its jam, the locate button's pictures by tracking mode, and the toast
// when locating fails; the share panels of the pins and of the route, and the tap that takes
// them away; the vehicle over the speed camera's sign at its place.
#include <chrono>
#include <cmath>
#include <functional>

#include "Common/Model/QMMarkedPlace.h"
#include "app/Guidance/ZVNavRouteLine.h"
#include "app/Guidance/ZVTrafficBarView.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Kit/ZVToastView.h"
#include "app/Search/ZVPoi.h"
#include "app/Share/ZVRouteShare.h"
#include "app/Share/ZVSharedView.h"
#include "geo/MapGeometry.h"
#include "mapsdk/NVMAnnotationView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/gfx/Image.h"
#include "platform/loc/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/app/Guidance/GuidanceFixture.h"

using guidance_test::GuidanceTest;
using guidance_test::segment;
using guidance_test::toastText;

namespace {

class OnTheMap : public GuidanceTest {
  protected:
    OnTheMap() {
        loc::test::reset();
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        ZVNavEnvironment e = ZVNavEnvironment::current();
        e.mapView = [this] { return map; };
        e.setProcessMapViewDelegate = [this](const std::shared_ptr<QMMapViewDelegate>& d) {
            map->setDelegate(d);
        };
        e.canLocateUserPosition = [this] { return canLocate; };
        ZVNavEnvironment::install(std::move(e));
        nav = std::make_shared<ZVNavViewController>("Zuvo://nav", ui::URLQuery{});
        window->addSubview(nav->view());
        window->layoutTree();
    }
    ~OnTheMap() override {
        // A map following the vehicle redraws its marker every frame; on the manual clock that
        // would keep the fixture's last run of the loop from ever reaching its end.
        map->setUserTrackingMode(0, false);
        map->setShowsUserLocation(false);
        map->removeFromSuperview();
        nav->view()->removeFromSuperview();
        nav.reset();
        map.reset();
        loc::test::reset();
        net::test::reset();
    }

    // The camera's animations run on the manual clock.
    static void pump(double seconds) {
        for (long i = 0; i < std::lround(seconds * 60); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }
    void settle() {
        for (int i = 0; i < 600 && map->isAnimating(); ++i) pump(1.0 / 60);
        pump(0.5);
    }
    // The camera draws its frames on the machine's clock too: a loaded machine takes longer.
    static bool waitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) pump(1.0 / 60);
        return done();
    }
    static loc::Location fixAt(NVMMapPoint p) {
        const NVMCoordinate c = NVMCoordinateForMapPoint(p);
        loc::Location fix;
        fix.latitude = c.latitude;
        fix.longitude = c.longitude;
        fix.horizontalAccuracy = 10;
        return fix;
    }

    void showJamNotice();

    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<ZVNavViewController> nav;
    bool canLocate = true;
    std::vector<NVMMapPoint> points;
    size_t jamEnd = 0;
};

}  // namespace

TEST_F(OnTheMap, ZoomButtonsFollowTheLevelTheMapReachesAtItsEnds) {
    ASSERT_NE(nav->scaleControl(), nullptr);
    const auto& buttons = nav->scaleControl()->controls();
    ASSERT_EQ(buttons.size(), 2u);
    struct Case {
        int from;
        bool up;
        int to;
        bool zoomInEnabled, zoomOutEnabled;
    };
    const Case cases[] = {
        {17, true, 18, false, true}, {18, false, 17, true, true}, {1, false, 0, true, false},
        {0, true, 1, true, true},    {9, true, 10, true, true},
    };
    for (const Case& c : cases) {
        map->setLevel(c.from, false);
        settle();
        c.up ? nav->scaleUpMap() : nav->scaleDownMap();
        // The engine takes up the zoom on its own thread: on a loaded machine the map may not
        // animate yet when asked, so wait for the level itself; then the map tells the screen
        // when its visible area stops changing.
        waitFor([&] { return map->level() == c.to && !map->isAnimating(); });
        settle();
        EXPECT_EQ(map->level(), c.to) << c.from;
        EXPECT_EQ(buttons[0]->isEnabled(), c.zoomInEnabled) << c.from << " to " << c.to;
        EXPECT_EQ(buttons[1]->isEnabled(), c.zoomOutEnabled) << c.from << " to " << c.to;
    }
}

TEST_F(OnTheMap, LocateButtonPicturesFollowTheTrackingMode) {
    map->setShowsUserLocation(true);
    window->layoutTree();
    // No fix yet and the position may not be used: the plain pictures.
    canLocate = false;
    map->setUserTrackingMode(0);
    nav->configLocateButton();
    EXPECT_EQ(nav->locateButtonImage(), "locatenormal.png");

    canLocate = true;
    loc::test::pushLocation(
        fixAt({tools::SampleCity::kOriginX + 2000, tools::SampleCity::kOriginY + 2000}));
    ASSERT_NE(map->userLocation(), nullptr);
    const std::pair<int, const char*> modes[] = {
        {1, "2Dlocatenormal.png"}, {2, "3Dlocatenormal.png"}, {0, "locatenormal.png"}};
    for (const auto& [mode, picture] : modes) {
        map->setUserTrackingMode(mode, false);  // the map tells the screen of the change
        settle();
        EXPECT_EQ(map->userTrackingMode(), mode);
        EXPECT_EQ(nav->locateButtonImage(), picture) << mode;
    }
}

TEST_F(OnTheMap, AFailureToLocateIsToldOnlyInTheBackgroundAndNotForARefusal) {
    // The map passes a passing failure on only when there is no network to blame.
    net::test::set(net::kNotReachable);
    map->setShowsUserLocation(true);
    window->layoutTree();
    struct Case {
        int code;
        int mapNavType;
        bool toast;
    };
    const Case cases[] = {{0, 1, true}, {2, 1, true}, {1, 1, false}, {0, 0, false}, {2, 0, false}};
    for (const Case& c : cases) {
        if (nav->toastView()) nav->toastView()->removeFromSuperview();
        pump(3);  // the last toast's time is over
        nav->setMapNavType(c.mapNavType);
        const auto before = nav->toastView();
        loc::test::fail(c.code);
        const auto toast = nav->toastView();
        EXPECT_EQ(toast && toast != before, c.toast) << c.code << " / " << c.mapNavType;
        if (c.toast && toast) {
            EXPECT_EQ(toastText(*toast), "无法定位你的当前位置，请稍后再试");
            EXPECT_EQ(toast->tag(), 200100);
        }
    }
}

// Free for the first half of the route, jammed for the next quarter, free to the end; the
// notice is shown a little before the jam.
void OnTheMap::showJamNotice() {
    ASSERT_TRUE(plan({x0 + 900, y0 + 700}, {x0 + 5300, y0 + 5200}));
    points = ZVRouteLinePoints(*routeInfo);
    ASSERT_GE(points.size(), 8u);
    const auto n = static_cast<uint32_t>(points.size());
    const double length = routeInfo->distance;
    nav->routeInfo = routeInfo;
    nav->trafficInfo = {segment(1, length / 2, 0, n / 2), segment(4, length / 4, n / 2, n / 4),
                        segment(1, length - 3 * length / 4, 3 * n / 4, n - 3 * n / 4)};
    nav->updateTrafficBarColor();
    nav->driveTrafficGuidanceCallback(4, int(length / 2) - 10);
    ASSERT_EQ(nav->nextJamTrafficSegmentIndex(), 1);
    jamEnd = n / 2 + n / 4;
}

TEST_F(OnTheMap, ATapOnTheJamNoticeShowsTheWayToTheJamsEnd) {
    ASSERT_NO_FATAL_FAILURE(showJamNotice());
    map->setLevel(17, false);
    settle();
    nav->clickTraffic();
    const NVMMapRect way = NVMMapRectWithPoints(points.data(), jamEnd);
    EXPECT_TRUE(waitFor([&] { return NVMMapRectContainsRect(map->visiableMapRect(), way); }));
    EXPECT_LT(map->level(), 17);
    EXPECT_EQ(nav->trafficView()->trafficSegment(), 1);
}

TEST_F(OnTheMap, ATapOnTheJamNoticeWhileFollowingZoomsOutAroundTheVehicle) {
    ASSERT_NO_FATAL_FAILURE(showJamNotice());
    map->setShowsUserLocation(true);
    window->layoutTree();
    loc::test::pushLocation(fixAt(points.front()));
    ASSERT_NE(map->userLocation(), nullptr);
    map->setUserTrackingMode(1, false);
    map->setLevel(17, false);
    settle();
    nav->clickTraffic();
    const NVMMapPoint end = points[jamEnd - 1];
    EXPECT_TRUE(waitFor([&] { return NVMMapRectContainsPoint(map->visiableMapRect(), end); }));
    EXPECT_TRUE(
        NVMMapRectContainsPoint(map->visiableMapRect(), map->userLocation()->locationMapPoint()));
}

TEST_F(OnTheMap, PinsShareTheirPlaceOnePanelAtATimeAndATapTakesEveryPanelAway) {
    const auto place = [](const std::string& name, const std::string& address, double x) {
        auto poi = std::make_shared<ZVPoi>();
        poi->setName(name);
        poi->setAddress(address);
        poi->setCoordinate(std::make_shared<Coord>(x, 600));
        return poi;
    };
    nav->routeInfo = std::make_shared<DriveNavigationInfo>();
    nav->routeInfo->startCoord = std::make_shared<Coord>(100, 600);
    nav->routeInfo->endCoord = std::make_shared<Coord>(500, 600);
    nav->routeInfo->end = "人民公园";
    nav->startPoi = place("起点", "东街1号", 100);
    nav->drawWayPoints();  // the destination pin has no place: its title and position share
    ASSERT_NE(nav->destPointView, nullptr);

    nav->didSelectAnnotationCallout(*nav->originPointView);
    const auto first = nav->sharedView();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->shareContent(), "起点，东街1号，");
    EXPECT_EQ(first->superview(), nav->view().get());
    pump(0.6);
    EXPECT_FALSE(map->dismissCalloutAfterTap);
    nav->didSelectAnnotationCallout(*nav->originPointView);  // its own panel is up already
    EXPECT_EQ(nav->sharedView(), first);

    nav->didSelectAnnotationCallout(*nav->destPointView);
    pump(1.2);  // the first slides down, then the second up
    ASSERT_NE(nav->sharedView(), nullptr);
    EXPECT_NE(nav->sharedView(), first);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(nav->sharedView()->shareContent(), "人民公园，");

    auto& presenter = nav->shareViewController();
    presenter.showShareViewInParentViewController(nav, "诺维路况导航分享：A到B", "A到B，__URL__。",
                                                  "http://127.0.0.1/r", "{}", "Zuvo://nav", false);
    ASSERT_TRUE(presenter.isShown());
    nav->mapTapped(2);  // only a single tap takes them away
    pump(0.6);
    EXPECT_TRUE(presenter.isShown());
    EXPECT_NE(nav->sharedView(), nullptr);
    nav->mapTapped(1);
    pump(0.6);
    EXPECT_FALSE(presenter.isShown());
    EXPECT_EQ(presenter.shareRouteView(), nullptr);
    EXPECT_EQ(nav->sharedView(), nullptr);
    EXPECT_TRUE(map->dismissCalloutAfterTap);

    // A place marked on the map shares under its name alone, as it has no address.
    auto marked = std::make_shared<QMMarkedPlace>();
    marked->setCaption(std::string("标记点"));
    marked->coordinate = std::make_shared<Coord>(500, 600);
    nav->destPoi = marked;
    nav->drawWayPoints();
    nav->didSelectAnnotationCallout(*nav->destPointView);
    ASSERT_NE(nav->sharedView(), nullptr);
    EXPECT_EQ(nav->sharedView()->shareContent(), "标记点，");
}

// In the last metres before a speed camera its sign stands where the vehicle is: the vehicle
// stays drawn over the sign.
TEST_F(OnTheMap, TheVehicleStaysOverTheSpeedCameraSignAtItsPlace) {
    ns::UserDefaults::standard().setBool(kShowCameraKey, true);
    // One picture for both phases of the marker's blink, so that every frame shows the same car.
    map->setGpsHighlightImage(map->gpsNormalImage());
    map->setShowsUserLocation(true);
    window->layoutTree();
    loc::test::pushLocation(
        fixAt({tools::SampleCity::kOriginX + 2000, tools::SampleCity::kOriginY + 2000}));
    ASSERT_NE(map->userLocation(), nullptr);
    map->setUserTrackingMode(2, false);
    map->setLevel(17, false);
    settle();
    NQEGpsView* gps = map->gpsView();
    ASSERT_TRUE(gps->pointViewVisable());
    const NQEMapPoint car = gps->mapPoint();
    // Following turns and moves the map under the car on frames of the machine's clock.
    ASSERT_TRUE(waitFor([&] {
        const ui::Point p = map->convertMapPointToPoint({car.x, car.y}, map.get());
        const ui::Point q = map->userLocationCenterOnMapView();
        return std::hypot(p.x - q.x, p.y - q.y) < 0.5 && !map->isAnimating();
    }));
    const ui::Point at = map->convertMapPointToPoint({car.x, car.y}, window.get());
    auto frame = [&] {
        map->rizozuVovView()->notifyDraw();
        settle();
        return window->snapshot(1);
    };
    const auto withCar = frame();
    gps->setPointViewVisable(false);
    const auto withoutCar = frame();
    gps->setPointViewVisable(true);

    // The camera just behind the car on its left: its sign, up and right of it, covers the car.
    const ui::Point behind = map->convertMapPointToPoint({car.x, car.y}, map.get());
    const NVMMapPoint camera =
        map->convertPointToMapPoint({behind.x - 22, behind.y + 22}, map.get());
    nav->drawCameraOnMap({camera.x, camera.y}, 60);
    ASSERT_EQ(nav->drawnCameraPointFeatures().size(), 1u);
    const auto sign = map->viewForAnnotation(nav->drawnCameraPointFeatures()[0].point);
    ASSERT_NE(sign, nullptr);
    const auto withSign = frame();
    ASSERT_NE(sign->superview(), nullptr);
    const ui::Rect signFrame = sign->superview()->convertRectTo(sign->frame(), window.get());

    // The car's pixels are those its own drawing changes; those under the sign's place must
    // look as they did before the sign came.
    const auto near = [](gfx::Argb a, gfx::Argb b) {
        const auto d = [](unsigned x, unsigned y) { return x > y ? x - y : y - x; };
        return d(gfx::redOf(a), gfx::redOf(b)) <= 48 && d(gfx::greenOf(a), gfx::greenOf(b)) <= 48 &&
               d(gfx::blueOf(a), gfx::blueOf(b)) <= 48;
    };
    int carPixels = 0, hidden = 0;
    for (int y = int(at.y) - 40; y <= int(at.y) + 40; ++y)
        for (int x = int(at.x) - 40; x <= int(at.x) + 40; ++x) {
            if (!signFrame.contains({x + 0.5, y + 0.5})) continue;
            if (x < 0 || y < 0 || x >= withCar->pixelWidth() || y >= withCar->pixelHeight())
                continue;
            if (withCar->pixel(x, y) == withoutCar->pixel(x, y)) continue;
            ++carPixels;
            if (!near(withSign->pixel(x, y), withCar->pixel(x, y))) ++hidden;
        }
    EXPECT_GT(carPixels, 100) << "the car is drawn where the sign goes";
    EXPECT_LE(hidden, carPixels / 4) << hidden << " of " << carPixels << " car pixels hidden";
    nav->clearCameraOnMap();
}

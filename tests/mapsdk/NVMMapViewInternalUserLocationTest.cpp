#include <chrono>
#include <cmath>

#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "mapsdk/engine/NQECamera.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "mapsdk/engine/NQEMapView.h"
#include "platform/loc/LocationManager.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Application.h"
#include "tests/mapsdk/SdkFixture.h"

using namespace sdk_test;

namespace {

struct Follower : QMMapViewDelegate {
    void mapViewWillStartLocatingUser(NVMMapViewInternal&) override { log.push_back("start"); }
    void mapViewDidStopLocatingUser(NVMMapViewInternal&) override { log.push_back("stop"); }
    std::optional<bool> mapViewWillUpdateUserLocation(NVMMapViewInternal&,
                                                      NVMUserLocation&) override {
        return follow;
    }
    void mapViewDidUpdateUserLocation(NVMMapViewInternal&, NVMUserLocation&) override {
        log.push_back("fix");
    }
    void mapViewDidChangeUserTrackingMode(NVMMapViewInternal&, int mode) override {
        log.push_back("mode " + std::to_string(mode));
    }
    void mapViewDidFailToLocateUserWithError(NVMMapViewInternal&, const ns::Error& e) override {
        log.push_back("error " + std::to_string(e.code));
    }
    std::optional<bool> follow;
    std::vector<std::string> log;
};

class UserLocationTest : public SdkTest {
  protected:
    UserLocationTest() {
        loc::test::reset();
        window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 480});
        map = NVMMapViewInternal::initWithFrame({0, 0, 320, 480});
        window->addSubview(map);
        window->makeKeyAndVisible();
        map->setDelegate(delegate);
        map->setCenterCoordinateLevel(home, 15, false);
    }
    ~UserLocationTest() override {
        map.reset();
        loc::test::reset();
        net::test::reset();
    }
    static void pump(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) {
            ns::ManualClock::advance(1.0 / 60);
            ns::RunLoop::main().runOnce();
        }
    }
    // Until the camera's and the marker's animations are over.
    void settle() {
        for (int i = 0; i < 600 && map->isAnimating(); ++i) pump(1.0 / 60);
        pump(0.6);
        for (int i = 0; i < 600 && map->isAnimating(); ++i) pump(1.0 / 60);
    }
    static loc::Location fixAt(NVMMapPoint p, double accuracy = 10, double speed = -1) {
        const NVMCoordinate c = NVMCoordinateForMapPoint(p);
        loc::Location fix;
        fix.latitude = c.latitude;
        fix.longitude = c.longitude;
        fix.horizontalAccuracy = accuracy;
        fix.speed = speed;
        return fix;
    }

    const NVMMapPoint home{12950000, 4860000};
    std::shared_ptr<NVMMapViewInternal> map;
    std::shared_ptr<Follower> delegate = std::make_shared<Follower>();
};

TEST_F(UserLocationTest, AModeSetBeforeTheFirstFixWaitsForItAndTheFixCentresTheMap) {
    ns::test::NotificationRecorder notices("QMMapViewWillStartLocatingNotification");
    map->setShowsUserLocation(true);
    EXPECT_TRUE(delegate->log.empty());  // not laid out yet
    window->layoutTree();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"start"}));
    EXPECT_EQ(notices.seen().size(), 1u);

    map->setUserTrackingMode(1);
    EXPECT_EQ(map->userTrackingMode(), 0);
    EXPECT_EQ(map->userLocation(), nullptr);

    const NVMMapPoint user{home.x + 300, home.y - 200};
    loc::test::pushLocation(fixAt(user));
    EXPECT_EQ(map->userTrackingMode(), 1);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"start", "mode 1", "fix"}));
    settle();
    const NVMMapPoint u = map->userLocation()->locationMapPoint();
    EXPECT_NEAR(map->centerCoordinate().x, u.x, 1);
    EXPECT_NEAR(map->centerCoordinate().y, u.y, 1);
    EXPECT_EQ(map->gpsView()->mapPoint(), (NQEMapPoint{u.x, u.y}));
    EXPECT_TRUE(map->gpsView()->pointViewVisable());

    // A drag ends tracking, and the delegate hears it.
    map->dragInitAt({10, 10}, 1);
    EXPECT_EQ(map->userTrackingMode(), 0);
    EXPECT_EQ(delegate->log.back(), "mode 0");
}

TEST_F(UserLocationTest, ADelegateThatSaysNoKeepsThePendingModeWhileTheMarkerMoves) {
    delegate->follow = false;
    map->startUpdateLocation();
    map->setUserTrackingMode(1, false);
    loc::test::pushLocation(fixAt(home));
    EXPECT_EQ(map->userTrackingMode(), 0);
    loc::test::pushLocation(fixAt({home.x + 50, home.y}));
    const NVMMapPoint u = map->userLocation()->locationMapPoint();
    // The marker glides there on the engine's own clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::fabs(map->gpsView()->mapPoint().x - u.x) > 1e-6 &&
           std::chrono::steady_clock::now() < deadline)
        pump(1.0 / 60);
    EXPECT_NEAR(map->gpsView()->mapPoint().x, u.x, 1e-6);
    delegate->follow = true;
    loc::test::pushLocation(fixAt({home.x + 60, home.y}));
    EXPECT_EQ(map->userTrackingMode(), 1);
}

TEST_F(UserLocationTest, TheHistoryKeepsTheLastFiveFixes) {
    map->startUpdateLocation();
    for (int i = 0; i < 6; ++i) loc::test::pushLocation(fixAt({home.x + 100.0 * i, home.y}));
    const auto history = map->historyLocations();
    ASSERT_EQ(history.size(), 5u);
    EXPECT_NEAR(history.front()->locationMapPoint().x, home.x + 100, 1);
    EXPECT_NEAR(history.back()->locationMapPoint().x, home.x + 500, 1);
    EXPECT_NE(history.back(), map->userLocation());  // copies
}

TEST_F(UserLocationTest, MovingIsDecidedBySpeedAfterAWait) {
    map->startUpdateLocation();
    loc::test::pushLocation(fixAt(home, 10, 2));
    pump(4.9);
    EXPECT_FALSE(map->isUserLocationMoving());
    pump(0.2);
    EXPECT_TRUE(map->isUserLocationMoving());
    loc::test::pushLocation(fixAt(home, 10, 1));
    pump(89);
    EXPECT_TRUE(map->isUserLocationMoving());
    pump(1.1);
    EXPECT_FALSE(map->isUserLocationMoving());
}

TEST_F(UserLocationTest, TheDistanceFilterFollowsTheModeAndTheLevel) {
    map->startUpdateLocation();
    loc::test::pushLocation(fixAt(home));
    map->setUserTrackingMode(2, false);
    EXPECT_EQ(map->acturalLocationDistanceFilter(), 4.0);
    map->setUserTrackingMode(1, false);
    map->setLocationDistanceFilter(7);  // stored, but adjusted
    const double perPoint = map->rizozuVovView()->pyramid()->pointGeoWidthInLevel(map->level());
    EXPECT_EQ(map->acturalLocationDistanceFilter(), std::round(2 * perPoint));
    map->setDisableDistanceFilterAdjustion(true);
    map->setLocationDistanceFilter(25);
    EXPECT_EQ(map->acturalLocationDistanceFilter(), 25);
    map->setUserTrackingMode(2, false);
    EXPECT_EQ(map->acturalLocationDistanceFilter(), 25);
}

TEST_F(UserLocationTest, OnlyLastingLocationErrorsReachTheDelegateAndEndTracking) {
    map->startUpdateLocation();
    loc::test::pushLocation(fixAt(home));
    map->setUserTrackingMode(1, false);
    delegate->log.clear();
    net::test::set(net::kReachableViaWiFi);
    loc::test::fail(loc::kErrorUnknown);
    EXPECT_TRUE(delegate->log.empty());
    EXPECT_NE(map->userLocation(), nullptr);
    loc::test::fail(loc::kErrorDenied);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"error 1", "mode 0", "stop"}));
    EXPECT_EQ(map->userLocation(), nullptr);
    EXPECT_FALSE(map->gpsView()->pointViewVisable());
}

TEST_F(UserLocationTest, LeavingHeadingModeKeepsOrResetsTheRotation) {
    map->startUpdateLocation();
    loc::Location fix = fixAt(home);
    loc::test::pushLocation(fix);
    loc::Heading h;
    h.trueHeading = 60;
    h.headingAccuracy = 5;
    loc::test::pushHeading(h);
    map->setUserTrackingMode(2, false);
    settle();
    EXPECT_NEAR(std::fmod(map->mapViewAngle() + 360, 360), 300, 1e-6);
    map->setUserTrackingMode(0, true, false);
    settle();
    EXPECT_NEAR(std::fmod(map->mapViewAngle() + 360, 360), 300, 1e-6);
    map->setUserTrackingMode(2, false);
    settle();
    map->setUserTrackingMode(1, true, false);
    settle();
    EXPECT_NEAR(std::fmod(map->mapViewAngle() + 360, 360), 0, 1e-6);
}

// Fixes that arrive in the background move nothing; coming back shows where the user is and
// follows again, in both tracking modes, without waiting for another fix.
TEST_F(UserLocationTest, BecomingActiveRefreshesTheMarkerAndFollowsAgain) {
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        map->startUpdateLocation();
        loc::test::pushLocation(fixAt(home));
        loc::Heading h;
        h.trueHeading = 0;
        h.headingAccuracy = 5;
        loc::test::pushHeading(h);
        map->setUserTrackingMode(mode, false);
        settle();

        ui::test::enterBackground();
        const NVMMapPoint moved{home.x + 400, home.y + 300};
        loc::test::pushLocation(fixAt(moved));
        h.trueHeading = 90;
        loc::test::pushHeading(h);
        settle();
        const NVMMapPoint u = map->userLocation()->locationMapPoint();
        ASSERT_GT(std::fabs(map->centerCoordinate().x - u.x), 100);

        ui::test::becomeActive();
        settle();
        EXPECT_NEAR(map->centerCoordinate().x, u.x, 1);
        EXPECT_NEAR(map->centerCoordinate().y, u.y, 1);
        // The marker glides there on the engine's own clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::fabs(map->gpsView()->mapPoint().x - u.x) > 1e-6 &&
               std::chrono::steady_clock::now() < deadline)
            pump(1.0 / 60);
        EXPECT_NEAR(map->gpsView()->mapPoint().x, u.x, 1e-6);
        EXPECT_NEAR(map->gpsView()->mapPoint().y, u.y, 1e-6);
        EXPECT_EQ(map->level(), 15);
        if (mode == 2) {
            EXPECT_NEAR(std::fmod(map->mapViewAngle() + 360, 360), 270, 1e-6);
        }
        map->setUserTrackingMode(0, false);
        map->stopUpdateLocation();
        map->setCenterCoordinateLevel(home, 15, false);
    }
}

}  // namespace

// Guidance hears every fix: the location manager's, and after it the matched one guidance puts
// in its place. A standing car's measure no course, and wander back and forth by a third of a
// point or so and a few thousandths of a degree: the map and its marker stay still under them,
// in both tracking modes, and a real turn or move is still followed.
TEST_F(UserLocationTest, AStandingCarsFixesLeaveTheMapStillAndARealTurnIsStillFollowed) {
    map->startUpdateLocation();
    map->setDisableDistanceFilterAdjustion(true);
    map->setLocationDistanceFilter(0);
    map->setUseLocationCourseAsDirection(true);
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        loc::Location fix = fixAt(home, 10, 0);
        fix.course = 30;
        loc::test::pushLocation(fix);
        map->setUserTrackingMode(mode, false);
        settle();
        // Between a quarter and half a point on the screen, each fix from the last.
        const ui::Point a = map->convertMapPointToPoint(home, map.get());
        const ui::Point b = map->convertMapPointToPoint({home.x + 1, home.y}, map.get());
        const double wander = 0.375 / std::hypot(b.x - a.x, b.y - a.y);
        for (int i = 1; i <= 5; ++i) {
            fix = fixAt({home.x + wander * (i % 2), home.y}, 10, 0);
            loc::test::pushLocation(fix);  // no course measured
            EXPECT_FALSE(map->isAnimating()) << "measured fix " << i;
            fix.course = 30 + 0.002 * i;
            map->userLocation()->setLocation(fix);  // matched
            EXPECT_FALSE(map->isAnimating()) << "matched fix " << i;
            // Put there at once, not glided to.
            const NVMMapPoint u = map->userLocation()->locationMapPoint();
            EXPECT_EQ(map->gpsView()->mapPoint(), (NQEMapPoint{u.x, u.y})) << "fix " << i;
            pump(1);
        }
        fix = fixAt({home.x + 40, home.y}, 10, 0);
        fix.course = 35;
        loc::test::pushLocation(fix);
        EXPECT_TRUE(map->isAnimating());
        settle();
        const NVMMapPoint u = map->userLocation()->locationMapPoint();
        EXPECT_NEAR(map->centerCoordinate().x, u.x, 1);
        EXPECT_NEAR(std::fmod(map->mapViewAngle() + 360, 360), mode == 2 ? 325 : 0, 1e-6);
        map->setUserTrackingMode(0, false);
    }
}

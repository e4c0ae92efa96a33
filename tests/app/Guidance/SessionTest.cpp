// The session frame: the option word, starting or resuming the engine, a failed start, the
// controls on a tap, replay mode, the two ways guidance ends, the engine's states and reroutes.
#include <algorithm>

#include "app/Guidance/QMNavigationProgressView.h"
#include "app/Kit/ZVActivityLoadingView.h"
#include "app/Kit/ZVToastView.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/engine/NQEGpsView.h"
#include "naviengine/src/guidance/Player.h"
#include "naviengine/src/session/NaviSession.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/app/Guidance/GuidanceFixture.h"

using guidance_test::GuidanceTest;
namespace ne = norvi::map::naviengine;

namespace {

class Session : public GuidanceTest {
  protected:
    bool planShortTrip() { return plan({x0 + 900, y0 + 700}, {x0 + 2300, y0 + 1900}); }
};

}  // namespace

TEST_F(Session, TheOptionWordFollowsCongestionAvoidance) {
    ASSERT_TRUE(planShortTrip());
    for (bool avoid : {false, true}) {
        ns::UserDefaults::standard().setBool(kAvoidTrafficJamKey, avoid);
        ZVNavViewController s("Zuvo://nav", {});
        EXPECT_EQ(engine->naviCtrl()->options, avoid ? 63 : 55);
        EXPECT_EQ(engine->naviCtrl()->ttsCallback, &navbridge::driveTTSCallback);
        EXPECT_EQ(engine->naviCtrl()->context, &s);
    }
    EXPECT_EQ(engine->naviCtrl()->context, nullptr) << "a screen that is gone is no context";
}

TEST_F(Session, ARunningEngineIsKeptAndAPausedOneResumed) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_EQ(engine->startNavi(), 0);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(engine->getNaviStatus(), ne::kSessionRunning);
    EXPECT_TRUE(isNavigation);
    screen->stopNavigation();
    EXPECT_EQ(engine->getNaviStatus(), ne::kSessionPaused);
    EXPECT_FALSE(isNavigation);
    EXPECT_EQ(routeScreen->exits, 1);
    EXPECT_FALSE(routeScreen->arrival);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(engine->getNaviStatus(), ne::kSessionRunning);
    EXPECT_TRUE(screen->sessionRunning());
}

// The map is the application's one map: a screen that hands it over without taking it back in
// its own frame (the home page's trip) must find it as it was, even after a turn sideways.
TEST_F(Session, TheSharedMapComesBackAsItWasHandedOverWhicheverWayGuidanceEnds) {
    ASSERT_TRUE(planShortTrip());
    const ui::Rect frame{0, 0, 320, 460};
    auto map = NVMMapViewInternal::initWithFrame(frame);
    map->setUserLocationCenterPoint({0.5, 0.5});
    map->setScaleViewLeftBottomOffset({4, 6});
    map->setCalloutEdgePadding({0, 60, 0, 0});
    const auto arrow = gfx::Image::named("location_arrow_normal.png");
    map->setGpsNormalImage(arrow);
    ZVNavEnvironment e = ZVNavEnvironment::current();
    e.mapView = [map] { return map; };
    ZVNavEnvironment::install(std::move(e));
    for (bool arrival : {false, true}) {
        SCOPED_TRACE(arrival ? "arrival" : "stop");
        ASSERT_NE(open(), nullptr);
        ASSERT_TRUE(screen->sessionRunning());
        ui::Application::shared().setStatusBarOrientation(4);
        screen->changeToLandscape();
        EXPECT_EQ(map->frame().width, 480);
        EXPECT_EQ(map->userLocationCenterPoint(), (ui::Point{0.5, 0.8}));
        if (arrival)
            post(kNotifyArrivalCallback);
        else
            screen->stopNavigation();
        ui::Application::shared().setStatusBarOrientation(1);
        EXPECT_FALSE(screen->sessionRunning());
        EXPECT_EQ(map->frame(), frame);
        EXPECT_EQ(map->userLocationCenterPoint(), (ui::Point{0.5, 0.5}));
        EXPECT_FALSE(map->useLocationCourseAsDirection());
        EXPECT_EQ(map->scaleViewLeftBottomOffset(), (ui::Point{4, 6}));
        EXPECT_EQ(map->calloutEdgePadding(), (ui::EdgeInsets{0, 60, 0, 0}));
        EXPECT_EQ(map->gpsNormalImage(), arrow);
    }
    screen.reset();
    map->setUserTrackingMode(0, false);
    map->setShowsUserLocation(false);
    map->removeFromSuperview();
}

TEST_F(Session, AFailedStartReleasesTheSpeechFileAndThePlayer) {
    auto s = open();  // no engine to start
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->sessionRunning());
    EXPECT_EQ(s->audioPlayer(), nullptr);
    EXPECT_FALSE(isNavigation);
    EXPECT_NE(ui::Navigator::shared().topViewController(), s.get());
    EXPECT_TRUE(dispatch::test::waitIdle(30));
    for (const auto& f : ns::files::list(ns::paths::caches()))
        EXPECT_EQ(f.find(".wav"), std::string::npos) << "the speech file is left: " << f;
    runFor(ZVNavViewController::kStartToastSeconds + 1);
}

TEST_F(Session, ATapShowsTheControlsForFiveSeconds) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    const auto exit = screen->exitButton();
    ASSERT_NE(exit, nullptr);
    runFor(5.1);
    EXPECT_TRUE(exit->isHidden());
    screen->showControlView();
    EXPECT_FALSE(exit->isHidden());
    runFor(4);
    screen->showControlView();  // a second tap starts the five seconds again
    runFor(4);
    EXPECT_FALSE(exit->isHidden());
    runFor(1.1);
    EXPECT_TRUE(exit->isHidden());
    EXPECT_FALSE(screen->hasHideControlTimer());
}

// The exit button is its rounded picture alone: a square fill behind it showed as a dark red
// box around the picture's corners.
TEST_F(Session, TheExitButtonShowsItsRoundedPictureWithoutASquareBehindIt) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    const auto exit = screen->exitButton();
    ASSERT_NE(exit, nullptr);
    screen->showControlView();
    const auto image = exit->snapshot(1);
    const ui::Rect f = exit->frame();
    EXPECT_LT(gfx::alphaOf(image->pixel(0, 0)), 0x20u) << "corner";
    EXPECT_GT(
        gfx::alphaOf(image->pixel(static_cast<int>(f.width / 2), static_cast<int>(f.height / 2))),
        0xE0u)
        << "centre";
}

TEST_F(Session, ReplayFeedsTheEngineEverySecondOnlyInReplayMode) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(screen->hasLocationTimer());
    screen->stopNavigation();
    simunavLog = "replay.txt";
    ASSERT_NE(open(), nullptr);
    EXPECT_TRUE(screen->hasLocationTimer());
    screen->stopNavigation();
    EXPECT_FALSE(screen->hasLocationTimer());
}

TEST_F(Session, ArrivalEndsWithoutPausingTheEngine) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    post(kNotifyArrivalCallback);
    EXPECT_EQ(routeScreen->exits, 1);
    EXPECT_TRUE(routeScreen->arrival);
    EXPECT_EQ(engine->getNaviStatus(), ne::kSessionRunning);
    EXPECT_FALSE(isNavigation);
    EXPECT_FALSE(screen->sessionRunning());
    // Later reports of the ended session reach nobody.
    post(kNotifyArrivalCallback);
    EXPECT_EQ(routeScreen->exits, 1);
}

TEST_F(Session, EngineStatesShowTheLoadingBarUntilTheNextUpdate) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    Json::Value info(Json::objectValue);
    info[kNavCallBackState] = 4;
    info[kNavCallBackStateMsg] = "已偏离路线，正在重新规划";
    post(kNotifyStateCallback, info);
    EXPECT_FALSE(screen->loadingBar()->isHidden());
    EXPECT_EQ(screen->loadingBar()->textLabel().text(), "已偏离路线，正在重新规划");
    EXPECT_TRUE(screen->navigationProgressBar()->isHidden());
    Json::Value record(Json::objectValue);
    record[kNavCallBackNavinfo] = ZVNaviInfo().toUserInfo();
    post(kNotifyNaviInfoCallback, record);
    EXPECT_TRUE(screen->loadingBar()->isHidden());
    EXPECT_FALSE(screen->navigationProgressBar()->isHidden());
    // A state without a message changes nothing.
    info[kNavCallBackStateMsg] = "";
    post(kNotifyStateCallback, info);
    EXPECT_TRUE(screen->loadingBar()->isHidden());
}

TEST_F(Session, AJamSwitchAddsTheSavedTimeAndAReroutedRouteKeepsTheDestinationName) {
    ASSERT_TRUE(planShortTrip());
    routeInfo->end = "人民公园";
    ASSERT_NE(open(), nullptr);
    screen->isFavRoute = true;
    // The engine may have found the car off the route and planned anew by itself meanwhile
    // (a slow machine gives it the time): that yaw went to the route screen already.
    const int yawsBefore = routeScreen->yaws;
    screen->handleYawRoute(false);
    EXPECT_EQ(routeScreen->yaws, yawsBefore + 1);
    EXPECT_FALSE(screen->isFavRoute);
    ASSERT_NE(screen->routeInfo, nullptr);
    EXPECT_EQ(screen->routeInfo->end, "人民公园");
    EXPECT_EQ(screen->routeInfo->start, "无名道路");
    EXPECT_EQ(screen->routeInfo->tactic, 4);
    EXPECT_EQ(screen->savedTime(), 0);
    EXPECT_EQ(ns::UserDefaults::standard().integer(kUnpostNavRecordSaveTimeKey), 0);
}

TEST_F(Session, InTheBackgroundEachPromptIsAlsoANotificationAndTrafficKeepsRefreshing) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    EXPECT_NE(screen->trafficRefresh(), nullptr)
        << "the route's traffic is refreshed while guiding";
    auto& app = ui::Application::shared();
    ui::test::becomeActive();
    ui::test::enterBackground();
    ui::test::enterBackground();
    EXPECT_EQ(screen->mapNavType(), 1);
    Json::Value info(Json::objectValue);
    info[kNavCallBackNotiTTSText] = "前方路口右转";
    post(kNotifyTTSBgCallback, info);
    const auto notes = app.scheduledLocalNotifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].alertBody, "前方路口右转");
    ui::test::becomeActive();
    EXPECT_EQ(screen->mapNavType(), 0);
    screen->stopNavigation();
    // Ended, the screen hears the application no more.
    ui::test::enterBackground();
    EXPECT_EQ(screen->mapNavType(), 0);
    ui::test::becomeActive();
}

// In the application's screen stack the screen sits below the status bar's strip and reaches
// the screen's bottom edge, upright, turned sideways and turned back.
TEST_F(Session, TheScreenStaysBelowTheStatusBarWhicheverWayItTurns) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    ui::View* stack = screen->view()->superview();
    ASSERT_NE(stack, nullptr);
    const auto expectPlaced = [&](double width, double height) {
        EXPECT_EQ(stack->bounds(), (ui::Rect{0, 0, width, height}));
        EXPECT_EQ(screen->view()->frame(), (ui::Rect{0, 20, width, height - 20}));
        EXPECT_EQ(screen->view()->frame().maxY(), stack->bounds().height) << "a strip below";
    };
    expectPlaced(320, 480);
    for (int sideways : {ui::orientation::kLandscapeLeft, ui::orientation::kLandscapeRight}) {
        SCOPED_TRACE(sideways);
        ASSERT_TRUE(ui::test::rotate(sideways));
        runFor(0.5);
        expectPlaced(480, 320);
        ASSERT_TRUE(ui::test::rotate(ui::orientation::kPortrait));
        runFor(0.5);
        expectPlaced(320, 480);
    }
    screen->stopNavigation();
}

// Two words of entering the background before the application has got there switch the
// engine to background guidance twice: each switch queues the engine's word that guidance goes
// on.
TEST_F(Session, EachEnterBackgroundBeforeTheBackgroundSwitchesTheEngine) {
    ASSERT_TRUE(planShortTrip());
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    ASSERT_NE(ui::Application::shared().state(), ui::ApplicationState::kBackground);
    auto* player = engine->manager().engineBlock()->player.get();
    ASSERT_NE(player, nullptr);
    WebLogger::ZuvoLogger().reset();
    // The player only takes prompts as the clock moves, which it does not here (the core may
    // still queue one of its own meanwhile).
    const size_t queued = player->queued();
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    ns::NotificationCenter::defaultCenter().post(ns::notify::kDidEnterBackground);
    EXPECT_EQ(screen->mapNavType(), 2);
    EXPECT_GE(player->queued(), queued + 2);
    ns::RunLoop::main().runOnce();
    const auto events = WebLogger::ZuvoLogger().events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 1404), 2);
    screen->stopNavigation();
}

// While guiding, the map draws no accuracy circle round the car; afterwards the map draws it
// as before.
TEST_F(Session, NoAccuracyCircleWhileGuiding) {
    ASSERT_TRUE(planShortTrip());
    auto map = NVMMapViewInternal::initWithFrame({0, 0, 320, 460});
    ZVNavEnvironment e = ZVNavEnvironment::current();
    e.mapView = [map] { return map; };
    ZVNavEnvironment::install(std::move(e));
    NQEGpsView* gps = map->gpsView();
    ASSERT_NE(gps, nullptr);
    const double before = gps->circleRediosPixelMin();
    ASSERT_LT(before, 100);
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen->sessionRunning());
    // Larger than any accuracy circle a screen can hold.
    EXPECT_GT(gps->circleRediosPixelMin(), 1e9);
    screen->stopNavigation();
    EXPECT_EQ(gps->circleRediosPixelMin(), before);
    screen.reset();
    map->setUserTrackingMode(0, false);
    map->setShowsUserLocation(false);
    map->removeFromSuperview();
}

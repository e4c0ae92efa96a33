// A drive reaches its destination whatever the driver pressed on the way. Headless on the
// manual clock against the city's loopback services.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Guidance/ZVNavViewController.h"
#include "app/Kit/ZVSlideControl.h"
#include "app/Shell/ZuvoAppDelegate.h"
#include "mapsdk/NVMMapViewInternal.h"
#include "mapsdk/NVMUserLocation.h"
#include "platform/net/Reachability.h"
#include "platform/ns/Notification.h"
#include "platform/ui/Button.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Window.h"
#include "tests/tools/zuvo/Journey.h"
#include "tools/speechwavs/SpeechWavs.h"
#include "tools/zuvo/ZuvoGuidedTrip.h"

namespace {

class DriveArrives : public tools::test::Journey {
  protected:
    void SetUp() override {
        net::test::set(net::kReachableViaWiFi);
        driveEachGuidance = true;
        const std::string wav = speechwavs::writeUtterance(
            sandbox.root(), "park", "导航到人民公园", {.silenceBefore = 0.5, .silenceAfter = 1.5});
        ASSERT_FALSE(wav.empty());
        std::string error;
        ASSERT_TRUE(launch(tools::ZuvoPosition::kDrive, &error, wav, "mainRoad")) << error;
        const tools::ParsedScript spoken = script("spoken");
        ASSERT_FALSE(spoken.error);
        tools::ParsedScript toStart;
        for (const auto& step : spoken.steps) {
            if (step.kind == tools::ScriptStep::kTap &&
                step.numbers == std::vector<double>{160, 455})
                break;
            toStart.steps.push_back(step);
        }
        ASSERT_TRUE(app->run(toStart, out(), &error)) << error;
        ASSERT_TRUE(tools::test::routeScreenWithARoute());
        for (int i = 0; i < 120 && !(app->trip() && app->trip()->guiding()); ++i) {
            if (i % 10 == 0 && !guidance()) app->tap(160, 455);
            app->advance(0.5);
            app->giveRealTime(0.5);
        }
        ASSERT_TRUE(app->trip() && app->trip()->guiding()) << "guidance was not driven";
        // Nothing looks at the map's pictures while the car drives.
        app->paceFrames(true);
    }
    ZVNavViewController* guidance() {
        return dynamic_cast<ZVNavViewController*>(ui::Navigator::shared().topViewController());
    }
    void tapView(const ui::View& v) {
        const ui::Point at = v.convertPointTo(v.bounds().center(), nullptr);
        app->tap(at.x, at.y);
        app->advance(1);
    }
};

// The presses, about 200 m into the spoken route to the park (a turn still 700 m
// ahead): a tap on the map, +, −, the orientation button (north up), and − twice more; then,
// on the last street, − three times more. The map zoomed out north up moves its marker by steps
// of tens or hundreds of metres; guidance is still given every fix, the level stays where the
// driver put it, and the car standing at the park arrives.
TEST_F(DriveArrives, AfterTheZoomAndOrientationButtonsEveryFixReachesGuidance) {
    auto* g = guidance();
    ASSERT_TRUE(g);
    const auto map = app->delegate()->mapView();
    const auto trip = app->trip();
    // Fixes given to guidance, and the level the map keeps meanwhile, over a few seconds.
    const auto fixesWhileDriving = [&](int seconds) {
        const ns::test::NotificationRecorder fixes("VodizIvaNotificationDidReceiveUserLocation");
        const int chosen = map->level();
        for (int i = 0; i < seconds; ++i) app->advance(1);
        EXPECT_EQ(map->level(), chosen) << "the fixes undid the zoom";
        return fixes.seen().size();
    };
    const auto showColumns = [&] {
        for (int i = 0; i < 3 && (g->scaleControl()->isHidden() || g->scaleControl()->slideOut());
             ++i) {
            app->tap(200, 300);
            app->advance(1.2);
        }
        ASSERT_FALSE(g->scaleControl()->isHidden() || g->scaleControl()->slideOut());
    };
    for (int i = 0; i < 600 && g->allDistance() < 200; ++i) app->advance(1);
    ASSERT_FALSE(trip->ended());
    // Every frame while the buttons animate the map, as a window draws them.
    app->paceFrames(false);
    ASSERT_TRUE(g->scaleControl() && g->comprehensiveControl());
    showColumns();
    const auto zoomIn = g->scaleControl()->controls()[0],
               zoomOut = g->scaleControl()->controls()[1];
    tapView(*zoomIn);
    tapView(*zoomOut);
    tapView(*g->comprehensiveControl()->controls()[0]);
    ASSERT_EQ(map->userTrackingMode(), 1) << "the orientation button turns the map north up";
    const int level = map->level();
    tapView(*zoomOut);
    tapView(*zoomOut);
    ASSERT_LT(map->level(), level);
    EXPECT_GE(fixesWhileDriving(5), 4u) << "fixes are held back from guidance";

    app->paceFrames(true);
    for (int i = 0; i < 600 && !trip->ended() && g->distanceToEnd() > 150; ++i) app->advance(1);
    ASSERT_FALSE(trip->ended());
    app->paceFrames(false);
    showColumns();
    for (int i = 0; i < 3; ++i) tapView(*zoomOut);
    EXPECT_GE(fixesWhileDriving(5), 4u) << "fixes are held back from guidance on the last street";
    app->paceFrames(true);
    for (int i = 0; i < 600 && !trip->ended(); ++i) app->advance(1);
    EXPECT_TRUE(trip->arrived()) << "guidance ended " << trip->metresDriven() << " m in";
    // The map screens after guidance move the marker by their own steps again.
    app->advance(2);
    EXPECT_GT(map->acturalLocationDistanceFilter(), 0);
}

}  // namespace

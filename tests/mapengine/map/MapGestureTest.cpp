#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "mapengine/map/view/MapView.h"
#include "tests/mapengine/map/InteractionHarness.h"

using namespace map_test;
using mapengine::Point;

namespace {

class MapGestureTest : public ::testing::Test {
  protected:
    void SetUp() override { setUpView(512, 512); }
    void setUpView(int w, int h) {
        view.setSize(w, h);
        view.setZoom(15);
        view.getController()->moveTo(Point(400000, 400000, 0), Point(w / 2, h / 2, 0), false, 0);
    }
    // Frames every 16 ms for `ms`.
    void frames(long long ms) {
        for (long long t = 0; t < ms; t += 16) {
            clock.advance(16);
            view.getController()->update(clock.now());
        }
    }
    Point screenOf(const Point& ground) { return camera->rayScreenInternal(ground); }
    Point groundAt(double x, double y) {
        Point g = camera->rayGroundInternal(Point(x, y, 0));
        g.z = 0;
        return g;
    }
    void twoFingerMove(Point a, Point b, Point da, Point db, int steps) {
        for (int i = 1; i <= steps; ++i) {
            clock.advance(10);
            gesture->touchMove(int(a.x + da.x * i / steps), int(a.y + da.y * i / steps));
            gesture->touchMove(int(b.x + db.x * i / steps), int(b.y + db.y * i / steps));
        }
    }

    ManualClock clock;
    mapengine::MapView view;
    mapengine::Camera* camera = view.getCamera();
    mapengine::MapGesture* gesture = view.getGesture();
};

TEST_F(MapGestureTest, AOneFingerDragKeepsTheGroundPointUnderTheFinger) {
    const Point g = groundAt(100, 100);
    const double zoom = camera->getZoom();
    gesture->touchDown(100, 100, 1);
    for (int i = 1; i <= 5; ++i) {
        clock.advance(30);
        gesture->touchMove(100 + 10 * i, 100 + 4 * i);
    }
    const Point s = screenOf(g);
    EXPECT_NEAR(s.x, 150, 0.5);
    EXPECT_NEAR(s.y, 120, 0.5);
    EXPECT_NEAR(camera->getZoom(), zoom, 1e-9);
    EXPECT_EQ(camera->getRotateZ(), 0);
    EXPECT_EQ(camera->getRotateX(), 0);
    clock.advance(300);
    gesture->touchUp(150, 120);
}

TEST_F(MapGestureTest, APinchHalvesTheDistanceAndKeepsThePointBetweenTheFingers) {
    const double distance = camera->getDistanceToScreenCenter();
    gesture->touchDown(200, 300, 1);
    gesture->touchDown(300, 300, 2);
    const Point between = groundAt(250, 300);
    twoFingerMove(Point(200, 300, 0), Point(300, 300, 0), Point(-50, 0, 0), Point(50, 0, 0), 5);
    EXPECT_NEAR(camera->getDistanceToScreenCenter(), distance / 2, distance * 1e-6);
    const Point s = screenOf(between);
    EXPECT_NEAR(s.x, 250, 1);
    EXPECT_NEAR(s.y, 300, 1);
    gesture->touchUp(150, 300);
    gesture->touchUp(350, 300);
}

TEST_F(MapGestureTest, ATwistTurnsTheHeadingOnlyPastFiveDegreesAndWithoutAJump) {
    // Two fingers 200 px apart about (256, 256), turned by `degrees` step by step.
    gesture->touchDown(156, 256, 1);
    gesture->touchDown(356, 256, 2);
    auto twistTo = [&](double degrees) {
        const double r = degrees * M_PI / 180;
        gesture->touchMove(int(std::lround(256 - 100 * std::cos(r))),
                           int(std::lround(256 - 100 * std::sin(r))));
        gesture->touchMove(int(std::lround(256 + 100 * std::cos(r))),
                           int(std::lround(256 + 100 * std::sin(r))));
    };
    twistTo(4);
    EXPECT_EQ(camera->getRotateZ(), 0);
    twistTo(6);
    EXPECT_NEAR(camera->getRotateZ(), 0, 0.5);
    twistTo(16);
    EXPECT_NEAR(std::abs(camera->getRotateZ()), 10, 1.0);
}

TEST_F(MapGestureTest, TwoFingersMovingDownTiltAndStopBelowTheLimit) {
    gesture->touchDown(200, 200, 1);
    gesture->touchDown(300, 200, 2);
    twoFingerMove(Point(200, 200, 0), Point(300, 200, 0), Point(0, 64, 0), Point(0, 64, 0), 8);
    // Tilting begins at the first step with a clear direction (8 px down).
    EXPECT_NEAR(camera->getRotateX(), 60.0 * 56 / 256, 0.5);
    twoFingerMove(Point(200, 264, 0), Point(300, 264, 0), Point(0, 200, 0), Point(0, 200, 0), 4);
    EXPECT_LT(camera->getRotateX(), 60);
    EXPECT_GT(camera->getRotateX(), 50);
}

TEST_F(MapGestureTest, ADoubleTapZoomsInOneLevelAboutTheTap) {
    const Point g = groundAt(200, 300);
    const double level = camera->getCurrentLayer();
    gesture->touchDown(200, 300, 1);
    clock.advance(50);
    gesture->touchUp(200, 300);
    clock.advance(50);
    gesture->touchDown(200, 300, 1);
    clock.advance(50);
    gesture->touchUp(200, 300);
    frames(300);
    EXPECT_NEAR(camera->getCurrentLayer(), std::round(level + 1), 1e-6);
    const Point s = screenOf(g);
    EXPECT_NEAR(s.x, 200, 1);
    EXPECT_NEAR(s.y, 300, 1);
}

TEST_F(MapGestureTest, SettingsSwitchedOnAnotherThreadWhileGesturesRun) {
    // The host switches settings on its thread while this one plays the gesture thread.
    const Point centre(300, 200, 0);
    std::thread host([&] {
        for (int i = 0; i < 100; ++i) {
            gesture->setEnableScroll(i % 2 == 0);
            gesture->setEnableZoom(true);
            gesture->setEnableRotateZ(i % 3 != 0);
            gesture->setEnableRotateX(i % 5 != 0);
            gesture->setZoomCenter(Point(i, 2 * i, 0));
            gesture->setEnableZoomCenter(true);
            mapengine::MapView::setDebug(false);
        }
        gesture->setZoomCenter(centre);
    });
    for (int i = 0; i < 20; ++i) {
        gesture->touchDown(100, 256, 1);
        for (int step = 1; step <= 4; ++step) {
            clock.advance(10);
            gesture->touchMove(100 + 10 * step, 256 + step);
        }
        gesture->touchUp(140, 260);
        clock.advance(400);
        frames(800);
    }
    host.join();
    // A double tap now zooms about the zoom centre, wherever the taps fall.
    const Point g = groundAt(centre.x, centre.y);
    for (int tap = 0; tap < 2; ++tap) {
        gesture->touchDown(60, 400, 1);
        clock.advance(50);
        gesture->touchUp(60, 400);
        clock.advance(50);
    }
    frames(300);
    const Point s = screenOf(g);
    EXPECT_NEAR(s.x, centre.x, 1);
    EXPECT_NEAR(s.y, centre.y, 1);
}

TEST_F(MapGestureTest, AFlingGlidesAndStopsWithinEightHundredMs) {
    const Point centre = groundAt(256, 256);
    gesture->touchDown(100, 256, 1);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(10);
        gesture->touchMove(100 + 10 * i, 256);
    }
    gesture->touchUp(200, 256);
    const Point afterDrag = screenOf(centre);
    ASSERT_TRUE(view.getController()->isFlying());
    frames(800);
    EXPECT_FALSE(view.getController()->isAnimating());
    // 1 px per ms carries about 354 px of ground to the right.
    EXPECT_NEAR(screenOf(centre).x - afterDrag.x, 353.6, 2);
    const Point settled = camera->getLocationInternal();
    frames(100);
    EXPECT_EQ(camera->getLocationInternal(), settled);
}

TEST_F(MapGestureTest, WithScrollOffDragsDoNotPanAndFlingsDoNothing) {
    gesture->setEnableScroll(false);
    const Point eye = camera->getLocationInternal();
    gesture->touchDown(100, 256, 1);
    for (int i = 1; i <= 10; ++i) {
        clock.advance(10);
        gesture->touchMove(100 + 20 * i, 256);
    }
    gesture->touchUp(300, 256);
    EXPECT_FALSE(view.getController()->isAnimating());
    EXPECT_EQ(camera->getLocationInternal(), eye);
}

TEST_F(MapGestureTest, AQuickTapThenADragUpZoomsWithOneFinger) {
    const double level = camera->getZoom();
    gesture->touchDown(256, 300, 1);
    clock.advance(80);
    gesture->touchUp(256, 300);
    clock.advance(100);
    gesture->touchDown(256, 300, 1);
    gesture->touchMove(256, 300 - 512 / 5);
    EXPECT_NEAR(camera->getZoom(), level + 1, 0.05);
    gesture->touchUp(256, 300 - 512 / 5);
}

TEST(MapGestureTinyView, ASingleFingerScaleOnAViewFourPixelsHighLeavesTheZoom) {
    ManualClock clock;
    mapengine::MapView view;
    view.setSize(64, 4);
    view.setZoom(15);
    mapengine::MapGesture* gesture = view.getGesture();
    const double distance = view.getCamera()->getDistanceToScreenCenter();
    gesture->touchDown(30, 2, 1);
    clock.advance(50);
    gesture->touchUp(30, 2);
    clock.advance(100);
    gesture->touchDown(30, 2, 1);
    gesture->touchMove(30, 1);
    gesture->touchUp(30, 1);
    EXPECT_EQ(view.getCamera()->getDistanceToScreenCenter(), distance);
}

TEST_F(MapGestureTest, AListenerThatConsumesDragsLeavesTheCameraAlone) {
    zedor::core::AutoPtr<RecordingGestureListener> l(new RecordingGestureListener());
    l->consumeDrags = true;
    gesture->setListener(zedor::core::AutoPtr<mapengine::GestureListener>(l.getPointer()));
    const Point eye = camera->getLocationInternal();
    gesture->touchDown(100, 100, 1);
    gesture->touchMove(200, 200);
    gesture->touchUp(200, 200);
    EXPECT_EQ(camera->getLocationInternal(), eye);
    gesture->setListener(nullptr);
}

}  // namespace

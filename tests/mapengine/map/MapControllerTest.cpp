#include <gtest/gtest.h>

#include <cmath>

#include "mapengine/map/view/MapView.h"
#include "tests/mapengine/map/InteractionHarness.h"

using namespace map_test;
using mapengine::Point;

namespace {

class Bursts : public mapengine::MapControllerListener {
  public:
    void onAnimationBegin() override { ++begun; }
    void onAnimationEnd() override { ++ended; }
    int begun = 0, ended = 0;
};

class MapControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.setSize(512, 512);
        view.setZoom(15);
        controller->moveTo(Point(400000, 400000, 0), Point(256, 256, 0), false, 0);
        bursts = zedor::core::AutoPtr<Bursts>(new Bursts());
        controller->listener =
            zedor::core::AutoPtr<mapengine::MapControllerListener>(bursts.getPointer());
    }
    // Frames every 16 ms for `ms`, then one at the exact end.
    void frames(long long ms) {
        const long long end = clock.now() + ms;
        while (clock.now() + 16 < end) {
            clock.advance(16);
            controller->update(clock.now());
        }
        clock.advance(end - clock.now());
        controller->update(clock.now());
    }

    ManualClock clock;
    mapengine::MapView view;
    mapengine::MapController* controller = view.getController();
    mapengine::Camera* camera = view.getCamera();
    zedor::core::AutoPtr<Bursts> bursts;
};

TEST(MoveRate, EasesFromZeroToOne) {
    const std::pair<double, double> cases[] = {{0, 0}, {0.5, 0.5}, {1, 1}, {0.25, 0.1464466}};
    for (auto [t, want] : cases) EXPECT_NEAR(mapengine::MapController::getMoveRate(t), want, 1e-6);
}

TEST_F(MapControllerTest, SmoothTiltPassesHalfwayAndEndsExactly) {
    controller->rotateXTo(10, false, 0);
    const int before = bursts->ended;
    ASSERT_TRUE(controller->rotateXTo(40, true, 300));
    clock.advance(150);
    controller->update(clock.now());
    EXPECT_NEAR(camera->getRotateX(), 25, 1e-9);
    EXPECT_EQ(bursts->ended, before);
    clock.advance(150);
    controller->update(clock.now());
    EXPECT_EQ(camera->getRotateX(), 40);
    EXPECT_FALSE(controller->isRotatingX());
    EXPECT_EQ(bursts->ended, before + 1);
}

TEST_F(MapControllerTest, ImmediateTiltBeginsAndEndsAtOnce) {
    ASSERT_TRUE(controller->rotateXTo(30, false, 0));
    EXPECT_EQ(camera->getRotateX(), 30);
    EXPECT_EQ(bursts->begun, bursts->ended);
    EXPECT_FALSE(controller->isAnimating());
}

TEST_F(MapControllerTest, NearestHeadingTurnsTheShortWay) {
    controller->rotateZTo(350, false, false, 0);
    controller->rotateZTo(10, true, true, 500);
    clock.advance(250);
    controller->update(clock.now());
    EXPECT_NEAR(camera->getRotateZ(), 360, 1e-9);
    frames(300);
    EXPECT_NEAR(camera->getRotateZ(), 370, 1e-9);
}

TEST_F(MapControllerTest, ZoomLevelsOutsideTheRangeAreRefusedAndRoundingIsClamped) {
    const double distance = camera->getDistanceToScreenCenter();
    EXPECT_FALSE(controller->zoomTo(19, false, 0));
    EXPECT_EQ(camera->getDistanceToScreenCenter(), distance);
    ASSERT_TRUE(controller->zoomTo(17.6, false, 0));
    ASSERT_TRUE(controller->zoomIn(false, 0));
    EXPECT_NEAR(camera->getCurrentLayer(), 18, 1e-6);
    ASSERT_TRUE(controller->zoomTo(0.3, false, 0));
    ASSERT_TRUE(controller->zoomOut(false, 0));
    EXPECT_NEAR(camera->getCurrentLayer(), 0, 1e-6);
}

TEST_F(MapControllerTest, ADragRefusesEverythingButHeading) {
    controller->dragging = true;
    const Point p(400100, 400100, 0), a(100, 100, 0);
    EXPECT_FALSE(controller->moveTo(p, a, true, 260));
    EXPECT_FALSE(controller->flyTo(p, a, true, 260));
    EXPECT_FALSE(controller->zoomTo(16, true, 260));
    EXPECT_FALSE(controller->rotateXTo(20, true, 260));
    EXPECT_FALSE(controller->zoomIn(true, 260));
    EXPECT_FALSE(controller->zoomOut(true, 260));
    EXPECT_TRUE(controller->rotateZTo(20, true, true, 260));
    controller->dragging = false;
}

TEST_F(MapControllerTest, AFlingRefusesZoom) {
    controller->flyTo(Point(401000, 400000, 0), Point(256, 256, 0), true, 400);
    EXPECT_FALSE(controller->zoomTo(16, true, 260));
}

TEST_F(MapControllerTest, AMoveDuringAZoomEndsWithTheTargetUnderTheAnchor) {
    const Point target(400300, 400200, 0), anchor(100, 400, 0);
    controller->zoomTo(16, true, 260);
    controller->moveTo(target, anchor, true, 260);
    frames(300);
    const Point under = camera->rayGround(anchor);
    EXPECT_NEAR(under.x, target.x, camera->getPixelGeoLength());
    EXPECT_NEAR(under.y, target.y, camera->getPixelGeoLength());
    EXPECT_NEAR(camera->getCurrentLayer(), 16, 1e-6);
}

TEST_F(MapControllerTest, AMoveWhoseAnchorLiesOnItsTargetLeavesTheCameraFinite) {
    const Point anchor(256, 256, 0);
    const Point target = camera->rayGroundInternal(anchor);
    const Point before = camera->getLocationInternal();
    ASSERT_TRUE(controller->moveToInternal(target, anchor, true, 260, true));
    ASSERT_TRUE(controller->flyToInternal(target, anchor, true, 400, true));
    clock.advance(100);
    controller->update(clock.now());
    const Point after = camera->getLocationInternal();
    EXPECT_FALSE(after.isNan());
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
}

TEST_F(MapControllerTest, StoppingLeavesTheCameraAndTheNextFrameEndsTheBurst) {
    controller->moveTo(Point(401000, 400000, 0), Point(256, 256, 0), true, 260);
    clock.advance(100);
    controller->update(clock.now());
    const Point mid = camera->getLocationInternal();
    const int ended = bursts->ended;
    controller->stopAnimation();
    EXPECT_EQ(bursts->ended, ended);
    clock.advance(16);
    controller->update(clock.now());
    EXPECT_EQ(camera->getLocationInternal(), mid);
    EXPECT_EQ(bursts->ended, ended + 1);
}

TEST_F(MapControllerTest, AFingerOnTheScreenHoldsTheEndOfTheBurst) {
    view.getGesture()->touchDown(10, 10, 1);
    const int ended = bursts->ended;
    // A touch holds the camera for the gestures; a heading change is still allowed.
    ASSERT_TRUE(controller->rotateZTo(20, true, false, 100));
    frames(200);
    EXPECT_EQ(camera->getRotateZ(), 20);
    EXPECT_EQ(bursts->ended, ended);
    view.getGesture()->touchUp(10, 10);
    clock.advance(16);
    controller->update(clock.now());
    EXPECT_EQ(bursts->ended, ended + 1);
}

}  // namespace

#include <gtest/gtest.h>

#include "mapengine/map/view/MapView.h"
#include "tests/mapengine/map/InteractionHarness.h"

using namespace map_test;
using mapengine::Point;

namespace {

// Without a picture the marker draws nothing, but its animations still step with the frame time.
class GpsViewTest : public ::testing::Test {
  protected:
    void frameAt(long long t) {
        mapengine::Camera frame(*view.getCamera());
        frame.setNow(start + t);
        gps->draw(frame);
    }
    ManualClock clock;
    const long long start = clock.now();
    mapengine::MapView view;
    vodiziva::engine::core::GpsView* gps = view.getGpsView();
};

TEST_F(GpsViewTest, TurnsTheShortWayOnlyWhenAsked) {
    const struct {
        bool shortest;
        double halfway, end;
    } cases[] = {{true, 0, -10}, {false, 180, 350}};
    for (const auto& c : cases) {
        gps->setDirection(10);
        gps->rotateTo(350, true, c.shortest, 400);
        frameAt(200);
        EXPECT_NEAR(gps->getDirection(), c.halfway, 1e-9);
        frameAt(400);
        EXPECT_NEAR(gps->getDirection(), c.end, 1e-9);
    }
}

TEST_F(GpsViewTest, AMoveEasesToItsTargetAndEndsThere) {
    gps->setLocation(Point(1000, 2000, 0));
    gps->moveTo(Point(1100, 2000, 0), true, 1000);
    frameAt(250);
    EXPECT_NEAR(gps->getLocation().x, 1000 + 100 * mapengine::MapController::getMoveRate(0.25),
                1e-9);
    frameAt(1000);
    EXPECT_EQ(gps->getLocation(), Point(1100, 2000, 0));
    gps->moveTo(Point(5, 6, 0), false, 0);
    EXPECT_EQ(gps->getLocation(), Point(5, 6, 0));
}

TEST_F(GpsViewTest, SettersKeepTheirValues) {
    gps->setCircleRediosPixelMin(30);
    EXPECT_EQ(gps->getCircleRediosPixelMin(), 30);
    gps->setCircleRediosGeo(50);
    EXPECT_EQ(gps->getCircleRediosGeo(), 50);
    gps->setCircleEdgePixelWidth(3);
    EXPECT_EQ(gps->getCircleEdgePixelWidth(), 3);
}

}  // namespace

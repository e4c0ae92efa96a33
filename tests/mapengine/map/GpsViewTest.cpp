#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "mapengine/map/render/GLBitmap.h"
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

// Counts the frames the view asks its host for.
class DrawRequests : public vodiziva::engine::core::UIDrawNotify {
  public:
    void notifyDraw() override { ++count; }
    int count = 0;
};

vodiziva::engine::graphics::GLBitmap* Picture() {
    gfx::Bitmap b;
    b.allocPixels(gfx::PixelFormat::kARGB8888, 8, 8);
    b.eraseColor(0xFF2040FF);
    return new vodiziva::engine::graphics::GLBitmap(std::move(b));
}

// A picture set while it is hidden still changes the frame: without a point picture neither the
// direction picture nor the circle is drawn, and a replaced picture is freed by the next frame.
TEST_F(GpsViewTest, APictureSetWhileHiddenAsksForAFrame) {
    zedor::core::AutoPtr<DrawRequests> requests(new DrawRequests());
    view.setUIDrawNotify(
        zedor::core::AutoPtr<vodiziva::engine::core::UIDrawNotify>(requests.getPointer()));
    gps->setPointViewVisable(false);
    gps->setDirectionViewVisable(false);
    const struct {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"point picture", [&] { gps->setPointView(Picture()); }},
        {"point picture removed", [&] { gps->setPointView(nullptr); }},
        {"direction picture", [&] { gps->setDirectionView(Picture()); }},
        {"direction picture removed", [&] { gps->setDirectionView(nullptr); }},
    };
    for (const auto& c : cases) {
        const int before = requests->count;
        c.set();
        EXPECT_EQ(requests->count, before + 1) << c.what;
    }
    view.setUIDrawNotify(nullptr);
}

}  // namespace

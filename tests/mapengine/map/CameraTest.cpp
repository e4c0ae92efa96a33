#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "mapengine/map/camera/Camera.h"

using mapengine::Camera;
using mapengine::Point;
using vodiziva::engine::model::Pyramid;
using vodiziva::engine::model::Tile;

namespace {

// A map view reduced to what the camera asks of it; map and engine coordinates coincide.
class FakeHost : public mapengine::CameraHost {
  public:
    FakeHost() : camera(this) {}
    void notifyViewportChanged() override { ++notified; }
    void mercatorToEngine(Point&) const override {}
    void engineToMercator(Point&) const override {}
    const Pyramid* getPyramid() const override { return &pyramid; }
    const Camera* getCamera() const override { return &camera; }

    Pyramid pyramid;
    Camera camera;
    int notified = 0;
};

class RecordingListener : public vodiziva::engine::core::CameraListener {
  public:
    void onLocationXYChanged(double, double) override { events.push_back("xy"); }
    void onLocationZChanged(double) override { events.push_back("z"); }
    void onRotateZChanged(double) override { events.push_back("rz"); }
    void onRotateXChanged(double) override { events.push_back("rx"); }
    std::vector<std::string> events;
};

void placeAtLevel(FakeHost& h, int level) {
    h.camera.setup(320, 480);
    h.camera.setCurrentLayer(h.pyramid.getLayer(level));
    h.camera.updateCameraHeightBaseOnDIP();
}

}  // namespace

TEST(Camera, DefaultsAndFrustum) {
    FakeHost h;
    Camera& c = h.camera;
    Point l = c.getLocationInternal();
    EXPECT_EQ(l.x, 12948737.0);
    EXPECT_EQ(l.y, 4835773.0);
    EXPECT_EQ(l.z, 256.0);
    EXPECT_EQ(c.getRotateX(), 0);
    EXPECT_EQ(c.getRotateXMax(), 60);
    EXPECT_EQ(c.getZoomMax(), 18);
    EXPECT_EQ(c.getWidthByPixel(), 600);
    EXPECT_EQ(c.getMode(), 1);
    EXPECT_TRUE(c.isRect());
    EXPECT_EQ(c.getLevel(), 18);
    c.setup(320, 480);
    EXPECT_DOUBLE_EQ(c.frustumRight, 0.5);
    EXPECT_DOUBLE_EQ(c.frustumLeft, -0.5);
    EXPECT_DOUBLE_EQ(c.frustumTop, 0.75);
    EXPECT_DOUBLE_EQ(c.frustumBottom, -0.75);
    EXPECT_DOUBLE_EQ(c.zNear, 10);
    EXPECT_DOUBLE_EQ(c.zFar, 200960000.0);
}

TEST(Camera, TiltHeadingAndNotifications) {
    FakeHost h;
    zedor::core::AutoPtr<RecordingListener> listener(new RecordingListener());
    h.camera.setListener(listener.getPointer());
    h.camera.setRotateX(75);
    EXPECT_EQ(h.camera.getRotateX(), 60);
    h.camera.setRotateX(-5);
    EXPECT_EQ(h.camera.getRotateX(), 0);
    h.camera.setRotateX(0);
    EXPECT_EQ(listener->events, (std::vector<std::string>{"rx", "rx"}));
    struct Case {
        double heading;
        bool rect;
    } cases[] = {{180.7, true}, {45, false}, {-90, true}, {450, true}};
    for (const Case& k : cases) {
        h.camera.setRotateZ(k.heading);
        EXPECT_EQ(h.camera.isRect(), k.rect) << k.heading;
        EXPECT_EQ(h.camera.getRotateZ(), k.heading);
    }
    EXPECT_EQ(h.notified, 6);
    // A copy computes the same but tells nobody.
    Camera copy(h.camera);
    copy.setRotateZ(10);
    EXPECT_EQ(h.notified, 6);
    EXPECT_EQ(listener->events.size(), 6u);
}

TEST(Camera, HeadingsAndTiltsThatAreNoNumbersAreIgnored) {
    FakeHost h;
    placeAtLevel(h, 12);
    h.camera.setRotateX(30);
    h.camera.setRotateZ(45);
    zedor::core::AutoPtr<RecordingListener> listener(new RecordingListener());
    h.camera.setListener(listener.getPointer());
    const int notified = h.notified;
    const Point location = h.camera.getLocationInternal();
    h.camera.setRotateX(NAN);
    h.camera.setRotateZ(NAN);
    h.camera.setRotateZ(INFINITY);
    h.camera.setLocationXYInternal(INFINITY, location.y);
    EXPECT_EQ(h.camera.getRotateX(), 30);
    EXPECT_EQ(h.camera.getRotateZ(), 45);
    EXPECT_EQ(h.camera.getLocationInternal().x, location.x);
    EXPECT_TRUE(listener->events.empty());
    EXPECT_EQ(h.notified, notified);
    const Point ground = h.camera.rayGroundCenterInternal();
    EXPECT_TRUE(std::isfinite(ground.x) && std::isfinite(ground.y));
    // Headings too large for a 64-bit integer still stand square when they are multiples of 90.
    const double huge = 90 * std::ldexp(1.0, 60);
    h.camera.setRotateZ(huge);
    EXPECT_EQ(h.camera.getRotateZ(), huge);
    EXPECT_TRUE(h.camera.isRect());
    h.camera.setRotateZ(huge + std::ldexp(1.0, 20));
    EXPECT_FALSE(h.camera.isRect());
}

TEST(Camera, LocationChangesAndLimits) {
    FakeHost h;
    placeAtLevel(h, 12);
    zedor::core::AutoPtr<RecordingListener> listener(new RecordingListener());
    h.camera.setListener(listener.getPointer());
    h.camera.setLocationXYInternal(NAN, 5);
    EXPECT_TRUE(listener->events.empty());
    Point l = h.camera.getLocationInternal();
    h.camera.setLocationXYInternal(l.x, l.y);
    EXPECT_TRUE(listener->events.empty());
    h.camera.setLocationXYInternal(l.x + 1, l.y);
    EXPECT_EQ(listener->events.size(), 1u);
    const double hi = h.camera.getSuitableHeight(h.camera.getZoomMin());
    const double before = h.camera.getLocationInternal().z;
    h.camera.setLocationZ(hi * 1.0001);
    EXPECT_EQ(h.camera.getLocationInternal().z, before);
    EXPECT_EQ(h.camera.getLevel(), 12);
    h.camera.setLocationZ(h.camera.getSuitableHeight(15));
    EXPECT_EQ(h.camera.getLevel(), 15);
    EXPECT_NEAR(h.camera.getCurrentLayer(), 15, 1e-9);
}

TEST(Camera, SuitableLayerRounding) {
    FakeHost h;
    h.camera.setup(320, 480);
    struct Case {
        double value;
        int level;
    } cases[] = {{12.75, 12}, {12.85, 13}, {-0.5, 0}, {18.9, 18}, {-1.2, 0}};
    for (const Case& k : cases) {
        const double d = h.camera.getSuitableHeight(k.value);
        EXPECT_NEAR(h.camera.getSuitableLayerValue(d), k.value, 1e-9);
        ASSERT_NE(h.camera.getSuitableLayer(d), nullptr);
        EXPECT_EQ(h.camera.getSuitableLayer(d)->getLayerIndex(), k.level) << k.value;
    }
}

TEST(Camera, RaysRoundTripAtTilt) {
    FakeHost h;
    placeAtLevel(h, 16);
    Point l = h.camera.getLocationInternal();
    Point centre = h.camera.rayGroundInternal(160, 240);
    EXPECT_NEAR(centre.x, l.x, 1e-6);
    EXPECT_NEAR(centre.y, l.y, 1e-6);
    Point screen = h.camera.rayScreenInternal(centre);
    EXPECT_NEAR(screen.x, 160, 1e-6);
    EXPECT_NEAR(screen.y, 240, 1e-6);
    h.camera.setRotateX(40);
    h.camera.setRotateZ(30);
    for (const Point& pixel :
         {Point(0, 0, 0), Point(320, 480, 0), Point(17, 401, 0), Point(160, 240, 0)}) {
        const Point ground = h.camera.rayGround(pixel);
        EXPECT_NEAR(ground.z, 0, 1e-6);
        const Point back = h.camera.rayScreen(ground);
        EXPECT_NEAR(back.x, pixel.x, 1e-6);
        EXPECT_NEAR(back.y, pixel.y, 1e-6);
    }
}

namespace {
std::vector<std::pair<int, int>> visible(FakeHost& h, int level) {
    zedor::collection::Array<Tile> out;
    mapengine::searchByLayerInCameraInternal(h.camera, h.pyramid.getLayer(level), out, 0);
    std::vector<std::pair<int, int>> got;
    for (const Tile& t : out) got.emplace_back(t.getImageX(), t.getImageY());
    return got;
}
}  // namespace

TEST(Camera, VisibleTilesAtKnownView) {
    FakeHost h;
    placeAtLevel(h, 16);
    // Level-16 display tiles are 500 units and 512 pixels wide; at this height 320 x 480
    // pixels cover 312.5 x 468.75 units around (5100, 10100): x from 4943.75 to 5256.25 and
    // y from 9865.6 to 10334.4, i.e. columns 9 and 10, rows 19 and 20, visited depth first
    // from the centre's tile through left, top, right, bottom.
    h.camera.setLocationXYInternal(500.0 * 10 + 100, 500.0 * 20 + 100);
    EXPECT_EQ(visible(h, 16),
              (std::vector<std::pair<int, int>>{{10, 20}, {9, 20}, {9, 19}, {10, 19}}));
    // A seed outside the view yields nothing.
    std::map<Tile, int> visited;
    zedor::collection::Array<Tile> none;
    EXPECT_FALSE(mapengine::searchByTileInCameraInternal(
        h.camera, Tile(h.pyramid.getLayer(16), 90, 90, 0), visited, none));
    EXPECT_EQ(none.size(), 0);
}

TEST(Camera, VisibleTilesWhenTurnedAndTilted) {
    FakeHost h;
    placeAtLevel(h, 16);
    h.camera.setLocationXYInternal(500.0 * 10 + 250, 500.0 * 20 + 250);
    h.camera.setRotateZ(45);
    h.camera.setRotateX(40);
    h.camera.setDistanceToScreenCenter(h.camera.getSuitableHeight(16));
    const auto got = visible(h, 16);
    std::set<std::pair<int, int>> unique(got.begin(), got.end());
    EXPECT_EQ(unique.size(), got.size()) << "a tile listed twice";
    // The ground quad, corner by corner (top-left, top-right, bottom-right, bottom-left).
    VodizIva::GeoQuad quad = h.camera.rayGroundBound();
    // Worked out by hand from the eye (5250, 10250, cos 40 x 3125) looking north-west: the
    // screen centre falls about 2009 units ahead, at (3829.6, 11670.4).
    const double expectX[4] = {3480.8, 3716.7, 4137.1, 3929.2};
    const double expectY[4] = {11783.3, 12019.2, 11570.8, 11362.9};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.getPointX(i), expectX[i], 0.5) << i;
        EXPECT_NEAR(quad.getPointY(i), expectY[i], 0.5) << i;
    }
    // The 500-unit tiles that this quad meets (checked with a separating-axis test by hand);
    // none lies too far from the eye for its level.
    EXPECT_EQ(unique, (std::set<std::pair<int, int>>{
                          {6, 23}, {7, 22}, {7, 23}, {7, 24}, {8, 22}, {8, 23}}));
    EXPECT_EQ(got.front(), std::make_pair(7, 23));
}

TEST(Camera, CopyIsConsistentSnapshot) {
    FakeHost h;
    placeAtLevel(h, 14);
    Camera copy = h.camera;
    EXPECT_EQ(copy.getLevel(), 14);
    Point a = copy.rayGroundInternal(0, 0), b = h.camera.rayGroundInternal(0, 0);
    EXPECT_DOUBLE_EQ(a.x, b.x);
    EXPECT_DOUBLE_EQ(a.y, b.y);
    float proj[16];
    copy.getGLProjection(proj);
    EXPECT_NE(proj[0], 0);
}

TEST(Camera, ReadersOnOtherThreadsSeeWholeChanges) {
    FakeHost h;
    placeAtLevel(h, 14);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            Camera snapshot(h.camera);
            const Point l = snapshot.getLocationInternal();
            // Every change below moves x and y together.
            if (l.x - 12948737.0 != l.y - 4835773.0) ++torn;
            h.camera.rayGroundInternal(10, 10);
        }
    });
    for (int i = 1; i <= 20000; ++i) {
        const Point l = h.camera.getLocationInternal();
        (void)l;
        h.camera.setLocationXYInternal(12948737.0 + i, 4835773.0 + i);
        h.camera.setRotateZ(i % 360);
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

namespace {
class RecordingAnimator : public mapengine::CameraAnimator {
  public:
    bool rotateXTo(double tilt, bool, int64_t) override {
        calls.push_back("tilt " + std::to_string(int(tilt)));
        return true;
    }
    bool rotateZTo(double heading, bool, bool, int64_t) override {
        calls.push_back("heading " + std::to_string(int(heading)));
        return true;
    }
    bool moveTo(const Point& c, const Point& pixel, bool, int64_t) override {
        centre = c;
        calls.push_back("move " + std::to_string(int(pixel.x)) + "," +
                        std::to_string(int(pixel.y)));
        return true;
    }
    bool zoomTo(double zoom, bool, int64_t) override {
        this->zoom = zoom;
        calls.push_back("zoom");
        return true;
    }
    std::vector<std::string> calls;
    Point centre;
    double zoom = 0;
};

class AnimatedHost : public FakeHost {
  public:
    mapengine::CameraAnimator* getController() override { return &animator; }
    RecordingAnimator animator;
};
}  // namespace

TEST(Camera, ResetAndDistances) {
    AnimatedHost h;
    placeAtLevel(h, 15);
    h.camera.setRotateX(30);
    h.camera.setRotateZ(70);
    h.camera.setDistanceToScreenCenter(h.camera.getSuitableHeight(15));
    EXPECT_NEAR(h.camera.getDistanceToScreenCenter(), h.camera.getSuitableHeight(15), 1e-6);
    EXPECT_NEAR(h.camera.getLocationInternal().z,
                std::cos(30 * 3.14159265358979323846 / 180) * h.camera.getSuitableHeight(15), 1e-6);
    // One tile pixel per screen pixel at the level's suitable height: 1000 units over 512 pixels.
    EXPECT_NEAR(h.camera.getPixelGeoLength(), 1000.0 / 512, 1e-9);
    const Point centre = h.camera.getScreenCenterCoordinateInternal();
    h.camera.reset(true, 0);
    EXPECT_EQ(h.animator.calls,
              (std::vector<std::string>{"tilt 0", "heading 0", "move 160,240", "zoom"}));
    EXPECT_NEAR(h.animator.centre.x, centre.x, 1e-9);
    EXPECT_NEAR(h.animator.zoom, 15, 1e-9);
    EXPECT_DOUBLE_EQ(h.camera.engineToGlScale(), 1.0);
    placeAtLevel(h, 10);
    EXPECT_DOUBLE_EQ(h.camera.engineToGlScale(), 20000.0 / h.camera.getLocationInternal().z);
}
